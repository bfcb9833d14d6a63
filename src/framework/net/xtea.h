#pragma once

#include <framework/stdext/types.h>

#include <array>
#include <cstddef>

typedef std::array<uint32, 4> XteaKey;

// XTEA over 8-byte blocks, each by itself (no chaining); the two words of a
// block are little-endian, as the game servers store them. A trailing part
// shorter than a block is left as it is.
void xteaEncipher(uint8* data, std::size_t size, const XteaKey& key);
void xteaDecipher(uint8* data, std::size_t size, const XteaKey& key);
