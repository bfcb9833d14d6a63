#pragma once

// The first byte of a data-file or sprite-file input chooses the layout the
// rest is read with, so the fuzzer reaches every version band and feature.

#include <client/spritemanager.h>
#include <client/thingtype.h>

#include <cstdint>

namespace fuzzlayout {

inline constexpr int versions[] = {0, 740, 750, 755, 760, 780, 800, 859, 860, 900, 1000, 1090, 1099, 1099, 1099, 1099};

// Low nibble: the version; 0x10 feature 18, 0x20 feature 59, 0x40 feature 71.
inline DatFormat datFormat(uint8_t byte)
{
    return DatFormat{versions[byte & 0x0F], (byte & 0x10) != 0, (byte & 0x20) != 0, (byte & 0x40) != 0};
}

inline uint8_t datByte(int versionIndex, bool u32Sprites, bool animations, bool groups)
{
    return static_cast<uint8_t>(versionIndex | (u32Sprites ? 0x10 : 0) | (animations ? 0x20 : 0) | (groups ? 0x40 : 0));
}

// Bit 0 feature 18, bit 1 feature 56.
inline SprFormat sprFormat(uint8_t byte)
{
    return SprFormat{(byte & 1) != 0, (byte & 2) != 0};
}

} // namespace fuzzlayout
