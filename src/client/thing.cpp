/*
 * Gives the behaviour that kinds of things share, mostly by asking their appearance type. The type
 * comes from the virtual rawGetThingType(), so a kind that overrides it changes the answers of the
 * flag, size and animation queries too. The position doubles as a container address when x is
 * 0xFFFF.
 */
#include "thing.h"
#include "animator.h"
#include "container.h"
#include "game.h"
#include "map.h"
#include "thingtypemanager.h"
#include "tile.h"

#include <framework/core/logger.h>

const ThingTypePtr& Thing::getThingType()
{
    return g_things.getNullThingType();
}

ThingType* Thing::rawGetThingType()
{
    return g_things.getNullThingType().get();
}

Point Thing::getDisplacement()
{
    const ThingType* type = rawGetThingType();
    return type ? type->getDisplacement() : Point();
}

int Thing::getDisplacementX()
{
    return getDisplacement().x;
}

int Thing::getDisplacementY()
{
    return getDisplacement().y;
}

int Thing::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase, FrameGroupType group)
{
    ThingType* type = rawGetThingType();
    return type ? type->getExactSize(layer, xPattern, yPattern, zPattern, animationPhase, group) : 0;
}

void Thing::setPosition(const Position& position)
{
    if (position == m_position)
        return;
    const Position oldPosition = m_position;
    // Stored before the hook runs, so getPosition() inside it already gives the new position; the
    // old one survives only in the copy.
    m_position = position;
    onPositionChange(position, oldPosition);
}

bool Thing::hasTypeAttribute(uint8 attr)
{
    const ThingType* type = rawGetThingType();
    return type && type->hasAttribute(attr);
}

int Thing::getStackPriority()
{
    // The first match wins, so a type flagged both ground and on top sorts as 0, and the flags
    // outrank being a creature.
    if (isGround())
        return 0;
    if (isGroundBorder())
        return 1;
    if (isOnBottom())
        return 2;
    if (isOnTop())
        return 3;
    return isCreature() ? 4 : 5;
}

int Thing::getStackPos()
{
    // An item in a container has its slot in z and lies on no tile, so this has to come before the
    // tile lookup.
    if (m_position.x == 0xFFFF && isItem())
        return m_position.z;
    const TilePtr tile = getTile();
    if (!tile) {
        g_logger.traceError("got a thing with invalid stackpos");
        return -1;
    }
    return tile->getThingStackPos(ThingPtr(this));
}

TilePtr Thing::getTile()
{
    return g_map.getTile(m_position);
}

ContainerPtr Thing::getParentContainer()
{
    if (m_position.x != 0xFFFF || !(m_position.y & 0x40) || isCreature())
        return nullptr;
    // Bit 0x40 of y marks a container and the xor takes it off: y = 0x43 gives container 3.
    return g_game.getContainer(m_position.y ^ 0x40);
}

int Thing::getAnimationPhases(FrameGroupType group)
{
    const ThingType* type = rawGetThingType();
    return type ? type->getAnimationPhases(group) : 0;
}

AnimatorPtr Thing::getAnimator()
{
    const ThingType* type = rawGetThingType();
    return type ? type->getIdleAnimator() : nullptr;
}

MarketData Thing::getMarketData()
{
    const ThingType* type = rawGetThingType();
    return type ? type->getMarketData() : MarketData();
}
