#pragma once

// What the PNG decoder and encoder share of the file format: the signature,
// big-endian fields and the Paeth predictor.

#include <framework/stdext/types.h>

#include <cstdlib>

namespace png {

inline constexpr uint8 kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

inline uint32 readU32(const uint8* p)
{
    return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | uint32(p[3]);
}
inline uint16 readU16(const uint8* p)
{
    return uint16(p[0] << 8 | p[1]);
}

inline void writeU32(uint8* p, uint32 v)
{
    p[0] = uint8(v >> 24);
    p[1] = uint8(v >> 16);
    p[2] = uint8(v >> 8);
    p[3] = uint8(v);
}

inline uint8 paeth(int a, int b, int c)
{
    int p = b - c;
    int q = a - c;
    int pa = std::abs(p);
    int pb = std::abs(q);
    int pc = std::abs(p + q);
    return uint8(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

} // namespace png
