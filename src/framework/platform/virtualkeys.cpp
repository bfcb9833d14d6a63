#include "virtualkeys.h"

#include <array>

namespace VirtualKeys {

namespace {

constexpr Entry Fixed[] = {
    {VkEscape, Fw::KeyEscape},
    {VkTab, Fw::KeyTab},
    {VkBack, Fw::KeyBackspace},
    {VkReturn, Fw::KeyEnter},
    {VkInsert, Fw::KeyInsert},
    {VkDelete, Fw::KeyDelete},
    {VkPause, Fw::KeyPause},
    {VkSnapshot, Fw::KeyPrintScreen},
    {VkHome, Fw::KeyHome},
    {VkEnd, Fw::KeyEnd},
    {VkPrior, Fw::KeyPageUp},
    {VkNext, Fw::KeyPageDown},
    {VkUp, Fw::KeyUp},
    {VkDown, Fw::KeyDown},
    {VkLeft, Fw::KeyLeft},
    {VkRight, Fw::KeyRight},
    {VkNumLock, Fw::KeyNumLock},
    {VkScroll, Fw::KeyScrollLock},
    {VkCapital, Fw::KeyCapsLock},
    {VkControl, Fw::KeyCtrl},
    {VkLControl, Fw::KeyCtrl},
    {VkRControl, Fw::KeyCtrl},
    {VkShift, Fw::KeyShift},
    {VkLShift, Fw::KeyShift},
    {VkRShift, Fw::KeyShift},
    {VkMenu, Fw::KeyAlt},
    {VkLMenu, Fw::KeyAlt},
    {VkRMenu, Fw::KeyAlt},
    {VkLWin, Fw::KeyMeta},
    {VkRWin, Fw::KeyMeta},
    {VkApps, Fw::KeyMenu},
    {VkSpace, Fw::KeySpace},
    {VkMultiply, Fw::KeyNumpadMultiply},
    {VkAdd, Fw::KeyNumpadAdd},
    {VkSubtract, Fw::KeyNumpadSubtract},
    {VkDivide, Fw::KeyNumpadDivide},
    {VkOem1, Fw::KeySemicolon},
    {VkOemPlus, Fw::KeyEqual},
    {VkOemComma, Fw::KeyComma},
    {VkOemMinus, Fw::KeyMinus},
    {VkOemPeriod, Fw::KeyPeriod},
    {VkOem2, Fw::KeySlash},
    {VkOem3, Fw::KeyGrave},
    {VkOem4, Fw::KeyLeftBracket},
    {VkOem5, Fw::KeyBackslash},
    {VkOem6, Fw::KeyRightBracket},
    {VkOem7, Fw::KeyApostrophe},
};

constexpr std::size_t FixedCount = std::size(Fixed);
constexpr std::size_t EntryCount = FixedCount + 10 + 26 + 12;

constexpr std::array<Entry, EntryCount> buildMap()
{
    std::array<Entry, EntryCount> map{};
    std::size_t n = 0;
    for (const Entry& entry : Fixed)
        map[n++] = entry;
    for (int i = 0; i < 10; ++i)
        map[n++] = {Vk0 + i, static_cast<Fw::Key>(Fw::Key0 + i)};
    for (int i = 0; i < 26; ++i)
        map[n++] = {VkA + i, static_cast<Fw::Key>(Fw::KeyA + i)};
    // F6 skips a code: 133 is unused.
    for (int i = 0; i < 12; ++i)
        map[n++] = {VkF1 + i, static_cast<Fw::Key>(i < 5 ? Fw::KeyF1 + i : Fw::KeyF6 + (i - 5))};
    return map;
}

constexpr std::array<Entry, EntryCount> Map = buildMap();
static_assert(EntryCount == 95);

constexpr Entry KeypadNavigation[] = {
    {VkInsert, Fw::KeyNumpad0}, {VkEnd, Fw::KeyNumpad1},   {VkDown, Fw::KeyNumpad2},          {VkNext, Fw::KeyNumpad3},
    {VkLeft, Fw::KeyNumpad4},   {VkClear, Fw::KeyNumpad5}, {VkRight, Fw::KeyNumpad6},         {VkHome, Fw::KeyNumpad7},
    {VkUp, Fw::KeyNumpad8},     {VkPrior, Fw::KeyNumpad9}, {VkDecimal, Fw::KeyNumpadDecimal},
};

} // namespace

std::span<const Entry> keyMap()
{
    return Map;
}

std::optional<Fw::Key> keypadNavigationKey(int virtualKey)
{
    for (const Entry& entry : KeypadNavigation) {
        if (entry.virtualKey == virtualKey)
            return entry.key;
    }
    return std::nullopt;
}

} // namespace VirtualKeys
