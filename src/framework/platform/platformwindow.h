#pragma once

#include "inputevent.h"

#include <framework/stdext/types.h>
#include <framework/util/point.h>
#include <framework/util/size.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Pixels of a decoded image file (rows top first, `bpp` bytes a pixel: red,
// green, blue, alpha). The decoders live in the graphics layer above this one,
// which hands the window its loader at start-up.
struct WindowImage
{
    Size size;
    int bpp = 0;
    std::vector<uint8> pixels;
};

// The program's one window: the message pump, the rendering context's
// surface, and the translation of key and mouse input into InputEvents. What
// all backends share is here; the platform's own window derives from it.
class PlatformWindow
{
public:
    typedef std::function<void(const Size&)> OnResizeCallback;
    typedef std::function<void(const InputEvent&)> OnInputEventCallback;
    typedef std::function<void()> OnCloseCallback;
    // Null when the file cannot be read or decoded (the loader logs why).
    typedef std::function<std::optional<WindowImage>(const std::string& file)> ImageLoader;
    typedef std::function<ticks_t()> MillisSource;

    enum { KeyPressRepeatInterval = 30, KeyPressCheckInterval = 10, MouseButtonCount = 6 };

    PlatformWindow();

    virtual void init() = 0;
    virtual void terminate() = 0;

    virtual void move(const Point& pos) = 0;
    virtual void resize(const Size& size) = 0;
    virtual void show() = 0;
    virtual void showOnTop() = 0;
    virtual void hide() = 0;
    virtual void maximize() = 0;
    virtual void poll() = 0;
    virtual void swapBuffers() = 0;
    virtual void showMouse() = 0;
    virtual void hideMouse() = 0;
    virtual void displayFatalError(const std::string& message) {}

    virtual void setMouseCursor(int cursorId) = 0;
    virtual void restoreMouseCursor() = 0;

    virtual void setTitle(const std::string& title) = 0;
    virtual void setMinimumSize(const Size& minimumSize) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setVerticalSync(bool enable) = 0;
    virtual void setIcon(const std::string& iconFile) = 0;
    virtual void setClipboardText(const std::string& text) = 0;

    virtual Size getDisplaySize() = 0;
    virtual std::string getClipboardText() = 0;
    virtual std::string getPlatformType() = 0;

    // A 4-channel 32 x 32 image file becomes a cursor; its id, or -1.
    int loadMouseCursor(const std::string& file, const Point& hotSpot);

    void setOnClose(OnCloseCallback onClose) { m_onClose = std::move(onClose); }
    void setOnResize(OnResizeCallback onResize) { m_onResize = std::move(onResize); }
    void setOnInputEvent(OnInputEventCallback onInputEvent) { m_onInputEvent = std::move(onInputEvent); }

    static void setImageLoader(ImageLoader loader) { s_imageLoader = std::move(loader); }
    // Loads through the registered loader; without one, nothing loads.
    static std::optional<WindowImage> loadImage(const std::string& file);

    // The name the window system groups and finds the window by (the
    // application's compact name); read by init.
    void setClassName(const std::string& className) { m_className = className; }
    const std::string& getClassName() const { return m_className; }

    // Where "now" comes from: the loop turn's cached clock, unless replaced
    // (tests step time by hand).
    void setMillisSource(MillisSource source) { m_millis = std::move(source); }

    int getDisplayWidth() { return getDisplaySize().width(); }
    int getDisplayHeight() { return getDisplaySize().height(); }
    Size getUnmaximizedSize() const { return m_unmaximizedSize; }
    Size getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    Point getPosition() const { return m_position; }
    int getX() const { return m_position.x; }
    int getY() const { return m_position.y; }
    Point getUnmaximizedPos() const { return m_unmaximizedPos; }
    Point getMousePosition() const { return m_inputEvent.mousePos; }
    int getKeyboardModifiers() const { return m_inputEvent.keyboardModifiers; }
    Size getMinimumSize() const { return m_minimumSize; }

    bool isKeyPressed(Fw::Key keyCode) const;
    // Any number is accepted; one that names no button is never pressed.
    bool isMouseButtonPressed(int button) const;
    bool isVisible() const { return m_visible; }
    bool isMaximized() const { return m_maximized; }
    bool isFullscreen() const { return m_fullscreen; }
    bool hasFocus() const { return m_focused; }

protected:
    virtual int internalLoadMouseCursor(const WindowImage& image, const Point& hotSpot) = 0;

    // The image of an icon file, 4 channels; the reason is logged when there is none.
    std::optional<WindowImage> loadIcon(const std::string& iconFile);

    void processKeyDown(Fw::Key keyCode);
    void processKeyUp(Fw::Key keyCode);
    void releaseAllKeys();
    void fireKeysPress();

    ticks_t now() const { return m_millis(); }
    void callInputHandler()
    {
        if (m_onInputEvent)
            m_onInputEvent(m_inputEvent);
    }
    void setModifier(Fw::Key modifierKey, bool down);

    std::map<int, Fw::Key> m_keyMap;
    std::map<Fw::Key, bool> m_keysState;
    std::map<Fw::Key, ticks_t> m_firstKeysPress;
    std::map<Fw::Key, ticks_t> m_lastKeysPress;
    ticks_t m_lastKeysPressCheck = 0;

    Size m_size;
    Size m_minimumSize;
    Point m_position;
    Size m_unmaximizedSize;
    Point m_unmaximizedPos;
    InputEvent m_inputEvent;
    std::array<bool, MouseButtonCount> m_mouseButtonStates{};

    bool m_visible = false;
    bool m_focused = false;
    bool m_fullscreen = false;
    bool m_maximized = false;

    std::string m_className = "app";

    OnCloseCallback m_onClose;
    OnResizeCallback m_onResize;
    OnInputEventCallback m_onInputEvent;

private:
    MillisSource m_millis;
    static ImageLoader s_imageLoader;
};

extern PlatformWindow& g_window;
