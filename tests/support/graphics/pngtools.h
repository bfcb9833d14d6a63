#pragma once

// Test-side PNG tools: libpng as the reference decoder and as a writer of
// every standard format, and a builder for hand-made (also broken) files.

#include <framework/stdext/types.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<uint8>;

// libpng's reading, set up to give 8-bit RGBA the way our decoder does:
// palette and tRNS expanded, grey widened, 16-bit samples cut to the high
// byte, interlaced files assembled.
struct Reference
{
    bool ok = false;
    std::string error;
    uint32 width = 0, height = 0;
    Bytes rgba;
};
// Without checkSums, neither the chunk CRCs nor the zlib stream's Adler-32 are
// computed or checked.
Reference decodeWithLibpng(const Bytes& file, bool checkSums = true);

// libpng's writer for any standard format. `samples` holds the packed rows
// (without filter bytes) as the format stores them; `trns` is the chunk's
// raw bytes (empty: none).
struct Format
{
    int colorType = 6;
    int depth = 8;
    bool interlaced = false;
};
Bytes encodeWithLibpng(uint32 width, uint32 height, const Format& format, const Bytes& samples,
                       const Bytes& palette = {}, const Bytes& trns = {});

// The concatenated IDAT payloads of a file: its zlib stream, reusable as the
// data of an animation frame (interlaced layouts included).
Bytes imageData(const Bytes& png);

Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);

// Runs a shell command with its output dropped; returns its exit status.
int run(const std::string& command);
std::string shellQuoted(const std::filesystem::path& path);

// Chunk by chunk construction of a file; CRCs are correct unless broken on purpose.
class PngBuilder
{
public:
    PngBuilder& signature();
    PngBuilder& chunk(const std::string& type, const Bytes& data);
    PngBuilder& ihdr(uint32 width, uint32 height, int depth, int colorType, int interlace = 0);
    // Compresses raw rows (filter bytes included) into one IDAT or fdAT chunk.
    PngBuilder& idat(const Bytes& rawRows);
    PngBuilder& fdat(uint32 sequence, const Bytes& rawRows);
    PngBuilder& actl(uint32 frames, uint32 plays);
    PngBuilder& fctl(uint32 sequence, uint32 width, uint32 height, uint32 x, uint32 y, uint16 delayNum, uint16 delayDen,
                     uint8 dispose, uint8 blend);
    PngBuilder& iend();
    const Bytes& bytes() const { return m_bytes; }
    Bytes& bytes() { return m_bytes; }

private:
    Bytes m_bytes;
};

Bytes be32(uint32 v);
Bytes be16(uint16 v);
Bytes cat(std::initializer_list<Bytes> parts);
Bytes zlibCompress(const Bytes& raw);

// Raw rows of an RGBA8 picture, each with filter type 0.
Bytes rawRgbaRows(uint32 width, uint32 height, const Bytes& rgba);

} // namespace pngtest
