/*
 * Feeds window messages into a HeadlessWindow and checks the events, sizes, close requests and
 * state that come out. The fixture connects its callbacks before init; a message then goes through
 * inject and poll to a callback, which appends to the fixture's lists. Time is a plain number that
 * tests move forward, so key repeats do not depend on the speed of the machine. Each event is kept
 * twice, in a short form that can be compared as a whole and in full for the pointer and button
 * fields. Key translation is tested apart, by direct calls.
 */
#include <framework/platform/headlesswindow.h>
#include <framework/platform/virtualkeys.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace VirtualKeys;

// One delivered event, as the user interface would see it.
struct Seen
{
    Fw::InputEventType type;
    int key;
    int ticks;
    int modifiers;
    std::string text;
    // Compares all five fields, which lets whole lists of events be checked in one step.
    bool operator==(const Seen&) const = default;
};

// GoogleTest prints events with this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.type << "," << s.key << "," << s.ticks << "," << s.modifiers << ",'" << s.text << "'}";
}

// A headless window on a clock the test steps by hand, recording every event.
class WindowInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is read through the fixture at each call, so a later change of now reaches the
        // window.
        window.setMillisSource([this] { return now; });
        window.setOnInputEvent([this](const InputEvent& e) {
            seen.push_back({e.type, e.keyCode, e.autoRepeatTicks, e.keyboardModifiers, e.keyText});
            events.push_back(e);
        });
        window.setOnResize([this](const Size& size) { resizes.push_back(size); });
        window.setOnClose([this] { ++closes; });
        window.init();
    }

    static WindowMessage key(WindowMessage::Type type, int virtualKey, bool extended = false)
    {
        // The states of Ctrl, Shift and Alt keep their defaults; a test that needs them sets them
        // on the message itself.
        WindowMessage m;
        m.type = type;
        m.virtualKey = virtualKey;
        m.extended = extended;
        return m;
    }
    void send(WindowMessage m)
    {
        // One message per poll, so its events have been recorded when send returns. The poll can
        // also add key repeats that are due by now.
        window.inject(m);
        window.poll();
    }
    void down(int vk, bool extended = false) { send(key(WindowMessage::KeyDown, vk, extended)); }
    void up(int vk, bool extended = false) { send(key(WindowMessage::KeyUp, vk, extended)); }
    void sizeMessage(WindowMessage::SizeKind kind, Size size)
    {
        WindowMessage m;
        m.type = WindowMessage::Resize;
        m.sizeKind = kind;
        m.size = size;
        send(m);
    }

    ticks_t now = 1000;
    HeadlessWindow window;
    std::vector<Seen> seen;
    std::vector<InputEvent> events;
    std::vector<Size> resizes;
    int closes = 0;
};

TEST(KeyTranslation, FollowsTheKeyMapAndTheKeypadRules)
{
    struct Case
    {
        int virtualKey;
        bool extended;
        bool numLock;
        int expected;
    };
    // The same virtual key can mean two keys, told apart by the extended flag, as with VkUp for
    // the arrow block and for keypad 8. Keypad digits give KeyUnknown because they count as text.
    // Codes outside the map, such as 250 and -1, give KeyUnknown as well.
    const Case cases[] = {
        {VkEscape, false, false, Fw::KeyEscape},
        {VkReturn, true, false, Fw::KeyEnter},
        {VkUp, true, false, Fw::KeyUp},       // the arrow block
        {VkUp, false, false, Fw::KeyNumpad8}, // keypad 8 with NumLock off
        {VkUp, false, true, Fw::KeyUnknown},  // with NumLock on only its text counts
        {VkClear, false, false, Fw::KeyNumpad5},
        {VkInsert, false, false, Fw::KeyNumpad0},
        {VkPrior, false, false, Fw::KeyNumpad9},
        {VkDecimal, false, false, Fw::KeyNumpadDecimal},
        {VkDecimal, false, true, Fw::KeyUnknown},
        {VkNumpad0 + 8, false, false, Fw::KeyUnknown},
        {VkSeparator, false, false, Fw::KeyUnknown},
        {VkMultiply, false, false, Fw::KeyNumpadMultiply},
        {VkDivide, true, false, Fw::KeyNumpadDivide},
        {VkF1, false, false, Fw::KeyF1},
        {VkF1 + 4, false, false, Fw::KeyF5},
        {VkF1 + 5, false, false, Fw::KeyF6}, // 133 is skipped
        {VkF12, false, false, Fw::KeyF12},
        {'A', false, false, Fw::KeyA},
        {'Z', false, false, Fw::KeyZ},
        {'0', false, false, Fw::Key0},
        {VkOem1, false, false, Fw::KeySemicolon},
        {VkOem7, false, false, Fw::KeyApostrophe},
        {VkOem3, false, false, Fw::KeyGrave},
        {VkApps, true, false, Fw::KeyMenu},
        {VkLWin, true, false, Fw::KeyMeta},
        {VkControl, false, false, Fw::KeyUnknown}, // modifiers never become keys
        {VkRMenu, true, false, Fw::KeyUnknown},
        {VkLShift, false, false, Fw::KeyUnknown},
        {VkNumLock, true, true, Fw::KeyNumLock},
        {250, false, false, Fw::KeyUnknown},
        {-1, false, false, Fw::KeyUnknown},
    };
    HeadlessWindow window;
    for (const Case& c : cases)
        EXPECT_EQ(window.translateKey(c.virtualKey, c.extended, c.numLock), c.expected)
            << "virtual key " << c.virtualKey << " extended " << c.extended << " numlock " << c.numLock;
}

TEST(KeyTranslation, MapHasNinetyFiveEntriesOfDistinctVirtualKeys)
{
    const auto map = VirtualKeys::keyMap();
    ASSERT_EQ(map.size(), 95u);
    // A set drops duplicates, so 95 here as well as above means that no virtual key is listed
    // twice.
    std::set<int> keys;
    for (const auto& entry : map)
        keys.insert(entry.virtualKey);
    EXPECT_EQ(keys.size(), 95u);
}

TEST_F(WindowInput, HeldKeyRepeatsEveryThirtyMillisecondsThenReleasesOnce)
{
    down('W');
    // The key goes down at 1000 and the clock ends at 1100. Repeats fall at 1030, 1060 and 1090;
    // the next would come at 1120, after the release.
    for (int i = 0; i < 20; ++i) { // 100 ms, polled every 5 ms
        now += 5;
        window.poll();
    }
    up('W');

    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), (Seen{Fw::KeyDownInputEvent, Fw::KeyW, 0, 0, ""}));
    EXPECT_EQ(seen[1], (Seen{Fw::KeyPressInputEvent, Fw::KeyW, 0, 0, ""}));
    EXPECT_EQ(seen.back(), (Seen{Fw::KeyUpInputEvent, Fw::KeyW, 0, 0, ""}));
    std::vector<int> repeats;
    // Leaves out the first two events and the last, which were checked above. Writing i + 1 on the
    // left avoids subtracting from an unsigned size.
    for (std::size_t i = 2; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].type, Fw::KeyPressInputEvent);
        repeats.push_back(seen[i].ticks);
    }
    EXPECT_EQ(repeats, (std::vector<int>{30, 60, 90}));
}

TEST_F(WindowInput, RepeatedKeyDownSendsNothing)
{
    down('A');
    down('A');
    // The two are the down and press events of the first message. The clock stands still, so no
    // repeat can mix in.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WindowInput, ModifierKeysAloneOnlyChangeTheModifiersOfLaterEvents)
{
    WindowMessage ctrl = key(WindowMessage::KeyDown, VkControl);
    ctrl.ctrl = true;
    send(ctrl);
    WindowMessage shiftAlt = key(WindowMessage::SystemKeyDown, VkShift);
    // The flags give the state at the time of the message, so Ctrl, still held, is set again.
    shiftAlt.ctrl = shiftAlt.shift = shiftAlt.alt = true;
    send(shiftAlt);
    EXPECT_TRUE(seen.empty());
    // All three modifier bits together: 1 + 2 + 4.
    EXPECT_EQ(window.getKeyboardModifiers(), 7);
    EXPECT_FALSE(window.isKeyPressed(Fw::KeyCtrl));

    // Carries Alt alone, and the event shows Alt alone: modifiers come from the latest message and
    // do not add up over earlier ones.
    WindowMessage x = key(WindowMessage::SystemKeyDown, 'X');
    x.alt = true;
    send(x);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Seen{Fw::KeyDownInputEvent, Fw::KeyX, 0, Fw::KeyboardAltModifier, ""}));
}

TEST_F(WindowInput, ReleasingNumLockReleasesHeldKeypadKeysFirst)
{
    down(VkUp);   // keypad 8
    down(VkLeft); // keypad 4
    down(VkNumLock, true);
    seen.clear();
    up(VkNumLock, true);
    // With NumLock switched, the same keypad key would translate to something else and its own
    // release would no longer match, so held keypad keys are let go before NumLock. Keypad 8 went
    // down first but is released last: the order is not that of pressing.
    const std::vector<Seen> expected = {{Fw::KeyUpInputEvent, Fw::KeyNumpad4, 0, 0, ""},
                                        {Fw::KeyUpInputEvent, Fw::KeyNumpad8, 0, 0, ""},
                                        {Fw::KeyUpInputEvent, Fw::KeyNumLock, 0, 0, ""}};
    EXPECT_EQ(seen, expected);
}

TEST_F(WindowInput, LosingFocusReleasesKeysAndTheFirstButtonsOnly)
{
    for (auto button : {WindowMessage::LeftButton, WindowMessage::ExtraButton}) {
        WindowMessage press;
        press.type = WindowMessage::ButtonDown;
        press.button = button;
        // Set on both messages, but it picks a button only for the extra one.
        press.extraButton = 1;
        send(press);
    }
    down('B');
    down('A');
    ASSERT_TRUE(window.isMouseButtonPressed(Fw::MouseLeftButton));
    seen.clear();

    WindowMessage activate;
    activate.type = WindowMessage::Activate;
    activate.active = false;
    send(activate);

    // The left button is cleared without an event of its own, so only the two keys appear, and
    // again not in the order of pressing.
    const std::vector<Seen> expected = {{Fw::KeyUpInputEvent, Fw::KeyA, 0, 0, ""},
                                        {Fw::KeyUpInputEvent, Fw::KeyB, 0, 0, ""}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(window.isMouseButtonPressed(Fw::MouseLeftButton));
    EXPECT_TRUE(window.isMouseButtonPressed(Fw::MouseXButton1));
    EXPECT_FALSE(window.hasFocus());
}

TEST_F(WindowInput, KeysAreRecordedWithoutAHandler)
{
    // Key state is kept by the window itself and must not depend on someone listening.
    window.setOnInputEvent(nullptr);
    EXPECT_FALSE(window.isKeyPressed(Fw::KeyQ));
    down('Q');
    EXPECT_TRUE(window.isKeyPressed(Fw::KeyQ));
    up('Q');
    EXPECT_FALSE(window.isKeyPressed(Fw::KeyQ));
}

TEST_F(WindowInput, MouseButtonFlagsAnswerOnlyForExistingButtons)
{
    // A number that names no button is answered with false, be it negative or as large as 1 << 30,
    // which is 1073741824.
    for (int button : {-1000, -1, 6, 7, 1 << 30})
        EXPECT_FALSE(window.isMouseButtonPressed(button)) << button;
}

TEST_F(WindowInput, AltF4ClosesAndOtherSystemKeysAreKeys)
{
    WindowMessage f4 = key(WindowMessage::SystemKeyDown, VkF4);
    f4.alt = true;
    send(f4);
    EXPECT_EQ(closes, 1);
    // The shortcut is used up by the close and does not reach the user interface as a key.
    EXPECT_TRUE(seen.empty());
    // F4 without Alt is a key of its own.
    down(VkF4);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(seen.front().key, Fw::KeyF4);
}

TEST_F(WindowInput, CharacterFilterKeepsPrintableLatin1)
{
    // Codes from 32 to 255 pass and all others are dropped, so five of these eleven leave an
    // event. Each text is a single byte: 233 becomes \xe9, not a UTF-8 pair.
    for (int code : {10, 8, 0, 31, 32, 65, 127, 233, 255, 256, -1}) {
        WindowMessage c;
        c.type = WindowMessage::Character;
        c.character = code;
        send(c);
    }
    std::vector<std::string> texts;
    for (const Seen& s : seen) {
        EXPECT_EQ(s.type, Fw::KeyTextInputEvent);
        texts.push_back(s.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{" ", "A", "\x7f", "\xe9", "\xff"}));
}

TEST_F(WindowInput, PointerOutsideTheWindowIsClampedToItsEdges)
{
    struct Case
    {
        Point raw;
        Point expected;
    };
    // The edge itself is allowed, so 5000 becomes 1280, not 1279. Only the low 16 bits count,
    // which turns 65536 + 7 into 7, and values from the upper half act as negative, so 40000 ends
    // at 0. The same holds for 32767 already.
    const Case cases[] = {
        {{10, 20}, {10, 20}},     {{-5, 20}, {0, 20}},      {{5000, 20}, {1280, 20}}, {{10, -1}, {10, 0}},
        {{10, 1500}, {10, 1024}}, {{32767, 40000}, {0, 0}}, {{65536 + 7, 9}, {7, 9}},
    };
    Point previous = window.getMousePosition();
    for (const Case& c : cases) {
        WindowMessage move;
        move.type = WindowMessage::MouseMove;
        move.point = c.raw;
        send(move);
        EXPECT_EQ(events.back().mousePos, c.expected) << c.raw.x << "," << c.raw.y;
        // Movement is measured between clamped positions: going from 10 to a raw -5 gives -10, not
        // -15.
        EXPECT_EQ(events.back().mouseMoved, c.expected - previous);
        previous = c.expected;
    }
}

TEST_F(WindowInput, ReportedSizeIsClampedAndMinimisingHidesWithoutReport)
{
    sizeMessage(WindowMessage::SizeRestored, Size(10, 5));
    sizeMessage(WindowMessage::SizeRestored, Size(9000, 5000));
    // The limits are 32 x 32 and 7680 x 4320, applied to width and height separately, so 10 x 5
    // grows in both.
    EXPECT_EQ(resizes, (std::vector<Size>{Size(32, 32), Size(7680, 4320)}));
    EXPECT_TRUE(window.isVisible());

    sizeMessage(WindowMessage::SizeMinimized, Size(0, 0));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(resizes.size(), 2u);
    // Restoring reports the size even when it did not change.
    sizeMessage(WindowMessage::SizeRestored, Size(7680, 4320));
    EXPECT_EQ(resizes.size(), 3u);
    EXPECT_TRUE(window.isVisible());

    sizeMessage(WindowMessage::SizeMaximized, Size(1920, 1080));
    EXPECT_TRUE(window.isMaximized());
    // Gives the window a chance to store the new size before the check that it did not.
    window.poll();
    EXPECT_EQ(window.getUnmaximizedSize(), Size(7680, 4320)) << "a maximised size is not the placement to save";
}

TEST_F(WindowInput, WheelAndButtonsFillTheEvent)
{
    WindowMessage wheel;
    wheel.type = WindowMessage::Wheel;
    // A negative delta means down; the event also names the middle button.
    wheel.wheelDelta = -120;
    send(wheel);
    EXPECT_EQ(events.back().type, Fw::MouseWheelInputEvent);
    EXPECT_EQ(events.back().wheelDirection, Fw::MouseWheelDown);
    EXPECT_EQ(events.back().mouseButton, Fw::MouseMidButton);

    WindowMessage extra;
    extra.type = WindowMessage::ButtonDown;
    extra.button = WindowMessage::ExtraButton;
    // There is no such extra button, yet the press is still reported, with no button named.
    extra.extraButton = 3;
    send(extra);
    EXPECT_EQ(events.back().type, Fw::MousePressInputEvent);
    EXPECT_EQ(events.back().mouseButton, Fw::MouseNoButton);
}

TEST_F(WindowInput, PlacementCallsFollowTheRules)
{
    window.resize(Size(800, 600)); // below the minimum of 1280 x 1024
    window.setFullscreen(true);
    window.setFullscreen(true);
    window.maximize(); // hidden: remembered for the next show
    window.show();
    window.setMouseCursor(0); // never returned
    // The undersized resize and the second setFullscreen leave no trace, and maximize shows up
    // only as part of the later show.
    EXPECT_EQ(window.record().calls, (std::vector<std::string>{"init", "fullscreen", "show maximized"}));
    EXPECT_EQ(window.record().cursor, -1);
    // The size is still 1280 x 1024: (1920 - 1280) / 2 is 320 and (1080 - 1024) / 2 is 28.
    EXPECT_EQ(window.getPosition(), Point(320, 28)) << "centred on the 1920 x 1080 display";
}

} // namespace
