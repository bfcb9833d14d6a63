/*
 * Times, draws and expires the effects shown on tiles. setId picks the type and prepare reads its
 * phase count and pace once; drawing and the lifetime both rest on these values. When a tile takes
 * the effect, onAppear restarts the clock and schedules the removal, while drawEffect turns the
 * time since that start into a phase. The clock can also be restarted by currentPhase, when a
 * looping effect reaches its end.
 */
#include "effect.h"
#include "map.h"
#include "thingtype.h"
#include "thingtypemanager.h"

#include <framework/core/eventdispatcher.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>

#include <algorithm>
#include <bitset>
#include <limits>

namespace {

constexpr uint32 SlowEffectId = 33;

// Only a phase length of a whole second or more is meant to slow an effect;
// the types' usual 500 ms (also what a type without an animator gives) plays
// at the effects' own pace.
constexpr int DefaultPhaseDuration = 500;
// Milliseconds per phase, used in place of a type's 500; a type that gives 1000 keeps its 1000.
constexpr int EffectPhaseDuration = 75;

// Keeps a phase length at 1 or more, since it is a divisor, and within int.
int clampTicks(int64 ticks)
{
    return int(std::clamp<int64>(ticks, 1, std::numeric_limits<int>::max()));
}

} // namespace

Effect::Effect() : m_animationStart(g_clock.millis())
{
    ++s_created;
}

Effect::~Effect()
{
    ++s_destroyed;
}

bool Effect::isOpaqueId(uint32 id)
{
    static const auto s_opaque = [] {
        static constexpr std::pair<uint32, uint32> ranges[] = {
            {1, 4},       {8, 9},       {11, 11},     {13, 15},     {45, 45},     {56, 57},     {71, 74},    {83, 85},
            {115, 122},   {124, 124},   {126, 126},   {136, 136},   {139, 141},   {144, 147},   {151, 154},  {157, 157},
            {194, 204},   {208, 208},   {831, 832},   {842, 850},   {881, 905},   {907, 923},   {937, 938},  {987, 996},
            {1004, 1042}, {1205, 1205}, {1207, 1207}, {1245, 1260}, {1262, 1263}, {1266, 1268}, {1270, 1273}};
        // One more than the highest id in the ranges, 1273. A range reaching further needs a
        // larger set, because set throws past the end; ids beyond the size count as translucent.
        std::bitset<1274> opaque;
        for (const auto& [first, last] : ranges)
            for (uint32 i = first; i <= last; ++i)
                opaque.set(i);
        return opaque;
    }();
    return id < s_opaque.size() && s_opaque.test(id);
}

void Effect::setId(uint32 id)
{
    // The size test comes first, as the cast would turn 65537 into the unrelated id 1.
    if (id > 0xFFFF || !g_things.isValidDatId(uint16(id), ThingCategoryEffect))
        id = 0;
    m_id = uint16(id);
    // Without this, prepare would return at once and keep the previous type's phases.
    m_prepared = false;
    m_slowedOnTile = false;
    prepare();
    m_translucent = !isOpaqueId(m_id);
}

const ThingTypePtr& Effect::getThingType()
{
    return g_things.getThingType(m_id, ThingCategoryEffect);
}

ThingType* Effect::rawGetThingType()
{
    return g_things.rawGetThingType(m_id, ThingCategoryEffect);
}

void Effect::prepare()
{
    if (m_prepared)
        return;
    const ThingType* type = rawGetThingType();
    // 255 for a type without an idle group, as the 8-bit field holds it.
    m_lastPhase = uint8(type->getAnimationPhases(FrameGroupIdle) - 1);
    if (m_lastPhase != 0) {
        const int duration = type->getCurrentPhaseDuration();
        m_typeTicksPerFrame = duration == DefaultPhaseDuration ? EffectPhaseDuration : duration;
    }
    m_prepared = true;
}

// With the usual 75 ms, effect 33 gets 300 ms per phase, and 1200 ms once a tile has taken it. The
// product is 64-bit so that it cannot overflow before the clamp.
int Effect::getTicksPerFrame()
{
    prepare();
    int64 ticks = m_typeTicksPerFrame;
    if (m_id == SlowEffectId)
        ticks *= m_slowedOnTile ? 16 : 4;
    // A phase of 0 ms from the type would divide by zero when drawing.
    return clampTicks(ticks);
}

void Effect::onAppear()
{
    m_animationStart = g_clock.millis();
    prepare();
    if (m_id == SlowEffectId)
        m_slowedOnTile = true;

    // Read after the slowing above, so that the removal waits for the slower animation.
    const int64 lifetime = getLifetime();
    if (lifetime < 0)
        return;
    // The event holds the effect and its tile until it runs.
    const EffectPtr self(this);
    const TilePtr tile = g_map.getTile(m_position);
    g_dispatcher.scheduleEvent([self, tile] { g_map.removeThing(self); },
                               int(std::min<int64>(lifetime, std::numeric_limits<int>::max())));
}

int64 Effect::getLifetime()
{
    if (m_loopAnimation && m_duration == 0 && m_repeatCount == 0)
        return -1;
    if (m_duration != 0)
        return m_duration;
    // Both ends count: phases 3 to 6 are 4 phases, at 75 ms and a repeat count of 2 a lifetime of
    // 600 ms. An end below the first is caught by the floor of 0.
    const int64 phases = m_firstPhase != 0 && m_endPhase != 0 ? int64(m_endPhase) - m_firstPhase + 1
                                                              : int64(getAnimationPhases(FrameGroupIdle));
    const int64 lifetime = phases * getTicksPerFrame() * (m_repeatCount != 0 ? m_repeatCount : 1);
    return std::max<int64>(lifetime, 0);
}

int Effect::currentPhase()
{
    const int64 n = animationTicks() / getTicksPerFrame();
    const bool ranged = m_firstPhase != 0 && m_endPhase != 0;
    const int64 end = ranged ? m_endPhase : m_lastPhase;
    // At 75 ms a phase, 320 ms after the start is phase 4; past the end the last phase stays.
    const int64 phase = std::min(end, ranged ? m_firstPhase + n : n);
    if (phase == end && m_loopAnimation)
        m_animationStart = g_clock.millis();
    return int(phase);
}

void Effect::drawEffect(const Point& dest, float scaleFactor, bool animate, int offsetX, int offsetY,
                        LightView* lightView)
{
    if (m_id == 0)
        return;
    prepare();
    const int phase = animate ? currentPhase() : 0;

    ThingType* type = rawGetThingType();
    // A type without an idle group has no pattern counts: one pattern each.
    const int countX = std::max(1, type->getNumPatternX(FrameGroupIdle));
    const int countY = std::max(1, type->getNumPatternY(FrameGroupIdle));
    // The remainder of a negative offset is negative: -1 with 4 patterns gives -1, moved up to 3.
    int xPattern = offsetX % countX;
    if (xPattern < 0)
        xPattern += countX;
    int yPattern = offsetY % countY;
    if (yPattern < 0)
        yPattern += countY;

    if (m_translucent)
        g_painter->setOpacity(g_graphics.getEffectsOpacity());
    const Point point = dest + m_drawOffset;
    type->draw(point, scaleFactor, 0, xPattern, yPattern, 0, phase, lightView);
    // A second pass lays the same frame over the first in the effect's colour. Colour and opacity
    // are put back afterwards because the painter is shared with whatever is drawn next.
    if (m_color.to8bit() != 0 || int(m_color.aF() * 255) != 0) {
        g_painter->setColor(m_color);
        type->draw(point, scaleFactor, 0, xPattern, yPattern, 0, phase, lightView);
        g_painter->setColor(Color::white);
    }
    g_painter->setOpacity(1.0f);
}
