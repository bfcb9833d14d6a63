/*
 * Creates OpenGL textures, fills them from images, raw pixels or the screen, and keeps their
 * filtering, wrapping and coordinate matrix in step with the object's flags. An upload first
 * settles the storage size, then binds, sends the pixel levels and applies the parameters. The
 * setup functions for pixels, wrapping and filters act on whatever is bound to GL_TEXTURE_2D, so a
 * bind must precede them. Setters called before an OpenGL texture exists only record the flag,
 * which a later upload applies.
 */
#include "texture.h"
#include "graphics.h"
#include "image.h"
#include "painter.h"

#include <framework/core/logger.h>
#include <framework/stdext/assert.h>
#include <framework/stdext/format.h>
#include <framework/stdext/leakcheck.h>

#include <framework/graphics/opengl.h>

#include <algorithm>
#include <vector>

#ifdef KESTRUNE_GLES
namespace {

// Grey (1 byte), grey and alpha (2) or RGB (3) pixels as RGBA; what has no
// alpha is opaque.
std::vector<uint8> toRgba(const Size& size, const uint8* pixels, int channels)
{
    // Sides below zero, such as the -1 of an unset size, count as 0, so nothing is read then.
    const std::size_t count = std::size_t(std::max(size.width(), 0)) * std::size_t(std::max(size.height(), 0));
    std::vector<uint8> rgba(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8* in = pixels + i * channels;
        uint8* out = &rgba[i * 4];
        if (channels >= 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        } else {
            out[0] = out[1] = out[2] = in[0];
        }
        // Only the two-channel layout has its alpha in byte 1: grey 200 with alpha 128 becomes
        // 200, 200, 200, 128.
        out[3] = channels == 2 ? in[1] : 255;
    }
    return rgba;
}

} // namespace
#endif

int nextPowerOfTwo(int v)
{
    if (v <= 0)
        return 0;
    // 100 gives 128 and 128 stays 128. The bound at 1 << 30 keeps the shift from overflowing an
    // int, so larger values give 1 << 30 itself.
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

Texture::Texture() = default;

Texture::Texture(const Size& size)
{
    // A refused size leaves m_id at 0, which makes this an empty texture.
    if (!setupSize(size))
        return;
    createTexture();
    bind();
    // Contents undefined: the texture is a target for drawing or copies.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_glSize.width(), m_glSize.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setupWrap();
    setupFilters();
}

Texture::Texture(const Size& size, const uint8* rgbaPixels)
{
    setupSize(size);
    createTexture();
    glBindTexture(GL_TEXTURE_2D, m_id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgbaPixels);
    // The parameters are set outright, because setupFilters() would pick GL_NEAREST while m_smooth
    // still has its initial false.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

Texture::~Texture()
{
    if (g_graphics.isApplicationTerminated())
        stdext::assert_failed("!g_app.isTerminated()", __FILE__, __LINE__);
    if (g_graphics.isOk() && m_id != 0) {
        // A later texture may get the same name; the painters must not take
        // it for bound.
        g_graphics.forgetBoundTexture(m_id);
        glDeleteTextures(1, &m_id);
    }
}

void Texture::createTexture()
{
    // This only reserves a name. OpenGL makes the texture object at the first bind, and it has no
    // storage until an image is specified.
    glGenTextures(1, &m_id);
    VALIDATE(m_id != 0);
}

void Texture::bind()
{
    // Whatever follows changes the texture, which a collected draw may use.
    if (g_painter) {
        g_painter->flush();
        g_painter->setTexture(TexturePtr(this));
    }
    glBindTexture(GL_TEXTURE_2D, m_id);
}

void Texture::upload(const ImagePtr& image, bool buildMipmaps, bool compress)
{
    // With no image, or with a size the card cannot take, nothing is uploaded. Mipmaps force sides
    // that are powers of two.
    if (!image || !setupSize(image->getSize(), buildMipmaps))
        return;

    ImagePtr glImage;
    // An image that already fits is sent without a copy. Otherwise a 100x60 picture, for example,
    // goes into a 128x64 canvas, while m_size keeps 100x60 for callers.
    if (image->getSize() == m_glSize && !buildMipmaps) {
        glImage = image;
    } else {
        // Mipmaps halve the picture in place, so the caller's image is never
        // the one that is halved.
        glImage = ImagePtr(new Image(m_glSize, image->getBpp()));
        if (image->getSize() == m_glSize)
            glImage->getPixels() = image->getPixels();
        else
            glImage->paste(image);
    }

    bind();

    int level = 0;
    // Level 0 takes the full canvas, and each successful nextMipmap() supplies the next level.
    // Without mipmaps the loop ends after level 0.
    do {
        setupPixels(level++, glImage->getSize(), glImage->getPixelData(), glImage->getBpp(), compress);
    } while (buildMipmaps && glImage->nextMipmap());
    // Must be set before setupFilters(), which chooses the minifying filter by it.
    if (buildMipmaps)
        m_hasMipMaps = true;

    setupWrap();
    setupFilters();
}

// The copy replaces part of an existing level 0, so the texture needs storage beforehand. OpenGL
// counts y from the bottom of the read buffer, so the copied rows run bottom-up; setUpsideDown()
// lets the matrix allow for that.
void Texture::copyFromScreen(const Rect& screenRect)
{
    bind();
    // Mesa's software driver keeps two small blocks from its first copy out
    // of the window for good.
    stdext::leak_check_pause pause;
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screenRect.x(), screenRect.y(), screenRect.width(),
                        screenRect.height());
}

bool Texture::buildHardwareMipmaps()
{
    // A texture without an OpenGL object (no graphics context) has nothing to build.
    if (m_id == 0 || !g_graphics.canUseHardwareMipmaps())
        return false;

    bind();
    // The filters change only the first time. Later calls just rebuild the smaller levels from the
    // present level 0.
    if (!m_hasMipMaps) {
        m_hasMipMaps = true;
        setupFilters();
    }
#ifdef KESTRUNE_GLES
    glGenerateMipmap(GL_TEXTURE_2D);
#else
    // A driver may lack the core function and offer only the extension's, so the pointer is tested
    // before the call.
    if (glGenerateMipmap)
        glGenerateMipmap(GL_TEXTURE_2D);
    else
        glGenerateMipmapEXT(GL_TEXTURE_2D);
#endif
    return true;
}

void Texture::setSmooth(bool smooth)
{
    // Without bilinear filtering the request is dropped and isSmooth() goes on returning the old
    // value.
    if (smooth && !g_graphics.canUseBilinearFiltering())
        return;
    if (smooth == m_smooth)
        return;
    // Recorded even when there is no OpenGL texture yet, so that the next upload takes it into
    // account.
    m_smooth = smooth;
    if (m_id == 0)
        return;
    bind();
    setupFilters();
}

void Texture::setRepeat(bool repeat)
{
    if (m_repeat == repeat)
        return;
    m_repeat = repeat;
    if (m_id == 0)
        return;
    bind();
    // Wrapping is stored in the texture object, so setting it once per change is enough.
    setupWrap();
}

void Texture::setUpsideDown(bool upsideDown)
{
    if (m_upsideDown == upsideDown)
        return;
    // Only the matrix depends on this flag. Neither pixels nor OpenGL state change, so no bind is
    // needed.
    m_upsideDown = upsideDown;
    setupTransformMatrix();
}

bool Texture::setupSize(const Size& size, bool forcePowerOfTwo)
{
    Size glSize;
    if (g_graphics.canUseNonPowerOfTwoTextures() && !forcePowerOfTwo)
        glSize = size;
    else
        glSize = Size(nextPowerOfTwo(size.width()), nextPowerOfTwo(size.height()));

    const int maxSize = g_graphics.getMaxTextureSize();
    // A negative maximum switches the check off. The storage size is compared, not the picture's:
    // with a maximum of 1024, a width of 1025 rounded up to 2048 is refused.
    if (maxSize >= 0 && std::max(glSize.width(), glSize.height()) > maxSize) {
        g_logger.error(stdext::format("loading texture with size %dx%d failed, the maximum size allowed by the "
                                      "graphics card is %dx%d,to prevent crashes the texture will be displayed as "
                                      "a blank texture",
                                      size.width(), size.height(), maxSize, maxSize));
        return false;
    }

    // Both sizes must be stored before the matrix is computed, since it is derived from them.
    m_size = size;
    m_glSize = glSize;
    setupTransformMatrix();
    return true;
}

void Texture::setupWrap()
{
    // GL_REPEAT is also the fallback where clamping to the edge is not available.
    const GLint wrap = !m_repeat && g_graphics.canUseClampToEdge() ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void Texture::setupFilters()
{
    GLint minFilter;
    // A mipmap filter needs a full chain of levels; without one OpenGL treats the texture as
    // incomplete and does not sample its picture. Magnifying never uses smaller levels, so that
    // filter depends on m_smooth alone.
    if (m_hasMipMaps)
        minFilter = m_smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    else
        minFilter = m_smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_smooth ? GL_LINEAR : GL_NEAREST);
}

void Texture::setupTransformMatrix()
{
    const float w = m_glSize.width(), h = m_glSize.height();
    // Upside down, y becomes (picture height - y) / storage height. For a picture 60 high in
    // storage 64 high, y = 0 gives 0.9375 and y = 60 gives 0. Using the picture's height in the
    // offset keeps the padding rows out of view.
    if (m_upsideDown)
        m_transformMatrix = Matrix3(1.0f / w, 0.0f, 0.0f, 0.0f, -1.0f / h, 0.0f, 0.0f, m_size.height() / h, 1.0f);
    else
        m_transformMatrix = Matrix3(1.0f / w, 0.0f, 0.0f, 0.0f, 1.0f / h, 0.0f, 0.0f, 0.0f, 1.0f);
}

void Texture::setupPixels(int level, const Size& size, const uint8* pixels, int channels, bool compress)
{
#ifdef KESTRUNE_GLES
    // OpenGL ES 2 takes pixels only in the format they are stored in, and
    // every texture is stored as GL_RGBA: other layouts are widened first.
    if (channels != 4) {
        std::vector<uint8> rgba = toRgba(size, pixels, channels);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
#else
    GLenum format = GL_RGBA;
    // Luminance formats are sampled with the grey value in red, green and blue, and with alpha 1
    // unless the pixel brings its own. That matches what toRgba() produces for OpenGL ES.
    switch (channels) {
    case 1:
        format = GL_LUMINANCE;
        break;
    case 2:
        format = GL_LUMINANCE_ALPHA;
        break;
    case 3:
        format = GL_RGB;
        break;
    default:
        format = GL_RGBA;
        break;
    }
    // The generic compressed format leaves the choice of the actual compression to the driver. The
    // format of the incoming pixels is the same either way.
    const GLint internalFormat = compress ? GL_COMPRESSED_RGBA : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, level, internalFormat, size.width(), size.height(), 0, format, GL_UNSIGNED_BYTE,
                 pixels);
#endif
}
