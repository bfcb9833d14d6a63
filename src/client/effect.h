#pragma once

#include "thing.h"

#include <framework/core/clock.h>
#include <framework/util/color.h>

// A short animation on a tile, or following a creature when its creature id
// is not 0 (the map keeps those apart from the tiles). A tile taking it
// starts its clock and schedules its removal; drawn elsewhere (a creature's
// clipped effect, an effect widget) it plays until its holder lets go. The
// counters feed the map's debug line.
class Effect : public Thing
{
public:
    Effect();
    ~Effect() override;

    // An id outside the effect types becomes 0, which draws nothing.
    void setId(uint32 id) override;
    uint32 getId() override { return m_id; }
    bool isEffect() override { return true; }
    const ThingTypePtr& getThingType() override;
    ThingType* rawGetThingType() override;
    void onAppear() override;

    // Draws the frame for the time since the clock started; the pattern
    // offsets pick the piece of a large effect that this tile shows.
    virtual void drawEffect(const Point& dest, float scaleFactor, bool animate, int offsetX = 0, int offsetY = 0,
                            LightView* lightView = nullptr);

    void setAttachedId(uint32 id) { m_creatureId = id; }
    void setCreatureId(uint32 id) { m_creatureId = id; }
    uint32 getCreatureId() const { return m_creatureId; }
    // The tile offset from the creature an attached effect follows.
    void setOffset(int dx, int dy) { setTileOffset(dx, dy); }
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
    // The pixel displacement of the drawing point: the server sends it, and
    // effects that turn with their creature take theirs from the direction.
    void setDrawOffset(const Point& offset) { m_drawOffset = offset; }
    const Point& getDrawOffset() const { return m_drawOffset; }

    void setLoopAnimation(bool loop) { m_loopAnimation = loop; }
    bool isLoopAnimation() const { return m_loopAnimation; }
    // (0, 0, 0, 0) draws the frame once, untinted.
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }
    // Used only when both are not 0.
    void setPhaseRange(uint8 first, uint8 end)
    {
        m_firstPhase = first;
        m_endPhase = end;
    }
    uint8 getFirstPhase() const { return m_firstPhase; }
    uint8 getEndPhase() const { return m_endPhase; }
    // 0 plays the animation once.
    void setRepeatCount(uint8 count) { m_repeatCount = count; }
    uint8 getRepeatCount() const { return m_repeatCount; }
    // 0 takes the lifetime from the animation.
    void setDuration(uint16 ms) { m_duration = ms; }
    uint16 getDuration() const { return m_duration; }

    bool isTranslucentEffect() const { return m_translucent; }
    int getTicksPerFrame();
    // The phase drawEffect shows now when animating; restarts the clock of a
    // looping animation that reached its end, as drawing does.
    int currentPhase();
    // Milliseconds from the tile taking the effect to its removal; -1 for a
    // looping effect that stays until someone removes it.
    int64 getLifetime();

    // Whether an effect of this id is drawn at full opacity.
    static bool isOpaqueId(uint32 id);
    static int createdCount() { return s_created; }
    static int destroyedCount() { return s_destroyed; }

private:
    void prepare();
    ticks_t animationTicks() const { return g_clock.millis() - m_animationStart; }

    static inline int s_created = 0;
    static inline int s_destroyed = 0;

    uint16 m_id = 0;
    // What the type gave; effect 33 plays four times slower, and four times
    // slower again once a tile has taken it (once, however often it is
    // added again).
    int m_typeTicksPerFrame = 75;
    ticks_t m_animationStart;
    bool m_prepared = false;
    bool m_slowedOnTile = false;
    bool m_loopAnimation = false;
    bool m_translucent = true;
    Color m_color = Color::white;
    Point m_drawOffset;
    uint32 m_creatureId = 0;
    int m_dx = 0, m_dy = 0;
    uint8 m_elevation = 255;
    uint8 m_firstPhase = 0, m_endPhase = 0;
    uint8 m_lastPhase = 0;
    uint8 m_repeatCount = 0;
    uint16 m_duration = 0;
};
