#pragma once

#include "thing.h"

#include <framework/graphics/cachedtext.h>
#include <framework/util/color.h>
#include <framework/util/rect.h>

#include <deque>
#include <string>

// A speech bubble over a position: the messages of one speaker in one mode,
// which a later message of the same speaker and mode joins. Each message
// shows for a time by its length; the bubble leaves the map with its last.
class StaticText : public Thing
{
public:
    struct Message
    {
        std::string text;
        ticks_t expiry;
        bool highlighted;
    };

    // The mode whose text is shown as it is, and never expires.
    static constexpr int SpecialMode = Dvk::MessageSpecial;
    // More than this many messages drop the oldest.
    static constexpr std::size_t MaxMessages = 10;

    StaticText();

    bool isStaticText() override { return true; }

    // Takes the message when it comes from this text's speaker in its mode;
    // the highlight and the timing text are kept either way.
    bool addMessage(const std::string& name, int mode, const std::string& text, bool highlighted = false,
                    const std::string& timingText = std::string());
    void drawText(const Point& dest, const Rect& parentRect);
    // Where drawText puts the bubble inside the parent rectangle.
    Rect textRect(const Point& dest, const Rect& parentRect) const;

    // Shows the text without a message: such a bubble never expires.
    void setText(const std::string& text) { m_cachedText.setText(text); }
    std::string getText() const { return m_cachedText.getText(); }
    void setFont(const std::string& fontName);
    void setColor(const Color& color) { m_color = color; }
    Color getColor() const { return m_color; }
    // When not 0, the bubble stands over that creature wherever it goes.
    void setCid(uint32 id) { m_creatureId = id; }
    uint32 getCid() const { return m_creatureId; }
    void setCreatureId(uint32 id) { setCid(id); }
    uint32 getCreatureId() const { return m_creatureId; }

    const std::string& getName() const { return m_name; }
    int getMessageMode() const { return m_mode; }
    bool isHighlighted() const { return m_highlighted; }
    const std::string& getTimingText() const { return m_timingText; }
    const std::deque<Message>& getMessages() const { return m_messages; }
    std::string getFirstMessage() const;
    const CachedText& getCachedText() const { return m_cachedText; }
    bool hasUpdateEvent() const { return m_updatePending; }

    // How long a message of that many bytes shows in the mode.
    static int displayTime(std::size_t length, int mode);

private:
    void compose();
    void scheduleUpdate();
    void update();

    std::deque<Message> m_messages;
    std::string m_name;
    int m_mode = 0;
    Color m_color = Color::white;
    CachedText m_cachedText;
    // The expiry event holds the text; the text keeps only the number of the
    // event that counts, so no cycle outlives a dispatcher that drops it.
    uint32 m_updateGeneration = 0;
    bool m_updatePending = false;
    bool m_highlighted = false;
    std::string m_timingText;
    uint32 m_creatureId = 0;
    std::string m_specialText;
};
