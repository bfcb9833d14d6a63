/*
 * Reads integers out of a byte string and turns integers back into bytes, checking that the lowest
 * address carries the least significant byte in both directions.
 */
#include <framework/stdext/endian.h>

#include <gtest/gtest.h>

#include <string>

TEST(Endian, LeastSignificantByteFirstAtAnyAddress)
{
    // One byte in front, so every load below is unaligned.
    const std::string bytes("\x00\x01\x02\x03\x04\x05\x06\x07\xf8", 9);
    const auto* at = reinterpret_cast<const uint8*>(bytes.data()) + 1;
    EXPECT_EQ(stdext::readLE16(at), 0x0201);
    EXPECT_EQ(stdext::readLE32(at), 0x04030201u);
    EXPECT_EQ(stdext::readLE64(at), 0xf807060504030201ull);

    const auto u16 = stdext::toLE(uint16(0xbeef));
    EXPECT_EQ(std::string(u16.begin(), u16.end()), "\xef\xbe");
    const auto u32 = stdext::toLE(uint32(0x04030201));
    EXPECT_EQ(std::string(u32.begin(), u32.end()), "\x01\x02\x03\x04");
    const auto u64 = stdext::toLE(uint64(0xf807060504030201ull));
    // Dropping the leading byte leaves the eight bytes that the 64-bit load read.
    EXPECT_EQ(std::string(u64.begin(), u64.end()), bytes.substr(1));
}
