#pragma once

#include <framework/stdext/fwenums.h>
#include <framework/util/point.h>

#include <deque>
#include <map>
#include <string>

// Named mouse cursors for scripts, and the stack of cursors the user
// interface pushes, so nested changes (a drag, a resize handle, a busy
// state) can be undone in any order. The cursors themselves belong to the
// window; this only holds their ids.
class PlatformWindow;

class Mouse
{
public:
    // Without a window of its own, the program's window.
    explicit Mouse(PlatformWindow* window = nullptr) : m_window(window) {}

    void terminate();

    void loadCursors(std::string filename);
    void addCursor(const std::string& name, const std::string& file, const Point& hotSpot);
    bool pushCursor(const std::string& name);
    void popCursor(const std::string& name);
    bool isCursorChanged() const { return !m_cursorStack.empty(); }
    bool isPressed(int button) const;

private:
    PlatformWindow& window() const;

    PlatformWindow* m_window;
    std::map<std::string, int> m_cursors;
    std::deque<int> m_cursorStack;
};

extern Mouse g_mouse;
