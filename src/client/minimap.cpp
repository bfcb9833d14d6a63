/*
 * Stores map tiles in square blocks, a set per floor, and turns them into pictures, screen
 * coordinates and a compressed file. Game updates, imported pictures and loaded files write
 * through getBlock, which creates a missing block, then mark it for saving and, where its picture
 * may change, for redrawing. Drawing rebuilds a marked block's texture when it next shows that
 * block, and saving writes only marked blocks. VisibleArea gives drawing and the coordinate
 * conversions one layout. m_lock covers block creation, clean and tile reads, which share a cache
 * of the last block found.
 */
#include "minimap.h"
#include "shadermanager.h"
#include "tile.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/ogl/paintershaderprogram.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/util/color.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

Minimap g_minimap;

namespace {

constexpr char Magic[4] = {'Q', 'Z', 'M', 'M'};
constexpr uint16 Version = 1;
constexpr char Description[] = "QZMM 1.0";
// The colour that marks what a picture leaves to the game (#3300cc).
constexpr int ImportSkippedColor = 40;

// A scale outside these bounds (or not a number), or a rect larger than any
// screen, makes no picture: the tile counts and pixel offsets they give would
// not fit an int.
constexpr float MinScale = 1.0f / 1024, MaxScale = 1024.0f;
constexpr int64 MaxSide = 1 << 20;

bool isValidView(const Rect& rect, float scale)
{
    // The sides are worked out in 64 bits because right - left + 1 can overflow an int; an empty
    // rect gives 0 and is refused.
    const int64 width = int64(rect.right()) - rect.left() + 1, height = int64(rect.bottom()) - rect.top() + 1;
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide && scale >= MinScale && scale <= MaxScale;
}

// A pixel offset as an int; points from far outside the rect stay far outside.
int clampedInt(double value)
{
    // Clamping comes before the cast, as converting a double outside int's range is undefined; 1e9
    // also leaves room to add a map coordinate.
    return int(std::clamp(value, -1e9, 1e9));
}

// The tiles around the centre that a screen rect shows at a scale, as the
// drawing and the coordinate conversions share them.
struct VisibleArea
{
    // Columns are rounded down and rows up. A 200 by 150 rect at scale 16 gets 12 columns and 10
    // rows, with left 5 and top 4 less than the centre; offsetX is (192 - 200) / 2 = -4, a margin,
    // and offsetY is (160 - 150) / 2 = 5, a cut into the first row.
    VisibleArea(const Rect& screenRect, const Position& center, float scale)
        : columns(int(float(screenRect.width()) / scale)), rows(int(std::ceil(float(screenRect.height()) / scale))),
          left(center.x - (columns - 1) / 2), top(center.y - (rows - 1) / 2),
          // Whatever of the rect the whole tiles do not fill is split between both sides.
          offsetX(int(float(int(float(columns) * scale) - screenRect.width()) * 0.5f)),
          offsetY(int(float(int(float(rows) * scale) - screenRect.height()) * 0.5f))
    {
    }

    // Columns and rows must stay declared first: members are initialised in this order, and the
    // others are computed from them.
    int columns;
    int rows;
    int left;
    int top;
    int offsetX;
    int offsetY;
};

void putU16(std::string& out, uint16 v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void putU32(std::string& out, uint32 v)
{
    putU16(out, uint16(v & 0xFFFF));
    putU16(out, uint16(v >> 16));
}

} // namespace

// Rebuilds the picture only after a change; a null result means that no tile has a colour to show,
// and draw skips the block.
const TexturePtr& MinimapBlock::getTexture()
{
    if (!m_mustUpdate)
        return m_texture;
    const ImagePtr image(new Image(::Size(Size, Size)));
    uint8* pixels = image->getPixelData();
    bool colored = false;
    for (int i = 0; i < TileCount; ++i) {
        const uint8 color = m_tiles[i].color;
        if (color == MinimapTile::NoColor || color == m_ignoredColor)
            continue;
        const Color rgba = Color::from8bit(color);
        pixels[i * 4] = rgba.r();
        pixels[i * 4 + 1] = rgba.g();
        pixels[i * 4 + 2] = rgba.b();
        pixels[i * 4 + 3] = rgba.a();
        colored = true;
    }
    if (!colored)
        m_texture = nullptr;
    else if (m_texture)
        m_texture->uploadPixels(image, true);
    else
        m_texture = TexturePtr(new Texture(image, true));
    // Cleared for an empty block too, so that it is not scanned again at every draw.
    m_mustUpdate = false;
    return m_texture;
}

// The next getTexture builds the picture anew; without the flag it would keep returning the null
// texture.
void MinimapBlock::releaseTexture()
{
    m_texture = nullptr;
    m_mustUpdate = true;
}

Minimap::Minimap() = default;
Minimap::~Minimap() = default;

void Minimap::clean()
{
    std::lock_guard lock(m_lock);
    // This raw pointer leads into a block owned by the floors, so it must be dropped along with
    // them, or readTile could use freed memory.
    m_lastBlock = nullptr;
    for (Floor& floor : m_floors)
        floor.clear();
}

void Minimap::releaseSepiaProgram()
{
    m_sepiaProgram = nullptr;
}

MinimapBlock* Minimap::findBlock(const Position& pos) const
{
    if (pos.z > MaxZ)
        return nullptr;
    const Floor& floor = m_floors[pos.z];
    const auto it = floor.find(MinimapBlock::indexOf(pos));
    return it == floor.end() ? nullptr : it->second.get();
}

bool Minimap::hasBlock(const Position& pos) const
{
    return findBlock(pos) != nullptr;
}

MinimapBlock& Minimap::getBlock(const Position& pos)
{
    std::lock_guard lock(m_lock);
    MinimapBlockPtr& block = m_floors[pos.z & MaxZ][MinimapBlock::indexOf(pos)];
    if (!block)
        block = std::make_shared<MinimapBlock>();
    return *block;
}

void Minimap::updateTile(const Position& pos, const TilePtr& tile)
{
    // m_full is set by a file that declares itself complete; while it is set, game updates are
    // dropped.
    if (m_full || pos.z > MaxZ)
        return;
    MinimapTile record;
    if (tile) {
        record.color = tile->getMinimapColorByte();
        record.flags = MinimapTile::Seen;
        if (!tile->isWalkable(true))
            record.flags |= MinimapTile::NotWalkable;
        if (!tile->isPathable())
            record.flags |= MinimapTile::NotPathable;
        // Speed is kept in tens, rounded up and capped to a byte: 150 gives 15, 151 gives 16, and
        // 3000 gives 255.
        record.speed = uint8(std::min((tile->getGroundSpeed() + 9) / 10, 255));
    } else {
        // A null tile is recorded as empty rather than passed over, so a colour stored earlier
        // leaves the picture.
        record.flags = MinimapTile::Empty;
        record.color = MinimapTile::NoColor;
        record.speed = 1;
    }
    MinimapBlock& block = getBlock(pos);
    MinimapTile& stored = block.getTile(pos);
    // Flags and speed do not show in the picture.
    if (stored.color != record.color)
        block.setMustUpdate();
    stored = record;
    // Marked even when the colour is the same, since the file also holds flags and speed.
    block.setSave();
}

// Needs m_lock held by the caller, because it moves the last-block cache. A missing block or a
// floor past MaxZ gives a default tile.
MinimapTile Minimap::readTile(const Position& pos)
{
    if (pos.z > MaxZ)
        return MinimapTile();
    const uint32 index = MinimapBlock::indexOf(pos);
    // Runs of reads in one block skip the map lookup. The index does not include the floor, so the
    // floor is compared as well.
    if (!m_lastBlock || m_lastIndex != index || m_lastZ != pos.z) {
        MinimapBlock* block = findBlock(pos);
        if (!block)
            return MinimapTile();
        m_lastBlock = block;
        m_lastIndex = index;
        m_lastZ = pos.z;
    }
    return m_lastBlock->getTile(pos);
}

MinimapTile Minimap::getTile(const Position& pos)
{
    std::lock_guard lock(m_lock);
    return readTile(pos);
}

void Minimap::getTiles(const Position* positions, MinimapTile* tiles, std::size_t count)
{
    std::lock_guard lock(m_lock);
    for (std::size_t i = 0; i < count; ++i)
        tiles[i] = readTile(positions[i]);
}

MinimapTile Minimap::getTileForPathFinding(const Position& pos)
{
    return getTile(pos);
}

void Minimap::draw(const Rect& screenRect, const Position& mapCenter, float scale, bool useSepia)
{
    if (!isValidView(screenRect, scale))
        return;
    const VisibleArea area(screenRect, mapCenter, scale);

    g_painter->saveState();
    g_painter->setClipRect(screenRect);

    const float blockSize = scale * float(int(MinimapBlock::Size));
    // Blocks of a pixel or less are not drawn, which also bounds the number of loop steps by the
    // rect's size.
    if (blockSize > 1 && mapCenter.x >= 0 && mapCenter.x <= 65534 && mapCenter.y >= 0 && mapCenter.y <= 65534 &&
        mapCenter.z <= MaxZ) {
        // Rounds down to a block's edge, for negative values too. With 64 tiles a side, left 100
        // gives 64, and left -10 gives -64, because the remainder -10 becomes 54. A plain % would
        // give 0 and lose the tiles before it.
        const int firstBlockX = area.left - (area.left % MinimapBlock::Size + MinimapBlock::Size) % MinimapBlock::Size;
        const int firstBlockY = area.top - (area.top % MinimapBlock::Size + MinimapBlock::Size) % MinimapBlock::Size;
        // The first block starts before the rect by the tiles it has ahead of area.left: 100 - 64
        // = 36 tiles at scale 2 put it 72 pixels back.
        const float x0 = float(screenRect.left() - int(float(area.left - firstBlockX) * scale) - area.offsetX);
        const float y0 = float(screenRect.top() - int(float(area.top - firstBlockY) * scale) - area.offsetY);

        bool sepiaProgramSet = false;
        if (useSepia && g_graphics.canUseShaders()) {
            // Kept until releaseSepiaProgram; a shader that was not found is asked for again at
            // the next sepia draw.
            if (!m_sepiaProgram)
                m_sepiaProgram = g_shaders.getShader("Sepia");
            if (m_sepiaProgram) {
                m_sepiaProgram->bind();
                g_painter->setShaderProgram(m_sepiaProgram);
                sepiaProgramSet = true;
            }
        }
        const bool sepiaWash = useSepia && !sepiaProgramSet;
        const Floor& floor = m_floors[mapCenter.z];
        const Rect source(0, 0, MinimapBlock::Size, MinimapBlock::Size);

        int blockY = firstBlockY;
        for (float y = y0; y < float(screenRect.bottom()); y += blockSize, blockY += MinimapBlock::Size) {
            // The loop's step still advances both pixel and map coordinate, so later blocks keep
            // their place.
            if (blockY < 0 || blockY > 65535)
                continue;
            int blockX = firstBlockX;
            for (float x = x0; x < float(screenRect.right()); x += blockSize, blockX += MinimapBlock::Size) {
                if (blockX < 0 || blockX > 65535)
                    continue;
                // A plain find, so that looking at unexplored parts creates no blocks.
                const auto it = floor.find(MinimapBlock::indexOf(Position(blockX, blockY, mapCenter.z)));
                if (it == floor.end() || !it->second)
                    continue;
                const TexturePtr& texture = it->second->getTexture();
                if (!texture)
                    continue;
                texture->setSmooth(scale < 1.0f);
                // Both corners are inclusive, hence the -1: 128 pixels from x = 10 end at 137.
                const Rect dest(Point(int(x), int(y)), Point(int(x) + int(blockSize) - 1, int(y) + int(blockSize) - 1));
                g_painter->drawTexturedRect(dest, texture, source);
                if (sepiaWash) {
                    g_painter->setColor(Color(59, 30, 19, 204));
                    g_painter->drawFilledRect(dest);
                    g_painter->resetColor();
                }
            }
        }
        if (sepiaProgramSet)
            g_painter->resetShaderProgram();
    }
    g_painter->restoreSavedState();
}

// Gives the pixel at the middle of a tile, or (-1, -1) for another floor or an invalid view. In a
// 200 pixel wide rect at scale 16 the centre tile is column 5, so x is 5 * 16 + 8 + 4 = 92 from
// the left.
Point Minimap::getTilePoint(const Position& pos, const Rect& screenRect, const Position& mapCenter, float scale) const
{
    if (!isValidView(screenRect, scale) || pos.z != mapCenter.z)
        return Point(-1, -1);
    const VisibleArea area(screenRect, mapCenter, scale);
    const int half = int(float(int(scale)) * 0.5f);
    return Point(screenRect.left() + int(float(pos.x - area.left) * scale) + half - area.offsetX,
                 screenRect.top() + int(float(pos.y - area.top) * scale) + half - area.offsetY);
}

// Reverses getTilePoint: pixel 92 of that rect gives (92 - 4) / 16 = 5 after truncation, and 5 -
// (12 - 1) / 2 = 0 columns from the centre. An invalid view gives a default Position.
Position Minimap::getTilePosition(const Point& point, const Rect& screenRect, const Position& mapCenter,
                                  float scale) const
{
    if (!isValidView(screenRect, scale))
        return Position();
    const VisibleArea area(screenRect, mapCenter, scale);
    const int x = mapCenter.x + clampedInt(float(int64(point.x) + area.offsetX - screenRect.left()) / scale) -
                  (area.columns - 1) / 2;
    const int y =
        mapCenter.y + clampedInt(float(int64(point.y) + area.offsetY - screenRect.top()) / scale) - (area.rows - 1) / 2;
    return Position(uint16(x), uint16(y), mapCenter.z);
}

// Centres a square 32 tiles wide on the tile: at scale 2 it measures 64 pixels and starts 31
// pixels before the tile's point.
Rect Minimap::getTileRect(const Position& pos, const Rect& screenRect, const Position& mapCenter, float scale) const
{
    if (!isValidView(screenRect, scale) || pos.z != mapCenter.z)
        return Rect(0, 0, -1, -1);
    const int side = int(32.0f * scale);
    const Point corner = getTilePoint(pos, screenRect, mapCenter, scale) - Point((side - 1) / 2, (side - 1) / 2);
    return Rect(corner, ::Size(side, side));
}

void Minimap::setIgnoredColor(uint8 color)
{
    m_ignoredColor = color;
    for (Floor& floor : m_floors)
        for (auto& [index, block] : floor)
            if (block)
                block->setIgnoredColor(color);
}

bool Minimap::loadImage(const std::string& fileName, const Position& topLeft, float colorFactor)
{
    // A factor of zero, near zero or below means no scaling.
    if (colorFactor <= 0.01f)
        colorFactor = 1.0f;
    const ImagePtr image = Image::load(fileName);
    if (!image) {
        // Image::load has told why.
        g_logger.error(stdext::format("failed to load QZMM minimap: unable to load image '%s'", fileName));
        return false;
    }
    if (image->getBpp() != 4 || topLeft.z > MaxZ) {
        g_logger.error(stdext::format("failed to load QZMM minimap: '%s' is no RGBA picture of a floor", fileName));
        return false;
    }
    // The channel scaled by the factor, as a byte taken modulo 256, on the
    // 6-step scale of the 8-bit colours; huge factors must not overflow.
    const auto step = [colorFactor](uint8 channel) {
        const double scaled = std::floor(double(float(channel) / 255.0f * colorFactor * 255.0f));
        // At factor 1, channel 200 gives step 3; at factor 2 it scales to about 400, wraps to
        // about 144 and gives step 2.
        return int(std::fmod(scaled, 256.0)) / 51;
    };
    const uint8* pixels = image->getPixelData();
    const int width = image->getWidth(), height = image->getHeight();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8* pixel = pixels + (std::size_t(y) * width + x) * 4;
            // Three steps of 0 to 5 form one number up to 215. #3300cc has steps 1, 0 and 4, so 36
            // + 0 + 4 = 40, the skipped colour.
            const int color = step(pixel[0]) * 36 + step(pixel[1]) * 6 + step(pixel[2]);
            if (pixel[3] == 0 || color == ImportSkippedColor)
                continue;
            const Position pos(uint16(topLeft.x + x), uint16(topLeft.y + y), topLeft.z);
            MinimapBlock& block = getBlock(pos);
            MinimapTile& tile = block.getTile(pos);
            // What the game showed wins over any picture.
            if (!tile.hasFlag(MinimapTile::Seen)) {
                tile.color = uint8(color);
                // Left without Seen, so that a later picture or the game can still replace the
                // tile.
                tile.flags = 0;
            }
            block.setMustUpdate();
            block.setSave();
        }
    }
    return true;
}

// A failure part way leaves the blocks read so far in the map; only the one that failed is not
// written.
bool Minimap::loadQzmm(const std::string& fileName)
{
    const std::string file = g_resources.guessFilePath(fileName, "kox");
    FileStreamPtr fin;
    try {
        fin = g_resources.openCipheredFile(file);
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("unable to load minimap qzmm file: %s", e.what()));
        return false;
    }
    try {
        return readQzmm(fin);
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("failed to load QZMM minimap: %s", e.what()));
        return false;
    }
}

bool Minimap::readQzmm(const FileStreamPtr& fin)
{
    char magic[4];
    if (fin->read(magic, 1, 4) != 4 || !std::equal(magic, magic + 4, Magic)) {
        g_logger.error("invalid QZMM file");
        return false;
    }
    const uint16 dataStart = fin->getU16();
    const uint16 version = fin->getU16();
    fin->getU32();
    m_full = fin->getU16() == 0;
    if (version != Version) {
        g_logger.error("QZMM version not supported");
        return false;
    }
    fin->getString();
    // The stored start decides where blocks begin, so a header may be longer than the fields read
    // here.
    fin->seek(dataStart);

    std::string compressed(MaxCompressedBlockSize, '\0');
    // Inflated here first, so that a damaged block does not overwrite the stored one.
    std::array<uint8, MinimapBlock::TileBytes> tiles;
    for (;;) {
        const uint16 x = fin->getU16();
        const uint16 y = fin->getU16();
        const uint8 z = fin->getU8();
        // The end marker's floor is 255.
        if (z > MaxZ)
            break;
        const uint16 length = fin->getU16();
        if (length > MaxCompressedBlockSize) {
            g_logger.error(stdext::format("failed to load QZMM minimap: the block at %d %d %d is %d bytes long", x, y,
                                          int(z), length));
            return false;
        }
        if (fin->read(compressed.data(), 1, length) != length)
            stdext::throw_exception(stdext::format("the block at %d %d %d is cut short", x, y, int(z)));
        // Goes in as the room available and comes out as the bytes written, so it is set anew for
        // each block.
        uLongf inflated = MinimapBlock::TileBytes;
        const int result = uncompress(reinterpret_cast<Bytef*>(tiles.data()), &inflated,
                                      reinterpret_cast<const Bytef*>(compressed.data()), length);
        // A short result also counts as damage, since the rest of the array would still hold the
        // block before.
        if (result != Z_OK || inflated != MinimapBlock::TileBytes) {
            g_logger.error(stdext::format(
                "failed to load QZMM minimap: the block at %d %d %d does not inflate to its 4096 tiles", x, y, int(z)));
            return false;
        }
        MinimapBlock& block = getBlock(Position(x, y, z));
        // The file holds the tiles as they lie in memory, so changing MinimapTile's layout changes
        // the file format.
        std::memcpy(block.getTiles().data(), tiles.data(), tiles.size());
        block.setMustUpdate();
        // Written again by any save, so saving over the file it came from keeps it whole.
        block.setSave();
    }
    return true;
}

bool Minimap::saveQzmm(const std::string& fileName, bool full)
{
    const std::string file = g_resources.guessFilePath(fileName, "kox");
    std::string content;
    try {
        // The whole content is built before the file is touched, so a failed compression leaves an
        // earlier file as it was.
        content = writeQzmm(full);
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("failed to save QZMM minimap: %s", e.what()));
        return false;
    }
    try {
        return g_resources.writeCipheredFileContents(file, content);
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("failed to save QZMM minimap: %s", e.what()));
        return false;
    }
}

std::string Minimap::writeQzmm(bool full) const
{
    std::string out(Magic, 4);
    // The data start is known only once the description is written, so zero holds its place: 4 + 2
    // + 2 + 4 + 2 + 2 + 8 = 24 is filled in afterwards.
    const std::size_t dataStartAt = out.size();
    putU16(out, 0);
    putU16(out, Version);
    putU32(out, 0);
    // 0 means complete: after loading such a file, updateTile ignores the game.
    putU16(out, full ? 0 : 1);
    putU16(out, uint16(sizeof(Description) - 1));
    out += Description;
    out[dataStartAt] = char(out.size() & 0xFF);
    out[dataStartAt + 1] = char(out.size() >> 8);

    std::string compressed(compressBound(MinimapBlock::TileBytes), '\0');
    for (int z = 0; z < FloorCount; ++z) {
        for (const auto& [index, block] : m_floors[z]) {
            if (!block || !block->shouldSave())
                continue;
            const Position pos = MinimapBlock::topLeftOf(index, uint8(z));
            // Reset for each block, as compress2 replaces it with the compressed size.
            uLongf length = compressed.size();
            const int result =
                compress2(reinterpret_cast<Bytef*>(compressed.data()), &length,
                          reinterpret_cast<const Bytef*>(block->getTiles().data()), MinimapBlock::TileBytes, 3);
            if (result != Z_OK)
                stdext::throw_exception(
                    stdext::format("the block at %d %d %d does not compress: %d", pos.x, pos.y, z, result));
            putU16(out, uint16(pos.x));
            putU16(out, uint16(pos.y));
            out += char(z);
            putU16(out, uint16(length));
            out.append(compressed.data(), length);
        }
    }
    // End marker: readQzmm stops at floor 255 and expects no length after it.
    putU16(out, 0xFFFF);
    putU16(out, 0xFFFF);
    out += char(255);
    return out;
}
