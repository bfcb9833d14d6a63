#pragma once

#include "declarations.h"
#include "matrix.h"

#include <framework/stdext/shared_object.h>
#include <framework/stdext/types.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <string>

// A picture in OpenGL texture memory with what the painter needs to draw it:
// its size, the size of its storage (a power of two per side unless the
// driver and the settings allow otherwise), the matrix that turns texel
// coordinates into normalised ones, and its filtering and wrapping.
// An id of 0 means no OpenGL texture; drawing it draws nothing.
class Texture : public stdext::shared_object
{
public:
    // The empty texture.
    Texture();
    // Storage of the size with undefined contents, for drawing into.
    explicit Texture(const Size& size);
#ifdef KESTRUNE_GLES
    // OpenGL ES 2 textures are never compressed: always stored as GL_RGBA.
    Texture(const ImagePtr& image, bool buildMipmaps = false)
    {
        createTexture();
        upload(image, buildMipmaps, false);
    }
#else
    Texture(const ImagePtr& image, bool buildMipmaps = false, bool compress = false)
    {
        createTexture();
        upload(image, buildMipmaps, compress);
    }
#endif
    // Exactly the given size filled from RGBA bytes, linear filtering,
    // clamped; bound directly, not through the painter (glyph atlases).
    Texture(const Size& size, const uint8* rgbaPixels);
    ~Texture() override;

#ifdef KESTRUNE_GLES
    void uploadPixels(const ImagePtr& image, bool buildMipmaps = false)
    {
        upload(image, buildMipmaps, false);
    }
#else
    void uploadPixels(const ImagePtr& image, bool buildMipmaps = false, bool compress = false)
    {
        upload(image, buildMipmaps, compress);
    }
#endif
    // Copies that rectangle of the current read buffer into level 0 at (0, 0).
    void copyFromScreen(const Rect& screenRect);
    // Binds through the painter (so its record of the bound id stays true),
    // then to GL_TEXTURE_2D.
    void bind();

    virtual bool buildHardwareMipmaps();
    virtual void setSmooth(bool smooth);
    virtual void setRepeat(bool repeat);
    virtual bool isAnimatedTexture() const
    {
        return false;
    }
    void setUpsideDown(bool upsideDown);
    void setTime(ticks_t time)
    {
        m_time = time;
    }
    void setFileName(const std::string& fileName)
    {
        m_fileName = fileName;
    }

    unsigned getId() const
    {
        return m_id;
    }
    ticks_t getTime() const
    {
        return m_time;
    }
    int getWidth() const
    {
        return m_size.width();
    }
    int getHeight() const
    {
        return m_size.height();
    }
    const Size& getSize() const
    {
        return m_size;
    }
    const Size& getGlSize() const
    {
        return m_glSize;
    }
    const Matrix3& getTransformMatrix() const
    {
        return m_transformMatrix;
    }
    bool isEmpty() const
    {
        return m_id == 0;
    }
    bool hasRepeat() const
    {
        return m_repeat;
    }
    bool hasMipmaps() const
    {
        return m_hasMipMaps;
    }
    bool isSmooth() const
    {
        return m_smooth;
    }
    bool isUpsideDown() const
    {
        return m_upsideDown;
    }
    const std::string& getFileName() const
    {
        return m_fileName;
    }

    // Storage size for a picture size; false (and a logged error) when it
    // exceeds the graphics card's maximum, leaving the texture unchanged.
    bool setupSize(const Size& size, bool forcePowerOfTwo = false);

protected:
    void createTexture();
    void upload(const ImagePtr& image, bool buildMipmaps, bool compress);
    void setupWrap();
    void setupFilters();
    void setupTransformMatrix();
    void setupPixels(int level, const Size& size, const uint8* pixels, int channels = 4, bool compress = false);

    unsigned m_id = 0;
    ticks_t m_time = 0;
    Size m_size{-1, -1};
    Size m_glSize{-1, -1};
    Matrix3 m_transformMatrix;
    bool m_hasMipMaps = false;
    bool m_smooth = false;
    bool m_upsideDown = false;
    bool m_repeat = false;
    std::string m_fileName;
};

// The next power of two at or above v (0 stays 0).
int nextPowerOfTwo(int v);
