#pragma once

#include "thing.h"

#include <framework/core/clock.h>

#include <utility>

// A projectile in flight from its position (the source) to a destination;
// the map keeps it per floor, never on a tile, and it removes itself when
// the flight time is up.
class Missile : public Thing
{
public:
    Missile();

    // An id outside the missile types becomes 0, which draws nothing.
    void setId(uint32 id) override;
    uint32 getId() override { return m_id; }
    bool isMissile() override { return true; }
    const ThingTypePtr& getThingType() override;
    ThingType* rawGetThingType() override;
    void draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView = nullptr) override;

    // Starts the flight and schedules the removal at its end.
    void setPath(const Position& from, const Position& to);
    // The flight time scale in ms; 0 takes 150.
    void setPerTileDuration(int ms) { m_perTileDuration = ms; }
    int getPerTileDuration() const { return m_perTileDuration; }
    float getTotalDuration() const { return m_totalDuration; }
    Dvk::Direction getDirection() const { return m_direction; }
    const Point& getPath() const { return m_path; }

    // The (x, y) patterns of the 3 x 3 grid of flight directions.
    static std::pair<int, int> patternsOf(Dvk::Direction direction);

private:
    uint16 m_id = 0;
    Dvk::Direction m_direction = Dvk::North;
    int m_perTileDuration = 0;
    float m_totalDuration = 0.0f;
    Point m_path;
    int m_ticksPerFrame = 0;
    int m_phase = 0;
    int m_lastPhase = 0;
    ticks_t m_flightStart;
    ticks_t m_frameStart;
};
