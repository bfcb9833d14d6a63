/*
 * Checks the Adler-32 checksum against zlib, the random ranges against their bounds, and the
 * rounding of halves. The checksum is compared over many lengths and start offsets, for both the
 * public function and its scalar version. The range tests draw repeatedly from narrow, reversed
 * and full-width ranges, since a single draw would prove little.
 */
#include <framework/stdext/math.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cfloat>
#include <random>
#include <set>
#include <vector>
#include <zlib.h>

namespace {

uint32 zlib_adler32(const uint8* data, std::size_t size)
{
    // The inner call with a null pointer returns the start value 1, from which the outer call
    // continues. The _z variant takes the length as a size_t.
    return static_cast<uint32>(adler32_z(adler32_z(0, nullptr, 0), data, size));
}

std::vector<std::size_t> interesting_lengths()
{
    // Short lengths are covered without gaps. The later ones cluster around 5552, the most bytes
    // zlib sums before it must reduce modulo 65521, and around its double, 11104.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (std::size_t n : {511u,  512u,  513u,  1023u, 4096u,  5520u,  5535u,  5536u,  5537u,   5551u,   5552u,
                          5553u, 5567u, 5568u, 5569u, 11104u, 11105u, 16384u, 65536u, 100003u, 1u << 20})
        lengths.push_back(n);
    return lengths;
}

} // namespace

TEST(Adler32, KnownValues)
{
    // No input leaves the start state: low sum 1, high sum 0.
    EXPECT_EQ(stdext::adler32(nullptr, 0), 1u);
    // The low half is 1 + 97 + 98 + 99 = 295 = 0x127; the high half adds up the running sums, 98 +
    // 196 + 295 = 589 = 0x24D.
    EXPECT_EQ(stdext::adler32(reinterpret_cast<const uint8*>("abc"), 3), 0x024D0127u);
    EXPECT_EQ(stdext::adler32(reinterpret_cast<const uint8*>("Wikipedia"), 9), 0x11E60398u);
}

// Random bytes and runs of 0xFF (the case that pushes the sums hardest) at
// every length around the block sizes, from aligned and unaligned starts.
TEST(Adler32, AgreesWithZlib)
{
    std::mt19937 rng(5552);
    // The 64 extra bytes keep the longest length inside the buffer even from offset 15.
    std::vector<uint8> random((1u << 20) + 64);
    for (auto& b : random)
        b = static_cast<uint8>(rng());
    const std::vector<uint8> ones((1u << 20) + 64, 0xFF);
    const std::vector<uint8>* inputs[] = {&random, &ones};
    for (const std::size_t n : interesting_lengths()) {
        for (const std::size_t offset : {0u, 1u, 7u, 15u}) {
            for (const auto* data : inputs) {
                const uint8* p = data->data() + offset;
                const uint32 expected = zlib_adler32(p, n);
                ASSERT_EQ(stdext::adler32(p, n), expected) << "length " << n << " offset " << offset;
                // The scalar version takes the two sums separately, so it starts from 1 and 0.
                ASSERT_EQ(stdext::detail::adler32_scalar(1, 0, p, n), expected) << "length " << n;
            }
        }
    }
    // Many whole blocks of 0xFF.
    const std::vector<uint8> big(5552 * 400 + 17, 0xFF);
    // The length is 400 blocks of 5552 bytes and a tail of 17, so a reduction left out between
    // blocks would have room to overflow.
    EXPECT_EQ(stdext::adler32(big.data(), big.size()), zlib_adler32(big.data(), big.size()));
}

TEST(RandomRange, IntStaysWithinBounds)
{
    struct Case
    {
        int minimum, maximum;
    };
    // The bounds may come in either order. From INT_MIN to INT_MAX there are 2^32 values, a count
    // that fits neither int nor a 32-bit unsigned type.
    const Case cases[] = {{0, 0},
                          {7, 7},
                          {-3, 3},
                          {0, 1},
                          {5, -5},
                          {INT_MIN, INT_MAX},
                          {INT_MAX, INT_MIN},
                          {INT_MIN, INT_MIN + 1},
                          {INT_MAX - 1, INT_MAX},
                          {-1, INT_MAX},
                          {INT_MIN, 0}};
    for (const auto& c : cases) {
        const int lo = std::min(c.minimum, c.maximum);
        const int hi = std::max(c.minimum, c.maximum);
        for (int i = 0; i < 2000; ++i) {
            const int v = stdext::random_range(c.minimum, c.maximum);
            ASSERT_GE(v, lo) << c.minimum << ".." << c.maximum;
            ASSERT_LE(v, hi) << c.minimum << ".." << c.maximum;
        }
    }
}

TEST(RandomRange, IntReachesEveryValue)
{
    std::set<int> seen;
    // Stops as soon as the five values have appeared; with even odds, missing one in 2000 draws is
    // practically impossible.
    for (int i = 0; i < 2000 && seen.size() < 5; ++i)
        seen.insert(stdext::random_range(-2, 2));
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));

    // Both halves of the full range come up, so it is not folded into the
    // upper or the lower half.
    bool negative = false, positive = false;
    for (int i = 0; i < 200 && !(negative && positive); ++i) {
        const int v = stdext::random_range(INT_MIN, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomRange, Float)
{
    struct Case
    {
        float minimum, maximum;
    };
    // The distance from -FLT_MAX to FLT_MAX overflows a float to infinity, so computing the span
    // in float would spoil the result.
    const Case cases[] = {{0.f, 1.f}, {-2.5f, 2.5f}, {3.f, 3.f}, {1.f, -1.f}, {-FLT_MAX, FLT_MAX}};
    for (const auto& c : cases) {
        const float lo = std::min(c.minimum, c.maximum);
        const float hi = std::max(c.minimum, c.maximum);
        for (int i = 0; i < 2000; ++i) {
            const float v = stdext::random_range(c.minimum, c.maximum);
            ASSERT_TRUE(std::isfinite(v)) << c.minimum << ".." << c.maximum;
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
    }
}

TEST(Round, HalvesAwayFromZero)
{
    // 1e300 is far beyond any integer type, so rounding by way of an integer would lose it.
    const std::pair<double, double> cases[] = {
        {2.5, 3}, {-2.5, -3}, {2.4, 2}, {-2.6, -3}, {0.5, 1}, {-0.5, -1}, {7, 7}, {-7, -7}, {1e300, 1e300},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(stdext::round(in), out) << in;
    const double negativeZero = stdext::round(-0.4);
    EXPECT_EQ(negativeZero, 0.0);
    // Negative zero compares equal to 0.0, so only the sign bit can tell whether the sign
    // survived.
    EXPECT_TRUE(std::signbit(negativeZero));
}
