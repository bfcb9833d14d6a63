#pragma once

#include "declarations.h"
#include "thing.h"

#include <framework/luaengine/luaobject.h>
#include <framework/util/position.h>

#include <vector>

// One square of the map at one floor with the things that lie on it, in
// stack order.
class Tile : public LuaObject
{
public:
    explicit Tile(const Position& position) : m_position(position) {}

    // Places the thing at the stack position (the end for -1 or beyond):
    // it takes the tile's position, counts as lying on a tile and appears.
    void addThing(const ThingPtr& thing, int stackPos = -1);
    // False when the thing is not on this tile; it disappears otherwise.
    bool removeThing(const ThingPtr& thing);

    const Position& getPosition() const { return m_position; }
    const std::vector<ThingPtr>& getThings() const { return m_things; }
    // -1 when the thing is not in the list.
    int getThingStackPos(const ThingPtr& thing) const;
    // Whether something here makes hanging things face south or east.
    bool mustHookSouth() const;
    bool mustHookEast() const;

private:
    Position m_position;
    std::vector<ThingPtr> m_things;
};
