/*
 * Keeps a bubble's queue of messages, the text composed from it and the timer that empties it. A
 * message that is accepted joins the queue, the text is rebuilt, and one event waits for the front
 * message's expiry. That event drops the front, rebuilds the text and schedules the next, or has
 * the map remove the bubble when nothing is left. The special mode bypasses both queue and timer.
 */
#include "statictext.h"
#include "map.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>

#include <algorithm>

namespace {

// Modes of the game's own kinds of talk, which have no names of their own.
constexpr int OrangeModeA = 42, OrangeModeB = 43, NpcModeB = 50, GreenSayMode = 53;

const Color HighlightColor(0xA4, 0x94, 0xFF);
const Color OrangeColor(254.0f / 255.0f, 101.0f / 255.0f, 0.0f, 1.0f);
const Color NpcColor(0.0f, 1.0f, 0.4f, 1.0f);

} // namespace

StaticText::StaticText()
{
    m_cachedText.setFont(g_fonts.getFont("custom-font-contour"));
    m_cachedText.setAlign(Fw::AlignCenter);
}

void StaticText::setFont(const std::string& fontName)
{
    m_cachedText.setFont(g_fonts.getFont(fontName));
}

std::string StaticText::getFirstMessage() const
{
    if (m_mode == SpecialMode)
        return m_specialText;
    return m_messages.empty() ? std::string() : m_messages.front().text;
}

int StaticText::displayTime(std::size_t length, int mode)
{
    // 60 ms per byte within 3 to 7 seconds: 80 bytes give 4800 ms, 10 bytes 3000. The length is
    // capped first so that the product cannot overflow. Loud modes double the result after the
    // clamp, so they range from 6 to 14 seconds.
    const int64 time = std::clamp<int64>(int64(std::min<std::size_t>(length, 1u << 20)) * 60, 3000, 7000);
    const bool loud = mode == Dvk::MessageYell || mode == Dvk::MessageBarkLoud || mode == OrangeModeA;
    return int(loud ? time * 2 : time);
}

bool StaticText::addMessage(const std::string& name, int mode, const std::string& text, bool highlighted,
                            const std::string& timingText)
{
    m_highlighted = highlighted;
    m_timingText = timingText;

    // The first message in an empty queue sets speaker and mode. The special mode queues nothing,
    // so after it the next message may set both anew.
    if (m_messages.empty()) {
        m_name = name;
        m_mode = mode;
    } else if (name != m_name || mode != m_mode) {
        return false;
    }
    if (m_messages.size() > MaxMessages) {
        m_messages.pop_front();
        // The pending expiry was the dropped message's.
        ++m_updateGeneration;
        m_updatePending = false;
    }

    if (mode == SpecialMode) {
        m_specialText = text;
    } else {
        // A highlighted message can be timed by another text than the one shown: 200 bytes shown
        // with a timing text of 10 stay 3000 ms, not 7000.
        const std::size_t length = highlighted && !timingText.empty() ? timingText.size() : text.size();
        m_messages.push_back({text, g_clock.millis() + displayTime(length, m_mode), highlighted});
    }

    compose();
    // An event already pending waits for the front message, which a new one at the back does not
    // change; update() goes on from there.
    if (!m_updatePending)
        scheduleUpdate();
    return true;
}

void StaticText::compose()
{
    std::string text;
    switch (m_mode) {
    case Dvk::MessageSay:
    case Dvk::MessageNpcFrom:
    case NpcModeB:
    case GreenSayMode:
        // A blank line takes the place of the speaker's line, and the colour is left to the
        // highlighted messages below.
        if (m_highlighted) {
            text = "\n";
        } else {
            text = m_name + " says:\n";
            m_color = m_mode == Dvk::MessageSay ? Color::yellow : m_mode == GreenSayMode ? Color::green : NpcColor;
        }
        break;
    case Dvk::MessageWhisper:
        text = m_name + " whispers:\n";
        m_color = Color::yellow;
        break;
    case Dvk::MessageYell:
        text = m_name + " yells:\n";
        m_color = Color::yellow;
        break;
    case Dvk::MessageSpell:
    case Dvk::MessageBarkLow:
    case Dvk::MessageBarkLoud:
    case OrangeModeA:
    case OrangeModeB:
        m_color = OrangeColor;
        break;
    case SpecialMode:
        m_color = Color::red;
        m_cachedText.setText(m_specialText);
        m_cachedText.wrapText();
        return;
    default:
        g_logger.warning(stdext::format("Unknown speak type: %d", m_mode));
        break;
    }

    for (std::size_t i = 0; i < m_messages.size(); ++i) {
        if (i > 0)
            text += "\n";
        text += m_messages[i].text;
        // The bubble has a single colour, so one highlighted message colours all of it.
        if (m_messages[i].highlighted)
            m_color = HighlightColor;
    }
    m_cachedText.setText(text);
    m_cachedText.wrapText();
}

void StaticText::scheduleUpdate()
{
    if (m_mode == SpecialMode || m_messages.empty())
        return;
    // Expiries need not rise along the queue. If the front runs until 7000 and the next one until
    // 4000, the second waits behind the first and then gets a delay of 0 instead of -3000.
    const int delay = std::max(int32(m_messages.front().expiry - g_clock.millis()), 0);
    const StaticTextPtr self(this);
    const uint32 generation = ++m_updateGeneration;
    m_updatePending = true;
    g_dispatcher.scheduleEvent(
        [self, generation] {
            // Only the newest number counts. If event 1 is pending when addMessage drops the
            // front, the number goes to 2 and the new event takes 3, so event 1 does nothing when
            // it fires.
            if (generation != self->m_updateGeneration)
                return;
            self->m_updatePending = false;
            self->update();
        },
        delay);
}

void StaticText::update()
{
    if (m_mode == SpecialMode || m_messages.empty())
        return;
    m_messages.pop_front();
    if (m_messages.empty()) {
        const StaticTextPtr self(this);
        g_dispatcher.addEvent([self] { g_map.removeThing(self); });
        return;
    }
    compose();
    scheduleUpdate();
}

Rect StaticText::textRect(const Point& dest, const Rect& parentRect) const
{
    const Size size = m_cachedText.getTextSize();
    // Centred on dest.x + 20 with the lower edge at dest.y + 5: a text of 100 x 30 at (200, 100)
    // starts at (170, 75), before it is bound to the parent.
    Rect rect(Point(dest.x + 20 - size.width() / 2, dest.y - size.height() + 5), size);
    rect.bind(parentRect);
    return rect;
}

void StaticText::drawText(const Point& dest, const Rect& parentRect)
{
    const Rect rect = textRect(dest, parentRect);
    g_painter->setColor(m_color);
    m_cachedText.draw(rect);
}
