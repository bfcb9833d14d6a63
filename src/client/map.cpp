#include "map.h"
#include "tile.h"

Map g_map;

namespace {

bool canHoldTile(const Position& position)
{
    return position.x >= 0 && position.x < 65535 && position.y >= 0 && position.y < 65535 && position.z <= 15;
}

const TilePtr s_noTile;

} // namespace

uint64 Map::key(const Position& position)
{
    return uint64(uint16(position.x)) << 24 | uint64(uint16(position.y)) << 8 | position.z;
}

const TilePtr& Map::createTile(const Position& position)
{
    if (!canHoldTile(position))
        return s_noTile;
    TilePtr& tile = m_tiles[key(position)];
    if (!tile)
        tile = TilePtr(new Tile(position));
    return tile;
}

TilePtr Map::getTile(const Position& position) const
{
    if (!canHoldTile(position))
        return nullptr;
    const auto it = m_tiles.find(key(position));
    return it == m_tiles.end() ? nullptr : it->second;
}

void Map::cleanTile(const Position& position)
{
    m_tiles.erase(key(position));
}

void Map::clean()
{
    m_tiles.clear();
}
