#pragma once

#include "x11properties.h"

#include <string>

// The CLIPBOARD selection of one window. Text the program puts there is kept
// here and handed to whoever asks while the window owns the selection; text
// another program owns is asked for and waited on, never longer than a second.
// Texts are Latin-1 inside the program and UTF-8 (or Latin-1 STRING) on the wire.
class X11Clipboard
{
public:
    void attach(const X11Target& target) { m_target = target; }
    void detach() { m_target = {}; }

    void setText(const std::string& text);
    std::string text();
    // Answers another program's request for the text this window owns.
    void answer(const XSelectionRequestEvent& request);

private:
    X11Target m_target;
    std::string m_text;
};
