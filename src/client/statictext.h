#pragma once

#include "thing.h"

#include <string>
#include <vector>

// A speech bubble over a position: the messages of one speaker in one mode,
// which a later message of the same speaker and mode joins.
class StaticText : public Thing
{
public:
    bool isStaticText() override { return true; }

    // Takes the message when it comes from this text's speaker in its mode.
    bool addMessage(const std::string& name, int mode, const std::string& text)
    {
        if (!m_messages.empty() && (name != m_name || mode != m_mode))
            return false;
        m_name = name;
        m_mode = mode;
        m_messages.push_back(text);
        return true;
    }

    const std::string& getName() const { return m_name; }
    int getMessageMode() const { return m_mode; }
    const std::vector<std::string>& getMessages() const { return m_messages; }
    std::string getFirstMessage() const { return m_messages.empty() ? std::string() : m_messages.front(); }
    void setCreatureId(uint32 id) { m_creatureId = id; }
    uint32 getCreatureId() const { return m_creatureId; }

private:
    std::string m_name;
    std::vector<std::string> m_messages;
    int m_mode = 0;
    uint32 m_creatureId = 0;
};
