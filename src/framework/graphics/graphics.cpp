#include "graphics.h"
#include "fontmanager.h"
#include "framebuffer.h"
#include "texturemanager.h"
#ifndef KESTRUNE_GLES
#include "ogl/painterogl1.h"
#endif
#include "ogl/painterogl2.h"
#include "texture.h"

#include <framework/core/logger.h>
#include <framework/platform/platformwindow.h>
#include <framework/stdext/format.h>

#include <framework/graphics/opengl.h>

constinit Graphics g_graphics;

namespace {

// The maker of the OpenGL 2 painter: the shader painter unless replaced
// (see Graphics::setShaderPainterFactory); while none is set, only the
// fixed-function painter exists and every engine request falls back to it.
Graphics::PainterFactory& shaderPainterFactory()
{
    static Graphics::PainterFactory factory = []() -> PainterOGL* { return new PainterOGL2; };
    return factory;
}

std::function<bool()>& terminatedCheck()
{
    static std::function<bool()> check;
    return check;
}

std::string glString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

} // namespace

void Graphics::setShaderPainterFactory(PainterFactory factory)
{
    shaderPainterFactory() = std::move(factory);
}

void Graphics::setTerminatedCheck(std::function<bool()> isTerminated)
{
    terminatedCheck() = std::move(isTerminated);
}

bool Graphics::isApplicationTerminated()
{
    const auto& check = terminatedCheck();
    return check && check();
}

void Graphics::init()
{
    g_logger.info(stdext::format("GPU %s", glString(GL_RENDERER)));
    g_logger.info(stdext::format("OpenGL %s", glString(GL_VERSION)));

#ifdef KESTRUNE_GLES
    // OpenGL ES 2 is the programmable pipeline and nothing else: no loader
    // to start, and the shader painter is the only one.
    if (shaderPainterFactory())
        m_painterOGL2 = shaderPainterFactory()();
#else
    // The entry points beyond OpenGL 1.1 come through GLEW. Its experimental
    // mode is left off: it would mark a version present whenever the
    // driver exports the entry points, whatever version the context has.
    const GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK)
        g_logger.fatal(
            stdext::format("Unable to init GLEW: %s", reinterpret_cast<const char*>(glewGetErrorString(glewStatus))));

    m_painterOGL1 = new PainterOGL1;
    if (GLEW_VERSION_2_0 && shaderPainterFactory())
        m_painterOGL2 = shaderPainterFactory()();
#endif

    glEnable(GL_BLEND);
    // Pictures of 1 and 3 bytes a pixel have rows of any length; the default
    // alignment of 4 would read past their last row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (m_maxTextureSize == -1 || m_maxTextureSize > maxTextureSize)
        m_maxTextureSize = maxTextureSize;

    const Size displaySize = g_window.getDisplaySize();
    if (m_maxTextureSize < displaySize.width() || m_maxTextureSize < displaySize.height())
        m_cacheBackbuffer = false;

    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    m_alphaBits = alphaBits;

    m_ok = true;

    selectPainterEngine(m_preferredPainterEngine);

    g_textures.init();
    g_framebuffers.init();
}

void Graphics::terminate()
{
    // Fonts hold textures: FontManager::terminate comes first, here.
    g_fonts.terminate();
    g_framebuffers.terminate();
    g_textures.terminate();

    // The painters hold textures whose release asks them about bound names,
    // so each is out of reach before it is deleted.
    PainterOGL* painterOGL2 = m_painterOGL2;
    m_painterOGL2 = nullptr;
    delete painterOGL2;
#ifndef KESTRUNE_GLES
    PainterOGL1* painterOGL1 = m_painterOGL1;
    m_painterOGL1 = nullptr;
    delete painterOGL1;
#endif

    m_ok = false;
    g_painter = nullptr;
}

void Graphics::resize(const Size& size)
{
    m_viewportSize = size;
#ifndef KESTRUNE_GLES
    if (m_painterOGL1)
        m_painterOGL1->setResolution(size);
#endif
    if (m_painterOGL2)
        m_painterOGL2->setResolution(size);
}

bool Graphics::selectPainterEngine(PainterEngine painterEngine)
{
    Painter* painter = nullptr;
    Painter* fallbackPainter = nullptr;
    PainterEngine fallbackEngine = Painter_Any;

    if (m_painterOGL2) {
        if (painterEngine == Painter_OpenGL2 || painterEngine == Painter_Any) {
            painter = m_painterOGL2;
            m_selectedPainterEngine = Painter_OpenGL2;
        }
        fallbackPainter = m_painterOGL2;
        fallbackEngine = Painter_OpenGL2;
    }

#ifndef KESTRUNE_GLES
    if (m_painterOGL1) {
        if (!painter && (painterEngine == Painter_OpenGL1 || painterEngine == Painter_Any)) {
            painter = m_painterOGL1;
            m_selectedPainterEngine = Painter_OpenGL1;
        }
        fallbackPainter = m_painterOGL1;
        fallbackEngine = Painter_OpenGL1;
    }
#endif

    if (!painter) {
        m_selectedPainterEngine = fallbackEngine;
        if (!fallbackPainter) {
            g_logger.fatal("Neither OpenGL 1.0 nor OpenGL 2.0 painter engine is supported by your platform, try "
                           "updating your graphics drivers or your hardware and then run again.");
            return false;
        }
        painter = fallbackPainter;
    }

    if (g_painter != painter) {
        if (g_painter)
            g_painter->unbind();
        // Current before bind, so that the painter's setters reach OpenGL.
        g_painter = painter;
        painter->bind();
    }

    return painterEngine == Painter_Any || painterEngine == m_selectedPainterEngine;
}

bool Graphics::isPainterEngineAvailable(PainterEngine painterEngine) const
{
    if (painterEngine == Painter_OpenGL2)
        return m_painterOGL2 != nullptr;
#ifndef KESTRUNE_GLES
    if (painterEngine == Painter_OpenGL1)
        return m_painterOGL1 != nullptr;
#endif
    return false;
}

#ifdef KESTRUNE_GLES
// OpenGL ES 2 has in its core all that the desktop build looks for among
// versions and extensions, so here the settings alone decide.
bool Graphics::canUseShaders() const
{
    return true;
}

bool Graphics::canCacheBackbuffer() const
{
    return m_alphaBits != 0 && m_cacheBackbuffer;
}

bool Graphics::canUseFBO() const
{
    return m_useFBO;
}

bool Graphics::canUseHardwareMipmaps() const
{
    return m_useHardwareMipmaps;
}

bool Graphics::canUseDrawArrays() const
{
    return m_useDrawArrays;
}

bool Graphics::canUseNonPowerOfTwoTextures() const
{
    return m_useNonPowerOfTwoTextures;
}

bool Graphics::canUseClampToEdge() const
{
    return m_useClampToEdge;
}

// The blend equation is kept but never sent: blending always adds, since
// the maximum equation is not in OpenGL ES 2 itself.
bool Graphics::canUseBlendEquation() const
{
    return false;
}

bool Graphics::canUseBlendFuncSeparate() const
{
    return true;
}
#else
bool Graphics::canUseShaders() const
{
    return m_selectedPainterEngine != Painter_OpenGL1 && GLEW_ARB_vertex_program && GLEW_ARB_vertex_shader &&
           GLEW_ARB_fragment_shader;
}

bool Graphics::canCacheBackbuffer() const
{
    return m_alphaBits != 0 && GLEW_VERSION_1_4 && m_cacheBackbuffer;
}

bool Graphics::canUseFBO() const
{
    return GLEW_ARB_framebuffer_object && GLEW_EXT_framebuffer_object && m_useFBO;
}

bool Graphics::canUseHardwareMipmaps() const
{
    return GLEW_ARB_framebuffer_object && GLEW_EXT_framebuffer_object && m_useHardwareMipmaps;
}

bool Graphics::canUseDrawArrays() const
{
    return GLEW_VERSION_1_1 && m_useDrawArrays;
}

bool Graphics::canUseNonPowerOfTwoTextures() const
{
    return GLEW_ARB_texture_non_power_of_two && m_useNonPowerOfTwoTextures;
}

bool Graphics::canUseClampToEdge() const
{
    return GLEW_VERSION_1_2 && m_useClampToEdge;
}

bool Graphics::canUseBlendEquation() const
{
    return GLEW_VERSION_1_4;
}

bool Graphics::canUseBlendFuncSeparate() const
{
    return GLEW_VERSION_1_4;
}
#endif

void Graphics::setViewportRect(int x, int y, int width, int height)
{
    if (g_painter)
        g_painter->setViewportRect(Rect(x, y, width, height));
}

std::string Graphics::getVendor() const
{
    return glString(GL_VENDOR);
}

std::string Graphics::getRenderer() const
{
    return glString(GL_RENDERER);
}

std::string Graphics::getVersion() const
{
    return glString(GL_VERSION);
}

void Graphics::forgetBoundTexture(unsigned textureId)
{
#ifndef KESTRUNE_GLES
    if (m_painterOGL1)
        m_painterOGL1->forgetBoundTexture(textureId);
#endif
    if (m_painterOGL2)
        m_painterOGL2->forgetBoundTexture(textureId);
}
