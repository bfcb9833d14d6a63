#pragma once

#include <framework/stdext/fwenums.h>

#include <optional>
#include <span>

// The virtual-key numbers in which backends report key messages, and the key
// map from them to Fw::Key.
namespace VirtualKeys {

enum VirtualKey {
    VkBack = 8,
    VkTab = 9,
    VkClear = 12,
    VkReturn = 13,
    VkShift = 16,
    VkControl = 17,
    VkMenu = 18,
    VkPause = 19,
    VkCapital = 20,
    VkEscape = 27,
    VkSpace = 32,
    VkPrior = 33,
    VkNext = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkSnapshot = 44,
    VkInsert = 45,
    VkDelete = 46,
    Vk0 = 48,
    VkA = 65,
    VkLWin = 91,
    VkRWin = 92,
    VkApps = 93,
    VkNumpad0 = 96,
    VkNumpad9 = 105,
    VkMultiply = 106,
    VkAdd = 107,
    VkSeparator = 108,
    VkSubtract = 109,
    VkDecimal = 110,
    VkDivide = 111,
    VkF1 = 112,
    VkF4 = 115,
    VkF12 = 123,
    VkNumLock = 144,
    VkScroll = 145,
    VkLShift = 160,
    VkRShift = 161,
    VkLControl = 162,
    VkRControl = 163,
    VkLMenu = 164,
    VkRMenu = 165,
    VkOem1 = 186,    // ;
    VkOemPlus = 187, // =
    VkOemComma = 188,
    VkOemMinus = 189,
    VkOemPeriod = 190,
    VkOem2 = 191, // /
    VkOem3 = 192, // `
    VkOem4 = 219, // [
    VkOem5 = 220, // backslash
    VkOem6 = 221, // ]
    VkOem7 = 222  // '
};

struct Entry
{
    int virtualKey;
    Fw::Key key;
};

// Every virtual key that has a key of its own, in the map's order.
std::span<const Entry> keyMap();

// The key a keypad navigation key stands for while NumLock is off, when it
// comes without the extended flag (the keypad's own, not the arrow block's).
std::optional<Fw::Key> keypadNavigationKey(int virtualKey);

} // namespace VirtualKeys
