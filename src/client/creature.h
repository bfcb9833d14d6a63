#pragma once

#include "outfit.h"
#include "thing.h"

#include <framework/core/clock.h>
#include <framework/util/direction.h>

#include <string>

// A creature the server described by id. Tiles and the map ask it for its
// id, name, kind, walk state and outfit; drawing and walking fill it in.
class Creature : public Thing
{
public:
    void setId(uint32 id) override { m_id = id; }
    uint32 getId() override { return m_id; }
    bool isCreature() override { return true; }

    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }

    // Set by the server: others may walk through this creature.
    void setPassable(bool passable) { m_passable = passable; }
    bool isPassable() const { return m_passable; }

    bool isWalking() const { return m_walking; }
    void setDirection(Dvk::Direction direction) { m_direction = direction; }
    Dvk::Direction getDirection() const { return m_direction; }
    // Where the last step began; the step's progress is the time since
    // then over the step's duration.
    const Position& getLastStepFromPosition() const { return m_lastStepFromPosition; }
    ticks_t getStepTicksElapsed() const { return g_clock.millis() - m_stepStart; }
    virtual int getStepDuration(bool ignoreDiagonal = false, Dvk::Direction dir = Dvk::InvalidDirection)
    {
        return m_stepDuration;
    }
    // The pixel offset of a walk in progress.
    const Point& getWalkOffset() const { return m_walkOffset; }

    // Starts a step from a tile, as walking will: for the tile's questions.
    void beginStep(const Position& from, int duration)
    {
        m_walking = true;
        m_lastStepFromPosition = from;
        m_stepDuration = duration;
        m_stepStart = g_clock.millis();
    }
    void endStep() { m_walking = false; }

    virtual void setOutfit(const Outfit& outfit) { m_outfit = outfit; }
    const Outfit& getOutfit() const { return m_outfit; }

protected:
    uint32 m_id = 0;
    std::string m_name;
    Outfit m_outfit;
    Position m_lastStepFromPosition;
    Point m_walkOffset;
    ticks_t m_stepStart = 0;
    int m_stepDuration = 0;
    Dvk::Direction m_direction = Dvk::South;
    bool m_passable = false;
    bool m_walking = false;
};
