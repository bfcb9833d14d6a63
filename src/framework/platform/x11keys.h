#pragma once

#include <optional>

#include <X11/X.h>

// X keysyms as the virtual keys of the shared message handling: which key,
// and whether it is one of the extended keys (the arrow and editing block,
// keypad Enter and divide, the right-hand modifiers) rather than the keypad's.
namespace X11Keys {

struct VirtualKey
{
    int code;
    bool extended;
};

// Which keysym names the key of an event: its unshifted keysym, except on
// the keypad, where NumLock decides (shown: the keysym after NumLock and Shift).
KeySym keyIdentity(KeySym unshifted, KeySym shown);

std::optional<VirtualKey> virtualKey(KeySym keysym);

} // namespace X11Keys
