/*
 * Writes 8-bit RGBA pixels as a PNG file, built whole in memory before output. encodePng feeds
 * each row to two compressors, once unfiltered and once with the filter that filterRow rates
 * cheapest, and keeps the smaller stream. The stream's window field is lowered where possible, and
 * appendChunk wraps the pieces. Rows go in from top to bottom, as filters refer to the row above.
 */
#include "pngencoder.h"
#include "pngformat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <vector>

namespace {

using png::kSignature;
using png::paeth;
using png::writeU32;

// Owns one zlib stream and its growing output. Call write for each piece in order, with last set
// on the final one only, then take once.
class Deflater
{
public:
    Deflater(int strategy)
    {
        std::memset(&m_z, 0, sizeof(m_z));
        m_ok = deflateInit2(&m_z, 9, Z_DEFLATED, 15, 8, strategy) == Z_OK;
    }
    ~Deflater()
    {
        if (m_ok)
            deflateEnd(&m_z);
    }
    // A copy would share zlib's internal state and end it twice.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ok() const { return m_ok; }

    bool write(const uint8* data, std::size_t size, bool last)
    {
        m_z.next_in = const_cast<uint8*>(data);
        m_z.avail_in = uInt(size);
        int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            if (m_out.size() - m_used < 16384)
                m_out.resize(std::max<std::size_t>(m_out.size() * 2, 65536));
            m_z.next_out = m_out.data() + m_used;
            m_z.avail_out = uInt(m_out.size() - m_used);
            int ret = deflate(&m_z, flush);
            m_used = m_out.size() - m_z.avail_out;
            if (ret == Z_STREAM_END)
                return true;
            // Z_BUF_ERROR only means that no progress was possible, as when the output was filled
            // exactly and the next round finds nothing pending.
            if (ret != Z_OK && ret != Z_BUF_ERROR)
                return false;
            // A full output buffer may mean that more is pending, so the loop goes on with more
            // room. The last piece leaves only through Z_STREAM_END.
            if (!last && m_z.avail_in == 0 && m_z.avail_out != 0)
                return true;
        }
    }

    std::vector<uint8> take()
    {
        m_out.resize(m_used);
        return std::move(m_out);
    }
    std::size_t size() const { return m_used; }

private:
    z_stream m_z;
    bool m_ok = false;
    std::vector<uint8> m_out;
    std::size_t m_used = 0;
};

inline unsigned filterCost(uint8 v)
{
    // Reads the byte as a signed difference: 3 and 253 (-3) both cost 3.
    return v < 128 ? v : 256u - v;
}

// Filters `row` with type `filter` into `out` and returns the cost, giving up
// (returning a value above `limit`) as soon as the cost passes `limit`.
unsigned long filterRow(int filter, const uint8* row, const uint8* prev, std::size_t n, uint8* out, unsigned long limit)
{
    constexpr std::size_t bpp = 4;
    unsigned long cost = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int a = i >= bpp ? row[i - bpp] : 0;
        int b = prev ? prev[i] : 0;
        int c = prev && i >= bpp ? prev[i - bpp] : 0;
        int predictor = 0;
        switch (filter) {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            predictor = (a + b) >> 1;
            break;
        case 4:
            predictor = paeth(a, b, c);
            break;
        default:
            break;
        }
        // Wraps modulo 256, as the reader's addition does: 10 - 20 is stored as 246 and costs 10.
        uint8 v = uint8(row[i] - predictor);
        out[i] = v;
        cost += filterCost(v);
        // Checked every pixel: a cheap test that drops hopeless candidates early.
        if ((i & 3) == 3 && cost > limit)
            return cost;
    }
    return cost;
}

void appendChunk(std::vector<uint8>& file, const char (&type)[5], const uint8* data, std::size_t size)
{
    uint8 head[8];
    writeU32(head, uint32(size));
    std::memcpy(head + 4, type, 4);
    file.insert(file.end(), head, head + 8);
    if (size)
        file.insert(file.end(), data, data + size);
    // Covers type and data but not the length. crc32 on a null buffer would return its start value
    // and lose the type's part, hence the size test.
    uLong crc = crc32(0, head + 4, 4);
    if (size)
        crc = crc32(crc, data, uInt(size));
    uint8 tail[4];
    writeU32(tail, uint32(crc));
    file.insert(file.end(), tail, tail + 4);
}

// Lowers the zlib header's window field to the smallest window that still
// covers the whole raw image, which some readers need less memory for.
void shrinkWindowField(std::vector<uint8>& z, uint64 rawSize)
{
    if (z.size() < 2 || (z[0] & 0x0F) != 8 || (z[0] >> 4) > 7)
        return;
    unsigned field = z[0] >> 4;
    unsigned original = field;
    // No match reaches back past the start of the data. For 410 raw bytes the field falls from 7
    // to 1, a window of 512, since 256 would be too small.
    while (field > 0) {
        uint64 half = uint64(1) << (field + 7);
        if (half < rawSize || half < 256)
            break;
        --field;
    }
    if (field == original)
        return;
    z[0] = uint8((field << 4) | 8);
    // Renews the low five check bits so that both bytes, read as one number, divide by 31: 0x18
    // with 0xC0 is 6336, remainder 12, so 19 is added.
    unsigned second = z[1] & 0xE0;
    second += 31 - ((unsigned(z[0]) << 8) + second) % 31;
    z[1] = uint8(second);
}

bool encodePng(std::vector<uint8>& file, uint32 width, uint32 height, std::span<const uint8> pixels)
{
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return false;
    const std::size_t rowBytes = std::size_t(width) * 4;
    // The first test catches overflow where size_t is 32 bits; dividing avoids overflow in
    // rowBytes * height. Pixels beyond the last row are ignored.
    if (rowBytes / 4 != width || pixels.size() / rowBytes < height)
        return false;

    Deflater plain(Z_DEFAULT_STRATEGY);
    Deflater filtered(Z_FILTERED);
    if (!plain.ok() || !filtered.ok())
        return false;

    std::vector<uint8> rowU(rowBytes + 1), best(rowBytes + 1), trial(rowBytes + 1);
    const uint8* prev = nullptr;
    for (uint32 y = 0; y < height; ++y) {
        const uint8* row = pixels.data() + std::size_t(y) * rowBytes;
        bool last = y + 1 == height;

        rowU[0] = 0;
        std::memcpy(rowU.data() + 1, row, rowBytes);
        if (!plain.write(rowU.data(), rowU.size(), last))
            return false;

        // Without a row above, types 2 and 4 give the same bytes as 0 and 1.
        int candidates = prev ? 5 : 2;
        unsigned long bestCost = filterRow(0, row, prev, rowBytes, best.data() + 1, ~0ul);
        best[0] = 0;
        for (int f = 1; f < candidates; ++f) {
            unsigned long cost = filterRow(f, row, prev, rowBytes, trial.data() + 1, bestCost);
            // A row given up early returns a cost above bestCost and so can't win; ties keep the
            // lower type.
            if (cost < bestCost) {
                bestCost = cost;
                trial[0] = uint8(f);
                std::swap(best, trial);
            }
        }
        if (!filtered.write(best.data(), best.size(), last))
            return false;
        prev = row;
    }

    std::vector<uint8> z = filtered.size() < plain.size() ? filtered.take() : plain.take();
    shrinkWindowField(z, uint64(rowBytes + 1) * height);

    // Signature, 25 for IHDR, the data, 12 per IDAT chunk and 12 for IEND; 70000 bytes make 70000
    // / 32768 + 1 = 3 chunks.
    file.reserve(8 + 25 + z.size() + (z.size() / 32768 + 1) * 12 + 12);
    file.insert(file.end(), kSignature, kSignature + 8);
    uint8 header[13];
    writeU32(header, width);
    writeU32(header + 4, height);
    // 8 bits per channel and colour type 6, RGBA; the zeros after them stand for standard
    // compression and filtering and no interlacing.
    header[8] = 8;
    header[9] = 6;
    header[10] = header[11] = header[12] = 0;
    appendChunk(file, "IHDR", header, sizeof(header));
    for (std::size_t offset = 0; offset < z.size(); offset += 32768)
        appendChunk(file, "IDAT", z.data() + offset, std::min<std::size_t>(32768, z.size() - offset));
    appendChunk(file, "IEND", nullptr, 0);
    return true;
}

} // namespace

bool save_png(std::ostream& out, uint32 width, uint32 height, std::span<const uint8> pixels)
{
    // Nothing is written until encoding has succeeded, so a failure in encodePng leaves the stream
    // untouched.
    std::vector<uint8> file;
    try {
        if (!encodePng(file, width, height, pixels))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}
