#pragma once

#include "platformwindow.h"
#include "windowmessage.h"

// The message handling every backend shares: modifiers rebuilt from the
// keyboard state of each message, the size clamp, visibility, Alt+F4, the
// character filter, the mouse clamp and the key translation. A backend turns
// its system's events into WindowMessages and hands them to handleMessage.
class MessageWindow : public PlatformWindow
{
public:
    enum { DefaultWidth = 1280, DefaultHeight = 1024 };

    MessageWindow();

    // The key a key message stands for; 0 for none. numLock: the keyboard's
    // NumLock is on (or the NumLock key is held).
    Fw::Key translateKey(int virtualKey, bool extended, bool numLock) const;

    void handleMessage(const WindowMessage& message);

protected:
    // The size of a window that was shown must make the context current
    // again; false is fatal.
    virtual bool makeContextCurrent() { return true; }
    // After a poll: scripts read the unmaximised placement to save it.
    void updateUnmaximizedPlacement();
    // Where the text of the context failure comes from.
    virtual std::string contextName() const { return "GL"; }

private:
    void handleResize(const WindowMessage& message);
    void handleMouseMove(const WindowMessage& message);
    void handleButton(const WindowMessage& message, bool down);
};
