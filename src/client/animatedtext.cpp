/*
 * Works out a text's place and opacity from the time since it appeared, and draws it. drawText
 * takes both from textRect and fadedColor, which read the clock that onAppear restarts when it
 * schedules the removal. No position or alpha is stored between frames.
 */
#include "animatedtext.h"
#include "game.h"
#include "map.h"

#include <framework/core/eventdispatcher.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>

#include <algorithm>

namespace {
constexpr const char* DownArrowTexture = "/images/game/damageindicators/red_arrow_down";
constexpr const char* UpArrowTexture = "/images/game/damageindicators/green_arrow_up";
} // namespace

AnimatedText::AnimatedText() : m_startTicks(g_clock.millis())
{
    m_cachedText.setFont(g_fonts.getFont("verdana-11px-rounded"));
    m_cachedText.setAlign(Fw::AlignLeft);
}

void AnimatedText::onAppear()
{
    m_startTicks = g_clock.millis();
    // The event's copy of this pointer keeps the text alive until it runs.
    const AnimatedTextPtr self(this);
    g_dispatcher.scheduleEvent([self] { g_map.removeThing(self); }, m_duration);
}

Rect AnimatedText::textRect(const Point& dest) const
{
    const float t = float(getTicksElapsed());
    const Size size = m_cachedText.getTextSize();
    int x = dest.x + 24 - size.width() / 2;
    if (g_game.getFeature(Dvk::GameDiagonalAnimatedText) && m_duration != 0) {
        // Drifts up to 12 pixels to the left along a curve.
        const float d = float(m_duration);
        // With a 1000 ms duration the shift is 2 + 2 = 4 pixels at 500 ms and 8 + 4 = 12 at the
        // end.
        x = int(float(x) - (8.0f * t * t / float(m_duration * m_duration) + 4.0f * t / d));
    }
    // Starts 8 pixels below the position and climbs 48 a second, so 500 ms gives -16; from about
    // 1167 ms on it stays at -48.
    const int rise = std::max(int(8.0 - t * 48.0 / 1000.0), -48);
    x += m_offset.x;
    const int y = dest.y + rise + m_offset.y;
    return Rect(x, y, int(size.width() * m_scale), int(size.height() * m_scale));
}

Color AnimatedText::fadedColor() const
{
    Color color = m_color;
    const float t = float(getTicksElapsed());
    const float d = float(m_duration);
    const float fadeFrom = d / 1.2f;
    // For 1000 ms fading starts near 833, and 900 gives an alpha of about 0.6. The second test
    // avoids dividing by zero when the duration is 0.
    if (t > fadeFrom && d > fadeFrom)
        color.setAlpha(std::max(0.0f, 1.0f - (t - fadeFrom) / (d - fadeFrom)));
    return color;
}

void AnimatedText::drawText(const Point& dest, const Rect& visibleRect)
{
    const Rect rect = textRect(dest);
    if (m_damageIndicator == DownArrow || m_damageIndicator == UpArrow) {
        if (const TexturePtr arrow =
                g_textures.getTexture(m_damageIndicator == DownArrow ? DownArrowTexture : UpArrowTexture))
            g_painter->drawTexturedRect(Rect(Point(rect.x() - 11, rect.y() + 1), Point(rect.x() - 2, rect.y() + 10)),
                                        arrow, Rect(Point(0, 0), Point(15, 15)));
    }

    const BitmapFontPtr& font = m_cachedText.getFont();
    if (font)
        font->setScale(m_scale, m_scale);
    if (visibleRect.contains(rect)) {
        g_painter->setColor(fadedColor());
        m_cachedText.draw(rect);
    }
    if (font)
        font->resetScale();
}
