#pragma once

#include "thing.h"

#include <framework/core/clock.h>

// A rising text over a position (damage, experience). Texts at the same
// position stack: the map places a new one by its predecessor's offset and age.
class AnimatedText : public Thing
{
public:
    AnimatedText() : m_startTicks(g_clock.millis()) {}

    bool isAnimatedText() override { return true; }

    void setOffset(const Point& offset) { m_offset = offset; }
    const Point& getOffset() const { return m_offset; }
    // Milliseconds since the text was made.
    ticks_t getTicksElapsed() const { return g_clock.millis() - m_startTicks; }

private:
    Point m_offset;
    ticks_t m_startTicks;
};
