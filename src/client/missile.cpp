/*
 * Shows a projectile gliding between two positions. setPath fixes the direction, duration and
 * pixel path once, and draw works out the current offset from the clock, so no moving position is
 * stored. Since setPath reads the animation of the current type, setId has to come before it.
 */
#include "missile.h"
#include "map.h"
#include "thingtype.h"
#include "thingtypemanager.h"

#include <framework/core/eventdispatcher.h>

#include <cmath>

namespace {
constexpr int DefaultPerTileDuration = 150;
}

Missile::Missile() : m_flightStart(g_clock.millis()), m_frameStart(g_clock.millis()) {}

void Missile::setId(uint32 id)
{
    // The range is tested before the cast, which would otherwise wrap 65537 to the valid-looking
    // id 1.
    if (id > 0xFFFF || !g_things.isValidDatId(uint16(id), ThingCategoryMissile))
        id = 0;
    m_id = uint16(id);
}

const ThingTypePtr& Missile::getThingType()
{
    return g_things.getThingType(m_id, ThingCategoryMissile);
}

ThingType* Missile::rawGetThingType()
{
    return g_things.rawGetThingType(m_id, ThingCategoryMissile);
}

std::pair<int, int> Missile::patternsOf(Dvk::Direction direction)
{
    switch (direction) {
    case Dvk::NorthWest:
        return {0, 0};
    case Dvk::North:
        return {1, 0};
    case Dvk::NorthEast:
        return {2, 0};
    case Dvk::East:
        return {2, 1};
    case Dvk::SouthEast:
        return {2, 2};
    case Dvk::South:
        return {1, 2};
    case Dvk::SouthWest:
        return {0, 2};
    case Dvk::West:
        return {0, 1};
    default:
        return {1, 1};
    }
}

void Missile::setPath(const Position& from, const Position& to)
{
    m_direction = getDirectionFromPos(from, to);
    if (m_perTileDuration == 0)
        m_perTileDuration = DefaultPerTileDuration;
    // The source is where the missile is; no one is told it moved there.
    m_position = from;

    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    // The time grows with the square root of the distance, so four times as far takes twice as
    // long: dx 3 and dy 4 give distance 5, and 150 * 2.236 is about 335 ms.
    m_totalDuration = float(m_perTileDuration) * std::sqrt(std::sqrt(float(dx * dx + dy * dy)));

    ThingType* type = rawGetThingType();
    // Index of the last phase; with a single phase it is 0, and draw keeps wrapping to phase 0.
    m_lastPhase = type->getAnimationPhases(FrameGroupIdle) - 1;
    if (m_lastPhase > 0)
        m_ticksPerFrame = type->getCurrentPhaseDuration();

    m_path = Point(int(dx * 32.0), int(dy * 32.0));
    m_phase = 0;
    m_frameStart = m_flightStart = g_clock.millis();

    // The captured pointer keeps the missile alive until the event has run.
    const MissilePtr self(this);
    g_dispatcher.scheduleEvent([self] { g_map.removeThing(self); }, int(m_totalDuration));
}

void Missile::draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView)
{
    if (m_id == 0)
        return;
    const auto [xPattern, yPattern] = patternsOf(m_direction);

    const ticks_t now = g_clock.millis();
    // One draw advances by at most one phase, however late it comes.
    if (animate && now - m_frameStart > m_ticksPerFrame) {
        if (++m_phase > m_lastPhase)
            m_phase = 0;
        m_frameStart = now;
    }

    // Without a path (not set yet, or source and destination on one spot)
    // the flight time is 0 and the missile stays at its source.
    Point point = dest;
    if (m_totalDuration > 0.0f) {
        const float fraction = float(now - m_flightStart) / m_totalDuration;
        // Truncated to whole pixels before scaling: a path of 96 at half time gives 48, drawn as
        // 24 at scale 0.5.
        point += Point(int(int(m_path.x * fraction) * scaleFactor), int(int(m_path.y * fraction) * scaleFactor));
    }
    rawGetThingType()->draw(point, scaleFactor, 0, xPattern, yPattern, 0, animate ? m_phase : 0, lightView);
}
