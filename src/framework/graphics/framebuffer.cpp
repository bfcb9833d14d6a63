/*
 * Lets the painter draw into a texture instead of the window. With framebuffer objects, bind
 * redirects drawing to the texture and release returns to the previous target. Without them,
 * drawing goes to the window's back buffer: bind may save that area, and release copies the result
 * into the texture and paints the saved area back. Call internalCreate first, then resize, and
 * pair each bind with a release. The file-level boundFbo mirrors the GL binding, so it must change
 * together with it.
 */
#include "framebuffer.h"
#include "graphics.h"
#include "painter.h"
#include "screenshot.h"
#include "texture.h"

#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/platform/platformwindow.h>
#include <framework/stdext/assert.h>

#include <framework/graphics/opengl.h>

FrameBufferManager g_framebuffers;

namespace {

// The frame-buffer name bound now; 0 is the window.
unsigned boundFbo = 0;

} // namespace

FrameBuffer::FrameBuffer() = default;

FrameBuffer::~FrameBuffer()
{
    if (g_graphics.isApplicationTerminated())
        stdext::assert_failed("!g_app.isTerminated()", __FILE__, __LINE__);
    if (g_graphics.isOk() && m_fbo != 0)
        glDeleteFramebuffers(1, &m_fbo);
    m_screenBackup = nullptr;
    m_texture = nullptr;
}

unsigned FrameBuffer::getBoundFbo()
{
    return boundFbo;
}

void FrameBuffer::internalCreate()
{
    // A name of 0 is what the other methods test to choose the copy path over the framebuffer
    // object.
    m_fbo = 0;
    m_prevBoundFbo = 0;
    if (g_graphics.canUseFBO()) {
        glGenFramebuffers(1, &m_fbo);
        if (m_fbo == 0)
            g_logger.fatal("Unable to create framebuffer object");
    }
}

void FrameBuffer::resize(const Size& size)
{
    // An unchanged size keeps the texture and its contents, so repeated calls are cheap; a new
    // size starts with a fresh texture.
    if (m_texture && m_texture->getSize() == size)
        return;

    m_texture = TexturePtr(new Texture(size));
    m_texture->setSmooth(m_smooth);
    m_texture->setUpsideDown(true);

    if (m_fbo) {
        // Attaching a texture acts on the framebuffer bound at that moment, so this one is bound
        // for the setup and the former target restored afterwards.
        internalBind();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getId(), 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            g_logger.fatal("Unable to setup framebuffer object");
        internalRelease();
    } else if (m_backuping) {
        m_screenBackup = TexturePtr(new Texture(size));
        m_screenBackup->setUpsideDown(true);
    }
}

void FrameBuffer::bind()
{
    g_painter->saveAndResetState();
    internalBind();
    // The texture is dereferenced here, so resize must have run before the first bind.
    g_painter->setResolution(m_texture->getSize());
}

void FrameBuffer::release()
{
    // This comes before the state is restored: pending draws are flushed to this target, and the
    // copy path still needs the resolution that bind set.
    internalRelease();
    g_painter->restoreSavedState();
}

void FrameBuffer::internalBind()
{
    // Collected draws belong to the target they were made for.
    if (g_painter)
        g_painter->flush();
    if (m_fbo) {
        VALIDATE(boundFbo != m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        // Remembering the former target lets different buffers nest: with 1 bound and then 2,
        // releasing 2 returns to 1 and releasing 1 to the window. There is one slot per buffer, so
        // binding a buffer inside itself would overwrite it with its own name.
        m_prevBoundFbo = boundFbo;
        boundFbo = m_fbo;
    } else if (m_backuping && m_screenBackup) {
        m_screenBackup->copyFromScreen(Rect(Point(0, 0), getSize()));
    }
}

void FrameBuffer::internalRelease()
{
    if (g_painter)
        g_painter->flush();
    if (m_fbo) {
        VALIDATE(boundFbo == m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_prevBoundFbo);
        boundFbo = m_prevBoundFbo;
        return;
    }

    const Size size = getSize();
    const Rect screenRect(Point(0, 0), size);
    // The drawing is taken out of the back buffer first, since restoring the backup below paints
    // over it.
    m_texture->copyFromScreen(screenRect);

    if (m_backuping && m_screenBackup) {
        // The copied region is the window's bottom-left corner; when the
        // painter's target is taller than it (a buffer larger than the
        // window) that corner lies at the bottom of the painter's space.
        const int offset = g_painter->getResolution().height() - size.height();
        const Rect region(Point(0, offset), size);
        // Without blending the backup replaces the pixels outright, even where its alpha is below
        // one.
        glDisable(GL_BLEND);
        g_painter->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
        g_painter->drawTexturedRect(region, m_screenBackup, region);
        g_painter->flush();
        glEnable(GL_BLEND);
    }
}

Size FrameBuffer::getSize()
{
    if (!m_texture)
        return Size(0, 0);
    if (m_fbo)
        return m_texture->getSize();
    // Only the visible back buffer can be drawn into.
    const Size window = g_window.getSize();
    return Size(std::min(m_texture->getWidth(), window.width()), std::min(m_texture->getHeight(), window.height()));
}

void FrameBuffer::doScreenshot(std::string fileName)
{
    if (fileName.empty())
        fileName = "screenshot.png";
    // The event runs later, so it holds a reference that keeps the buffer alive until then.
    const FrameBufferPtr self(this);
    g_dispatcher.addEvent([self, fileName] {
        if (!self->m_texture)
            return;
        self->internalBind();
        const Size size = self->getSize();
        // Pixels are read from the bound target, so this has to stay between bind and release.
        auto pixels = readScreenPixels(size);
        self->internalRelease();
        saveScreenshotAsync(size, std::move(pixels), fileName, "Can't do map screenshot: ");
    });
}

void FrameBufferManager::init()
{
    m_temporaryFramebuffer = FrameBufferPtr(new FrameBuffer);
    m_temporaryFramebuffer->internalCreate();
}

void FrameBufferManager::terminate()
{
    // Drops only the manager's references; a buffer held elsewhere lives on until its last holder
    // lets go.
    m_framebuffers.clear();
    m_temporaryFramebuffer = nullptr;
}

FrameBufferPtr FrameBufferManager::createFrameBuffer()
{
    FrameBufferPtr framebuffer(new FrameBuffer);
    framebuffer->internalCreate();
    // The list shares ownership, so a caller dropping its pointer does not by itself destroy the
    // buffer.
    m_framebuffers.push_back(framebuffer);
    return framebuffer;
}

std::size_t FrameBufferManager::getFrameBufferCount() const
{
    return m_framebuffers.size();
}
