#pragma once

#include <framework/stdext/types.h>

#include <string>
#include <vector>

// A writer of the minimap cache file (QZMM), made from its layout, for the
// client's tests, the fuzz corpus and the benchmarks. Files are plain bytes;
// the tests encipher them as the data files are.
namespace qzmm {

enum { TileBytes = 64 * 64 * 3 };

// One block's 4096 tiles (flags, colour, speed each), all alike.
std::string uniformTiles(uint8 flags, uint8 color, uint8 speed);
// The tiles compressed with zlib at level 3.
std::string compressed(const std::string& tiles);

struct Block
{
    uint16 x = 0, y = 0;
    uint8 z = 7;
    // Written as they are after the length.
    std::string bytes;
    // The length field; negative: the length of the bytes.
    int length = -1;
};
Block block(uint16 x, uint16 y, uint8 z, const std::string& tiles);

struct Header
{
    std::string magic = "QZMM";
    uint16 version = 1;
    uint32 flags = 0;
    bool full = false;
    std::string description = "QZMM 1.0";
    // Where the blocks start; negative: right after the header.
    int dataStart = -1;
    // Bytes between the header and the blocks.
    std::string padding;
};

std::string header(const Header& header);
std::string blockBytes(const Block& block);
std::string endMarker();
// A whole file: the header, the blocks and the end marker.
std::string file(const Header& header, const std::vector<Block>& blocks);

} // namespace qzmm
