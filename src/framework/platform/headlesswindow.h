#pragma once

#include "messagewindow.h"

#include <deque>
#include <vector>

// A window without a display: messages are injected instead of coming from a
// window system, and what the window is told is recorded instead of shown.
// It runs the shared message handling unchanged, so the input rules can be
// checked without an X server, and it serves programs that draw nothing.
class HeadlessWindow : public MessageWindow
{
public:
    struct Record
    {
        std::string title;
        std::string icon; // the file of the last icon set
        Size iconSize;
        int cursor = -1;            // the custom cursor shown, -1 for the arrow
        int cursorDisplayCount = 0; // shown while 0 or more
        int swaps = 0;
        std::string fatalError;
        std::vector<std::string> calls; // every placement call, in order: "move 10,20", "show", ...
        std::vector<Point> cursorHotSpots;
        bool verticalSync = false;
    };

    void init() override;
    void terminate() override;

    void move(const Point& pos) override;
    void resize(const Size& size) override;
    void show() override;
    void showOnTop() override;
    void hide() override;
    void maximize() override;
    void poll() override;
    void swapBuffers() override { ++m_record.swaps; }
    void showMouse() override { ++m_record.cursorDisplayCount; }
    void hideMouse() override { --m_record.cursorDisplayCount; }
    void displayFatalError(const std::string& message) override { m_record.fatalError = message; }

    void setMouseCursor(int cursorId) override;
    void restoreMouseCursor() override;

    void setTitle(const std::string& title) override { m_record.title = title; }
    void setMinimumSize(const Size& minimumSize) override { m_minimumSize = minimumSize; }
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool enable) override { m_record.verticalSync = enable; }
    void setIcon(const std::string& iconFile) override;
    void setClipboardText(const std::string& text) override { m_clipboard = text; }

    Size getDisplaySize() override { return m_displaySize; }
    std::string getClipboardText() override { return m_clipboard; }
    std::string getPlatformType() override { return "HEADLESS"; }

    // Queued until the next poll, as a window system's messages are.
    void inject(const WindowMessage& message) { m_queue.push_back(message); }
    void setDisplaySize(const Size& size) { m_displaySize = size; }
    const Record& record() const { return m_record; }
    int cursorCount() const { return static_cast<int>(m_record.cursorHotSpots.size()); }

protected:
    int internalLoadMouseCursor(const WindowImage& image, const Point& hotSpot) override;

private:
    std::deque<WindowMessage> m_queue;
    Record m_record;
    Size m_displaySize{1920, 1080};
    std::string m_clipboard;
    bool m_hidden = true;
};
