#include "tile.h"
#include "thing.h"

#include <algorithm>

void Tile::addThing(const ThingPtr& thing, int stackPos)
{
    if (!thing)
        return;
    const auto at =
        stackPos < 0 || std::size_t(stackPos) >= m_things.size() ? m_things.end() : m_things.begin() + stackPos;
    m_things.insert(at, thing);
    thing->setPosition(m_position);
    thing->setHasTileParent(true);
    thing->onAppear();
}

bool Tile::removeThing(const ThingPtr& thing)
{
    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    if (it == m_things.end())
        return false;
    m_things.erase(it);
    thing->setHasTileParent(false);
    thing->onDisappear();
    return true;
}

int Tile::getThingStackPos(const ThingPtr& thing) const
{
    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    return it == m_things.end() ? -1 : int(it - m_things.begin());
}

bool Tile::mustHookSouth() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->isHookSouth(); });
}

bool Tile::mustHookEast() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->isHookEast(); });
}
