#pragma once

#include "declarations.h"

#include <framework/util/position.h>

#include <unordered_map>

// The tiles the client knows (g_map).
class Map
{
public:
    // The tile at the position, made when missing; none for a position that
    // holds no tile.
    const TilePtr& createTile(const Position& position);
    TilePtr getTile(const Position& position) const;
    void cleanTile(const Position& position);
    void clean();

private:
    static uint64 key(const Position& position);

    std::unordered_map<uint64, TilePtr> m_tiles;
};

extern Map g_map;
