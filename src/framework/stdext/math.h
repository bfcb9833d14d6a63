#pragma once

#include "types.h"

#include <cstddef>

namespace stdext {

// Adler-32 as zlib computes it; the checksum of no bytes is 1.
uint32 adler32(const uint8* buffer, std::size_t size);

// A uniformly drawn value between the two bounds. The int form takes the
// bounds in either order and includes both.
int random_range(int minimum, int maximum);
float random_range(float minimum, float maximum);

// Nearest whole number, halves away from zero.
double round(double value);

// True for 1, 2, 4, 8, ...; false for 0 and negative values.
constexpr bool is_power_of_two(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

namespace detail {
// The portable form of adler32, also used where no vector unit is known.
uint32 adler32_scalar(uint32 a, uint32 b, const uint8* buffer, std::size_t size);
} // namespace detail

} // namespace stdext
