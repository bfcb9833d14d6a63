// GoogleTest comes before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "support/platform/x11testing.h"

#include <framework/platform/x11window.h>

#include <support/capture.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>

namespace {

// Larger than the window's default 1280 x 1024, so that maximising and full
// screen both change its size.
constexpr int ScreenWidth = 1600;
constexpr int ScreenHeight = 1200;
constexpr int StartTimeoutMs = 15000;
// The window manager answers within milliseconds; a loaded machine may take longer.
constexpr int SettleTimeoutMs = 10000;

// Where the client area is on the screen.
struct Placement
{
    Point pos;
    Size size;
    bool operator==(const Placement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placement& p)
{
    return out << p.size.width() << "x" << p.size.height() << "+" << p.pos.x << "+" << p.pos.y;
}

// The normal placement the tests give the window before changing its state.
const Placement Normal{Point(100, 120), Size(640, 480)};

class WindowUnderWindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!WindowManagerDisplay::installed())
            GTEST_SKIP() << "Xvfb and openbox must be on PATH for these tests (scripts/install-deps installs them)";
        if (const std::optional<std::string> failure = wm.start(ScreenWidth, ScreenHeight, StartTimeoutMs))
            FAIL() << *failure;
        x = wm.display();
        window.setClassName("kestrunewmtest");
        window.setOnResize([this](const Size& size) { resizes.push_back(size); });
        window.init();
        id = window.getWindowId();
        ASSERT_NE(id, 0u);
        window.setMinimumSize(Size(320, 240));
    }
    void TearDown() override { window.terminate(); }

    Atom atom(const char* name) { return XInternAtom(x, name, False); }

    // The window's _NET_WM_STATE as the server holds it.
    std::vector<std::string> states()
    {
        std::vector<std::string> names;
        for (long value : cardinals(id, "_NET_WM_STATE", XA_ATOM)) {
            if (char* name = XGetAtomName(x, static_cast<Atom>(value))) {
                names.push_back(name);
                XFree(name);
            }
        }
        return names;
    }
    bool hasState(const std::string& name)
    {
        const std::vector<std::string> all = states();
        return std::find(all.begin(), all.end(), name) != all.end();
    }
    bool isMaximisedState()
    {
        return hasState("_NET_WM_STATE_MAXIMIZED_VERT") && hasState("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    std::vector<long> cardinals(Window window, const char* name, Atom type)
    {
        std::vector<long> values;
        Atom actual = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, window, atom(name), 0, 1024, False, type, &actual, &format, &items, &after, &data) ==
                Success &&
            data && format == 32) {
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + items);
        }
        if (data)
            XFree(data);
        return values;
    }

    bool viewable()
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x, id, &attributes) && attributes.map_state == IsViewable;
    }
    Placement placement()
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, id, &attributes);
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(x, id, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
        return {Point(rootX, rootY), Size(attributes.width, attributes.height)};
    }
    // The client area of a maximised window: the work area less the frame
    // the window manager draws around it.
    Placement maximisedPlacement()
    {
        const std::vector<long> area = cardinals(DefaultRootWindow(x), "_NET_WORKAREA", XA_CARDINAL);
        std::vector<long> frame = cardinals(id, "_NET_FRAME_EXTENTS", XA_CARDINAL); // left, right, top, bottom
        frame.resize(4, 0);
        if (area.size() < 4)
            return {};
        return {Point(static_cast<int>(area[0] + frame[0]), static_cast<int>(area[1] + frame[2])),
                Size(static_cast<int>(area[2] - frame[0] - frame[1]), static_cast<int>(area[3] - frame[2] - frame[3]))};
    }
    static Placement screenPlacement() { return {Point(0, 0), Size(ScreenWidth, ScreenHeight)}; }

    // The server shows the window there, and the window knows it.
    bool shows(const Placement& expected)
    {
        return viewable() && placement() == expected && window.getSize() == expected.size &&
               window.getPosition() == expected.pos;
    }
    bool settle(const std::function<bool()>& condition) { return pollWindowUntil(window, condition, SettleTimeoutMs); }
    // Waits on the server alone, leaving the window's events unread.
    bool settleUnseen(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SettleTimeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The window manager still holds the window (ICCCM WM_STATE).
    bool managed() { return !cardinals(id, "WM_STATE", atom("WM_STATE")).empty(); }
    std::string describe()
    {
        std::string text = "server: " + testing::PrintToString(placement()) + " states:";
        for (const std::string& state : states())
            text += " " + state;
        text += "; window: " + testing::PrintToString(Placement{window.getPosition(), window.getSize()}) +
                (window.isVisible() ? " visible" : " hidden") + (window.isMaximized() ? " maximized" : "") +
                (window.isFullscreen() ? " fullscreen" : "");
        return text;
    }

    // What a pager or the title bar's buttons ask of the window manager on
    // the user's behalf.
    void askManager(const char* message, long first, long second = 0, long third = 0)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = atom(message);
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = second;
        event.xclient.data.l[2] = third;
        event.xclient.data.l[3] = 2; // source: a pager
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(x);
    }
    void restoreFromMaximised()
    {
        askManager("_NET_WM_STATE", 0 /* remove */, static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                   static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ")));
    }

    void showAndWait()
    {
        window.show();
        ASSERT_TRUE(settle([this] { return window.isVisible() && viewable(); })) << describe();
    }
    // Shown, in the normal placement.
    void showPlacedNormally()
    {
        showAndWait();
        window.resize(Normal.size);
        window.move(Normal.pos);
        ASSERT_TRUE(settle([this] { return shows(Normal); })) << describe();
        ASSERT_TRUE(settle([this] { return window.getUnmaximizedSize() == Normal.size; })) << describe();
        EXPECT_EQ(window.getUnmaximizedPos(), Normal.pos);
    }

    WindowManagerDisplay wm;
    Display* x = nullptr;
    X11Window window;
    Window id = 0;
    std::vector<Size> resizes;
};

enum class State { Maximised, Fullscreen };
enum class When { BeforeShow, RightAfterShow, WhenShown, ThenHiddenAndShownAgain, ThenHiddenUnseenAndShownAgain };

struct StateCase
{
    const char* name;
    State state;
    When when;
};

class StateRequest : public WindowUnderWindowManager, public ::testing::WithParamInterface<StateCase>
{
protected:
    void request()
    {
        if (GetParam().state == State::Maximised)
            window.maximize();
        else
            window.setFullscreen(true);
    }
    bool inState()
    {
        if (GetParam().state == State::Maximised)
            return isMaximisedState() && window.isMaximized() && shows(maximisedPlacement());
        return hasState("_NET_WM_STATE_FULLSCREEN") && window.isFullscreen() && shows(screenPlacement());
    }
};

TEST_P(StateRequest, TakesEffectWheneverItIsAsked)
{
    switch (GetParam().when) {
    case When::BeforeShow:
        request();
        // Only remembered: the window stays as it is until it is shown.
        EXPECT_FALSE(viewable());
        EXPECT_EQ(placement().size, Size(1280, 1024));
        window.show();
        break;
    case When::RightAfterShow:
        // Asked before the window manager has even seen the window.
        window.show();
        request();
        break;
    case When::WhenShown:
    case When::ThenHiddenAndShownAgain:
    case When::ThenHiddenUnseenAndShownAgain:
        showAndWait();
        request();
        break;
    }
    ASSERT_TRUE(settle([this] { return inState(); })) << describe();

    if (GetParam().when == When::ThenHiddenAndShownAgain) {
        window.hide();
        ASSERT_TRUE(settle([this] { return !window.isVisible() && !viewable(); })) << describe();
        window.show();
        ASSERT_TRUE(settle([this] { return inState(); })) << describe();
    } else if (GetParam().when == When::ThenHiddenUnseenAndShownAgain) {
        // The window manager lets go of the window before the window looks at
        // any of it, as a busy program would: all of its clearing at once,
        // after a last word on the states that is still unread.
        const std::vector<long> held = cardinals(id, "_NET_WM_STATE", XA_ATOM);
        XChangeProperty(x, id, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(held.data()), static_cast<int>(held.size()));
        XSync(x, False);
        window.hide();
        ASSERT_TRUE(settleUnseen([this] { return !viewable() && !managed(); })) << describe();
        window.poll();
        window.show();
        ASSERT_TRUE(settle([this] { return inState(); })) << describe();
    }
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back(), window.getSize()) << "the new size is reported";
}

const StateCase stateCases[] = {
    {"MaximiseBeforeShow", State::Maximised, When::BeforeShow},
    {"MaximiseRightAfterShow", State::Maximised, When::RightAfterShow},
    {"MaximiseWhenShown", State::Maximised, When::WhenShown},
    {"MaximiseThenHideAndShow", State::Maximised, When::ThenHiddenAndShownAgain},
    {"MaximiseThenHideUnseenAndShow", State::Maximised, When::ThenHiddenUnseenAndShownAgain},
    {"FullscreenBeforeShow", State::Fullscreen, When::BeforeShow},
    {"FullscreenRightAfterShow", State::Fullscreen, When::RightAfterShow},
    {"FullscreenWhenShown", State::Fullscreen, When::WhenShown},
    {"FullscreenThenHideAndShow", State::Fullscreen, When::ThenHiddenAndShownAgain},
    {"FullscreenThenHideUnseenAndShow", State::Fullscreen, When::ThenHiddenUnseenAndShownAgain},
};

INSTANTIATE_TEST_SUITE_P(WindowManager, StateRequest, ::testing::ValuesIn(stateCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(WindowUnderWindowManager, MaximiseKeepsTheNormalPlacementAndRestoringReturnsToIt)
{
    showPlacedNormally();
    window.maximize();
    ASSERT_TRUE(settle([this] { return window.isMaximized() && isMaximisedState() && shows(maximisedPlacement()); }))
        << describe();
    EXPECT_EQ(resizes.back(), maximisedPlacement().size);
    // Seen the same way by the system's own tool.
    const std::string props = commandOutput("xprop -id " + std::to_string(id) + " _NET_WM_STATE");
    EXPECT_NE(props.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << props;
    // Scripts save the placement to come back to, not the maximised one.
    EXPECT_EQ(window.getUnmaximizedSize(), Normal.size);
    EXPECT_EQ(window.getUnmaximizedPos(), Normal.pos);

    // The user restores it through the window manager.
    restoreFromMaximised();
    ASSERT_TRUE(settle([this] { return !window.isMaximized() && !isMaximisedState() && shows(Normal); })) << describe();
    EXPECT_EQ(resizes.back(), Normal.size);
    EXPECT_EQ(window.getUnmaximizedSize(), Normal.size);
    EXPECT_EQ(window.getUnmaximizedPos(), Normal.pos);
}

TEST_F(WindowUnderWindowManager, LeavingFullscreenRestoresThePlacementSavedOnEntering)
{
    showPlacedNormally();
    window.setFullscreen(true);
    window.setFullscreen(true); // unchanged: nothing
    EXPECT_TRUE(window.isFullscreen());
    ASSERT_TRUE(settle([this] { return hasState("_NET_WM_STATE_FULLSCREEN") && shows(screenPlacement()); }))
        << describe();
    EXPECT_EQ(resizes.back(), screenPlacement().size);
    EXPECT_EQ(window.getUnmaximizedSize(), Normal.size);
    EXPECT_EQ(window.getUnmaximizedPos(), Normal.pos);

    window.setFullscreen(false);
    EXPECT_FALSE(window.isFullscreen());
    ASSERT_TRUE(settle([this] { return !hasState("_NET_WM_STATE_FULLSCREEN") && shows(Normal); })) << describe();
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(resizes.back(), Normal.size);
    EXPECT_EQ(window.getUnmaximizedSize(), Normal.size);
    EXPECT_EQ(window.getUnmaximizedPos(), Normal.pos);
}

TEST_F(WindowUnderWindowManager, LeavingFullscreenReturnsToMaximised)
{
    showPlacedNormally();
    window.maximize();
    ASSERT_TRUE(settle([this] { return window.isMaximized() && shows(maximisedPlacement()); })) << describe();
    const Placement maximised = maximisedPlacement();

    window.setFullscreen(true);
    ASSERT_TRUE(settle([this] { return hasState("_NET_WM_STATE_FULLSCREEN") && shows(screenPlacement()); }))
        << describe();
    window.setFullscreen(false);
    ASSERT_TRUE(settle([&] {
        return !hasState("_NET_WM_STATE_FULLSCREEN") && isMaximisedState() && window.isMaximized() && shows(maximised);
    })) << describe();
    EXPECT_EQ(window.getUnmaximizedSize(), Normal.size);
    EXPECT_EQ(window.getUnmaximizedPos(), Normal.pos);

    restoreFromMaximised();
    ASSERT_TRUE(settle([this] { return !window.isMaximized() && shows(Normal); })) << describe();
}

TEST_F(WindowUnderWindowManager, MinimisedWindowIsHiddenAndRestoringReportsItsSize)
{
    showPlacedNormally();
    const std::size_t reported = resizes.size();
    XIconifyWindow(x, id, DefaultScreen(x));
    XFlush(x);
    ASSERT_TRUE(settle([this] { return !window.isVisible() && hasState("_NET_WM_STATE_HIDDEN"); })) << describe();
    EXPECT_EQ(resizes.size(), reported) << "a minimised window reports no size";

    askManager("_NET_ACTIVE_WINDOW", 2 /* a pager */);
    ASSERT_TRUE(settle([this] { return window.isVisible() && shows(Normal); })) << describe();
    ASSERT_GT(resizes.size(), reported) << "the size is reported again, though unchanged";
    EXPECT_EQ(resizes.back(), Normal.size);
}

} // namespace
