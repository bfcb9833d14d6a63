/*
 * Translates X keysyms into the virtual-key numbers of the shared message handling. A caller first
 * lets keyIdentity choose which of an event's two keysyms names the key, then passes it to
 * virtualKey. That function computes runs of consecutive keysyms by offset and looks the others up
 * in a table. The code keeps no state.
 */
#include "x11keys.h"
#include "virtualkeys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace X11Keys {

namespace {

using namespace VirtualKeys;

// One row of the table: a keysym and the code and extended flag it turns into.
struct Mapping
{
    KeySym keysym;
    int code;
    bool extended;
};

// Several keysyms may share a code, and then the flag can tell them apart: Home is VkHome
// extended, keypad Home is VkHome not extended. Both Shift keys carry false, so they come out the
// same. XK_ISO_Left_Tab is what Shift with Tab commonly yields.
constexpr Mapping Mappings[] = {
    {XK_Escape, VkEscape, false},
    {XK_Tab, VkTab, false},
    {XK_ISO_Left_Tab, VkTab, false},
    {XK_BackSpace, VkBack, false},
    {XK_Return, VkReturn, false},
    {XK_KP_Enter, VkReturn, true},
    {XK_Pause, VkPause, false},
    {XK_Break, VkPause, false},
    {XK_Print, VkSnapshot, true},
    {XK_Sys_Req, VkSnapshot, true},
    {XK_Num_Lock, VkNumLock, true},
    {XK_Scroll_Lock, VkScroll, false},
    {XK_Caps_Lock, VkCapital, false},
    {XK_space, VkSpace, false},
    // the editing and arrow block
    {XK_Insert, VkInsert, true},
    {XK_Delete, VkDelete, true},
    {XK_Home, VkHome, true},
    {XK_End, VkEnd, true},
    {XK_Prior, VkPrior, true},
    {XK_Next, VkNext, true},
    {XK_Up, VkUp, true},
    {XK_Down, VkDown, true},
    {XK_Left, VkLeft, true},
    {XK_Right, VkRight, true},
    // the keypad with NumLock off
    {XK_KP_Insert, VkInsert, false},
    {XK_KP_Delete, VkDelete, false},
    {XK_KP_Home, VkHome, false},
    {XK_KP_End, VkEnd, false},
    {XK_KP_Prior, VkPrior, false},
    {XK_KP_Next, VkNext, false},
    {XK_KP_Up, VkUp, false},
    {XK_KP_Down, VkDown, false},
    {XK_KP_Left, VkLeft, false},
    {XK_KP_Right, VkRight, false},
    {XK_KP_Begin, VkClear, false},
    // the keypad with NumLock on
    {XK_KP_Decimal, VkDecimal, false},
    {XK_KP_Separator, VkSeparator, false},
    {XK_KP_Multiply, VkMultiply, false},
    {XK_KP_Add, VkAdd, false},
    {XK_KP_Subtract, VkSubtract, false},
    {XK_KP_Divide, VkDivide, true},
    // modifiers
    {XK_Control_L, VkControl, false},
    {XK_Control_R, VkControl, true},
    {XK_Shift_L, VkShift, false},
    {XK_Shift_R, VkShift, false},
    {XK_Alt_L, VkMenu, false},
    {XK_Alt_R, VkMenu, true},
    {XK_Meta_L, VkMenu, false},
    {XK_Meta_R, VkMenu, true},
    {XK_ISO_Level3_Shift, VkMenu, true},
    {XK_Super_L, VkLWin, true},
    {XK_Super_R, VkRWin, true},
    {XK_Menu, VkApps, true},
    // punctuation of the main block
    {XK_semicolon, VkOem1, false},
    {XK_equal, VkOemPlus, false},
    {XK_comma, VkOemComma, false},
    {XK_minus, VkOemMinus, false},
    {XK_period, VkOemPeriod, false},
    {XK_slash, VkOem2, false},
    {XK_grave, VkOem3, false},
    {XK_bracketleft, VkOem4, false},
    {XK_backslash, VkOem5, false},
    {XK_bracketright, VkOem6, false},
    {XK_apostrophe, VkOem7, false},
};

} // namespace

KeySym keyIdentity(KeySym unshifted, KeySym shown)
{
    // Shift with A gives XK_a and XK_A, and XK_a is taken. The keypad's 7 gives XK_KP_Home
    // unshifted; with NumLock on the shown keysym is XK_KP_7, which is taken and becomes a numpad
    // digit.
    return IsKeypadKey(unshifted) || IsKeypadKey(shown) ? shown : unshifted;
}

std::optional<VirtualKey> virtualKey(KeySym keysym)
{
    // The target codes must run in the same order as the keysyms: XK_5 gives Vk0 + 5.
    if (keysym >= XK_0 && keysym <= XK_9)
        return VirtualKey{static_cast<int>(Vk0 + (keysym - XK_0)), false};
    // Upper and lower case give the same code, since a virtual key names the key and not the
    // character.
    if (keysym >= XK_a && keysym <= XK_z)
        return VirtualKey{static_cast<int>(VkA + (keysym - XK_a)), false};
    if (keysym >= XK_A && keysym <= XK_Z)
        return VirtualKey{static_cast<int>(VkA + (keysym - XK_A)), false};
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return VirtualKey{static_cast<int>(VkNumpad0 + (keysym - XK_KP_0)), false};
    // XK_F13 and above fall through to the table, which has no row for them.
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return VirtualKey{static_cast<int>(VkF1 + (keysym - XK_F1)), false};
    for (const Mapping& mapping : Mappings) {
        if (mapping.keysym == keysym)
            return VirtualKey{mapping.code, mapping.extended};
    }
    // Empty tells the caller that the key has no counterpart; no code is made up for it.
    return std::nullopt;
}

} // namespace X11Keys
