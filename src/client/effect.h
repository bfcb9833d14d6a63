#pragma once

#include "thing.h"

// A short animation on a tile, or following a creature when its creature id
// is not 0 (the map keeps those apart from the tiles). Drawing and timing
// come with the effects themselves; the counters feed the map's debug line.
class Effect : public Thing
{
public:
    Effect() { ++s_created; }
    ~Effect() override { ++s_destroyed; }

    void setId(uint32 id) override { m_id = id; }
    uint32 getId() override { return m_id; }
    bool isEffect() override { return true; }

    virtual void drawEffect(const Point& dest, float scaleFactor, bool animate, int offsetX = 0, int offsetY = 0,
                            LightView* lightView = nullptr)
    {
    }

    void setCreatureId(uint32 id) { m_creatureId = id; }
    uint32 getCreatureId() const { return m_creatureId; }
    // The tile offset from the creature an attached effect follows.
    void setTileOffset(int dx, int dy)
    {
        m_dx = dx;
        m_dy = dy;
    }
    int getTileOffsetX() const { return m_dx; }
    int getTileOffsetY() const { return m_dy; }
    // 255: raise by the tile's draw elevation instead.
    void setElevation(uint8 elevation) { m_elevation = elevation; }
    uint8 getElevation() const { return m_elevation; }
    // A pixel offset that the drawing sets for effects that turn with their creature.
    void setDrawOffset(const Point& offset) { m_drawOffset = offset; }
    const Point& getDrawOffset() const { return m_drawOffset; }

    static int createdCount() { return s_created; }
    static int destroyedCount() { return s_destroyed; }

private:
    static inline int s_created = 0;
    static inline int s_destroyed = 0;

    uint32 m_id = 0;
    uint32 m_creatureId = 0;
    int m_dx = 0, m_dy = 0;
    uint8 m_elevation = 255;
    Point m_drawOffset;
};
