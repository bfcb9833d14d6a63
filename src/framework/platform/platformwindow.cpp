#include "platformwindow.h"

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/stdext/format.h>

PlatformWindow::ImageLoader PlatformWindow::s_imageLoader;

namespace {

constexpr int CursorSide = 32;

} // namespace

PlatformWindow::PlatformWindow() : m_millis([] { return g_clock.millis(); })
{
    m_lastKeysPressCheck = now();
}

std::optional<WindowImage> PlatformWindow::loadImage(const std::string& file)
{
    if (!s_imageLoader)
        return std::nullopt;
    return s_imageLoader(file);
}

int PlatformWindow::loadMouseCursor(const std::string& file, const Point& hotSpot)
{
    const std::optional<WindowImage> image = loadImage(file);
    if (!image) {
        g_logger.traceError(stdext::format("unable to load cursor image file %s", file));
        return -1;
    }
    if (image->bpp != 4) {
        g_logger.traceError("the cursor image must have 4 channels");
        return -1;
    }
    if (image->size.width() != CursorSide || image->size.height() != CursorSide) {
        g_logger.traceError("the cursor image must have 32x32 dimension");
        return -1;
    }
    return internalLoadMouseCursor(*image, hotSpot);
}

std::optional<WindowImage> PlatformWindow::loadIcon(const std::string& iconFile)
{
    std::optional<WindowImage> image = loadImage(iconFile);
    if (!image) {
        g_logger.traceError(stdext::format("unable to load icon file %s", iconFile));
        return std::nullopt;
    }
    if (image->bpp != 4) {
        g_logger.traceError("the app icon must have 4 channels");
        return std::nullopt;
    }
    return image;
}

bool PlatformWindow::isKeyPressed(Fw::Key keyCode) const
{
    const auto it = m_keysState.find(keyCode);
    return it != m_keysState.end() && it->second;
}

bool PlatformWindow::isMouseButtonPressed(int button) const
{
    if (button < 0 || button >= MouseButtonCount)
        return false;
    return m_mouseButtonStates[button];
}

void PlatformWindow::setModifier(Fw::Key modifierKey, bool down)
{
    int bit = 0;
    if (modifierKey == Fw::KeyCtrl)
        bit = Fw::KeyboardCtrlModifier;
    else if (modifierKey == Fw::KeyAlt)
        bit = Fw::KeyboardAltModifier;
    else if (modifierKey == Fw::KeyShift)
        bit = Fw::KeyboardShiftModifier;
    if (down)
        m_inputEvent.keyboardModifiers |= bit;
    else
        m_inputEvent.keyboardModifiers &= ~bit;
}

void PlatformWindow::processKeyDown(Fw::Key keyCode)
{
    if (keyCode == Fw::KeyUnknown)
        return;
    if (keyCode == Fw::KeyCtrl || keyCode == Fw::KeyAlt || keyCode == Fw::KeyShift) {
        setModifier(keyCode, true);
        return;
    }
    // The system repeats held keys by itself; repetition is made here instead,
    // at one rate on every platform.
    if (isKeyPressed(keyCode))
        return;

    m_keysState[keyCode] = true;
    m_lastKeysPress[keyCode] = -1;

    m_inputEvent.reset(Fw::KeyDownInputEvent);
    m_inputEvent.keyCode = keyCode;
    if (!m_onInputEvent)
        return;
    m_onInputEvent(m_inputEvent);

    m_inputEvent.reset(Fw::KeyPressInputEvent);
    m_inputEvent.keyCode = keyCode;
    m_firstKeysPress[keyCode] = now();
    m_lastKeysPress[keyCode] = now();
    m_onInputEvent(m_inputEvent);
}

void PlatformWindow::processKeyUp(Fw::Key keyCode)
{
    if (keyCode == Fw::KeyUnknown)
        return;
    if (keyCode == Fw::KeyCtrl || keyCode == Fw::KeyAlt || keyCode == Fw::KeyShift) {
        setModifier(keyCode, false);
        return;
    }
    // Without NumLock the keypad keys become other keys; those held must not
    // stay down forever.
    if (keyCode == Fw::KeyNumLock) {
        for (int key = Fw::KeyNumpad0; key <= Fw::KeyNumpad9; ++key) {
            if (isKeyPressed(static_cast<Fw::Key>(key)))
                processKeyUp(static_cast<Fw::Key>(key));
        }
    }

    if (!isKeyPressed(keyCode))
        return;
    m_keysState[keyCode] = false;
    if (m_onInputEvent) {
        m_inputEvent.reset(Fw::KeyUpInputEvent);
        m_inputEvent.keyCode = keyCode;
        m_onInputEvent(m_inputEvent);
    }
}

void PlatformWindow::releaseAllKeys()
{
    // processKeyUp changes the map's values, never its keys, so the walk is safe.
    for (const auto& [key, pressed] : m_keysState) {
        if (pressed)
            processKeyUp(key);
    }
    for (int button = Fw::MouseNoButton; button <= Fw::MouseMidButton; ++button)
        m_mouseButtonStates[button] = false;
    m_inputEvent.keyboardModifiers = 0;
}

void PlatformWindow::fireKeysPress()
{
    const ticks_t current = now();
    if (current - m_lastKeysPressCheck < KeyPressCheckInterval)
        return;
    m_lastKeysPressCheck = current;

    for (const auto& [key, pressed] : m_keysState) {
        if (!pressed)
            continue;
        ticks_t& lastPress = m_lastKeysPress[key];
        if (current - lastPress < KeyPressRepeatInterval)
            continue;
        if (m_onInputEvent) {
            m_inputEvent.reset(Fw::KeyPressInputEvent);
            m_inputEvent.keyCode = key;
            m_inputEvent.autoRepeatTicks = static_cast<int>(current - m_firstKeysPress[key]);
            m_onInputEvent(m_inputEvent);
        }
        lastPress = current;
    }
}
