#pragma once

#include <framework/stdext/shared_object.h>
#include <framework/stdext/types.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/size.h>

#include <string>
#include <vector>

class Image;
using ImagePtr = stdext::shared_object_ptr<Image>;

// A picture in memory: rows top first, `bpp` bytes a pixel (red, green, blue,
// alpha when 4). Textures, cursors, icons, fonts and screenshots are made of
// these; the item and outfit code composes sprites in them.
class Image : public stdext::shared_object
{
public:
    // Zero-filled pixels; when `pixels` is given, width x height x bpp bytes
    // are copied from it.
    Image(const Size& size, int bpp = 4, const uint8* pixels = nullptr);

    // Completes the name with the image extension, then loadPNG. A file that
    // cannot be read is logged; both failures give null.
    static ImagePtr load(std::string file);
    // Decodes a PNG or animated PNG; null, and the file and the reason logged,
    // when the bytes are no picture. An animation gives the picture a still
    // image shows of it.
    // Errors reading the file pass to the caller as stdext::exception.
    static ImagePtr loadPNG(const std::string& file);

    // Writes an 8-bit RGBA PNG to an operating-system path.
    void savePNG(const std::string& fileName);

    // Pixels equal to the colour become opaque white, all others transparent.
    void overwriteMask(const Color& maskedColor);
    // Copies the other image's non-transparent pixels with their top-left
    // corner at `dest`; what falls outside this image is dropped.
    void blit(const Point& dest, const ImagePtr& other);
    // Copies every pixel of the other image at the top-left corner.
    void paste(const ImagePtr& other);
    // Halves the image to its next mipmap level; false once it is 1 x 1.
    bool nextMipmap();
    void flipVertically();

    std::vector<uint8>& getPixels() { return m_pixels; }
    const std::vector<uint8>& getPixels() const { return m_pixels; }
    uint8* getPixelData() { return m_pixels.data(); }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    int getBpp() const { return m_bpp; }
    bool isBlitted() const { return m_blitted; }

private:
    Image(const Size& size, std::vector<uint8>&& rgba);

    std::vector<uint8> m_pixels;
    Size m_size;
    int m_bpp;
    bool m_blitted = false;
};
