// The encoder: its files pass pngcheck, read back through libpng and our
// decoder to the same pixels, and have the chunk layout and zlib header the
// format and older readers expect.

#include "support/graphics/pngtools.h"

#include <support/tempdir.h>

#include <framework/graphics/apngloader.h>
#include <framework/graphics/pngencoder.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <sstream>

using namespace pngtest;

namespace {

// Encodes in memory so a test can look at the exact bytes. A refused picture is recorded as a
// failure, but the helper still returns whatever was written, so callers check the size or chunk
// count before indexing into the result.
Bytes encode(uint32 width, uint32 height, const Bytes& rgba)
{
    std::ostringstream out;
    EXPECT_TRUE(save_png(out, width, height, rgba));
    std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

// One chunk taken from a PNG file. crcOk records whether the stored checksum matches the bytes
// read, so a test can report a bad one by its type.
struct Chunk
{
    std::string type;
    Bytes data;
    bool crcOk;
};

// Walks the file from just behind the 8-byte signature. Around its data a chunk spends 12 bytes: 4
// for the length, 4 for the type and 4 for the CRC. An empty IEND is therefore exactly 12 bytes,
// which the loop condition still admits as the last chunk.
std::vector<Chunk> chunksOf(const Bytes& file)
{
    std::vector<Chunk> chunks;
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        uint32 length = uint32(file[pos] << 24 | file[pos + 1] << 16 | file[pos + 2] << 8 | file[pos + 3]);
        Chunk c;
        c.type.assign(file.begin() + std::ptrdiff_t(pos + 4), file.begin() + std::ptrdiff_t(pos + 8));
        c.data.assign(file.begin() + std::ptrdiff_t(pos + 8), file.begin() + std::ptrdiff_t(pos + 8 + length));
        const uint8* crcAt = &file[pos + 8 + length];
        uint32 stored = uint32(crcAt[0] << 24 | crcAt[1] << 16 | crcAt[2] << 8 | crcAt[3]);
        // The PNG checksum covers type and data but not the length field, hence the start at pos +
        // 4 and the 4 extra bytes.
        c.crcOk = stored == uint32(crc32(0, &file[pos + 4], 4 + length));
        chunks.push_back(c);
        pos += 12 + length;
    }
    return chunks;
}

// A PNG holds a single zlib stream that may be cut anywhere into IDAT chunks, so only their data
// joined in file order can be inflated.
Bytes zlibData(const std::vector<Chunk>& chunks)
{
    Bytes z;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT")
            z.insert(z.end(), c.data.begin(), c.data.end());
    return z;
}

// Pictures of the kinds a screenshot holds: flat areas, gradients, noise.
Bytes picture(uint32 width, uint32 height, int kind, unsigned seed)
{
    // The generator feeds the noise kind alone. A fixed seed gives the same picture on every run,
    // so a failure can be repeated.
    std::mt19937 rng(seed);
    Bytes rgba(std::size_t(width) * height * 4);
    for (uint32 y = 0; y < height; ++y)
        for (uint32 x = 0; x < width; ++x) {
            uint8* p = &rgba[(std::size_t(y) * width + x) * 4];
            switch (kind) {
            case 0:
                p[0] = 30, p[1] = 60, p[2] = 90, p[3] = 255;
                break;
            case 1:
                // The channels wrap at 256: at x = 86 the first is 258, stored as 2. Alpha varies
                // too, so colours under partly or fully transparent pixels must survive the round
                // trip.
                p[0] = uint8(x * 3), p[1] = uint8(y * 5), p[2] = uint8(x + y), p[3] = uint8(255 - x);
                break;
            default:
                for (int c = 0; c < 4; ++c)
                    p[c] = uint8(rng());
                break;
            }
        }
    return rgba;
}

} // namespace

// The smallest picture pins the layout byte for byte. Its four channels all differ and alpha is
// not 255, so swapped channels or colours multiplied by alpha would show.
TEST(SavePng, OnePixelFileHasTheMinimalLayoutAndReadsBack)
{
    Bytes rgba = {12, 34, 56, 78};
    Bytes file = encode(1, 1, rgba);
    const uint8 signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(0, std::memcmp(file.data(), signature, 8));
    std::vector<Chunk> chunks = chunksOf(file);
    // Fatal, because the checks below index chunks 0 to 2.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 1 and height 1 as big-endian 32-bit numbers, then 8 bits per channel, colour type 6
    // (RGBA), and zeros for compression method, filter method and no interlacing.
    EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    for (const Chunk& c : chunks)
        EXPECT_TRUE(c.crcOk) << c.type;

    // Reading back with two decoders matters: a mistake that encoder and loader share would cancel
    // out in load_apng but not in libpng.
    PngFrames frames;
    ASSERT_EQ(load_apng(file, frames), 0);
    EXPECT_EQ(frames.pixels, rgba);
    Reference ref = decodeWithLibpng(file);
    ASSERT_TRUE(ref.ok) << ref.error;
    EXPECT_EQ(ref.rgba, rgba);
}

TEST(SavePng, FilesPassPngcheckAndRoundTripThroughLibpng)
{
    // Without the tool every pngcheck call below would fail for the wrong reason, so its absence
    // stops the test with a clear message.
    ASSERT_EQ(run("command -v pngcheck"), 0) << "pngcheck must be installed";
    TempDir dir;
    struct Case
    {
        uint32 width, height;
        int kind;
    };
    const Case cases[] = {{1, 1, 2},   {3, 2, 1},    {2, 7, 2},     {64, 64, 0},
                          {64, 64, 1}, {129, 33, 2}, {300, 200, 1}, {640, 480, 2}};
    for (const Case& c : cases) {
        // The kind is part of the name because 64x64 occurs twice; without it the second file
        // would overwrite the first.
        std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "_" + std::to_string(c.kind);
        SCOPED_TRACE(name);
        // Only kind 2 uses the seed, which follows from the size: 2x7 gives 2 * 31 + 7 = 69.
        Bytes rgba = picture(c.width, c.height, c.kind, c.width * 31 + c.height);
        Bytes file = encode(c.width, c.height, rgba);
        std::filesystem::path path = dir.path() / (name + ".png");
        writeFile(path, file);
        EXPECT_EQ(run("pngcheck -q " + shellQuoted(path)), 0);
        Reference ref = decodeWithLibpng(file);
        ASSERT_TRUE(ref.ok) << ref.error;
        EXPECT_EQ(ref.rgba, rgba);
        PngFrames frames;
        ASSERT_EQ(load_apng(file, frames), 0);
        EXPECT_EQ(frames.pixels, rgba);
    }
}

TEST(SavePng, ImageDataIsSplitIntoChunksOfAtMost32K)
{
    const uint32 w = 400, h = 300;
    // Noise hardly compresses, so the 300 * (400 * 4 + 1) = 480300 raw bytes stay large enough to
    // fill many chunks of 32768.
    Bytes rgba = picture(w, h, 2, 9);
    Bytes file = encode(w, h, rgba);
    std::vector<Chunk> chunks = chunksOf(file);
    std::vector<std::size_t> idat;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT")
            idat.push_back(c.data.size());
    // Guards the checks below: with a single chunk the loop would compare nothing, and with none
    // back() would have no element.
    ASSERT_GT(idat.size(), 2u);
    for (std::size_t i = 0; i + 1 < idat.size(); ++i)
        EXPECT_EQ(idat[i], 32768u);
    EXPECT_LE(idat.back(), 32768u);
    EXPECT_EQ(chunks.back().type, "IEND");
}

// The zlib header names the smallest window that holds the whole raw image
// (never below 256 bytes), with check bits intact.
TEST(SavePng, ZlibHeaderWindowFitsTheImage)
{
    struct Case
    {
        uint32 width, height;
        // The upper four bits of the first zlib byte: a value n means a window of 2^(8 + n) bytes.
        // 264 raw bytes exceed 256 and need 512, so n = 1; 4128 just exceed 4096 and need 8192, so
        // n = 5.
        int windowField;
    };
    // Raw sizes: 5, 264, 4128 and 16448 bytes.
    const Case cases[] = {{1, 1, 0}, {8, 8, 1}, {32, 32, 5}, {64, 64, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Bytes file = encode(c.width, c.height, picture(c.width, c.height, 1, 1));
        Bytes z = zlibData(chunksOf(file));
        ASSERT_GE(z.size(), 2u);
        // The lower four bits name the compression method, and 8 is deflate.
        EXPECT_EQ(z[0] & 0x0F, 8);
        EXPECT_EQ(z[0] >> 4, c.windowField);
        // The second header byte carries bits that make the pair, read as a big-endian number, a
        // multiple of 31. For example 0x78 0x9C is 30876 = 31 * 996.
        EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);
        // zlib itself accepts the stream with exactly that window.
        z_stream s{};
        ASSERT_EQ(inflateInit2(&s, 8 + c.windowField), Z_OK);
        // A raw row is one filter byte plus four bytes per pixel. The 16 spare bytes let a
        // slightly overlong stream finish, so the total_out check can report its real length.
        Bytes out(std::size_t(c.width * 4 + 1) * c.height + 16);
        s.next_in = z.data();
        s.avail_in = uInt(z.size());
        s.next_out = out.data();
        s.avail_out = uInt(out.size());
        // Z_STREAM_END also means that the checksum at the end of the zlib stream matched.
        EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(s.total_out, uLong(c.width * 4 + 1) * c.height);
        inflateEnd(&s);
    }
}

// Of the unfiltered and the adaptively filtered stream the shorter is kept:
// never longer than plain rows at the same level, shorter on a gradient.
TEST(SavePng, KeepsTheShorterOfFilteredAndUnfiltered)
{
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        const uint32 w = 200, h = 120;
        Bytes rgba = picture(w, h, kind, 4);
        Bytes z = zlibData(chunksOf(encode(w, h, rgba)));
        Bytes raw = rawRgbaRows(w, h, rgba);
        // On input plainSize is the room in the buffer, and compressBound guarantees enough;
        // compress2 then replaces it with the length actually used.
        uLongf plainSize = compressBound(uLong(raw.size()));
        Bytes plain(plainSize);
        ASSERT_EQ(compress2(plain.data(), &plainSize, raw.data(), uLong(raw.size()), 9), Z_OK);
        EXPECT_LE(z.size(), plainSize);
        if (kind == 1) {
            // A gradient changes steadily from pixel to pixel, so filtering must save over a
            // quarter. Noise gains nothing from filters, which is why the general check allows
            // equal length.
            EXPECT_LT(z.size(), plainSize * 3 / 4);
        }
    }
}

TEST(SavePng, NothingIsWrittenForImpossibleInput)
{
    // 4x4 pixels need 64 bytes, so 63 is one short. PNG limits a side to 2^31 - 1, and 0x80000000
    // is one more; times four it would also wrap to 0 in 32 bits, so a size check done in that
    // width would miss it.
    const std::tuple<const char*, uint32, uint32, Bytes> cases[] = {
        {"no width", 0, 4, Bytes(64, 1)},
        {"no height", 4, 0, Bytes(64, 1)},
        {"too few pixels", 4, 4, Bytes(63, 1)},
        {"width beyond the format", 0x80000000u, 1, Bytes(16, 1)},
    };
    for (const auto& [name, w, h, pixels] : cases) {
        std::ostringstream out;
        EXPECT_FALSE(save_png(out, w, h, pixels)) << name;
        // The stream must stay untouched on refusal, so a caller is not left with the beginning of
        // a file.
        EXPECT_TRUE(out.str().empty()) << name;
    }
}
