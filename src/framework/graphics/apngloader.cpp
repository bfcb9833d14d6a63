#include "apngloader.h"
#include "pngformat.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

using png::kSignature;
using png::paeth;
using png::readU16;
using png::readU32;

constexpr uint32 chunkName(const char (&name)[5])
{
    return uint32(uint8(name[0])) << 24 | uint32(uint8(name[1])) << 16 | uint32(uint8(name[2])) << 8 |
           uint32(uint8(name[3]));
}

constexpr uint32 kIHDR = chunkName("IHDR");
constexpr uint32 kIDAT = chunkName("IDAT");
constexpr uint32 kIEND = chunkName("IEND");
constexpr uint32 kPLTE = chunkName("PLTE");
constexpr uint32 kTRNS = chunkName("tRNS");
constexpr uint32 kACTL = chunkName("acTL");
constexpr uint32 kFCTL = chunkName("fcTL");
constexpr uint32 kFDAT = chunkName("fdAT");

inline bool isLetter(uint8 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// PNG's own list of colour type and bit depth pairs; anything else would make
// the row arithmetic read past the rows.
bool validFormat(uint8 colorType, uint8 depth)
{
    switch (colorType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

int channelCount(uint8 colorType)
{
    static constexpr int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    return channels[colorType];
}

// ---------------------------------------------------------------- unfiltering

#if defined(__SSE2__)
// Pixels of 3 to 8 bytes: one pixel per step, its channels as 16-bit lanes.
// The left neighbour is carried in a register, so a row costs one load and
// one store per pixel and the Paeth choice has no branches. Rows of
// whole-byte pixels are a whole number of pixels long, which these rely on.

// Odd sizes are put together from 4-, 2- and 1-byte accesses in registers;
// a copy through memory would stall on every pixel.
template<int Bpp> inline uint64 loadInt(const uint8* p)
{
    uint64 v = 0;
    std::size_t at = 0;
    if constexpr (Bpp >= 4) {
        uint32 w;
        std::memcpy(&w, p, 4);
        v = w;
        at = 4;
    }
    if constexpr (Bpp == 8) {
        uint32 w;
        std::memcpy(&w, p + 4, 4);
        v |= uint64(w) << 32;
        at = 8;
    }
    if constexpr (Bpp - (Bpp >= 4 ? 4 : 0) >= 2 && Bpp != 8) {
        uint16 h;
        std::memcpy(&h, p + at, 2);
        v |= uint64(h) << (8 * at);
        at += 2;
    }
    if constexpr (Bpp % 2 == 1)
        v |= uint64(p[at]) << (8 * at);
    return v;
}

template<int Bpp> inline void storeInt(uint8* p, uint64 v)
{
    std::size_t at = 0;
    if constexpr (Bpp >= 4) {
        uint32 w = uint32(v);
        std::memcpy(p, &w, 4);
        at = 4;
    }
    if constexpr (Bpp == 8) {
        uint32 w = uint32(v >> 32);
        std::memcpy(p + 4, &w, 4);
        at = 8;
    }
    if constexpr (Bpp - (Bpp >= 4 ? 4 : 0) >= 2 && Bpp != 8) {
        uint16 h = uint16(v >> (8 * at));
        std::memcpy(p + at, &h, 2);
        at += 2;
    }
    if constexpr (Bpp % 2 == 1)
        p[at] = uint8(v >> (8 * at));
}

template<int Bpp> inline __m128i loadBytes(const uint8* p)
{
    return _mm_cvtsi64_si128(int64(loadInt<Bpp>(p)));
}

template<int Bpp> inline void storeBytes(uint8* p, __m128i v)
{
    storeInt<Bpp>(p, uint64(_mm_cvtsi128_si64(v)));
}

inline __m128i abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

inline __m128i select16(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

template<int Bpp> void unfilterSubWide(uint8* row, std::size_t n)
{
    __m128i left = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += Bpp) {
        left = _mm_add_epi8(loadBytes<Bpp>(row + i), left);
        storeBytes<Bpp>(row + i, left);
    }
}

template<int Bpp> void unfilterAverageWide(uint8* row, const uint8* prev, std::size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i left = zero;
    for (std::size_t i = 0; i < n; i += Bpp) {
        __m128i up = _mm_unpacklo_epi8(loadBytes<Bpp>(prev + i), zero);
        __m128i predictor = _mm_srli_epi16(_mm_add_epi16(left, up), 1);
        __m128i v = _mm_add_epi8(loadBytes<Bpp>(row + i), _mm_packus_epi16(predictor, zero));
        storeBytes<Bpp>(row + i, v);
        left = _mm_unpacklo_epi8(v, zero);
    }
}

template<int Bpp> void unfilterPaethWide(uint8* row, const uint8* prev, std::size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i left = zero, upLeft = zero;
    for (std::size_t i = 0; i < n; i += Bpp) {
        __m128i up = _mm_unpacklo_epi8(loadBytes<Bpp>(prev + i), zero);
        __m128i p = _mm_sub_epi16(up, upLeft);
        __m128i q = _mm_sub_epi16(left, upLeft);
        __m128i pa = abs16(p), pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
        __m128i notLeft = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        __m128i upOrUpLeft = select16(_mm_cmpgt_epi16(pb, pc), upLeft, up);
        __m128i predictor = select16(notLeft, upOrUpLeft, left);
        __m128i v = _mm_add_epi8(loadBytes<Bpp>(row + i), _mm_packus_epi16(predictor, zero));
        storeBytes<Bpp>(row + i, v);
        left = _mm_unpacklo_epi8(v, zero);
        upLeft = up;
    }
}
#endif

// Each filter is undone in place; `prev` is the previous row of the same pass
// after unfiltering (zeros for the first row). The first `Bpp` bytes have no
// left neighbour, so they are done apart and the main loop carries no test.
template<int Bpp> void unfilterSub(uint8* row, std::size_t n)
{
#if defined(__SSE2__)
    if constexpr (Bpp >= 3)
        return unfilterSubWide<Bpp>(row, n);
#endif
    for (std::size_t i = Bpp; i < n; ++i)
        row[i] = uint8(row[i] + row[i - Bpp]);
}

void unfilterUp(uint8* row, const uint8* prev, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Spelled out: the rows might overlap as far as the compiler knows, so it
    // would not vectorise this itself.
    for (; i + 16 <= n; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(a, b));
    }
#endif
    for (; i < n; ++i)
        row[i] = uint8(row[i] + prev[i]);
}

template<int Bpp> void unfilterAverage(uint8* row, const uint8* prev, std::size_t n)
{
#if defined(__SSE2__)
    if constexpr (Bpp >= 3)
        return unfilterAverageWide<Bpp>(row, prev, n);
#endif
    std::size_t head = std::min<std::size_t>(Bpp, n);
    for (std::size_t i = 0; i < head; ++i)
        row[i] = uint8(row[i] + (prev[i] >> 1));
    for (std::size_t i = Bpp; i < n; ++i)
        row[i] = uint8(row[i] + ((unsigned(row[i - Bpp]) + prev[i]) >> 1));
}

template<int Bpp> void unfilterPaeth(uint8* row, const uint8* prev, std::size_t n)
{
#if defined(__SSE2__)
    if constexpr (Bpp >= 3)
        return unfilterPaethWide<Bpp>(row, prev, n);
#endif
    std::size_t head = std::min<std::size_t>(Bpp, n);
    for (std::size_t i = 0; i < head; ++i)
        row[i] = uint8(row[i] + prev[i]);
    if (n <= Bpp)
        return;
    // Carry the left and upper-left pixels in locals so each byte reads the
    // rows once.
    uint8 left[Bpp], upLeft[Bpp];
    for (int k = 0; k < Bpp; ++k) {
        left[k] = row[k];
        upLeft[k] = prev[k];
    }
    for (std::size_t i = Bpp; i + Bpp <= n; i += Bpp) {
        for (int k = 0; k < Bpp; ++k) {
            uint8 up = prev[i + k];
            uint8 v = uint8(row[i + k] + paeth(left[k], up, upLeft[k]));
            row[i + k] = v;
            left[k] = v;
            upLeft[k] = up;
        }
    }
}

template<int Bpp> void unfilterRow(uint8 filter, uint8* row, const uint8* prev, std::size_t n)
{
    switch (filter) {
    case 1:
        unfilterSub<Bpp>(row, n);
        break;
    case 2:
        unfilterUp(row, prev, n);
        break;
    case 3:
        unfilterAverage<Bpp>(row, prev, n);
        break;
    case 4:
        unfilterPaeth<Bpp>(row, prev, n);
        break;
    default:
        // 0 needs nothing; an unknown filter leaves the row as stored.
        break;
    }
}

using UnfilterFn = void (*)(uint8, uint8*, const uint8*, std::size_t);

UnfilterFn unfilterFor(int distance)
{
    switch (distance) {
    case 1:
        return unfilterRow<1>;
    case 2:
        return unfilterRow<2>;
    case 3:
        return unfilterRow<3>;
    case 4:
        return unfilterRow<4>;
    case 6:
        return unfilterRow<6>;
    default:
        return unfilterRow<8>;
    }
}

// ---------------------------------------------------------------- composition

// What a row's samples turn into: the expanded palette (or grey ramp) for
// indexed and low-depth grey images, and the transparent key for grey and RGB.
struct SampleInfo
{
    uint8 lut[256][4];
    uint16 key[3];
    bool keyed;
};

// Readers turn sample i of an unfiltered row into one RGBA pixel. Samples equal
// to the transparent key become alpha 0, which the over rule then skips, so
// every colour type meets the canvas through the same two writers.
template<int Depth> struct IndexReader
{
    static void read(const SampleInfo& s, const uint8* row, uint32 i, uint8* px)
    {
        unsigned index;
        if constexpr (Depth == 8)
            index = row[i];
        else {
            constexpr unsigned perByte = 8 / Depth;
            unsigned shift = 8 - Depth - (i % perByte) * Depth;
            index = (row[i / perByte] >> shift) & ((1u << Depth) - 1);
        }
        std::memcpy(px, s.lut[index], 4);
    }
};

struct Grey16Reader
{
    static void read(const SampleInfo& s, const uint8* row, uint32 i, uint8* px)
    {
        const uint8* p = row + i * 2;
        px[0] = px[1] = px[2] = p[0];
        px[3] = s.keyed && readU16(p) == s.key[0] ? 0 : 255;
    }
};

template<int Depth> struct RgbReader
{
    static void read(const SampleInfo& s, const uint8* row, uint32 i, uint8* px)
    {
        constexpr int step = Depth / 8;
        const uint8* p = row + i * 3 * step;
        px[0] = p[0];
        px[1] = p[step];
        px[2] = p[2 * step];
        bool match;
        if constexpr (Depth == 8)
            match = p[0] == s.key[0] && p[1] == s.key[1] && p[2] == s.key[2];
        else
            match = readU16(p) == s.key[0] && readU16(p + 2) == s.key[1] && readU16(p + 4) == s.key[2];
        px[3] = s.keyed && match ? 0 : 255;
    }
};

template<int Depth> struct GreyAlphaReader
{
    static void read(const SampleInfo&, const uint8* row, uint32 i, uint8* px)
    {
        constexpr int step = Depth / 8;
        const uint8* p = row + i * 2 * step;
        px[0] = px[1] = px[2] = p[0];
        px[3] = p[step];
    }
};

template<int Depth> struct RgbaReader
{
    static void read(const SampleInfo&, const uint8* row, uint32 i, uint8* px)
    {
        constexpr int step = Depth / 8;
        const uint8* p = row + i * 4 * step;
        px[0] = p[0];
        px[1] = p[step];
        px[2] = p[2 * step];
        px[3] = p[3 * step];
    }
};

// The over rule in 8-bit integers, as the canvas keeps straight alpha.
inline void blendOver(uint8* d, const uint8* s)
{
    unsigned as = s[3];
    if (as == 255) {
        std::memcpy(d, s, 4);
        return;
    }
    if (as == 0)
        return;
    unsigned ad = d[3];
    if (ad == 0) {
        std::memcpy(d, s, 4);
        return;
    }
    unsigned u = 65025 - (255 - ad) * (255 - as);
    unsigned ws = as * 255;
    unsigned wd = (255 - as) * ad;
    d[0] = uint8((ws * s[0] + wd * d[0]) / u);
    d[1] = uint8((ws * s[1] + wd * d[1]) / u);
    d[2] = uint8((ws * s[2] + wd * d[2]) / u);
    d[3] = uint8(u / 255);
}

// `stride` is the distance in pixels between written canvas pixels (1, or the
// Adam7 column step); Dense fixes it at 1 so the loop vectorises.
template<class Reader, bool Over, bool Dense>
void composeRow(const SampleInfo& s, const uint8* row, uint8* dst, uint32 count, uint32 stride)
{
    const std::size_t step = Dense ? 4 : std::size_t(stride) * 4;
    for (uint32 i = 0; i < count; ++i, dst += step) {
        uint8 px[4];
        Reader::read(s, row, i, px);
        if constexpr (Over)
            blendOver(dst, px);
        else
            std::memcpy(dst, px, 4);
    }
}

void copyRgba8(const SampleInfo&, const uint8* row, uint8* dst, uint32 count, uint32)
{
    std::memcpy(dst, row, count * 4u);
}

using ComposeFn = void (*)(const SampleInfo&, const uint8*, uint8*, uint32, uint32);

template<class Reader> ComposeFn composerFor(bool over, bool dense)
{
    if (over)
        return dense ? composeRow<Reader, true, true> : composeRow<Reader, true, false>;
    return dense ? composeRow<Reader, false, true> : composeRow<Reader, false, false>;
}

ComposeFn chooseComposer(uint8 colorType, uint8 depth, bool over, bool dense)
{
    switch (colorType) {
    case 0:
        if (depth == 16)
            return composerFor<Grey16Reader>(over, dense);
        [[fallthrough]];
    case 3:
        switch (depth) {
        case 1:
            return composerFor<IndexReader<1>>(over, dense);
        case 2:
            return composerFor<IndexReader<2>>(over, dense);
        case 4:
            return composerFor<IndexReader<4>>(over, dense);
        default:
            return composerFor<IndexReader<8>>(over, dense);
        }
    case 2:
        return depth == 16 ? composerFor<RgbReader<16>>(over, dense) : composerFor<RgbReader<8>>(over, dense);
    case 4:
        return depth == 16 ? composerFor<GreyAlphaReader<16>>(over, dense)
                           : composerFor<GreyAlphaReader<8>>(over, dense);
    default:
        if (depth == 8 && !over && dense)
            return copyRgba8;
        return depth == 16 ? composerFor<RgbaReader<16>>(over, dense) : composerFor<RgbaReader<8>>(over, dense);
    }
}

// ---------------------------------------------------------------- frames

struct Pass
{
    uint8 x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

struct Region
{
    uint32 width = 0, height = 0, x = 0, y = 0;
    uint8 dispose = 0, blend = 0;
};

// Inflates one frame's image data as it arrives, chunk by chunk, into a window
// of whole rows; each filled window is unfiltered in place and composed onto
// the canvas at once, so the decoder never holds the frame's raw data.
class FrameReader
{
public:
    FrameReader() = default;
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;
    ~FrameReader()
    {
        if (m_zReady)
            inflateEnd(&m_z);
    }

    bool begin(const Region& region, uint32 canvasWidth, uint8* canvas, int bitsPerPixel, bool interlaced,
               ComposeFn dense, ComposeFn sparse, const SampleInfo* samples)
    {
        if (!m_zReady) {
            std::memset(&m_z, 0, sizeof(m_z));
            if (inflateInit(&m_z) != Z_OK)
                return false;
            m_zReady = true;
        } else if (inflateReset(&m_z) != Z_OK)
            return false;
        // Rows are counted, so the trailing checksum adds nothing but time.
        inflateValidate(&m_z, 0);

        m_region = region;
        m_canvasWidth = canvasWidth;
        m_canvas = canvas;
        m_bitsPerPixel = bitsPerPixel;
        m_distance = (bitsPerPixel + 7) / 8;
        m_unfilter = unfilterFor(m_distance);
        m_dense = dense;
        m_sparse = sparse;
        m_samples = samples;
        m_passes = interlaced ? kAdam7 : &kWhole;
        m_passCount = interlaced ? 7 : 1;
        m_pass = -1;
        m_state = State::Reading;
        m_fed = 0;

        // The window holds whole rows, but no more than the frame has: small
        // pictures are most files, and they should not pay for big buffers.
        std::size_t widest = rowBytes(region.width);
        std::size_t frameBytes = std::size_t(region.height) * (widest + 1);
        m_prev.assign(widest, 0);
        m_window.resize(std::max(widest + 1, std::min(kWindowBytes, frameBytes)));
        nextPass();
        return true;
    }

    // Returns false when the data is corrupt; a complete frame takes no more.
    bool feed(const uint8* data, std::size_t size)
    {
        m_fed += size;
        if (m_state != State::Reading)
            return m_state != State::Failed;
        m_z.next_in = const_cast<uint8*>(data);
        m_z.avail_in = uInt(size);
        while (m_state == State::Reading) {
            m_z.next_out = m_window.data() + m_filled;
            m_z.avail_out = uInt(m_batchBytes - m_filled);
            int ret = inflate(&m_z, Z_NO_FLUSH);
            m_filled = m_batchBytes - m_z.avail_out;
            if (m_filled == m_batchBytes)
                finishBatch();
            if (m_state != State::Reading)
                break;
            if (ret == Z_STREAM_END || (ret != Z_OK && ret != Z_BUF_ERROR)) {
                // The stream ended or broke before the last row.
                m_state = State::Failed;
                break;
            }
            if (m_z.avail_in == 0)
                break;
        }
        return m_state != State::Failed;
    }

    bool complete() const { return m_state == State::Complete; }
    std::size_t fed() const { return m_fed; }

private:
    enum class State { Reading, Complete, Failed };
    static constexpr std::size_t kWindowBytes = 32768;

    std::size_t rowBytes(uint32 width) const { return (std::size_t(width) * m_bitsPerPixel + 7) / 8; }

    void nextPass()
    {
        while (++m_pass < m_passCount) {
            const Pass& p = m_passes[m_pass];
            m_passWidth = m_region.width > p.x0 ? (m_region.width - p.x0 + p.dx - 1) / p.dx : 0;
            m_passRows = m_region.height > p.y0 ? (m_region.height - p.y0 + p.dy - 1) / p.dy : 0;
            // Empty passes carry no rows at all, not even filter bytes.
            if (m_passWidth == 0 || m_passRows == 0)
                continue;
            m_rowBytes = rowBytes(m_passWidth);
            m_row = 0;
            std::memset(m_prev.data(), 0, m_rowBytes);
            planBatch();
            return;
        }
        m_state = State::Complete;
    }

    void planBatch()
    {
        std::size_t stride = m_rowBytes + 1;
        std::size_t rows = std::max<std::size_t>(1, m_window.size() / stride);
        m_batchRows = uint32(std::min<std::size_t>(rows, m_passRows - m_row));
        m_batchBytes = m_batchRows * stride;
        m_filled = 0;
    }

    void finishBatch()
    {
        const Pass& p = m_passes[m_pass];
        const std::size_t stride = m_rowBytes + 1;
        const ComposeFn compose = p.dx == 1 ? m_dense : m_sparse;
        const uint8* prev = m_prev.data();
        uint8* row = m_window.data();
        for (uint32 r = 0; r < m_batchRows; ++r, row += stride) {
            uint8* data = row + 1;
            m_unfilter(row[0], data, prev, m_rowBytes);
            std::size_t y = std::size_t(m_region.y) + p.y0 + std::size_t(m_row + r) * p.dy;
            std::size_t x = std::size_t(m_region.x) + p.x0;
            compose(*m_samples, data, m_canvas + (y * m_canvasWidth + x) * 4, m_passWidth, p.dx);
            prev = data;
        }
        std::memcpy(m_prev.data(), prev, m_rowBytes);
        m_row += m_batchRows;
        if (m_row == m_passRows)
            nextPass();
        else
            planBatch();
    }

    z_stream m_z;
    bool m_zReady = false;
    State m_state = State::Failed;
    Region m_region;
    uint32 m_canvasWidth = 0;
    uint8* m_canvas = nullptr;
    int m_bitsPerPixel = 0;
    int m_distance = 1;
    UnfilterFn m_unfilter = nullptr;
    ComposeFn m_dense = nullptr;
    ComposeFn m_sparse = nullptr;
    const SampleInfo* m_samples = nullptr;
    const Pass* m_passes = &kWhole;
    int m_passCount = 1;
    int m_pass = 0;
    uint32 m_passWidth = 0;
    uint32 m_passRows = 0;
    std::size_t m_rowBytes = 0;
    uint32 m_row = 0;
    uint32 m_batchRows = 0;
    std::size_t m_batchBytes = 0;
    std::size_t m_filled = 0;
    std::size_t m_fed = 0;
    std::vector<uint8> m_prev;
    std::vector<uint8> m_window;
};

// One decode call: all its state lives here, nothing is shared between calls.
class ApngDecoder
{
public:
    ApngDecoder(std::span<const uint8> data, const PngLimits& limits) : m_data(data), m_limits(limits) {}

    int decode(PngFrames& out)
    {
        if (!readHeader())
            return fail("no PNG header");
        if (!enoughImageData())
            return fail("too little image data for the picture's size");
        if (!allocateSlots(1))
            return fail("the picture is larger than the decoder allows");
        resetSamples();
        beginDefaultImage();
        if (!readChunks())
            return fail("a damaged or misplaced chunk");
        return finish(out) ? 0 : fail("the image data ends before the picture");
    }

    // The first reason given stands; a later, more general one does not replace it.
    const char* failure() const { return m_failure; }

private:
    enum class Step { Continue, Stop, Fail };

    int fail(const char* reason)
    {
        if (!m_failure)
            m_failure = reason;
        return -1;
    }
    bool refuse(const char* reason)
    {
        fail(reason);
        return false;
    }

    bool readHeader()
    {
        if (m_data.size() < 8 + 8 + 13 + 4 || std::memcmp(m_data.data(), kSignature, 8) != 0)
            return refuse("not a PNG file");
        const uint8* p = m_data.data() + 8;
        if (readU32(p) != 13 || readU32(p + 4) != kIHDR)
            return refuse("no IHDR chunk first");
        const uint8* h = p + 8;
        m_width = readU32(h);
        m_height = readU32(h + 4);
        m_depth = h[8];
        m_colorType = h[9];
        uint8 compression = h[10], filter = h[11], interlace = h[12];
        m_pos = 8 + 8 + 13 + 4;

        if (m_width == 0 || m_height == 0 || m_width > 0x7FFFFFFFu || m_height > 0x7FFFFFFFu)
            return refuse("an empty or impossible picture size");
        if (m_width > m_limits.maxWidth || m_height > m_limits.maxHeight ||
            uint64(m_width) * m_height > m_limits.maxPixels)
            return refuse("the picture is larger than the decoder allows");
        if (!validFormat(m_colorType, m_depth))
            return refuse("a colour type and bit depth PNG does not have");
        // Other methods would need a decoder we do not have; guessing would
        // report garbage as a picture.
        if (compression != 0 || filter != 0 || interlace > 1)
            return refuse("an unknown compression, filter or interlace method");
        m_interlaced = interlace == 1;
        m_bitsPerPixel = channelCount(m_colorType) * m_depth;

        // The bound on compressed data follows the raw size of the layout in
        // use: Adam7 passes add filter bytes of their own.
        uint64 rawSize = 0;
        for (int pass = 0; pass < (m_interlaced ? 7 : 1); ++pass) {
            const Pass& p = m_interlaced ? kAdam7[pass] : kWhole;
            uint64 width = m_width > p.x0 ? (m_width - p.x0 + p.dx - 1) / p.dx : 0;
            uint64 rows = m_height > p.y0 ? (m_height - p.y0 + p.dy - 1) / p.dy : 0;
            if (width && rows)
                rawSize += rows * ((width * m_bitsPerPixel + 7) / 8 + 1);
        }
        m_rawSize = rawSize;
        m_compressedCapacity = rawSize + (rawSize + 7) / 8 + (rawSize + 63) / 64 + 11;
        m_slotBytes = std::size_t(m_width) * m_height * 4;
        return true;
    }

    // Deflate expands at most about 1032 to 1, so image data too short for the
    // first picture is refused before its canvas is allocated: a few bytes
    // claiming a huge picture cost nothing.
    bool enoughImageData() const
    {
        uint64 total = 0;
        for (std::size_t pos = m_pos; pos + 8 <= m_data.size();) {
            const uint8* p = m_data.data() + pos;
            uint64 length = readU32(p);
            // A chunk cut off by the end of the file is never read either.
            if (m_data.size() - pos - 8 < length + 4)
                break;
            uint32 type = readU32(p + 4);
            if (type == kIDAT || type == kFDAT)
                total += length;
            pos += 8 + std::size_t(length) + 4;
        }
        return total * 1032 + 1024 >= m_rawSize;
    }

    void resetSamples()
    {
        for (int i = 0; i < 256; ++i) {
            m_palette[i][0] = m_palette[i][1] = m_palette[i][2] = uint8(i);
            m_paletteAlpha[i] = 255;
        }
    }

    // Palette and key are fixed once image data starts (as the format orders);
    // the lookup table the readers use is built then.
    void buildSamples()
    {
        m_samples.keyed = m_transparency;
        std::memcpy(m_samples.key, m_key, sizeof(m_key));
        if (m_colorType == 3) {
            for (int i = 0; i < 256; ++i) {
                std::memcpy(m_samples.lut[i], m_palette[i], 3);
                m_samples.lut[i][3] = m_paletteAlpha[i];
            }
        } else if (m_colorType == 0 && m_depth <= 8) {
            unsigned levels = 1u << m_depth;
            unsigned scale = 255 / (levels - 1);
            for (unsigned i = 0; i < 256; ++i) {
                uint8 g = uint8(i < levels ? i * scale : 0);
                m_samples.lut[i][0] = m_samples.lut[i][1] = m_samples.lut[i][2] = g;
                m_samples.lut[i][3] = m_transparency && i == m_key[0] ? 0 : 255;
            }
        }
    }

    bool allocateSlots(std::size_t count)
    {
        if (count > std::size_t(m_limits.maxFrames) + 1)
            return false;
        if (m_slotBytes != 0 && count > m_limits.maxTotalBytes / m_slotBytes)
            return false;
        std::size_t bytes = count * m_slotBytes;
        if (bytes <= m_pixels.size())
            return true;
        try {
            if (bytes > m_pixels.capacity()) {
                // Grow geometrically, but never past what the file announced or
                // the budget allows, whichever comes first.
                std::size_t slots = std::max(count, 2 * (m_pixels.capacity() / m_slotBytes));
                std::size_t cap =
                    std::size_t(std::min<uint64>(uint64(m_announced) + 1, m_limits.maxTotalBytes / m_slotBytes));
                slots = std::max(count, std::min(slots, cap));
                m_pixels.reserve(slots * m_slotBytes);
            }
            m_pixels.resize(bytes, 0);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        return true;
    }

    uint8* slotData(std::size_t k) { return m_pixels.data() + k * m_slotBytes; }

    void beginDefaultImage()
    {
        m_frame = Region{m_width, m_height, 0, 0, 0, 0};
        m_current = 0;
        m_frameStarted = false;
        m_frameIsAnimation = false;
    }

    bool startFrameData()
    {
        if (!m_dataSeen) {
            m_dataSeen = true;
            buildSamples();
        }
        m_frameStarted = true;
        bool over = m_frame.blend == 1;
        return m_reader.begin(m_frame, m_width, slotData(m_current), m_bitsPerPixel, m_interlaced,
                              chooseComposer(m_colorType, m_depth, over, true),
                              chooseComposer(m_colorType, m_depth, over, false), &m_samples);
    }

    bool readChunks()
    {
        while (m_pos + 8 <= m_data.size()) {
            const uint8* p = m_data.data() + m_pos;
            uint32 length = readU32(p);
            uint32 type = readU32(p + 4);
            if (!isLetter(p[4]) || !isLetter(p[5]) || !isLetter(p[6]) || !isLetter(p[7]))
                return true;
            // A length past the end is a truncated file, treated as its end.
            if (length > 0x7FFFFFFFu || m_data.size() - m_pos - 8 < uint64(length) + 4)
                return true;
            const uint8* data = p + 8;
            m_pos += 8 + std::size_t(length) + 4;
            Step step = handleChunk(type, data, length);
            if (step == Step::Fail)
                return false;
            if (step == Step::Stop)
                return true;
        }
        return true;
    }

    Step handleChunk(uint32 type, const uint8* data, uint32 length)
    {
        switch (type) {
        case kIDAT:
            return feedFrame(data, length);
        case kFDAT:
            if (length < 4)
                return Step::Fail;
            return feedFrame(data + 4, length - 4);
        case kPLTE:
            if (!m_dataSeen)
                std::memcpy(m_palette, data, std::min<uint32>(length, 768));
            return Step::Continue;
        case kTRNS:
            if (!m_dataSeen)
                readTransparency(data, length);
            return Step::Continue;
        case kACTL:
            return readAnimationControl(data, length);
        case kFCTL:
            return readFrameControl(data, length);
        case kIEND:
            return Step::Stop;
        default:
            return Step::Continue;
        }
    }

    // Only the bytes the chunk holds are read; a chunk too short for its
    // colour type is ignored, as if it were absent.
    void readTransparency(const uint8* data, uint32 length)
    {
        switch (m_colorType) {
        case 0:
            if (length < 2)
                return;
            m_key[0] = readU16(data);
            break;
        case 2:
            if (length < 6)
                return;
            m_key[0] = readU16(data);
            m_key[1] = readU16(data + 2);
            m_key[2] = readU16(data + 4);
            break;
        case 3:
            if (length == 0)
                return;
            std::memcpy(m_paletteAlpha, data, std::min<uint32>(length, 256));
            break;
        default:
            // The image has an alpha channel of its own.
            return;
        }
        m_transparency = true;
    }

    Step feedFrame(const uint8* data, uint32 length)
    {
        if (m_stopped)
            return Step::Continue;
        if (!m_frameStarted && !startFrameData())
            return Step::Fail;
        // The one bound the format gives on compressed data: deflate never
        // grows raw rows by more than this.
        if (m_reader.fed() + length > m_compressedCapacity)
            return Step::Fail;
        if (!m_reader.feed(data, length))
            return endAtBrokenFrame();
        return Step::Continue;
    }

    // A frame whose data breaks off ends the animation before it. Without an
    // animation frame to show, the file has no picture and the decode fails.
    Step endAtBrokenFrame()
    {
        if (!m_frameIsAnimation)
            return Step::Fail;
        m_stopped = true;
        return Step::Stop;
    }

    Step readAnimationControl(const uint8* data, uint32 length)
    {
        if (m_actl || length < 8)
            return Step::Fail;
        m_actl = true;
        m_announced = readU32(data);
        m_plays = readU32(data + 4);
        return Step::Continue;
    }

    Step readFrameControl(const uint8* data, uint32 length)
    {
        if (!m_actl || length < 26)
            return Step::Fail;
        if (m_frameControls >= m_announced || m_frameControls >= m_limits.maxFrames)
            return Step::Fail;

        Region next;
        next.width = readU32(data + 4);
        next.height = readU32(data + 8);
        next.x = readU32(data + 12);
        next.y = readU32(data + 16);
        uint16 delayNum = readU16(data + 20);
        uint16 delayDen = readU16(data + 22);
        next.dispose = data[24];
        next.blend = data[25];
        if (next.width == 0 || next.height == 0 || uint64(next.x) + next.width > m_width ||
            uint64(next.y) + next.height > m_height)
            return Step::Fail;

        // Close the frame before this one.
        if (m_frameStarted) {
            if (!m_reader.complete())
                return endAtBrokenFrame();
            if (!disposeFinished())
                return Step::Fail;
        } else if (m_frameIsAnimation) {
            // A frame control without image data: the animation ends here.
            return endAtBrokenFrame();
        } else {
            // No image data before the first frame control: the default image
            // is the first frame and slot 0 stays transparent.
            m_first = 1;
            m_current = 1;
            if (!allocateSlots(2))
                return Step::Fail;
        }
        ++m_frameControls;

        if (m_frameControls == 1) {
            next.blend = 0;
            if (next.dispose == 2)
                next.dispose = 1;
        }
        if (m_colorType != 4 && m_colorType != 6 && !m_transparency)
            next.blend = 0;
        if (next.dispose > 2)
            next.dispose = 0;
        if (next.blend > 1)
            next.blend = 0;

        uint32 den = delayDen == 0 ? 100 : delayDen;
        m_pendingDelay = uint16(std::min<uint32>(uint32(delayNum) * 1000 / den, 0xFFFF));

        m_frame = next;
        m_frameIsAnimation = true;
        m_frameStarted = false;
        // The canvas to restore to after this frame is the one it is drawn on.
        if (next.dispose == 2) {
            if (!allocateSlots(m_current + 2))
                return Step::Fail;
            std::memcpy(slotData(m_current + 1), slotData(m_current), m_slotBytes);
        }
        return Step::Continue;
    }

    // After a complete frame: its delay is kept and the next slot starts from
    // the canvas as the frame's dispose op leaves it.
    bool disposeFinished()
    {
        if (!m_frameIsAnimation) {
            // The hidden default image is no part of the animation, whose
            // canvas starts transparent.
            if (!allocateSlots(2))
                return false;
            m_current = 1;
            return true;
        }
        m_delays.push_back(m_pendingDelay);
        std::size_t next = m_current + 1;
        if (m_frame.dispose != 2) {
            if (!allocateSlots(next + 1))
                return false;
            std::memcpy(slotData(next), slotData(m_current), m_slotBytes);
            if (m_frame.dispose == 1) {
                for (uint32 r = 0; r < m_frame.height; ++r) {
                    std::size_t offset = ((std::size_t(m_frame.y) + r) * m_width + m_frame.x) * 4;
                    std::memset(slotData(next) + offset, 0, std::size_t(m_frame.width) * 4);
                }
            }
        }
        m_current = next;
        return true;
    }

    bool finish(PngFrames& out)
    {
        std::size_t slots;
        if (m_frameIsAnimation) {
            bool last = m_frameStarted && !m_stopped && m_reader.complete();
            if (last)
                m_delays.push_back(m_pendingDelay);
            // The slot of the frame that broke off (and a restore copy made
            // for it) are dropped.
            slots = m_current + (last ? 1 : 0);
            if (m_first && m_delays.empty())
                return false;
        } else {
            if (!m_frameStarted || !m_reader.complete())
                return false;
            slots = 1;
        }
        m_pixels.resize(slots * m_slotBytes);

        out.pixels = std::move(m_pixels);
        out.width = m_width;
        out.height = m_height;
        out.first = m_first;
        out.frameControls = m_frameControls;
        out.bpp = 4;
        out.colorType = 6;
        out.frames = m_actl ? uint32(m_delays.size()) : 1;
        out.plays = m_actl ? m_plays : 0;
        out.delays = std::move(m_delays);
        return true;
    }

    std::span<const uint8> m_data;
    const PngLimits& m_limits;
    std::size_t m_pos = 0;

    uint32 m_width = 0, m_height = 0;
    uint8 m_depth = 0, m_colorType = 0;
    bool m_interlaced = false;
    int m_bitsPerPixel = 0;
    uint64 m_rawSize = 0;
    uint64 m_compressedCapacity = 0;
    std::size_t m_slotBytes = 0;

    uint8 m_palette[256][3];
    uint8 m_paletteAlpha[256];
    uint16 m_key[3] = {0, 0, 0};
    bool m_transparency = false;
    SampleInfo m_samples;
    bool m_dataSeen = false;

    bool m_actl = false;
    uint32 m_announced = 0;
    uint32 m_plays = 0;
    uint32 m_frameControls = 0;
    uint32 m_first = 0;
    uint16 m_pendingDelay = 0;
    std::vector<uint16> m_delays;

    std::vector<uint8> m_pixels;
    std::size_t m_current = 0;
    Region m_frame;
    bool m_frameIsAnimation = false;
    bool m_frameStarted = false;
    bool m_stopped = false;
    FrameReader m_reader;
    const char* m_failure = nullptr;
};

} // namespace

int load_apng(std::span<const uint8> data, PngFrames& frames, const PngLimits& limits)
{
    frames = PngFrames();
    const char* error = "out of memory";
    try {
        ApngDecoder decoder(data, limits);
        if (decoder.decode(frames) == 0)
            return 0;
        error = decoder.failure();
    } catch (const std::bad_alloc&) {
    }
    frames = PngFrames();
    frames.error = error;
    return -1;
}
