// GoogleTest comes before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "support/platform/x11testing.h"

#include <framework/platform/x11window.h>
#include <framework/platform/x11windowfinder.h>

#include <support/capture.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

#ifdef KESTRUNE_GLES
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#else
#include <GL/gl.h>
#include <GL/glx.h>
#endif
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>
#include <poll.h>
#include <unistd.h>

// Mesa's GLX keeps a once-made table of its driver for the life of the
// process; the leak checker is told it is no leak of ours.
// Its driver is built without frame pointers: only the slow unwinder reaches
// the GLX frame the suppression names.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa.so\n";
}
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

// A 32 x 32 image: the top half opaque white, the bottom-left quarter fully
// clear, the bottom-right quarter half-transparent red; "icon" gives a 2 x 2
// image of four known colours.
std::optional<WindowImage> testImage(const std::string& file)
{
    WindowImage image;
    image.bpp = 4;
    if (file == "icon") {
        image.size = Size(2, 2);
        image.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4};
        return image;
    }
    image.size = Size(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (y < 16)
                image.pixels.insert(image.pixels.end(), {255, 255, 255, 255});
            else if (x < 16)
                image.pixels.insert(image.pixels.end(), {0, 0, 0, 0});
            else
                image.pixels.insert(image.pixels.end(), {255, 0, 0, 128});
        }
    }
    return image;
}

struct Seen
{
    Fw::InputEventType type;
    int key;
    std::string text;
    int modifiers;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.type << "," << s.key << ",'" << s.text << "'," << s.modifiers << "}";
}

class RealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        PlatformWindow::setImageLoader(testImage);
        window.setClassName(className);
        window.setOnInputEvent([this](const InputEvent& e) {
            seen.push_back({e.type, e.keyCode, e.keyText, e.keyboardModifiers});
            events.push_back(e);
        });
        window.setOnResize([this](const Size& size) { resizes.push_back(size); });
        window.setOnClose([this] { ++closes; });
        window.init();
        id = std::to_string(window.getWindowId());
    }
    void TearDown() override
    {
        window.terminate();
        PlatformWindow::setImageLoader(nullptr);
    }

    // Polls the window until the condition holds, waiting on its connection
    // in between; false after timeoutMs.
    bool pollUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return pollWindowUntil(window, condition, timeoutMs);
    }
    void showAndWait()
    {
        window.show();
        ASSERT_TRUE(pollUntil([this] { return window.isVisible(); }));
    }
    // Runs a command while the window keeps answering its own requests.
    std::string runPolling(const std::string& command)
    {
        auto result = std::async(std::launch::async, [command] { return commandOutput(command); });
        EXPECT_TRUE(pollUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return result.get();
    }
    // The tests beside this one move the display's one pointer: with an
    // empty input shape its real motion goes to the windows below, and only
    // the events sent to this window arrive.
    void ignoreRealPointer()
    {
        XserverRegion empty = XFixesCreateRegion(window.getDisplay(), nullptr, 0);
        XFixesSetWindowShapeRegion(window.getDisplay(), window.getWindowId(), ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(window.getDisplay(), empty);
        XSync(window.getDisplay(), False);
    }
    // A pointer event sent to the window from another connection, as the
    // server would deliver it.
    void sendPointer(int type, int x, int y, unsigned int button = 0)
    {
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XEvent event{};
        event.type = type;
        if (type == MotionNotify) {
            event.xmotion.window = window.getWindowId();
            event.xmotion.x = x;
            event.xmotion.y = y;
        } else {
            event.xbutton.window = window.getWindowId();
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.button = button;
        }
        const long mask =
            type == MotionNotify ? PointerMotionMask : (type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
        XSendEvent(other, window.getWindowId(), False, mask, &event);
        XCloseDisplay(other);
    }

    // Of this process only: the tests run side by side on one display.
    const std::string className = "kestrunetest" + std::to_string(getpid());
    X11Window window;
    std::string id;
    std::vector<Seen> seen;
    std::vector<InputEvent> events;
    std::vector<Size> resizes;
    int closes = 0;
};

TEST_F(RealWindow, StartsHiddenAndCarriesItsIdentity)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(window.getDisplay(), window.getWindowId(), &attributes);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 1024);
    EXPECT_FALSE(window.isVisible());

    window.setTitle("Kestrune caf\xe9");
    showAndWait();
    EXPECT_EQ(resizes.back(), Size(1280, 1024));

    const std::string props = commandOutput("xprop -id " + id + " WM_CLASS _NET_WM_PID _NET_WM_NAME WM_NAME");
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"" + className + "\", \"" + className + "\""), std::string::npos)
        << props;
    EXPECT_NE(props.find("_NET_WM_PID(CARDINAL) = " + std::to_string(getpid())), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Kestrune caf\xc3\xa9\""), std::string::npos) << props;

    const auto found = X11WindowFinder::findByClass(className);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, getpid());

    window.hide();
    EXPECT_TRUE(pollUntil([this] { return !window.isVisible(); }));
}

#ifdef KESTRUNE_GLES
TEST_F(RealWindow, EglContextIsCurrentWithOpenGlEs2AndDraws)
{
    EXPECT_EQ(window.getPlatformType(), "X11-EGL");
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES ", 0), 0u) << version;
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    GLint alpha = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_GE(alpha, 4);

    // The window was created with the visual of the chosen configuration.
    EGLint configId = 0;
    EGLDisplay display = eglGetCurrentDisplay();
    eglQueryContext(display, eglGetCurrentContext(), EGL_CONFIG_ID, &configId);
    const EGLint pick[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    ASSERT_TRUE(eglChooseConfig(display, pick, &config, 1, &found) && found == 1);
    EGLint visualId = 0;
    eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visualId);
    XWindowAttributes attributes{};
    XGetWindowAttributes(window.getDisplay(), window.getWindowId(), &attributes);
    EXPECT_EQ(XVisualIDFromVisual(attributes.visual), static_cast<VisualID>(visualId));

    showAndWait();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 153, 1);
    window.swapBuffers();
    window.setVerticalSync(true);
    window.setVerticalSync(false);
}

TEST(EglWindow, SeveralMatchingConfigurationsOnlyWarnAndTheFirstServes)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // Mesa offers many configurations with at least 4 bits a channel.
    X11Window window;
    const std::string out = stdoutOf([&] { window.init(); });
    EXPECT_NE(out.find("WARNING: Didn't got the exact EGL config"), std::string::npos) << out;
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    window.terminate();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // A second tear-down finds nothing left to destroy.
    window.terminate();
}
#else
TEST_F(RealWindow, ContextIsCurrentOnAnRgba8VisualAndDraws)
{
    EXPECT_EQ(window.getPlatformType(), "X11-GLX");
    GLint alpha = 0, depth = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_EQ(alpha, 8);
    EXPECT_EQ(depth, 0);

    showAndWait();
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 153, 1);
    window.swapBuffers();

    window.setVerticalSync(true);
    const std::string extensions = glXQueryExtensionsString(window.getDisplay(), DefaultScreen(window.getDisplay()));
    if (extensions.find("GLX_EXT_swap_control") != std::string::npos) {
        unsigned int interval = 0;
        glXQueryDrawable(window.getDisplay(), window.getWindowId(), GLX_SWAP_INTERVAL_EXT, &interval);
        EXPECT_EQ(interval, 1u);
    }
    window.setVerticalSync(false);
}
#endif

TEST_F(RealWindow, TypedKeysArriveAsTheirEventSequences)
{
    // On a busy display the keys' events may come over several polls, and a
    // key still down at a poll would repeat by the clock: here the clock
    // stands still (repetition is tested on a hand clock, headless).
    window.setMillisSource([] { return ticks_t(0); });
    ignoreRealPointer();
    showAndWait();
    // Sent to this window only, so the windows of other tests on the display do not matter.
    commandOutput("xdotool key --window " + id + " --delay 0 a shift+b KP_8 KP_Up Delete alt+x");
    ASSERT_TRUE(pollUntil([this] { return seen.size() >= 16; })) << seen.size();
    const std::vector<Seen> expected = {
        {Fw::KeyDownInputEvent, Fw::KeyA, "", 0},
        {Fw::KeyPressInputEvent, Fw::KeyA, "", 0},
        {Fw::KeyTextInputEvent, 0, "a", 0},
        {Fw::KeyUpInputEvent, Fw::KeyA, "", 0},
        {Fw::KeyDownInputEvent, Fw::KeyB, "", Fw::KeyboardShiftModifier},
        {Fw::KeyPressInputEvent, Fw::KeyB, "", Fw::KeyboardShiftModifier},
        {Fw::KeyTextInputEvent, 0, "B", Fw::KeyboardShiftModifier},
        {Fw::KeyUpInputEvent, Fw::KeyB, "", 0},
        {Fw::KeyTextInputEvent, 0, "8", 0},             // typed with NumLock on: only its text
        {Fw::KeyDownInputEvent, Fw::KeyNumpad8, "", 0}, // keypad 8 with NumLock off
        {Fw::KeyPressInputEvent, Fw::KeyNumpad8, "", 0},
        {Fw::KeyUpInputEvent, Fw::KeyNumpad8, "", 0},
        {Fw::KeyDownInputEvent, Fw::KeyDelete, "", 0}, // no text for Delete
        {Fw::KeyPressInputEvent, Fw::KeyDelete, "", 0},
        {Fw::KeyUpInputEvent, Fw::KeyDelete, "", 0},
        {Fw::KeyDownInputEvent, Fw::KeyX, "", Fw::KeyboardAltModifier}, // no text with Alt
    };
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<Seen>(seen.begin(), seen.begin() + expected.size()), expected);
    EXPECT_EQ(closes, 0);

    commandOutput("xdotool key --window " + id + " alt+F4");
    EXPECT_TRUE(pollUntil([this] { return closes == 1; }));
}

TEST_F(RealWindow, PointerEventsAreClampedAndButtonsTracked)
{
    ignoreRealPointer();
    showAndWait();
    sendPointer(MotionNotify, 100, 200);
    sendPointer(ButtonPress, 100, 200, Button1);
    sendPointer(MotionNotify, -30, 5000); // dragged outside
    sendPointer(ButtonRelease, -30, 5000, Button1);
    sendPointer(ButtonPress, 0, 0, Button4);
    sendPointer(ButtonPress, 0, 0, 8);
    ASSERT_TRUE(pollUntil([this] { return events.size() >= 6; }));
    EXPECT_EQ(events[0].type, Fw::MouseMoveInputEvent);
    EXPECT_EQ(events[0].mousePos, Point(100, 200));
    EXPECT_EQ(events[1].type, Fw::MousePressInputEvent);
    EXPECT_EQ(events[1].mouseButton, Fw::MouseLeftButton);
    EXPECT_EQ(events[2].mousePos, Point(0, 1024));
    EXPECT_EQ(events[2].mouseMoved, Point(-100, 824));
    EXPECT_EQ(events[3].type, Fw::MouseReleaseInputEvent);
    EXPECT_EQ(events[4].type, Fw::MouseWheelInputEvent);
    EXPECT_EQ(events[4].wheelDirection, Fw::MouseWheelUp);
    EXPECT_EQ(events[5].mouseButton, Fw::MouseXButton1);
    EXPECT_TRUE(window.isMouseButtonPressed(Fw::MouseXButton1));
    EXPECT_FALSE(window.isMouseButtonPressed(Fw::MouseLeftButton));
}

TEST_F(RealWindow, ClipboardRoundTripsWithAnotherClient)
{
    showAndWait();
    window.setClipboardText("caf\xe9");
    EXPECT_EQ(runPolling("xclip -selection clipboard -o"), "caf\xc3\xa9");
    EXPECT_EQ(window.getClipboardText(), "caf\xe9");

    commandOutput("printf 'h\\303\\251llo' | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1");
    // xclip takes the selection from its background process, a moment later.
    EXPECT_TRUE(pollUntil([this] { return window.getClipboardText() == "h\xe9llo"; }));
}

TEST_F(RealWindow, IconIsPublishedAsArgb)
{
    window.setIcon("icon");
    const std::string props = commandOutput("xprop -id " + id + " -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON");
    // width, height, then the four pixels as ARGB
    EXPECT_NE(props.find("= 2, 2, 4294901760, 4278255360, 4278190335, 67174915"), std::string::npos) << props;
}

TEST_F(RealWindow, CursorShowsWhiteClearAndBlackPixels)
{
    const int cursor = window.loadMouseCursor("cursor", Point(40, 3));
    ASSERT_EQ(cursor, 0);
    window.setMouseCursor(5); // never made: ignored
    window.setMouseCursor(cursor);
    showAndWait();

    // The screen shows the cursor of the window under the pointer, and the
    // windows of the tests beside this one come and go above it: the image
    // counts only when this window was under the pointer before and after it.
    Display* display = window.getDisplay();
    const auto underPointer = [&] {
        Window root = 0, child = 0;
        int rx, ry, wx, wy;
        unsigned int mask;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return child == window.getWindowId();
    };
    XFixesCursorImage* image = nullptr;
    const bool taken = pollUntil([&] {
        if (image)
            XFree(image);
        image = nullptr;
        XRaiseWindow(display, window.getWindowId());
        XWarpPointer(display, 0, window.getWindowId(), 0, 0, 0, 0, 300, 300);
        XSync(display, False);
        if (!underPointer())
            return false;
        image = XFixesGetCursorImage(display);
        return underPointer();
    });
    if (!taken)
        GTEST_SKIP() << "other windows stayed under the pointer";
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->xhot, 31) << "the hot spot is kept inside the image";
    EXPECT_EQ(image->pixels[0] & 0xFFFFFFFF, 0xFFFFFFFFu);            // white
    EXPECT_EQ(image->pixels[20 * 32 + 2] >> 24, 0u);                  // clear
    EXPECT_EQ(image->pixels[20 * 32 + 20] & 0xFFFFFFFF, 0xFF000000u); // half-transparent shows black
    XFree(image);
}

TEST_F(RealWindow, FullscreenAndMaximiseWithoutAWindowManager)
{
    if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window") == 0)
        GTEST_SKIP() << "a window manager places the window itself";
    window.setMinimumSize(Size(200, 100));
    showAndWait();
    window.resize(Size(100, 100)); // below the minimum: ignored
    window.resize(Size(400, 300));
    ASSERT_TRUE(pollUntil([this] { return window.getSize() == Size(400, 300); }));
    window.move(Point(50, 60));
    ASSERT_TRUE(pollUntil([this] { return window.getPosition() == Point(50, 60); }));
    EXPECT_EQ(window.getSize(), Size(400, 300)) << "a move keeps the size";

    const Size display = window.getDisplaySize();
    window.setFullscreen(true);
    EXPECT_TRUE(window.isFullscreen());
    ASSERT_TRUE(pollUntil([&] { return window.getSize() == display; }));
    EXPECT_EQ(window.getUnmaximizedSize(), Size(400, 300));
    window.setFullscreen(false);
    ASSERT_TRUE(pollUntil([&] { return window.getSize() == Size(400, 300) && window.getPosition() == Point(50, 60); }));

    window.maximize();
    ASSERT_TRUE(pollUntil([&] { return window.isMaximized() && window.getSize() == display; }));
    EXPECT_NE(commandOutput("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_VERT"),
              std::string::npos);
}

} // namespace
