/*
 * Keeps pictures as tightly packed rows of bytes and loads, saves, composes and shrinks them.
 * Loading runs from a file name through readImageFile and load_apng to a four-byte-a-pixel Image
 * that takes over the decoded buffer; savePNG encodes in memory and then writes. The compositing
 * and mipmap methods need four bytes a pixel and find pixel x, y at (y * width + x) * 4, so the
 * size and the buffer must change together.
 */
#include "image.h"

#include "apngloader.h"
#include "pngencoder.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/assert.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/math.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Where image files come from: the resource manager's files when it holds
// the path, else the operating system's files as they are.
std::string readImageFile(const std::string& path)
{
    // Data files (fonts, cursors, icons) live in the resource manager's
    // search path, some of them enciphered; other paths are the system's own.
    if (!path.empty() && path[0] == '/' && !g_resources.getSearchPaths().empty() && g_resources.fileExists(path))
        return g_resources.readCipheredFileContents(path);
    // Binary mode matters on Windows, where text mode would alter line-ending bytes inside the
    // picture.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        stdext::throw_exception(stdext::format("unable to open file '%s': %s", path, std::strerror(errno)));
    // The extra parentheses round the first argument keep this from being parsed as a function
    // declaration.
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        stdext::throw_exception(stdext::format("unable to read file '%s'", path));
    return contents;
}

std::size_t byteCount(const Size& size, int bpp)
{
    // Each factor is widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, too much for a
    // 32-bit int.
    return std::size_t(size.width()) * std::size_t(size.height()) * std::size_t(bpp);
}

} // namespace

Image::Image(const Size& size, int bpp, const uint8* pixels) : m_size(size), m_bpp(bpp)
{
    VALIDATE(size.isValid() && bpp > 0);
    m_pixels.resize(byteCount(size, bpp), 0);
    if (pixels)
        std::memcpy(m_pixels.data(), pixels, m_pixels.size());
}

// Takes over the buffer without copying it. Its length must match the size exactly: 2 x 3 pixels
// need 24 bytes.
Image::Image(const Size& size, std::vector<uint8>&& rgba) : m_pixels(std::move(rgba)), m_size(size), m_bpp(4)
{
    VALIDATE(m_pixels.size() == byteCount(size, 4));
}

ImagePtr Image::load(std::string file)
{
    file = g_resources.guessFilePath(file, "kfx");
    // Only stdext::exception becomes null here. Bytes that do not decode were already logged by
    // loadPNG and come back as a plain null, so neither failure is logged twice.
    try {
        return loadPNG(file);
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("unable to load image '%s': %s", file, e.what()));
        return nullptr;
    }
}

ImagePtr Image::loadPNG(const std::string& file)
{
    const std::string contents = readImageFile(file);
    PngFrames frames;
    if (load_apng({reinterpret_cast<const uint8*>(contents.data()), contents.size()}, frames) != 0) {
        g_logger.error(stdext::format("unable to load image '%s': %s", file, frames.error));
        return nullptr;
    }
    // The still picture of an animation whose default image is its first
    // frame is that frame, not the blank canvas before it.
    const std::size_t bytes = frames.slotBytes();
    // The decoded pixels lie in equal slots of `bytes` each. The chosen slot moves to the front
    // and the rest is cut off: with slot 2 and 4096 bytes a slot, bytes 8192 to 12287 land at 0 to
    // 4095.
    const std::size_t slot = frames.stillSlot();
    std::vector<uint8> pixels = std::move(frames.pixels);
    if (slot != 0)
        std::memmove(pixels.data(), pixels.data() + slot * bytes, bytes);
    pixels.resize(bytes);
    return ImagePtr(new Image(Size(int(frames.width), int(frames.height)), std::move(pixels)));
}

void Image::savePNG(const std::string& fileName)
{
    VALIDATE(m_bpp == 4);
    // Encoded before the file is opened, so a failure leaves an older file
    // of that name as it was.
    std::ostringstream encoded;
    if (m_size.isEmpty() || !save_png(encoded, uint32(m_size.width()), uint32(m_size.height()), m_pixels)) {
        g_logger.error(stdext::format("Unable to save image to '%s'", fileName));
        return;
    }
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) {
        g_logger.error(stdext::format("Unable to save image to '%s'", fileName));
        return;
    }
    // Calling str() on the moved stream hands over its buffer instead of copying it; `encoded` is
    // not used again.
    const std::string bytes = std::move(encoded).str();
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only now. The test after it
    // covers both the write and the close.
    out.close();
    if (!out)
        g_logger.error(stdext::format("Unable to save image to '%s'", fileName));
}

void Image::overwriteMask(const Color& maskedColor)
{
    VALIDATE(m_bpp == 4);
    const uint8 mask[4] = {maskedColor.r(), maskedColor.g(), maskedColor.b(), maskedColor.a()};
    // All four bytes must match, alpha included: a pixel with the mask's red, green and blue but
    // another alpha is cleared too.
    for (std::size_t i = 0; i < m_pixels.size(); i += 4) {
        uint8* p = &m_pixels[i];
        std::memset(p, std::memcmp(p, mask, 4) == 0 ? 0xFF : 0x00, 4);
    }
}

void Image::blit(const Point& dest, const ImagePtr& other)
{
    VALIDATE(m_bpp == 4);
    if (!other)
        return;
    VALIDATE(other->m_bpp == 4);
    // Set as soon as there is an image to copy, even if clipping or transparency then leaves every
    // pixel unchanged.
    m_blitted = true;

    // Clip in 64 bits: a far-off destination must not wrap back inside.
    const int64 width = m_size.width(), height = m_size.height();
    // Columns are clipped once for all rows. With dest.x = -3, a source 10 wide and this image 8
    // wide, x runs from 0 to 6 and reads source columns 3 to 9. A source wholly to one side gives
    // endX <= firstX and copies nothing.
    const int64 firstX = std::max<int64>(0, dest.x);
    const int64 endX = std::min<int64>(width, int64(dest.x) + other->getWidth());
    for (int row = 0; row < other->getHeight(); ++row) {
        const int64 y = int64(dest.y) + row;
        if (y < 0 || y >= height)
            continue;
        for (int64 x = firstX; x < endX; ++x) {
            const uint8* src = &other->m_pixels[(std::size_t(row) * other->getWidth() + std::size_t(x - dest.x)) * 4];
            // There is no blending: a source pixel with any alpha but 0 replaces the destination
            // pixel, alpha included.
            if (src[3] != 0)
                std::memcpy(&m_pixels[(std::size_t(y) * width + std::size_t(x)) * 4], src, 4);
        }
    }
}

void Image::paste(const ImagePtr& other)
{
    VALIDATE(m_bpp == 4);
    if (!other)
        return;
    VALIDATE(other->m_bpp == 4);
    // Only the overlap of the two sizes is copied. Unlike blit, transparent pixels overwrite too,
    // and the blitted flag stays as it was.
    const int columns = std::min(m_size.width(), other->getWidth());
    const int rows = std::min(m_size.height(), other->getHeight());
    // Copied row by row because the two images may differ in width, and so in where each row
    // starts.
    for (int y = 0; y < rows; ++y)
        std::memcpy(&m_pixels[std::size_t(y) * m_size.width() * 4],
                    &other->m_pixels[std::size_t(y) * other->getWidth() * 4], std::size_t(columns) * 4);
}

namespace {

// One pixel of the next level from `count` pixels of this one. Nearly clear
// pixels do not lend their colour; alpha is the coverage of the whole block.
void mergePixels(const uint8* const* pixels, int count, uint8* out)
{
    unsigned sum[3] = {0, 0, 0};
    unsigned alpha = 0;
    unsigned counted = 0;
    for (int i = 0; i < count; ++i) {
        const uint8* p = pixels[i];
        // A pixel with alpha 15 or less adds neither colour nor alpha to the result.
        if (p[3] <= 15)
            continue;
        ++counted;
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
        alpha += p[3];
    }
    // Colour is averaged over the counted pixels only; with none counted the result is 0, which
    // also avoids dividing by zero.
    for (int c = 0; c < 3; ++c)
        out[c] = uint8(counted ? sum[c] / counted : 0);
    // Divides by the whole block, so two pixels of alpha 255 beside two clear ones give 510 / 4 =
    // 127, while their colour stays at full strength.
    out[3] = uint8(alpha / unsigned(count));
}

} // namespace

bool Image::nextMipmap()
{
    VALIDATE(m_bpp == 4);
    // With power-of-two sides, each side is either 1 or even, so the reads at 2 * x + 1 and 2 * y
    // + 1 below stay inside the image.
    VALIDATE(stdext::is_power_of_two(m_size.width()) && stdext::is_power_of_two(m_size.height()));
    const int width = m_size.width(), height = m_size.height();
    if (width == 1 && height == 1)
        return false;

    // A side that has reached 1 stays there while the other goes on halving: 8 x 2, 4 x 1, 2 x 1,
    // 1 x 1.
    const Size next(std::max(1, width / 2), std::max(1, height / 2));
    std::vector<uint8> pixels(byteCount(next, 4), 0xFF);
    auto at = [&](int x, int y) { return &m_pixels[(std::size_t(y) * width + x) * 4]; };
    for (int y = 0; y < next.height(); ++y) {
        for (int x = 0; x < next.width(); ++x) {
            uint8* out = &pixels[(std::size_t(y) * next.width() + x) * 4];
            if (width > 1 && height > 1) {
                const uint8* block[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                         at(2 * x + 1, 2 * y + 1)};
                mergePixels(block, 4, out);
            } else {
                // A one-pixel-wide strip halves along its length, pairs by
                // the same rule as blocks.
                const uint8* pair[2] = {width > 1 ? at(2 * x, y) : at(x, 2 * y),
                                        width > 1 ? at(2 * x + 1, y) : at(x, 2 * y + 1)};
                mergePixels(pair, 2, out);
            }
        }
    }
    // Replaced only after the loops, since `at` reads the old level from m_pixels using the old
    // width.
    m_pixels = std::move(pixels);
    m_size = next;
    return true;
}

void Image::flipVertically()
{
    const std::size_t rowBytes = std::size_t(m_size.width()) * m_bpp;
    // Swaps rows from the outside in and stops at the middle: with 5 rows, 0 and 4 then 1 and 3
    // change places and row 2 stays. Going over the full height would swap them all back.
    for (int k = 0; k < m_size.height() / 2; ++k) {
        auto top = m_pixels.begin() + std::ptrdiff_t(k * rowBytes);
        auto bottom = m_pixels.begin() + std::ptrdiff_t((m_size.height() - 1 - k) * rowBytes);
        std::swap_ranges(top, top + std::ptrdiff_t(rowBytes), bottom);
    }
}
