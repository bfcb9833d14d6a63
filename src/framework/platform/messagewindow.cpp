#include "messagewindow.h"
#include "virtualkeys.h"

#include <framework/core/logger.h>

#include <algorithm>

namespace {

constexpr int MinClientSide = 32;
constexpr int MaxClientWidth = 7680;
constexpr int MaxClientHeight = 4320;
// Coordinates arrive as 16-bit halves; from here on they are taken as a
// position left of or above the window.
constexpr int FirstNegativeCoordinate = 32767;

int clampCoordinate(int value, int limit)
{
    value &= 0xFFFF;
    if (value >= FirstNegativeCoordinate)
        return 0;
    return std::min(value, limit);
}

} // namespace

MessageWindow::MessageWindow()
{
    m_size = Size(DefaultWidth, DefaultHeight);
    m_minimumSize = Size(DefaultWidth, DefaultHeight);
    for (const VirtualKeys::Entry& entry : VirtualKeys::keyMap())
        m_keyMap[entry.virtualKey] = entry.key;
}

Fw::Key MessageWindow::translateKey(int virtualKey, bool extended, bool numLock) const
{
    using namespace VirtualKeys;
    // With NumLock on the keypad digits reach the program only as text.
    if ((virtualKey >= VkNumpad0 && virtualKey <= VkNumpad9) || virtualKey == VkSeparator)
        return Fw::KeyUnknown;

    Fw::Key key = Fw::KeyUnknown;
    const std::optional<Fw::Key> keypad = extended ? std::nullopt : keypadNavigationKey(virtualKey);
    if (keypad) {
        key = numLock ? Fw::KeyUnknown : *keypad;
    } else {
        const auto it = m_keyMap.find(virtualKey);
        if (it != m_keyMap.end())
            key = it->second;
    }
    // Modifier keys never count as held: their bits come from the keyboard
    // state of every message.
    if (key == Fw::KeyCtrl || key == Fw::KeyShift || key == Fw::KeyAlt)
        return Fw::KeyUnknown;
    return key;
}

void MessageWindow::handleMessage(const WindowMessage& message)
{
    int modifiers = 0;
    if (message.ctrl)
        modifiers |= Fw::KeyboardCtrlModifier;
    if (message.shift)
        modifiers |= Fw::KeyboardShiftModifier;
    if (message.alt)
        modifiers |= Fw::KeyboardAltModifier;
    m_inputEvent.keyboardModifiers = modifiers;

    switch (message.type) {
    case WindowMessage::Move:
        m_position = message.point;
        break;
    case WindowMessage::Resize:
        handleResize(message);
        break;
    case WindowMessage::Activate:
        m_focused = message.active;
        releaseAllKeys();
        break;
    case WindowMessage::SetFocus:
    case WindowMessage::KillFocus:
        releaseAllKeys();
        break;
    case WindowMessage::Close:
        if (m_onClose)
            m_onClose();
        break;
    case WindowMessage::SystemKeyDown:
        if (message.virtualKey == VirtualKeys::VkF4 && (modifiers & Fw::KeyboardAltModifier)) {
            if (m_onClose)
                m_onClose();
            break;
        }
        [[fallthrough]];
    case WindowMessage::KeyDown:
        processKeyDown(translateKey(message.virtualKey, message.extended, message.numLock));
        break;
    case WindowMessage::KeyUp:
    case WindowMessage::SystemKeyUp:
        processKeyUp(translateKey(message.virtualKey, message.extended, message.numLock));
        break;
    case WindowMessage::Character:
        if (message.character >= 32 && message.character <= 255) {
            m_inputEvent.reset(Fw::KeyTextInputEvent);
            m_inputEvent.keyText = std::string(1, static_cast<char>(message.character));
            callInputHandler();
        }
        break;
    case WindowMessage::MouseMove:
        handleMouseMove(message);
        break;
    case WindowMessage::ButtonDown:
        handleButton(message, true);
        break;
    case WindowMessage::ButtonUp:
        handleButton(message, false);
        break;
    case WindowMessage::Wheel:
        m_inputEvent.reset(Fw::MouseWheelInputEvent);
        m_inputEvent.wheelDirection = message.wheelDelta > 0 ? Fw::MouseWheelUp : Fw::MouseWheelDown;
        m_inputEvent.mouseButton = Fw::MouseMidButton;
        callInputHandler();
        break;
    }
}

void MessageWindow::handleResize(const WindowMessage& message)
{
    bool forceReport = false;
    switch (message.sizeKind) {
    case WindowMessage::SizeRestored:
        m_maximized = false;
        m_visible = true;
        forceReport = true;
        break;
    case WindowMessage::SizeMaximized:
        m_maximized = true;
        m_visible = true;
        forceReport = true;
        break;
    case WindowMessage::SizeMinimized:
        m_visible = false;
        break;
    case WindowMessage::SizeOther:
        break;
    }

    const bool minimized = message.sizeKind == WindowMessage::SizeMinimized;
    if (!minimized && !(message.sizeKind == WindowMessage::SizeOther && !m_visible)) {
        if (!makeContextCurrent())
            g_logger.fatal("Unable to make current " + contextName() + " context");
    }

    const Size size(std::clamp(message.size.width(), MinClientSide, MaxClientWidth),
                    std::clamp(message.size.height(), MinClientSide, MaxClientHeight));
    if (m_visible && (forceReport || size != m_size)) {
        m_size = size;
        if (m_onResize)
            m_onResize(m_size);
    }
}

void MessageWindow::handleMouseMove(const WindowMessage& message)
{
    m_inputEvent.reset(Fw::MouseMoveInputEvent);
    const Point pos(clampCoordinate(message.point.x, m_size.width()),
                    clampCoordinate(message.point.y, m_size.height()));
    m_inputEvent.mouseMoved = pos - m_inputEvent.mousePos;
    m_inputEvent.mousePos = pos;
    callInputHandler();
}

void MessageWindow::handleButton(const WindowMessage& message, bool down)
{
    m_inputEvent.reset(down ? Fw::MousePressInputEvent : Fw::MouseReleaseInputEvent);
    Fw::MouseButton button = Fw::MouseNoButton;
    switch (message.button) {
    case WindowMessage::LeftButton:
        button = Fw::MouseLeftButton;
        break;
    case WindowMessage::RightButton:
        button = Fw::MouseRightButton;
        break;
    case WindowMessage::MiddleButton:
        button = Fw::MouseMidButton;
        break;
    case WindowMessage::ExtraButton:
        if (message.extraButton == 1)
            button = Fw::MouseXButton1;
        else if (message.extraButton == 2)
            button = Fw::MouseXButton2;
        break;
    }
    m_inputEvent.mouseButton = button;
    if (button != Fw::MouseNoButton)
        m_mouseButtonStates[button] = down;
    callInputHandler();
}

void MessageWindow::updateUnmaximizedPlacement()
{
    if (m_maximized || m_fullscreen)
        return;
    m_unmaximizedPos = m_position;
    m_unmaximizedSize = m_size;
}
