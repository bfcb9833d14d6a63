// The decoder on files made here: every standard format as libpng writes it,
// the behaviours of single frames and animations, and hostile input.

#include "support/graphics/pngtools.h"

#include <framework/graphics/apngloader.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

using namespace pngtest;

namespace {

using Pixel = std::array<uint8, 4>;

// Slots hold rows of 4-byte pixels without padding, so in a picture 4 wide pixel (1, 2) starts at
// byte (2 * 4 + 1) * 4 = 36 of its slot. Nothing here checks the ranges; callers pass an existing
// slot and a point inside the canvas.
Pixel pixelAt(const PngFrames& frames, std::size_t slot, uint32 x, uint32 y)
{
    const uint8* p = frames.slot(slot) + (std::size_t(y) * frames.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

Bytes solid(uint32 width, uint32 height, Pixel px)
{
    Bytes rgba;
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
        rgba.insert(rgba.end(), px.begin(), px.end());
    return rgba;
}

bool allZero(const PngFrames& frames, std::size_t slot)
{
    const uint8* p = frames.slot(slot);
    return std::all_of(p, p + frames.slotBytes(), [](uint8 b) { return b == 0; });
}

// One row of one-channel samples packed at `depth` bits.
Bytes packRow(const std::vector<unsigned>& samples, int depth)
{
    Bytes row((samples.size() * depth + 7) / 8, 0);
    // Below 8 bits the first sample lands in the highest bits, as PNG stores them: at depth 2 the
    // samples 0, 2, 3, 2 are shifted by 6, 4, 2 and 0 and give 0x2E. A sample must fit its depth,
    // or its extra bits would run into its neighbour.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (depth == 16) {
            row[2 * i] = uint8(samples[i] >> 8);
            row[2 * i + 1] = uint8(samples[i]);
        } else if (depth == 8)
            row[i] = uint8(samples[i]);
        else
            row[i * depth / 8] |= uint8(samples[i] << (8 - depth - (i * depth) % 8));
    }
    return row;
}

Bytes withFilterByte(const Bytes& row)
{
    return cat({{0}, row});
}

int decode(const Bytes& file, PngFrames& frames, const PngLimits& limits = PngLimits())
{
    return load_apng(file, frames, limits);
}

} // namespace

// ------------------------------------------------------------ every format

struct FormatCase
{
    // PNG's own numbers: 0 is grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGBA.
    int colorType;
    int depth;
};

class PngFormats : public ::testing::TestWithParam<FormatCase>
{
};

// Random samples are written by libpng, then decoded by libpng and by load_apng, and the two RGBA
// buffers must be equal byte for byte. Each format goes through 8 sizes, with and without
// interlacing and in a plain and a keyed round, which makes 32 files.
TEST_P(PngFormats, DecodeAsLibpngDecodesThem)
{
    const FormatCase fc = GetParam();
    std::mt19937 rng(unsigned(fc.colorType * 100 + fc.depth));
    const int channels = fc.colorType == 0 || fc.colorType == 3 ? 1 : fc.colorType == 4 ? 2 : fc.colorType == 2 ? 3 : 4;
    // Sizes around the Adam7 block, including ones where passes are empty.
    const std::pair<uint32, uint32> sizes[] = {{1, 1}, {2, 3}, {5, 1}, {1, 9}, {7, 7}, {9, 8}, {33, 17}, {64, 3}};
    for (bool interlaced : {false, true}) {
        for (bool keyed : {false, true}) {
            for (auto [w, h] : sizes) {
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (interlaced ? " interlaced" : "") +
                             (keyed ? " with tRNS" : ""));
                // Each row starts on a byte boundary: 9 pixels of 1-bit grey take 2 bytes, not 9
                // bits.
                std::size_t rowBytes = (std::size_t(w) * channels * fc.depth + 7) / 8;
                Bytes samples(rowBytes * h);
                Bytes palette, trns;
                unsigned maxSample = fc.depth == 16 ? 0xFFFF : (1u << fc.depth) - 1;
                if (fc.colorType == 3) {
                    unsigned entries = std::min(256u, maxSample + 1);
                    for (unsigned i = 0; i < entries * 3; ++i)
                        palette.push_back(uint8(rng()));
                    // The table covers the first half of the palette, so a picture can mix entries
                    // that have an alpha with entries past the table's end, which are opaque.
                    if (keyed)
                        for (unsigned i = 0; i < std::max(1u, entries / 2); ++i)
                            trns.push_back(uint8(rng()));
                    // Indices stay inside the palette.
                    for (uint32 y = 0; y < h; ++y) {
                        std::vector<unsigned> idx(w);
                        for (auto& v : idx)
                            v = rng() % entries;
                        Bytes row = packRow(idx, fc.depth);
                        std::copy(row.begin(), row.end(), samples.begin() + y * rowBytes);
                    }
                } else {
                    for (auto& b : samples)
                        b = uint8(rng());
                    // Types 4 and 6 carry their own alpha and PNG allows them no tRNS, so trns
                    // stays empty for them in the keyed round.
                    if (keyed && (fc.colorType == 0 || fc.colorType == 2)) {
                        // Key the first pixel's value so that some pixels match it.
                        unsigned bytes = fc.colorType == 0 ? 2 : 6;
                        // A key has one 16-bit big-endian value per channel whatever the depth, so
                        // grey needs 2 bytes and RGB 6. Below depth 8 the first pixel is in the
                        // top bits of the first byte: 0xB4 at depth 2 gives 2.
                        for (unsigned c = 0; c < bytes / 2; ++c) {
                            unsigned v;
                            if (fc.depth == 16)
                                v = unsigned(samples[2 * c] << 8 | samples[2 * c + 1]);
                            else if (fc.depth == 8)
                                v = samples[c];
                            else
                                v = samples[0] >> (8 - fc.depth);
                            v &= maxSample;
                            Bytes k = be16(uint16(v));
                            trns.insert(trns.end(), k.begin(), k.end());
                        }
                        // Make a good share of pixels equal to the key.
                        std::size_t pixelBytes = std::size_t(channels) * fc.depth / 8;
                        // Below 8 bits pixelBytes is 0 and a step of 0 would never end, so those
                        // depths rely on chance matches with the key. Elsewhere every third pixel
                        // becomes a copy of the first; rows have no spare bits there, so the steps
                        // stay on pixel boundaries.
                        if (pixelBytes)
                            for (std::size_t p = 0; p + pixelBytes <= samples.size(); p += pixelBytes * 3)
                                std::copy(samples.begin(), samples.begin() + std::ptrdiff_t(pixelBytes),
                                          samples.begin() + std::ptrdiff_t(p));
                    }
                }
                Bytes file = encodeWithLibpng(w, h, {fc.colorType, fc.depth, interlaced}, samples, palette, trns);
                Reference ref = decodeWithLibpng(file);
                ASSERT_TRUE(ref.ok) << ref.error;
                PngFrames frames;
                ASSERT_EQ(decode(file, frames), 0);
                ASSERT_EQ(frames.slotCount(), 1u);
                EXPECT_EQ(Bytes(frames.pixels.begin(), frames.pixels.end()), ref.rgba);
            }
        }
    }
}

// These are the 15 pairs of colour type and depth that PNG permits. The generator names a case
// like type2_depth16, since a test name may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Standard, PngFormats,
                         ::testing::Values(FormatCase{0, 1}, FormatCase{0, 2}, FormatCase{0, 4}, FormatCase{0, 8},
                                           FormatCase{0, 16}, FormatCase{2, 8}, FormatCase{2, 16}, FormatCase{3, 1},
                                           FormatCase{3, 2}, FormatCase{3, 4}, FormatCase{3, 8}, FormatCase{4, 8},
                                           FormatCase{4, 16}, FormatCase{6, 8}, FormatCase{6, 16}),
                         [](const auto& info) {
                             return "type" + std::to_string(info.param.colorType) + "_depth" +
                                    std::to_string(info.param.depth);
                         });

TEST(PngDecode, InterlacedSampleOfLibpngIsDeinterlaced)
{
    Bytes file = readFile("/usr/share/doc/libpng-dev/examples/pngtest.png");
    ASSERT_FALSE(file.empty()) << "libpng-dev ships this sample";
    // The interlace byte of IHDR follows 8 bytes of signature, 8 of length and type, and 12 of
    // width, height, depth, colour type, compression and filter, so it is byte 28.
    ASSERT_EQ(file[8 + 8 + 12], 1) << "the sample is interlaced";
    Reference ref = decodeWithLibpng(file);
    ASSERT_TRUE(ref.ok);
    PngFrames frames;
    ASSERT_EQ(decode(file, frames), 0);
    EXPECT_EQ(frames.pixels, ref.rgba);
}

// ------------------------------------------------------------ single images

TEST(PngDecode, PlainRgbaIsOneSlotWithoutAnimation)
{
    Bytes rgba = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    Bytes file = PngBuilder().signature().ihdr(2, 2, 8, 6).idat(rawRgbaRows(2, 2, rgba)).iend().bytes();
    PngFrames frames;
    ASSERT_EQ(decode(file, frames), 0);
    EXPECT_EQ(frames.width, 2u);
    EXPECT_EQ(frames.height, 2u);
    EXPECT_EQ(frames.slotCount(), 1u);
    EXPECT_EQ(frames.frames, 1u);
    // A still counts as one frame, yet has no fcTL and hence no delay; that is how it differs from
    // an animation of one frame.
    EXPECT_EQ(frames.frameControls, 0u);
    EXPECT_EQ(frames.first, 0u);
    EXPECT_EQ(frames.plays, 0u);
    EXPECT_EQ(frames.bpp, 4);
    EXPECT_EQ(frames.colorType, 6);
    EXPECT_TRUE(frames.delays.empty());
    EXPECT_EQ(frames.pixels, rgba);
}

// Low depths stretch to the full range, by factors of 255, 85 and 17 for depths 1, 2 and 4, so 5
// at depth 4 becomes 85. Depth 16 keeps the high byte without rounding: 0x12FF becomes 0x12, not
// 0x13.
TEST(PngDecode, LowDepthGreyScalesToEightBits)
{
    struct Case
    {
        int depth;
        std::vector<unsigned> samples;
        std::vector<uint8> grey;
    };
    const Case cases[] = {
        {1, {0, 1, 1, 0}, {0, 255, 255, 0}},
        {2, {0, 1, 2, 3}, {0, 85, 170, 255}},
        {4, {0, 5, 10, 15}, {0, 85, 170, 255}},
        {16, {0x0000, 0x12FF, 0xAB00, 0xFFFF}, {0x00, 0x12, 0xAB, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        Bytes file = PngBuilder()
                         .signature()
                         .ihdr(4, 1, c.depth, 0)
                         .idat(withFilterByte(packRow(c.samples, c.depth)))
                         .iend()
                         .bytes();
        PngFrames frames;
        ASSERT_EQ(decode(file, frames), 0);
        for (uint32 x = 0; x < 4; ++x) {
            uint8 g = c.grey[x];
            EXPECT_EQ(pixelAt(frames, 0, x, 0), (Pixel{g, g, g, 255})) << "pixel " << x;
        }
    }
}

namespace {

// A still picture of one row: IHDR, the given chunks, one IDAT, IEND.
Bytes oneRowFile(uint32 width, int depth, int colorType, const std::vector<std::pair<std::string, Bytes>>& chunks,
                 const Bytes& row)
{
    PngBuilder b;
    b.signature().ihdr(width, 1, depth, colorType);
    for (const auto& [type, data] : chunks)
        b.chunk(type, data);
    return b.idat(withFilterByte(row)).iend().bytes();
}

// The width of the picture is the length of expected, so row must hold that many samples at the
// given depth.
struct RowCase
{
    const char* name;
    int depth, colorType;
    std::vector<std::pair<std::string, Bytes>> chunks;
    Bytes row;
    std::vector<Pixel> expected;
};

void expectRow(const RowCase& c)
{
    SCOPED_TRACE(c.name);
    PngFrames frames;
    ASSERT_EQ(decode(oneRowFile(uint32(c.expected.size()), c.depth, c.colorType, c.chunks, c.row), frames), 0);
    for (uint32 x = 0; x < c.expected.size(); ++x)
        EXPECT_EQ(pixelAt(frames, 0, x, 0), c.expected[x]) << "pixel " << x;
}

} // namespace

// The key is compared with the stored sample, not the scaled one.
TEST(PngDecode, TransparentKeyClearsExactlyTheKeyedPixels)
{
    // A cleared pixel loses its alpha and keeps its colour. At depth 2 the key 2 matches stored 2,
    // which is shown as 170; comparing the key with 170 would clear nothing.
    const RowCase cases[] = {
        {"grey depth 2",
         2,
         0,
         {{"tRNS", be16(2)}},
         packRow({0, 2, 3, 2}, 2),
         {{0, 0, 0, 255}, {170, 170, 170, 0}, {255, 255, 255, 255}, {170, 170, 170, 0}}},
        // 0x1234 and 0x12FF share the high byte; only the exact key is clear.
        {"grey depth 16",
         16,
         0,
         {{"tRNS", be16(0x1234)}},
         packRow({0x1234, 0x12FF}, 16),
         {{0x12, 0x12, 0x12, 0}, {0x12, 0x12, 0x12, 255}}},
        {"RGB depth 8",
         8,
         2,
         {{"tRNS", cat({be16(1), be16(2), be16(3)})}},
         {1, 2, 3, 1, 2, 4},
         {{1, 2, 3, 0}, {1, 2, 4, 255}}},
    };
    for (const RowCase& c : cases)
        expectRow(c);
}

TEST(PngDecode, PaletteTakesAlphaFromTransparencyAndGreyRampWithoutPalette)
{
    // The palette case has 3 colours and 2 alphas: index 2 lies past the alphas and is opaque, and
    // index 200 lies past the colours and comes out as grey 200.
    const Bytes indices = {0, 1, 2, 200};
    const RowCase cases[] = {
        {"palette with alpha for two entries",
         8,
         3,
         {{"PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255}}, {"tRNS", {10, 20}}},
         indices,
         // Entries the palette does not set keep the grey ramp.
         {{255, 0, 0, 10}, {0, 255, 0, 20}, {0, 0, 255, 255}, {200, 200, 200, 255}}},
        {"no palette", 8, 3, {}, indices, {{0, 0, 0, 255}, {1, 1, 1, 255}, {2, 2, 2, 255}, {200, 200, 200, 255}}},
    };
    for (const RowCase& c : cases)
        expectRow(c);
}

TEST(PngDecode, UnknownFilterTypeLeavesTheRowAsStored)
{
    // PNG defines filter types 0 to 4. The leading 9 is the filter byte, and the row passes
    // through as if it were 0.
    Bytes file = PngBuilder().signature().ihdr(1, 1, 8, 6).idat(Bytes{9, 1, 2, 3, 4}).iend().bytes();
    PngFrames frames;
    ASSERT_EQ(decode(file, frames), 0);
    EXPECT_EQ(pixelAt(frames, 0, 0, 0), (Pixel{1, 2, 3, 4}));
}

// A plain file whose image data stops early has no picture to show.
TEST(PngDecode, IncompleteImageDataFails)
{
    Bytes rgba = solid(8, 8, {1, 2, 3, 255});
    Bytes whole = PngBuilder().signature().ihdr(8, 8, 8, 6).idat(rawRgbaRows(8, 8, rgba)).iend().bytes();
    Bytes half = rawRgbaRows(8, 8, rgba);
    // Halving before compression gives a deflate stream that ends properly but yields just 4 of
    // the 8 rows.
    half.resize(half.size() / 2);
    // The cut keeps the 33 bytes of signature and IHDR, the 8-byte header of IDAT and 10 bytes of
    // its data, so the chunk announces more than the file has.
    const std::pair<const char*, Bytes> cases[] = {
        {"no image data", PngBuilder().signature().ihdr(8, 8, 8, 6).iend().bytes()},
        {"half the rows", PngBuilder().signature().ihdr(8, 8, 8, 6).idat(half).iend().bytes()},
        {"file cut inside IDAT", Bytes(whole.begin(), whole.begin() + 33 + 8 + 10)},
        {"deflate stream broken",
         PngBuilder().signature().ihdr(8, 8, 8, 6).chunk("IDAT", Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF}).iend().bytes()},
    };
    for (const auto& [name, file] : cases) {
        PngFrames frames;
        EXPECT_EQ(decode(file, frames), -1) << name;
        EXPECT_TRUE(frames.pixels.empty()) << name;
    }
    // All rows present but IEND missing: the picture is whole.
    PngFrames frames;
    // An IEND chunk is 12 bytes: length, type and CRC of 4 each, with no data.
    EXPECT_EQ(decode(Bytes(whole.begin(), whole.end() - 12), frames), 0);
}

// Decodes each proper prefix of a three-frame file. A prefix may be refused, but one that decodes
// must hold whole slots equal to those of the full file, so a frame cut in its middle must not
// appear.
TEST(PngDecode, EveryTruncationOfAnAnimationIsSafe)
{
    std::mt19937 rng(3);
    PngBuilder b;
    b.signature().ihdr(6, 5, 8, 6).actl(3, 0);
    // The arguments of fctl follow the chunk: sequence number, width, height, x, y, delay
    // numerator and denominator, dispose and blend. fcTL and fdAT share one run of sequence
    // numbers, here 0 to 4, while IDAT has none.
    b.fctl(0, 6, 5, 0, 0, 1, 10, 0, 0).idat(rawRgbaRows(6, 5, solid(6, 5, {9, 9, 9, 255})));
    b.fctl(1, 3, 2, 1, 1, 2, 10, 1, 1).fdat(2, rawRgbaRows(3, 2, solid(3, 2, {200, 0, 0, 128})));
    b.fctl(3, 2, 2, 4, 3, 3, 10, 2, 0).fdat(4, rawRgbaRows(2, 2, solid(2, 2, {0, 200, 0, 255})));
    b.iend();
    const Bytes& whole = b.bytes();
    PngFrames full;
    ASSERT_EQ(decode(whole, full), 0);
    // Slot 0 is the extra one: the three frames take slots 1 to 3.
    ASSERT_EQ(full.slotCount(), 4u);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        PngFrames frames;
        Bytes part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        if (decode(part, frames) != 0)
            continue;
        // Whatever survives is a prefix of the whole animation.
        ASSERT_GE(frames.slotCount(), 2u) << cut;
        ASSERT_EQ(frames.delays.size(), frames.slotCount() - 1) << cut;
        // Comparing just the surviving bytes demands that a finished slot does not depend on what
        // comes after it in the file.
        EXPECT_EQ(0, std::memcmp(frames.pixels.data(), full.pixels.data(), frames.pixels.size())) << cut;
    }
}

// ------------------------------------------------------------ animations

namespace {

struct Animation
{
    Bytes file;
    Pixel base{10, 20, 30, 255};
    Pixel red{255, 0, 0, 128};
    Pixel green{0, 255, 0, 255};
};

// 4 x 4 canvas: an opaque frame over everything, then a 2 x 2 frame at (1, 1)
// with the given ops, then a 1 x 1 frame at (3, 3).
Animation threeFrames(bool hidden, uint8 secondDispose, uint8 secondBlend)
{
    Animation a;
    PngBuilder b;
    b.signature().ihdr(4, 4, 8, 6).actl(3, 7);
    // fcTL and fdAT draw from this one counter and IDAT takes no number. With a hidden image the
    // chunks are numbered 0 to 5; otherwise the first frame is in IDAT and they run from 0 to 4.
    uint32 seq = 0;
    // An IDAT before the first fcTL belongs to no frame, which is what makes the default image
    // hidden. Its pixels of 1 differ from each frame's colour.
    if (hidden)
        b.idat(rawRgbaRows(4, 4, solid(4, 4, {1, 1, 1, 1})));
    b.fctl(seq++, 4, 4, 0, 0, 1, 0, 0, 0);
    Bytes first = rawRgbaRows(4, 4, solid(4, 4, a.base));
    if (hidden)
        b.fdat(seq++, first);
    else
        b.idat(first);
    b.fctl(seq, 2, 2, 1, 1, 3, 50, secondDispose, secondBlend).fdat(seq + 1, rawRgbaRows(2, 2, solid(2, 2, a.red)));
    seq += 2;
    b.fctl(seq, 1, 1, 3, 3, 0, 0, 0, 0).fdat(seq + 1, rawRgbaRows(1, 1, solid(1, 1, a.green)));
    b.iend();
    a.file = b.bytes();
    return a;
}

} // namespace

// Both layouts: the default image as the first frame (slot 0 stays a
// transparent canvas) and a hidden default image kept in slot 0.
TEST(ApngDecode, DefaultImageLayouts)
{
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden default image" : "default image is the first frame");
        Animation a = threeFrames(hidden, 0, 0);
        PngFrames frames;
        ASSERT_EQ(decode(a.file, frames), 0);
        // first and stillSlot() give the same index here: 0 when the default image is hidden, 1
        // when it doubles as the first frame. The frames themselves sit in slots 1 to 3 in both
        // layouts.
        EXPECT_EQ(frames.first, hidden ? 0u : 1u);
        EXPECT_EQ(frames.frames, 3u);
        EXPECT_EQ(frames.frameControls, 3u);
        EXPECT_EQ(frames.plays, 7u);
        // A denominator of 0 counts as 100, so 1/0 is 10 ms; 3/50 is 60 ms and 0/0 is 0.
        EXPECT_EQ(frames.delays, (std::vector<uint16>{10, 60, 0}));
        ASSERT_EQ(frames.slotCount(), 4u);
        EXPECT_EQ(frames.stillSlot(), hidden ? 0u : 1u);
        if (hidden)
            EXPECT_EQ(pixelAt(frames, 0, 2, 2), (Pixel{1, 1, 1, 1}));
        else
            EXPECT_TRUE(allZero(frames, 0));
        EXPECT_EQ(pixelAt(frames, 1, 0, 0), a.base);
        EXPECT_EQ(pixelAt(frames, 2, 1, 1), a.red);
        EXPECT_EQ(pixelAt(frames, 3, 3, 3), a.green);
    }
}

// A dispose op acts after its frame has been shown, so slot 2 keeps its red in each case and the
// effect shows in slot 3. The 2 x 2 frame covers (1, 1) to (2, 2); points outside it, such as (3,
// 1) on its right edge, show whether a clear goes too far.
TEST(ApngDecode, DisposeOpsShapeTheNextCanvas)
{
    struct Case
    {
        uint8 dispose;
        Pixel atOneOne; // (1, 1) on the canvas the third frame is drawn on
        Pixel atZeroZero;
    };
    Animation ref = threeFrames(false, 0, 0);
    const Case cases[] = {
        {0, ref.red, ref.base},      // none: the second frame stays
        {1, {0, 0, 0, 0}, ref.base}, // background: its rectangle only is cleared
        {2, ref.base, ref.base},     // previous: the canvas before it returns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dispose " + std::to_string(c.dispose));
        Animation a = threeFrames(false, c.dispose, 0);
        PngFrames frames;
        ASSERT_EQ(decode(a.file, frames), 0);
        EXPECT_EQ(pixelAt(frames, 2, 1, 1), a.red);
        EXPECT_EQ(pixelAt(frames, 3, 1, 1), c.atOneOne);
        EXPECT_EQ(pixelAt(frames, 3, 2, 2), c.atOneOne);
        EXPECT_EQ(pixelAt(frames, 3, 0, 0), c.atZeroZero);
        EXPECT_EQ(pixelAt(frames, 3, 3, 1), ref.base);
        EXPECT_EQ(pixelAt(frames, 3, 3, 3), a.green);
    }
}

TEST(ApngDecode, OverRuleBlendsStraightAlpha)
{
    // The expected channels are (over * 128 + under * 127) / 255 with the fraction dropped: red
    // 33910 / 255 gives 132, green 2540 / 255 gives 9 and blue 3810 / 255 gives 14. Over an opaque
    // pixel the alpha stays 255.
    Animation a = threeFrames(false, 0, 1);
    PngFrames frames;
    ASSERT_EQ(decode(a.file, frames), 0);
    // Red at alpha 128 over opaque (10, 20, 30).
    EXPECT_EQ(pixelAt(frames, 2, 1, 1), (Pixel{132, 9, 14, 255}));

    // Red at 128 over opaque blue.
    PngBuilder b;
    b.signature().ihdr(1, 1, 8, 6).actl(2, 0);
    b.fctl(0, 1, 1, 0, 0, 0, 0, 0, 0).idat(rawRgbaRows(1, 1, {0, 0, 255, 255}));
    b.fctl(1, 1, 1, 0, 0, 0, 0, 0, 1).fdat(2, rawRgbaRows(1, 1, {255, 0, 0, 128}));
    b.iend();
    PngFrames blue;
    ASSERT_EQ(decode(b.bytes(), blue), 0);
    // Here the two weights stand alone: 255 * 128 / 255 is 128 for red and 255 * 127 / 255 is 127
    // for blue.
    EXPECT_EQ(pixelAt(blue, 2, 0, 0), (Pixel{128, 0, 127, 255}));
}

// Frames of an interlaced file are interlaced too; each lands on the canvas as
// libpng decodes it on its own.
TEST(ApngDecode, InterlacedFramesComposeLikeTheirStillImages)
{
    std::mt19937 rng(21);
    auto random = [&](std::size_t n) {
        Bytes b(n);
        for (auto& v : b)
            v = uint8(rng());
        return b;
    };
    const uint32 W = 13, H = 9, fw = 7, fh = 5, fx = 3, fy = 2;
    Bytes first = encodeWithLibpng(W, H, {6, 8, true}, random(W * H * 4));
    Bytes second = encodeWithLibpng(fw, fh, {6, 8, true}, random(fw * fh * 4));
    PngBuilder b;
    b.signature().ihdr(W, H, 8, 6, 1).actl(2, 0);
    b.fctl(0, W, H, 0, 0, 1, 10, 0, 0).chunk("IDAT", imageData(first));
    // Each frame was encoded as a file of its own, and its compressed data goes in through chunk()
    // as it is. An fdAT is a sequence number followed by what an IDAT would hold.
    b.fctl(1, fw, fh, fx, fy, 1, 10, 0, 1).chunk("fdAT", cat({be32(2), imageData(second)}));
    b.iend();
    PngFrames frames;
    ASSERT_EQ(decode(b.bytes(), frames), 0);
    ASSERT_EQ(frames.slotCount(), 3u);

    Reference a = decodeWithLibpng(first), c = decodeWithLibpng(second);
    ASSERT_TRUE(a.ok && c.ok);
    EXPECT_EQ(0, std::memcmp(frames.slot(1), a.rgba.data(), a.rgba.size()));
    for (uint32 y = 0; y < H; ++y)
        for (uint32 x = 0; x < W; ++x) {
            const uint8* under = &a.rgba[(y * W + x) * 4];
            Pixel expected{under[0], under[1], under[2], under[3]};
            if (x >= fx && x < fx + fw && y >= fy && y < fy + fh) {
                // The source index is relative to the frame: canvas (4, 3) is its pixel (1, 1),
                // byte (1 * 7 + 1) * 4 = 32. A partly transparent pixel over a visible one is
                // skipped, and a fully transparent one leaves the first frame's pixel expected.
                const uint8* over = &c.rgba[((y - fy) * fw + (x - fx)) * 4];
                // Only the extremes of the over rule, which need no arithmetic.
                if (over[3] == 255 || under[3] == 0)
                    expected = {over[0], over[1], over[2], over[3]};
                else if (over[3] != 0)
                    continue;
            }
            EXPECT_EQ(pixelAt(frames, 2, x, y), expected) << x << "," << y;
        }
}

// A delay is num * 1000 / den in milliseconds, with 100 in place of a zero denominator, the
// fraction dropped and the result capped at 65535. So 7/3 gives 2333, while 66/1 would be 66000
// and is capped.
TEST(ApngDecode, DelaysFromFractions)
{
    struct Case
    {
        uint16 num, den, ms;
    };
    const Case cases[] = {{1, 0, 10},     {3, 50, 60},          {0, 0, 0},
                          {1, 1, 1000},   {65535, 1, 65535},    {65535, 0, 65535},
                          {66, 1, 65535}, {65535, 1000, 65535}, {7, 3, 2333}};
    PngBuilder b;
    b.signature().ihdr(1, 1, 8, 6).actl(uint32(std::size(cases)), 0);
    uint32 seq = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        b.fctl(seq++, 1, 1, 0, 0, cases[i].num, cases[i].den, 0, 0);
        if (i == 0)
            b.idat(rawRgbaRows(1, 1, {1, 2, 3, 4}));
        else
            b.fdat(seq++, rawRgbaRows(1, 1, {1, 2, 3, 4}));
    }
    b.iend();
    PngFrames frames;
    ASSERT_EQ(decode(b.bytes(), frames), 0);
    ASSERT_EQ(frames.delays.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(frames.delays[i], cases[i].ms) << cases[i].num << "/" << cases[i].den;
}

TEST(ApngDecode, ChunkNameWithDigitEndsDecodingKeepingFinishedFrames)
{
    Animation a = threeFrames(false, 0, 0);
    // Rename the last fcTL so the third frame never starts.
    Bytes file = a.file;
    std::size_t at = 0;
    // The count goes up just on a match, because && skips ++seen otherwise, so at ends on the
    // third name. It stays 0 if there are fewer, which the ASSERT catches; no name can match
    // there, as the file starts with the signature.
    for (std::size_t i = 0, seen = 0; i + 4 <= file.size(); ++i)
        if (std::memcmp(&file[i], "fcTL", 4) == 0 && ++seen == 3)
            at = i;
    ASSERT_NE(at, 0u);
    // The name becomes f9TL, which PNG, allowing letters alone, does not permit. Decoding stops
    // there and still succeeds with the two finished frames.
    file[at + 1] = '9';
    PngFrames frames;
    ASSERT_EQ(decode(file, frames), 0);
    EXPECT_EQ(frames.frames, 2u);
    EXPECT_EQ(frames.slotCount(), 3u);
    EXPECT_EQ(frames.delays.size(), 2u);
    EXPECT_EQ(pixelAt(frames, 2, 1, 1), a.red);
}

// Only frames that arrive are animated: an acTL that promises four billion
// frames costs nothing until they come.
TEST(ApngDecode, AnnouncedFrameCountAllocatesNothingUpFront)
{
    PngBuilder b;
    b.signature().ihdr(512, 512, 8, 6).actl(0xFFFFFFFFu, 0);
    b.fctl(0, 512, 512, 0, 0, 5, 100, 0, 0).idat(rawRgbaRows(512, 512, solid(512, 512, {4, 5, 6, 7})));
    b.iend();
    PngLimits tight;
    // A slot is 512 * 512 * 4 bytes, or 1 MiB, so the budget is three slots. The canvas and the
    // one frame need two; reserving for the announced count would go far past it.
    tight.maxTotalBytes = 4u * 512 * 512 * 3;
    PngFrames frames;
    ASSERT_EQ(decode(b.bytes(), frames, tight), 0);
    EXPECT_EQ(frames.frames, 1u);
    EXPECT_EQ(frames.slotCount(), 2u);
    EXPECT_LE(frames.pixels.capacity(), tight.maxTotalBytes);
    EXPECT_EQ(frames.delays, std::vector<uint16>{50});
}

TEST(ApngDecode, FramesBeyondTheBudgetFail)
{
    PngBuilder b;
    b.signature().ihdr(16, 16, 8, 6).actl(10, 0);
    uint32 seq = 0;
    for (int i = 0; i < 10; ++i) {
        b.fctl(seq++, 16, 16, 0, 0, 1, 10, 0, 0);
        Bytes raw = rawRgbaRows(16, 16, solid(16, 16, {uint8(i), 0, 0, 255}));
        if (i == 0)
            b.idat(raw);
        else
            b.fdat(seq++, raw);
    }
    b.iend();
    PngFrames frames;
    ASSERT_EQ(decode(b.bytes(), frames), 0);
    EXPECT_EQ(frames.slotCount(), 11u);

    PngLimits fewFrames;
    fewFrames.maxFrames = 9;
    EXPECT_EQ(decode(b.bytes(), frames, fewFrames), -1);
    PngLimits smallBudget;
    // A slot takes 1024 bytes and the file needs 11 of them, ten frames and slot 0, so room for 10
    // must fail.
    smallBudget.maxTotalBytes = 16 * 16 * 4 * 10;
    EXPECT_EQ(decode(b.bytes(), frames, smallBudget), -1);
}

// ------------------------------------------------------------ hostile files

namespace {

// Writes the 13 bytes of IHDR by hand through chunk(), so a test can set each field, including the
// compression and filter methods, to a value PNG forbids.
Bytes withIhdr(uint32 width, uint32 height, int depth, int colorType, int compression = 0, int filter = 0,
               int interlace = 0)
{
    PngBuilder b;
    b.signature().chunk("IHDR",
                        cat({be32(width),
                             be32(height),
                             {uint8(depth), uint8(colorType), uint8(compression), uint8(filter), uint8(interlace)}}));
    b.idat(Bytes(64, 0)).iend();
    return b.bytes();
}

Bytes animationWithSecondFrame(uint32 w, uint32 h, uint32 x, uint32 y)
{
    PngBuilder b;
    b.signature().ihdr(8, 8, 8, 6).actl(2, 0);
    b.fctl(0, 8, 8, 0, 0, 1, 10, 0, 0).idat(rawRgbaRows(8, 8, solid(8, 8, {1, 2, 3, 4})));
    b.fctl(1, w, h, x, y, 1, 10, 0, 0).fdat(2, rawRgbaRows(1, 1, {1, 2, 3, 4}));
    b.iend();
    return b.bytes();
}

Bytes goodRgba()
{
    return PngBuilder().signature().ihdr(2, 2, 8, 6).idat(rawRgbaRows(2, 2, solid(2, 2, {1, 2, 3, 4}))).iend().bytes();
}

} // namespace

// A refusal must return -1 and leave both pixels and delays empty, so a caller cannot pick up part
// of a picture.
TEST(PngHostile, MalformedFilesFailWithoutHarm)
{
    Bytes good = goodRgba();
    Bytes badSignature = good;
    badSignature[1] = 'Q';
    Bytes shortIhdr = PngBuilder().signature().chunk("IHDR", Bytes(12, 1)).iend().bytes();
    // The text chunk is 13 bytes long like an IHDR, so its length does not give it away and the
    // name has to be checked.
    Bytes notIhdrFirst = PngBuilder().signature().chunk("tEXt", Bytes(13, 'a')).ihdr(1, 1, 8, 6).iend().bytes();
    Bytes bigIdat = PngBuilder().signature().ihdr(1, 1, 8, 6).chunk("IDAT", Bytes(200, 0)).iend().bytes();

    PngBuilder twoActl;
    twoActl.signature().ihdr(1, 1, 8, 6).actl(1, 0).actl(1, 0).idat(Bytes{0, 1, 2, 3, 4}).iend();
    PngBuilder fctlWithoutActl;
    fctlWithoutActl.signature().ihdr(1, 1, 8, 6).fctl(0, 1, 1, 0, 0, 0, 0, 0, 0).idat(Bytes{0, 1, 2, 3, 4}).iend();
    PngBuilder moreFramesThanAnnounced;
    moreFramesThanAnnounced.signature().ihdr(1, 1, 8, 6).actl(1, 0);
    moreFramesThanAnnounced.fctl(0, 1, 1, 0, 0, 0, 0, 0, 0).idat(Bytes{0, 1, 2, 3, 4});
    moreFramesThanAnnounced.fctl(1, 1, 1, 0, 0, 0, 0, 0, 0).fdat(2, Bytes{0, 1, 2, 3, 4}).iend();
    // An fdAT opens with a 4-byte sequence number; this one has 3 bytes.
    PngBuilder shortFdat;
    shortFdat.signature().ihdr(1, 1, 8, 6).actl(2, 0).fctl(0, 1, 1, 0, 0, 0, 0, 0, 0).idat(Bytes{0, 1, 2, 3, 4});
    shortFdat.fctl(1, 1, 1, 0, 0, 0, 0, 0, 0).chunk("fdAT", Bytes{0, 0, 0}).iend();
    // An fcTL has 26 bytes: five 32-bit numbers, two 16-bit ones and two single bytes.
    PngBuilder shortFctl;
    shortFctl.signature().ihdr(1, 1, 8, 6).actl(1, 0).chunk("fcTL", Bytes(25, 0)).idat(Bytes{0, 1, 2, 3, 4}).iend();

    // The wrapping offsets would look harmless in a 32-bit sum: 0xFFFFFFFF + 2 gives 1 and
    // 0xFFFFFFF8 + 16 gives 8, both within a canvas of 8, so the edge check must not overflow.
    // Among the sizes, 16385 is one past the width limit, while 16384 x 16384 has sides that are
    // allowed and too many pixels.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"nonsense", Bytes(300, 0xA5)},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"bad signature", badSignature},
        {"IHDR of 12 bytes", shortIhdr},
        {"IHDR not first", notIhdrFirst},
        {"width 0", withIhdr(0, 4, 8, 6)},
        {"height 0", withIhdr(4, 0, 8, 6)},
        {"width beyond 2^31", withIhdr(0x80000000u, 1, 8, 6)},
        {"width beyond the limit", withIhdr(16385, 1, 8, 6)},
        {"pixels beyond the limit", withIhdr(16384, 16384, 8, 6)},
        {"oversized both ways", withIhdr(0xFFFFFFFFu, 0xFFFFFFFFu, 16, 6)},
        {"huge picture from a few bytes of data", withIhdr(8192, 8192, 8, 6)},
        {"colour type 1", withIhdr(4, 4, 8, 1)},
        {"colour type 5", withIhdr(4, 4, 8, 5)},
        {"colour type 7", withIhdr(4, 4, 8, 7)},
        {"grey depth 3", withIhdr(4, 4, 3, 0)},
        {"grey depth 0", withIhdr(4, 4, 0, 0)},
        {"RGB depth 4", withIhdr(4, 4, 4, 2)},
        {"palette depth 16", withIhdr(4, 4, 16, 3)},
        {"grey+alpha depth 1", withIhdr(4, 4, 1, 4)},
        {"RGBA depth 32", withIhdr(4, 4, 32, 6)},
        {"RGBA depth 255", withIhdr(4, 4, 255, 6)},
        {"compression method 1", withIhdr(4, 4, 8, 6, 1)},
        {"filter method 1", withIhdr(4, 4, 8, 6, 0, 1)},
        {"interlace method 2", withIhdr(4, 4, 8, 6, 0, 0, 2)},
        {"compressed data beyond any deflate output", bigIdat},
        {"two acTL", twoActl.bytes()},
        {"fcTL without acTL", fctlWithoutActl.bytes()},
        {"more fcTL than announced", moreFramesThanAnnounced.bytes()},
        {"fdAT shorter than its sequence number", shortFdat.bytes()},
        {"fcTL of 25 bytes", shortFctl.bytes()},
        {"frame wider than the canvas", animationWithSecondFrame(9, 1, 0, 0)},
        {"frame past the right edge", animationWithSecondFrame(2, 1, 7, 0)},
        {"frame past the bottom edge", animationWithSecondFrame(1, 2, 0, 7)},
        {"x offset wrapping 32 bits", animationWithSecondFrame(2, 1, 0xFFFFFFFFu, 0)},
        {"y offset wrapping 32 bits", animationWithSecondFrame(1, 0x10u, 0, 0xFFFFFFF8u)},
        {"width wrapping 32 bits", animationWithSecondFrame(0xFFFFFFFFu, 1, 1, 0)},
        {"empty frame width", animationWithSecondFrame(0, 1, 0, 0)},
        {"empty frame height", animationWithSecondFrame(1, 0, 0, 0)},
    };
    for (const auto& [name, file] : cases) {
        PngFrames frames;
        EXPECT_EQ(decode(file, frames), -1) << name;
        EXPECT_TRUE(frames.pixels.empty() && frames.delays.empty()) << name;
    }
}

// The chunk length must be checked before a key is read: each case leaves its key incomplete or
// empty, and the pixel must stay opaque.
TEST(PngHostile, ShortTransparencyChunksAreIgnored)
{
    struct Case
    {
        const char* name;
        int colorType;
        Bytes trns;
        Bytes row;
    };
    // Each key would match the pixel if it were read past the chunk's end.
    const Case cases[] = {
        {"grey key of 1 byte", 0, Bytes{0}, Bytes{0, 0}},
        {"RGB key of 5 bytes", 2, Bytes{0, 1, 0, 2, 0}, Bytes{0, 1, 2, 0}},
        {"RGB key of 2 bytes", 2, Bytes{0, 1}, Bytes{0, 1, 2, 0}},
        {"empty palette alpha", 3, Bytes{}, Bytes{0, 0}},
    };
    for (const Case& c : cases) {
        // The chunk is the file's last bytes before IEND's, so a read past it
        // reads the next chunk's header.
        Bytes file =
            PngBuilder().signature().ihdr(1, 1, 8, c.colorType).chunk("tRNS", c.trns).idat(c.row).iend().bytes();
        PngFrames frames;
        ASSERT_EQ(decode(file, frames), 0) << c.name;
        EXPECT_EQ(pixelAt(frames, 0, 0, 0)[3], 255) << c.name;
    }
}

TEST(PngHostile, BrokenChecksumsAreNotExamined)
{
    Bytes file = goodRgba();
    PngFrames clean;
    ASSERT_EQ(decode(file, clean), 0);
    // Flip a bit in every CRC.
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        // The length is big-endian, and a chunk takes 12 bytes besides its data. IHDR at 8 with
        // length 13 has its CRC at 29, and the next chunk starts at 33. Changing a CRC leaves the
        // lengths alone, so the walk stays in step.
        uint32 length = uint32(file[pos] << 24 | file[pos + 1] << 16 | file[pos + 2] << 8 | file[pos + 3]);
        file[pos + 8 + length] ^= 1;
        pos += 12 + length;
    }
    PngFrames frames;
    ASSERT_EQ(decode(file, frames), 0);
    EXPECT_EQ(frames.pixels, clean.pixels);
}

// Random damage to a small animation: every outcome is a clean success or -1,
// and a success is internally consistent.
TEST(PngHostile, RandomDamageIsSafe)
{
    // The hidden image, dispose 2 and blend 1 bring the saved canvas and the blending into play.
    Bytes base = threeFrames(true, 2, 1).file;
    std::mt19937 rng(11);
    // Damage can turn the width or height into a huge number. These limits hold a picture to 65536
    // pixels and a decode to 4 MiB, which is 16 slots of 256 x 256.
    PngLimits limits;
    limits.maxWidth = limits.maxHeight = 512;
    limits.maxPixels = 1 << 16;
    limits.maxTotalBytes = 1 << 22;
    int successes = 0;
    for (int i = 0; i < 4000; ++i) {
        Bytes file = base;
        int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = rng() % file.size();
            switch (rng() % 3) {
            case 0:
                file[at] = uint8(rng());
                break;
            case 1:
                file[at] ^= uint8(1u << (rng() % 8));
                break;
            default:
                file.resize(at);
                break;
            }
            // A cut at 0 empties the file, and the next rng() % file.size() would divide by zero.
            if (file.empty())
                break;
        }
        PngFrames frames;
        if (decode(file, frames, limits) != 0) {
            EXPECT_TRUE(frames.pixels.empty());
            continue;
        }
        ++successes;
        ASSERT_GT(frames.slotBytes(), 0u);
        ASSERT_EQ(frames.pixels.size() % frames.slotBytes(), 0u);
        if (!frames.delays.empty()) {
            ASSERT_EQ(frames.delays.size() + 1, frames.slotCount());
        }
    }
    // If each damaged file were refused, the checks on a decoded picture would never run.
    EXPECT_GT(successes, 0);
}
