#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/util/position.h>

// A picture of the map's tiles. The map tells each listening minimap of
// every changed tile; the records it keeps come with the minimap itself.
class Minimap : public LuaObject
{
public:
    // The tile now at the position, or none.
    virtual void updateTile(const Position& pos, const TilePtr& tile) {}
};
