#pragma once

#include <framework/util/point.h>
#include <framework/util/size.h>

// One message of the window system, as a backend reports it to the shared
// message handling. Keys are given in virtual-key numbers (the codes of the
// window's key map), so the translation rules are written once for every
// backend and can be exercised without a display.
struct WindowMessage
{
    enum Type {
        Move,     // point: the client area's new top-left on the screen
        Resize,   // size, sizeKind
        Activate, // active
        SetFocus,
        KillFocus,
        Close,         // the user asked to close the window
        KeyDown,       // virtualKey, extended
        SystemKeyDown, // a key pressed while Alt is held
        KeyUp,
        SystemKeyUp,
        Character,  // character: one 8-bit (Latin-1) code
        MouseMove,  // point: pointer in client pixels, may lie outside
        ButtonDown, // button, extraButton
        ButtonUp,
        Wheel // wheelDelta: positive away from the user
    };
    enum SizeKind { SizeRestored, SizeMinimized, SizeMaximized, SizeOther };
    enum Button { LeftButton, RightButton, MiddleButton, ExtraButton };

    Type type = Close;

    // The keyboard's state while the message is handled.
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool numLock = false;

    Point point;
    Size size;
    SizeKind sizeKind = SizeOther;
    bool active = false;
    int virtualKey = 0;
    bool extended = false;
    int character = 0;
    Button button = LeftButton;
    int extraButton = 0; // 1 or 2 for the two extra buttons
    int wheelDelta = 0;
};
