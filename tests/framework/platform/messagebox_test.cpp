// GoogleTest comes before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "support/platform/platformtesting.h"
#include "support/platform/x11testing.h"

#include <framework/core/logger.h>
#include <framework/platform/platform.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>

#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace platformtesting;

namespace {

// What the user does to end the dialog, sent to it as the server would.
typedef std::function<void(XWatcher&, Window)> Dismissal;

// Sends a key press without its release. The server passes it only to clients that selected
// KeyPressMask on this window.
void pressKey(XWatcher& watcher, Window window, KeySym key)
{
    Display* display = watcher.display();
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    // Events carry keycodes, not symbols, and the code for a key depends on the server's keyboard
    // map, so it is looked up each time.
    event.xkey.keycode = XKeysymToKeycode(display, key);
    event.xkey.same_screen = True;
    XSendEvent(display, window, False, KeyPressMask, &event);
    // Xlib buffers requests; without the flush the event could stay in this process while the test
    // waits for the box to close.
    XFlush(display);
}

void clickOkButton(XWatcher& watcher, Window window)
{
    Display* display = watcher.display();
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // The size is asked from the server because the box's size is not known here. Only the width
    // and height are used, and the root window goes into the events.
    XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    // The button sits at the bottom, in the middle.
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = root;
        event.xbutton.button = Button1;
        event.xbutton.x = static_cast<int>(width / 2);
        // y grows downwards from the top edge, so in a window of 400 by 200 the click lands at
        // (200, 171).
        event.xbutton.y = static_cast<int>(height) - 29;
        event.xbutton.same_screen = True;
        XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XFlush(display);
}

// Follows the WM_DELETE_WINDOW protocol: a window manager asks the client to close its window and
// does not destroy it. The message type is WM_PROTOCOLS, and the actual request is the first data
// item.
void closeFromWindowManager(XWatcher& watcher, Window window)
{
    Display* display = watcher.display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    // With an empty event mask, the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The name becomes part of the window title as well as the failure message, so each entry should
// keep a name of its own.
const struct
{
    const char* name;
    Dismissal dismiss;
} Dismissals[] = {
    {"Return", [](XWatcher& w, Window win) { pressKey(w, win, XK_Return); }},
    {"Escape", [](XWatcher& w, Window win) { pressKey(w, win, XK_Escape); }},
    {"space", [](XWatcher& w, Window win) { pressKey(w, win, XK_space); }},
    {"OK button", clickOkButton},
    {"window manager close", closeFromWindowManager},
    {"window destroyed by another client",
     [](XWatcher& w, Window win) {
         // Here the box gets no input at all; it has to notice that its window is gone, or its
         // thread would wait forever.
         XDestroyWindow(w.display(), win);
         XFlush(w.display());
     }},
};

// The box blocks the thread that shows it, so it runs in the background while the test acts on its
// window through the watcher. Each show() that returned a window should be followed by closed()
// before the next one.
class MessageBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the tests can use the
        // watcher without checking it again.
        if (!std::getenv("DISPLAY") || !m_watcher.ok())
            GTEST_SKIP() << "needs a display";
    }

    // Shows the box on a thread of its own and returns its window once mapped.
    Window show(const std::string& title, const std::string& text)
    {
        // The title and text are captured by value because the box's thread may still use them
        // after this function returns. A future from std::async waits in its destructor, so a box
        // left open would block the fixture's teardown.
        m_box = std::async(std::launch::async, [title, text] { g_platform.showMessageBox(title, text); });
        return m_watcher.waitForMapped(title, 10000);
    }

    // True when the box returned; otherwise it is destroyed so the test can end.
    bool closed(Window window)
    {
        if (m_box.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return true;
        // Destroying the window frees the box's thread after the time limit, so that the wait
        // below can end. The result is still false, because the dismissal itself did not work.
        XDestroyWindow(m_watcher.display(), window);
        XFlush(m_watcher.display());
        m_box.wait();
        return false;
    }

    XWatcher m_watcher;
    std::future<void> m_box;
};

} // namespace

TEST_F(MessageBoxTest, EveryWayOfDismissingEndsTheBox)
{
    for (const auto& way : Dismissals) {
        // The process id keeps titles apart when several test runs share a display, since the
        // window is found by its title.
        const std::string title = std::string("Dismiss by ") + way.name + " " + std::to_string(getpid());
        const Window window = show(title, "The application has crashed.\n\nA line after an empty one.");
        ASSERT_NE(window, 0u) << way.name;
        way.dismiss(m_watcher, window);
        EXPECT_TRUE(closed(window)) << way.name;
    }
}

TEST_F(MessageBoxTest, LatinOneTitleIsNamedInBothEncodings)
{
    // The byte e9 is an accented e in Latin-1, while _NET_WM_NAME holds UTF-8, where the same
    // letter is the two bytes c3 a9. The space after each escape also ends it; a hex digit there
    // would be read as part of the number.
    const std::string title = "Erreur fatale \xe9 " + std::to_string(getpid());
    const Window window = show(title, "text");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(m_watcher.property(window, "_NET_WM_NAME"), "Erreur fatale \xc3\xa9 " + std::to_string(getpid()));
    pressKey(m_watcher, window, XK_Return);
    EXPECT_TRUE(closed(window));
}

TEST_F(MessageBoxTest, HugeTextsStillFitOnTheScreen)
{
    Display* display = m_watcher.display();
    std::string manyLines;
    for (int i = 0; i < 5000; ++i)
        manyLines += "line " + std::to_string(i) + "\n";
    // Each text grows too large in a different way: too many lines for the height, a word with no
    // place to break, and long words where breaking at the blank is not enough.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"many lines", manyLines},
        {"one long word", std::string(20000, 'w')},
        {"long words and blanks", std::string(3000, 'a') + " " + std::string(3000, 'b')},
    };
    for (const auto& c : cases) {
        const std::string title = std::string("Huge ") + c.name + " " + std::to_string(getpid());
        const Window window = show(title, c.text);
        ASSERT_NE(window, 0u) << c.name;
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
        EXPECT_LE(static_cast<int>(height), DisplayHeight(display, DefaultScreen(display))) << c.name;
        EXPECT_LE(static_cast<int>(width), DisplayWidth(display, DefaultScreen(display))) << c.name;
        pressKey(m_watcher, window, XK_Escape);
        EXPECT_TRUE(closed(window)) << c.name;
    }
}

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardError)
{
    // Must be in place before the call, as the missing display is what turns the box into text.
    // The expected form is the title, a colon and a space, the text, and a newline.
    ScopedEnv display("DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    g_platform.showMessageBox("Error", "Your config seems to be corrupted.\nYour saved settings were NOT loaded.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Your config seems to be corrupted.\nYour saved settings were NOT loaded.\n");
}

TEST(MessageBox, AHookTakesTheBoxesWhileItIsSet)
{
    std::vector<std::string> shown;
    g_platform.setMessageBoxHook(
        [&](const std::string& title, const std::string& text) { shown.push_back(title + "|" + text); });
    testing::internal::CaptureStderr();
    g_platform.showMessageBox("Title", "Text");
    // The hook holds a reference to the local list and g_platform outlives this test, so it has to
    // be removed before the list goes out of scope.
    g_platform.setMessageBoxHook({});
    {
        // Without a display the second box goes to standard error, which shows that the hook is no
        // longer called. The captured text holds nothing else, so the hooked box was not printed
        // as well.
        ScopedEnv display("DISPLAY", nullptr);
        g_platform.showMessageBox("After", "removed");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "After: removed\n");
    EXPECT_EQ(shown, (std::vector<std::string>{"Title|Text"}));
}

TEST(MessageBoxDeathTest, AFatalLineShowsItsBareMessageTitledFatalError)
{
    // In this style the child starts the test program afresh and does not just fork, which matters
    // because earlier tests in the process may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_platform.init();
            g_platform.setMessageBoxHook([](const std::string& title, const std::string& text) {
                // The check sees only the child's exit code and its standard error, so the hook
                // prints what it was given there. The pattern is a regular expression, hence the
                // escaped bar and full stop.
                std::fprintf(stderr, "box<%s|%s>", title.c_str(), text.c_str());
            });
            g_logger.fatal("Unable to open data directory.");
        },
        testing::ExitedWithCode(255), "box<FATAL ERROR\\|Unable to open data directory\\.>");
}
