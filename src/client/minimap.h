#pragma once

#include "declarations.h"

#include <framework/core/filestream.h>
#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/point.h>
#include <framework/util/position.h>
#include <framework/util/rect.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// What a minimap knows of one map position; three bytes in the cache file.
struct MinimapTile
{
    enum Flag : uint8 { Seen = 1, NotPathable = 2, NotWalkable = 4, Empty = 8 };
    enum : uint8 { NoColor = 255 };

    bool hasFlag(uint8 flag) const { return (flags & flag) != 0; }
    bool operator==(const MinimapTile&) const = default;

    uint8 flags = 0;
    uint8 color = NoColor;
    // The ground speed divided by ten, rounded up.
    uint8 speed = 10;
};
static_assert(sizeof(MinimapTile) == 3);

// 64 x 64 tiles of one floor with the picture drawn of them.
class MinimapBlock
{
public:
    enum { Size = 64, TileCount = Size * Size, TileBytes = TileCount * sizeof(MinimapTile) };

    static uint32 indexOf(const Position& pos) { return uint32(uint16(pos.y) / Size) * 1024u + uint16(pos.x) / Size; }
    static Position topLeftOf(uint32 index, uint8 z)
    {
        return Position(int(index * Size % 65536), int(index / 1024 * Size), z);
    }
    static int tileIndexOf(const Position& pos) { return uint16(pos.y) % Size * Size + uint16(pos.x) % Size; }

    MinimapTile& getTile(const Position& pos) { return m_tiles[tileIndexOf(pos)]; }
    const MinimapTile& getTile(const Position& pos) const { return m_tiles[tileIndexOf(pos)]; }
    std::array<MinimapTile, TileCount>& getTiles() { return m_tiles; }
    const std::array<MinimapTile, TileCount>& getTiles() const { return m_tiles; }

    // The picture of the tiles as they are now; null while no tile has a
    // colour to show.
    const TexturePtr& getTexture();
    void releaseTexture();

    void setMustUpdate() { m_mustUpdate = true; }
    bool mustUpdate() const { return m_mustUpdate; }
    void setSave() { m_save = true; }
    bool shouldSave() const { return m_save; }
    void setIgnoredColor(uint8 color)
    {
        m_ignoredColor = color;
        m_mustUpdate = true;
    }

private:
    TexturePtr m_texture;
    std::array<MinimapTile, TileCount> m_tiles{};
    bool m_mustUpdate = true;
    bool m_save = false;
    uint8 m_ignoredColor = MinimapTile::NoColor;
};
typedef std::shared_ptr<MinimapBlock> MinimapBlockPtr;

// A picture of the map's tiles in blocks of 64 x 64 per floor: it records
// every tile the map tells it of, draws a floor around a centre, imports
// pictures, and keeps itself in an enciphered cache file (QZMM). The global
// one (g_minimap) is filled by scripts and serves the general path finder;
// minimap widgets keep minimaps of their own.
class Minimap : public LuaObject
{
public:
    enum { FloorCount = 16, MaxZ = 15 };
    // zlib's bound for the 12288 bytes of a block: no longer block is read.
    enum { MaxCompressedBlockSize = 12304 };

    Minimap();
    ~Minimap() override;
    Minimap(const Minimap&) = delete;
    Minimap& operator=(const Minimap&) = delete;

    void clean();
    // The kept sepia program, before the shader programs go.
    void releaseSepiaProgram();

    bool hasBlock(const Position& pos) const;
    // Created with default tiles when missing; the position's floor must be
    // below 16.
    MinimapBlock& getBlock(const Position& pos);

    // The tile now at the position, or none. Ignored by a full minimap.
    virtual void updateTile(const Position& pos, const TilePtr& tile);
    // A copy of the record, the default where nothing is known.
    MinimapTile getTile(const Position& pos);
    // Those of several positions under one taking of the lock.
    void getTiles(const Position* positions, MinimapTile* tiles, std::size_t count);
    // The same for the auto-walk search: never creates anything.
    MinimapTile getTileForPathFinding(const Position& pos);

    void draw(const Rect& screenRect, const Position& mapCenter, float scale, bool useSepia);
    Point getTilePoint(const Position& pos, const Rect& screenRect, const Position& mapCenter, float scale) const;
    Position getTilePosition(const Point& point, const Rect& screenRect, const Position& mapCenter, float scale) const;
    Rect getTileRect(const Position& pos, const Rect& screenRect, const Position& mapCenter, float scale) const;

    void setIgnoredColor(uint8 color);
    uint8 getIgnoredColor() const { return m_ignoredColor; }
    bool isFull() const { return m_full; }

    // Colours of a picture into the tiles not seen in the game yet, its
    // top-left pixel at topLeft.
    bool loadImage(const std::string& fileName, const Position& topLeft, float colorFactor);
    void saveImage(const std::string&, const Rect&) {}
    bool loadQzmm(const std::string& fileName);
    // True when the whole file was written.
    bool saveQzmm(const std::string& fileName, bool full);

    // The cache file's content (deciphered) as loadQzmm reads it and as
    // saveQzmm writes it; the reader throws stdext::exception on a read past
    // the end, the writer on a block that does not compress.
    bool readQzmm(const FileStreamPtr& fin);
    std::string writeQzmm(bool full) const;

private:
    typedef std::unordered_map<uint32, MinimapBlockPtr> Floor;

    MinimapBlock* findBlock(const Position& pos) const;
    // The caller holds the lock.
    MinimapTile readTile(const Position& pos);

    std::array<Floor, FloorCount> m_floors;
    PainterShaderProgramPtr m_sepiaProgram;
    mutable std::mutex m_lock;
    // The block the last look-up found: searches ask for neighbours, mostly in
    // the same block. Blocks stay where they are until clean.
    MinimapBlock* m_lastBlock = nullptr;
    uint32 m_lastIndex = 0;
    uint8 m_lastZ = 0;
    bool m_full = false;
    uint8 m_ignoredColor = MinimapTile::NoColor;
};

extern Minimap g_minimap;
