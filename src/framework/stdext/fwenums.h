#pragma once

// Enumerations shared by the framework's layers and its scripts; their values
// cross to Lua as plain numbers, so they never change.
namespace Fw {

// Fixed to int: scripts pass any number as a level, and the logger has to be
// able to hold and check one outside the five.
enum LogLevel : int { LogDebug = 0, LogInfo, LogWarning, LogError, LogFatal };

enum DrawPane { ForegroundPane = 1, BackgroundPane = 2, BothPanes = 3 };

// Key codes of the window's input events, one byte each. Digits, letters and
// most punctuation keep their ASCII code; 0 is no key.
enum Key : unsigned char {
    KeyUnknown = 0,
    KeyEscape = 1,
    KeyTab = 2,
    KeyBackspace = 3,
    KeyEnter = 5,
    KeyInsert = 6,
    KeyDelete = 7,
    KeyPause = 8,
    KeyPrintScreen = 9,
    KeyHome = 10,
    KeyEnd = 11,
    KeyPageUp = 12,
    KeyPageDown = 13,
    KeyUp = 14,
    KeyDown = 15,
    KeyLeft = 16,
    KeyRight = 17,
    KeyNumLock = 18,
    KeyScrollLock = 19,
    KeyCapsLock = 20,
    KeyCtrl = 21,
    KeyShift = 22,
    KeyAlt = 23,
    KeyMeta = 25,
    KeyMenu = 26,
    KeySpace = 32,
    KeyApostrophe = 39,
    KeyComma = 44,
    KeyMinus = 45,
    KeyPeriod = 46,
    KeySlash = 47,
    Key0 = 48,
    Key1,
    Key2,
    Key3,
    Key4,
    Key5,
    Key6,
    Key7,
    Key8,
    Key9,
    KeySemicolon = 59,
    KeyEqual = 61,
    KeyA = 65,
    KeyB,
    KeyC,
    KeyD,
    KeyE,
    KeyF,
    KeyG,
    KeyH,
    KeyI,
    KeyJ,
    KeyK,
    KeyL,
    KeyM,
    KeyN,
    KeyO,
    KeyP,
    KeyQ,
    KeyR,
    KeyS,
    KeyT,
    KeyU,
    KeyV,
    KeyW,
    KeyX,
    KeyY,
    KeyZ,
    KeyLeftBracket = 91,
    KeyBackslash = 92,
    KeyRightBracket = 93,
    KeyGrave = 96,
    KeyF1 = 128,
    KeyF2,
    KeyF3,
    KeyF4,
    KeyF5,
    KeyF6 = 134,
    KeyF7,
    KeyF8,
    KeyF9,
    KeyF10,
    KeyF11,
    KeyF12,
    // The keypad's keys as read with NumLock off.
    KeyNumpad0 = 141,
    KeyNumpad1,
    KeyNumpad2,
    KeyNumpad3,
    KeyNumpad4,
    KeyNumpad5,
    KeyNumpad6,
    KeyNumpad7,
    KeyNumpad8,
    KeyNumpad9,
    KeyNumpadMultiply = 151,
    KeyNumpadAdd = 152,
    KeyNumpadSubtract = 154,
    KeyNumpadDecimal = 155,
    KeyNumpadDivide = 156
};

enum MouseButton { MouseNoButton = 0, MouseLeftButton, MouseRightButton, MouseMidButton, MouseXButton1, MouseXButton2 };

enum KeyboardModifier {
    KeyboardNoModifier = 0,
    KeyboardCtrlModifier = 1,
    KeyboardAltModifier = 2,
    KeyboardShiftModifier = 4
};

enum MouseWheelDirection { MouseNoWheel = 0, MouseWheelUp, MouseWheelDown };

enum InputEventType {
    NoInputEvent = 0,
    KeyTextInputEvent,
    KeyDownInputEvent,
    KeyPressInputEvent,
    KeyUpInputEvent,
    MousePressInputEvent,
    MouseReleaseInputEvent,
    MouseMoveInputEvent,
    MouseWheelInputEvent
};

// Text alignment inside a rectangle; combinations are bitwise ors.
enum AlignmentFlag {
    AlignNone = 0,
    AlignLeft = 1,
    AlignRight = 2,
    AlignTop = 4,
    AlignBottom = 8,
    AlignHorizontalCenter = 16,
    AlignVerticalCenter = 32,
    AlignTopLeft = AlignTop | AlignLeft,
    AlignTopRight = AlignTop | AlignRight,
    AlignBottomLeft = AlignBottom | AlignLeft,
    AlignBottomRight = AlignBottom | AlignRight,
    AlignLeftCenter = AlignLeft | AlignVerticalCenter,
    AlignRightCenter = AlignRight | AlignVerticalCenter,
    AlignTopCenter = AlignTop | AlignHorizontalCenter,
    AlignBottomCenter = AlignBottom | AlignHorizontalCenter,
    AlignCenter = AlignVerticalCenter | AlignHorizontalCenter
};

// The widget state bits; style selectors name them "active" to "hidden".
enum WidgetState {
    InvalidState = -1,
    DefaultState = 0,
    ActiveState = 1,
    FocusState = 2,
    HoverState = 4,
    PressedState = 8,
    DisabledState = 16,
    CheckedState = 32,
    OnState = 64,
    FirstState = 128,
    MiddleState = 256,
    LastState = 512,
    AlternateState = 1024,
    DraggingState = 2048,
    HiddenState = 4096,
    LastWidgetState = HiddenState
};

enum FocusReason { MouseFocusReason = 0, KeyboardFocusReason, ActiveFocusReason };

enum AutoFocusPolicy { AutoFocusNone = 0, AutoFocusFirst, AutoFocusLast };

enum AnchorEdge {
    AnchorNone = 0,
    AnchorTop,
    AnchorBottom,
    AnchorLeft,
    AnchorRight,
    AnchorVerticalCenter,
    AnchorHorizontalCenter
};

} // namespace Fw
