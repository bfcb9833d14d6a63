#include "math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stdext {

namespace {

constexpr uint32 ADLER_BASE = 65521;
// The most bytes after which b still fits in 32 bits when a and b start below ADLER_BASE.
constexpr std::size_t ADLER_NMAX = 5552;

// Sixteen bytes into the running sums, unrolled so the additions pipeline.
inline void adler32_16(uint32& a, uint32& b, const uint8* buffer)
{
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        a += buffer[i];
        b += a;
    }
}

#if defined(__SSE2__)
// Fewer than 32 bytes after a reduced a and b: a stays below twice the base,
// so one subtraction reduces it, and only b needs the division.
inline uint32 adler32_tail(uint32 a, uint32 b, const uint8* buffer, std::size_t size)
{
    if (size >= 16) {
        size -= 16;
        adler32_16(a, b, buffer);
        buffer += 16;
    }
    for (; size; --size) {
        a += *buffer++;
        b += a;
    }
    if (a >= ADLER_BASE)
        a -= ADLER_BASE;
    return ((b % ADLER_BASE) << 16) | a;
}

uint32 horizontal_sum(__m128i v)
{
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return static_cast<uint32>(_mm_cvtsi128_si32(v));
}

// Over a 32-byte step, a grows by the byte sum and b by 32 times the old a
// plus the bytes weighted 32 down to 1, so a whole step is a handful of
// vector sums. The per-lane sums stay within 32 bits for at most NMAX bytes.
uint32 adler32_sse2(const uint8* buffer, std::size_t size)
{
    constexpr std::size_t STEP = 32;
    uint32 a = 1;
    uint32 b = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i w0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
    const __m128i w1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i w2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i w3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= STEP) {
        std::size_t steps = std::min(size / STEP, ADLER_NMAX / STEP);
        size -= steps * STEP;
        const uint64 stepCount = steps;
        __m128i sumA = zero;         // bytes added to a in this block
        __m128i sumPreviousA = zero; // a's growth before each step, summed
        __m128i sumWeighted = zero;
        for (; steps; --steps) {
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + 16));
            sumPreviousA = _mm_add_epi32(sumPreviousA, sumA);
            sumA = _mm_add_epi32(sumA, _mm_add_epi32(_mm_sad_epu8(x0, zero), _mm_sad_epu8(x1, zero)));
            const __m128i m0 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x0, zero), w0),
                                             _mm_madd_epi16(_mm_unpackhi_epi8(x0, zero), w1));
            const __m128i m1 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x1, zero), w2),
                                             _mm_madd_epi16(_mm_unpackhi_epi8(x1, zero), w3));
            sumWeighted = _mm_add_epi32(sumWeighted, _mm_add_epi32(m0, m1));
            buffer += STEP;
        }
        const uint64 newB =
            b + STEP * stepCount * a + STEP * uint64(horizontal_sum(sumPreviousA)) + horizontal_sum(sumWeighted);
        a = static_cast<uint32>((a + uint64(horizontal_sum(sumA))) % ADLER_BASE);
        b = static_cast<uint32>(newB % ADLER_BASE);
    }
    return adler32_tail(a, b, buffer, size);
}
#endif

enum class GeneratorUse { Int, Float };

// Each form draws from its own generator, seeded once. One per thread: a
// shared one would be a data race the first time a worker thread drew a number.
template<GeneratorUse> std::mt19937& seeded_generator()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

} // namespace

namespace detail {

uint32 adler32_scalar(uint32 a, uint32 b, const uint8* buffer, std::size_t size)
{
    // The modulo is the expensive part, so it is taken once per block of
    // NMAX bytes, the most that cannot overflow b.
    while (size >= ADLER_NMAX) {
        size -= ADLER_NMAX;
        for (std::size_t n = ADLER_NMAX / 16; n; --n) {
            adler32_16(a, b, buffer);
            buffer += 16;
        }
        a %= ADLER_BASE;
        b %= ADLER_BASE;
    }
    while (size >= 16) {
        size -= 16;
        adler32_16(a, b, buffer);
        buffer += 16;
    }
    a %= ADLER_BASE;
    b %= ADLER_BASE;
    for (; size; --size) {
        a += *buffer++;
        b += a;
    }
    a %= ADLER_BASE;
    b %= ADLER_BASE;
    return (b << 16) | a;
}

} // namespace detail

uint32 adler32(const uint8* buffer, std::size_t size)
{
#if defined(__SSE2__)
    return adler32_sse2(buffer, size);
#else
    return detail::adler32_scalar(1, 0, buffer, size);
#endif
}

int random_range(int minimum, int maximum)
{
    if (maximum < minimum)
        std::swap(minimum, maximum);
    // The span of two ints needs 64 bits: INT_MIN..INT_MAX holds 2^32 values.
    const int64 span = int64(maximum) - minimum + 1;
    auto& generator = seeded_generator<GeneratorUse::Int>();
    int64 draw;
    if (span <= int64(std::numeric_limits<int>::max()) + 1)
        draw = std::uniform_int_distribution<int>(0, std::numeric_limits<int>::max())(generator) % span;
    else
        draw = std::uniform_int_distribution<int64>(0, span - 1)(generator);
    return static_cast<int>(minimum + draw);
}

float random_range(float minimum, float maximum)
{
    auto& generator = seeded_generator<GeneratorUse::Float>();
    const double u = std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
    // In double the difference of two floats cannot overflow to infinity.
    return static_cast<float>(minimum + u * (double(maximum) - double(minimum)));
}

double round(double value)
{
    if (value > 0)
        return std::floor(value + 0.5);
    return std::ceil(value - 0.5);
}

} // namespace stdext
