#pragma once

// Little-endian loads and stores of unsigned values over raw bytes, the byte order of every file
// and network message of the program. The pointer needs no alignment.

#include "types.h"

#include <boost/endian/conversion.hpp>

#include <array>

namespace stdext {

inline uint16 readLE16(const uint8* bytes) noexcept
{
    return boost::endian::load_little_u16(bytes);
}
inline uint32 readLE32(const uint8* bytes) noexcept
{
    return boost::endian::load_little_u32(bytes);
}
inline uint64 readLE64(const uint8* bytes) noexcept
{
    return boost::endian::load_little_u64(bytes);
}

// The bytes of an unsigned value, least significant first.
template<typename T> std::array<uint8, sizeof(T)> toLE(T value) noexcept
{
    std::array<uint8, sizeof(T)> bytes;
    boost::endian::endian_store<T, sizeof(T), boost::endian::order::little>(bytes.data(), value);
    return bytes;
}

} // namespace stdext
