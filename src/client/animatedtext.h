#pragma once

#include "thing.h"

#include <framework/core/clock.h>
#include <framework/graphics/cachedtext.h>
#include <framework/util/color.h>
#include <framework/util/rect.h>

// A rising text over a position (damage, healing, experience) that fades out
// and removes itself when its time is up. Texts at the same position stack:
// the map places a new one by its predecessor's offset and age.
class AnimatedText : public Thing
{
public:
    enum DamageIndicator { NoIndicator = 0, DownArrow = 1, UpArrow = 2 };

    AnimatedText();

    bool isAnimatedText() override { return true; }
    // Restarts the clock and schedules the removal after the duration.
    void onAppear() override;

    void drawText(const Point& dest, const Rect& visibleRect);
    // Where drawText puts the text at this moment, before the visible
    // rectangle decides whether it is drawn.
    Rect textRect(const Point& dest) const;
    // The colour the text is drawn in at this moment: its alpha falls to 0
    // over the last sixth of the duration.
    Color fadedColor() const;

    // An index of the 8-bit palette.
    void setColor(int index) { m_color = Color::from8bit(index); }
    const Color& getColor() const { return m_color; }
    void setText(const std::string& text) { m_cachedText.setText(text); }
    std::string getText() const { return m_cachedText.getText(); }
    const CachedText& getCachedText() const { return m_cachedText; }
    void setDuration(int ms) { m_duration = ms; }
    int getDuration() const { return m_duration; }
    void setOffset(const Point& offset) { m_offset = offset; }
    const Point& getOffset() const { return m_offset; }
    void setScale(float scale) { m_scale = scale; }
    float getScale() const { return m_scale; }
    void setDamageIndicator(int indicator) { m_damageIndicator = indicator; }
    int getDamageIndicator() const { return m_damageIndicator; }
    // Milliseconds since the text appeared (or was made, before that).
    ticks_t getTicksElapsed() const { return g_clock.millis() - m_startTicks; }

private:
    Color m_color = Color::white;
    ticks_t m_startTicks;
    CachedText m_cachedText;
    Point m_offset;
    float m_scale = 1.0f;
    int m_duration = 1000;
    int m_damageIndicator = NoIndicator;
};
