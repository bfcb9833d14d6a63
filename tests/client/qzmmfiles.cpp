/*
 * Builds QZMM files of tile blocks as byte strings in memory. file() joins a header, the blocks
 * and an end marker, while block() compresses a tile string, such as one from uniformTiles(), for
 * a block to carry. The data start and the block lengths are worked out unless the caller sets
 * them, which allows files with wrong ones.
 */
#include "qzmmfiles.h"

#include <zlib.h>

#include <stdexcept>

namespace qzmm {

namespace {

void putU16(std::string& out, uint32 v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void putU32(std::string& out, uint32 v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

} // namespace

std::string uniformTiles(uint8 flags, uint8 color, uint8 speed)
{
    std::string tiles;
    tiles.reserve(TileBytes);
    // Three bytes for each of 64 * 64 tiles, 12288 in all.
    for (int i = 0; i < 64 * 64; ++i) {
        tiles += char(flags);
        tiles += char(color);
        tiles += char(speed);
    }
    return tiles;
}

std::string compressed(const std::string& tiles)
{
    std::string out(compressBound(uLong(tiles.size())), '\0');
    uLongf length = out.size();
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(tiles.data()),
                  uLong(tiles.size()), 3) != Z_OK)
        throw std::runtime_error("zlib refuses the tiles");
    // compress2 has put the real size in length, so the unused end of the worst-case buffer is cut
    // off.
    out.resize(length);
    return out;
}

Block block(uint16 x, uint16 y, uint8 z, const std::string& tiles)
{
    return Block{x, y, z, compressed(tiles)};
}

std::string header(const Header& h)
{
    std::string out = h.magic;
    std::string rest;
    putU16(rest, h.version);
    putU32(rest, h.flags);
    putU16(rest, h.full ? 0 : 1);
    putU16(rest, uint32(h.description.size()));
    rest += h.description;
    // The 2 is this field itself. With no description or padding, rest is 10 bytes, so the data
    // start 12 bytes after the magic.
    const uint32 start =
        h.dataStart >= 0 ? uint32(h.dataStart) : uint32(out.size() + 2 + rest.size() + h.padding.size());
    putU16(out, start);
    return out + rest + h.padding;
}

std::string blockBytes(const Block& b)
{
    std::string out;
    putU16(out, b.x);
    putU16(out, b.y);
    out += char(b.z);
    putU16(out, b.length >= 0 ? uint32(b.length) : uint32(b.bytes.size()));
    return out + b.bytes;
}

std::string endMarker()
{
    // Shaped like a block's position, with x and y 65535 and z 255, but no length follows.
    std::string out;
    putU16(out, 0xFFFF);
    putU16(out, 0xFFFF);
    out += char(255);
    return out;
}

std::string file(const Header& h, const std::vector<Block>& blocks)
{
    std::string out = header(h);
    for (const Block& b : blocks)
        out += blockBytes(b);
    return out + endMarker();
}

} // namespace qzmm
