/*
 * Gives tests two ways to get PNG bytes: libpng, reading and writing in memory, and a builder that
 * appends chunks by hand. Both libpng functions share one error path, in which onError stores the
 * message and jumps back to their setjmp; there the decoder returns a result with ok false and the
 * encoder throws. The builder's chunk methods all end in chunk(), which adds length and CRC, while
 * the order of chunks is left to the caller. Their payloads come from the big-endian,
 * concatenation and zlib helpers.
 */
#include "support/graphics/pngtools.h"

#include <png.h>
#include <zlib.h>

#include <sys/wait.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pngtest {

namespace {

// The cursor libpng hands back as its io pointer. It borrows the file's bytes, which must outlive
// the decode.
struct ReadSource
{
    const Bytes* file;
    std::size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t size)
{
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below never runs on a short file: with 10 bytes and
    // pos 8, asking for 2 succeeds and asking for 4 fails.
    if (src->pos + size > src->file->size())
        png_error(png, "Read Error: truncated");
    std::memcpy(out, src->file->data() + src->pos, size);
    src->pos += size;
}

// libpng requires that an error handler never returns. The message is copied first, because the
// code at the setjmp reports it after the jump.
void onError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

// Warnings are dropped, so a file that only causes warnings still counts as decoded.
void onWarning(png_structp, png_const_charp) {}

void writeToMemory(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// A vector needs no flushing, but without this function libpng would fall back to its stdio flush
// and take the io pointer for a FILE.
void flushNothing(png_structp) {}

} // namespace

Reference decodeWithLibpng(const Bytes& file, bool checkSums)
{
    Reference ref;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ref.error, onError, onWarning);
    png_infop info = png_create_info_struct(png);
    ReadSource src{&file, 0};
    // Everything that changes after setjmp and is read after a longjmp lives
    // in `ref`, outside this frame's registers.
    std::vector<png_bytep> rows;
    // Zero on the first pass, non-zero when onError jumps here. Rows decoded before the failure
    // are dropped, so rgba is empty whenever ok is false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ref.ok = false;
        ref.rgba.clear();
        return ref;
    }
    png_set_read_fn(png, &src, readFromMemory);
    // Lifts libpng's own limits on dimensions and, with 0, on chunk memory, so that they do not
    // reject a file.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png, 0);
    if (!checkSums) {
        // Two separate checks: the CRC guards each chunk, the Adler-32 the inflated data.
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int colorType = png_get_color_type(png, info);
    // All transformations must be requested before png_read_update_info, which works out the
    // resulting row layout.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // png_set_expand already turns tRNS into alpha, so an opaque channel is added only when
    // neither the colour type nor tRNS supplies one.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below step by width * 4, so a width of 5 must give exactly 20 bytes per
    // row.
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "reference setup does not give RGBA8");

    ref.width = width;
    ref.height = height;
    ref.rgba.resize(std::size_t(width) * height * 4);
    rows.resize(height);
    // libpng writes straight into rgba through these pointers, so it must not be resized after
    // this.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = ref.rgba.data() + std::size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    ref.ok = true;
    return ref;
}

Bytes encodeWithLibpng(uint32 width, uint32 height, const Format& format, const Bytes& samples, const Bytes& palette,
                       const Bytes& trns)
{
    Bytes out;
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write: " + error);
    }
    png_set_write_fn(png, &out, writeToMemory, flushNothing);
    png_set_IHDR(png, info, width, height, format.depth, format.colorType,
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Every filter is allowed, so files exercise all of them.
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    if (format.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Three bytes make one entry; a remainder is ignored, so 7 bytes give 2 entries.
        std::vector<png_color> entries(palette.size() / 3);
        std::memcpy(entries.data(), palette.data(), entries.size() * 3);
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
        if (!trns.empty())
            png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    } else if (!trns.empty()) {
        // Outside palettes tRNS names one transparent colour in big-endian 16-bit samples: bytes
        // 1, 44 give 300. Grey needs two bytes, RGB six.
        png_color_16 key{};
        key.gray = png_uint_16(trns[0] << 8 | trns[1]);
        if (trns.size() >= 6) {
            key.red = png_uint_16(trns[0] << 8 | trns[1]);
            key.green = png_uint_16(trns[2] << 8 | trns[3]);
            key.blue = png_uint_16(trns[4] << 8 | trns[5]);
        }
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    int channels = format.colorType == 0 || format.colorType == 3 ? 1
                   : format.colorType == 4                        ? 2
                   : format.colorType == 2                        ? 3
                                                                  : 4;
    // Rows are padded to whole bytes: 5 grey pixels at depth 4 are 20 bits, so (20 + 7) / 8 = 3
    // bytes.
    std::size_t rowBytes = (std::size_t(width) * channels * format.depth + 7) / 8;
    std::vector<png_bytep> rows(height);
    for (uint32 y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(samples.data() + y * rowBytes);
    // Takes full rows even for interlaced output and splits them into passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes imageData(const Bytes& png)
{
    Bytes z;
    // Starts after the 8-byte signature. A chunk has 12 bytes besides its data: one at 8 with 20
    // data bytes holds them from 16, and the next starts at 40.
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        uint32 length = uint32(png[pos] << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3]);
        if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0)
            z.insert(z.end(), png.begin() + std::ptrdiff_t(pos + 8), png.begin() + std::ptrdiff_t(pos + 8 + length));
        pos += 12 + length;
    }
    return z;
}

// A file that cannot be opened reads as empty, without an exception.
Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int run(const std::string& command)
{
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    // -1 marks a command that did not exit normally, distinct from the exit statuses 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// Most significant byte first, as PNG stores integers: 258 becomes 0, 0, 1, 2.
Bytes be32(uint32 v)
{
    return {uint8(v >> 24), uint8(v >> 16), uint8(v >> 8), uint8(v)};
}
Bytes be16(uint16 v)
{
    return {uint8(v >> 8), uint8(v)};
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes zlibCompress(const Bytes& raw)
{
    // size goes in as the worst-case capacity and comes back as the real length, to which the
    // buffer is then cut.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

Bytes rawRgbaRows(uint32 width, uint32 height, const Bytes& rgba)
{
    Bytes raw;
    for (uint32 y = 0; y < height; ++y) {
        // The filter byte that precedes each row; a 2x2 picture gives 2 * (1 + 8) = 18 bytes.
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + std::ptrdiff_t(y) * width * 4,
                   rgba.begin() + std::ptrdiff_t(y + 1) * width * 4);
    }
    return raw;
}

PngBuilder& PngBuilder::signature()
{
    static const uint8 sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    m_bytes.insert(m_bytes.end(), sig, sig + 8);
    return *this;
}

// The type must have four characters, since the CRC covers exactly four bytes before the data. It
// skips the length field, hence the offset of 4.
PngBuilder& PngBuilder::chunk(const std::string& type, const Bytes& data)
{
    Bytes head = cat({be32(uint32(data.size())), Bytes(type.begin(), type.end())});
    m_bytes.insert(m_bytes.end(), head.begin(), head.end());
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    uLong crc = crc32(0, head.data() + 4, 4);
    // zlib reads a null buffer as "start again", and an empty vector has one.
    if (!data.empty())
        crc = crc32(crc, data.data(), uInt(data.size()));
    Bytes tail = be32(uint32(crc));
    m_bytes.insert(m_bytes.end(), tail.begin(), tail.end());
    return *this;
}

PngBuilder& PngBuilder::ihdr(uint32 width, uint32 height, int depth, int colorType, int interlace)
{
    // The two zeros are the compression and filter methods. Depth and colour type are not checked,
    // so invalid headers can be built too.
    return chunk("IHDR", cat({be32(width), be32(height), {uint8(depth), uint8(colorType), 0, 0, uint8(interlace)}}));
}

PngBuilder& PngBuilder::idat(const Bytes& rawRows)
{
    return chunk("IDAT", zlibCompress(rawRows));
}

// The sequence number comes before the zlib stream and counts towards the chunk's length, which is
// 4 more than the stream's.
PngBuilder& PngBuilder::fdat(uint32 sequence, const Bytes& rawRows)
{
    return chunk("fdAT", cat({be32(sequence), zlibCompress(rawRows)}));
}

PngBuilder& PngBuilder::actl(uint32 frames, uint32 plays)
{
    return chunk("acTL", cat({be32(frames), be32(plays)}));
}

// The payload is always 26 bytes: five 32-bit fields, two 16-bit ones and two single bytes.
PngBuilder& PngBuilder::fctl(uint32 sequence, uint32 width, uint32 height, uint32 x, uint32 y, uint16 delayNum,
                             uint16 delayDen, uint8 dispose, uint8 blend)
{
    return chunk("fcTL", cat({be32(sequence),
                              be32(width),
                              be32(height),
                              be32(x),
                              be32(y),
                              be16(delayNum),
                              be16(delayDen),
                              {dispose, blend}}));
}

PngBuilder& PngBuilder::iend()
{
    return chunk("IEND", {});
}

} // namespace pngtest
