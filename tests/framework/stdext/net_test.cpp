/*
 * Checks the conversions between IPv4 text and 32-bit values, and the listing of the addresses in
 * a subnet. The ip helper builds expected values with the first number in the lowest byte, and
 * random values are compared with the socket API. The remaining cases cover text that must be
 * refused and masks that are too wide.
 */
#include <framework/stdext/exception.h>
#include <framework/stdext/net.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <boost/system/system_error.hpp>
#include <cstring>
#include <random>

namespace {
uint32 ip(uint8 a, uint8 b, uint8 c, uint8 d)
{
    // ip(1, 2, 3, 4) gives 0x04030201. The last number is made unsigned first, because shifting
    // 128 or more by 24 would not fit a signed int.
    return a | b << 8 | c << 16 | uint32(d) << 24;
}
} // namespace

TEST(Ip, TextAndValue)
{
    const std::pair<const char*, uint32> cases[] = {
        {"1.2.3.4", 0x04030201u},         {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFFu}, {"192.168.1.10", ip(192, 168, 1, 10)},
        {"127.0.0.1", ip(127, 0, 0, 1)},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(stdext::string_to_ip(text), value) << text;
        EXPECT_EQ(stdext::ip_to_string(value), text);
    }
}

// The socket API's own conversions agree, and the value is its in-memory form.
TEST(Ip, AgreesWithTheSocketApi)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 1000; ++i) {
        const uint32 value = rng();
        in_addr address;
        // Copies the bytes unchanged, without swapping them, since in_addr stores the address in
        // network order.
        std::memcpy(&address, &value, sizeof(value));
        char text[INET_ADDRSTRLEN];
        ASSERT_NE(inet_ntop(AF_INET, &address, text, sizeof(text)), nullptr);
        EXPECT_EQ(stdext::ip_to_string(value), text);
        EXPECT_EQ(stdext::string_to_ip(text), value);
    }
}

TEST(Ip, UnreadableTextThrowsTheSystemError)
{
    // The trailing space, the host name and the IPv6 form show that the whole text must be a
    // dotted quad and that no name is looked up.
    for (const char* text : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1.2.3.4 ", "localhost", "::1"})
        EXPECT_THROW(stdext::string_to_ip(text), boost::system::system_error) << text;
}

TEST(Ip, ListSubnetAddresses)
{
    using List = std::vector<uint32>;
    // The /30 block spans .0 to .3. Only .0 is dropped, while .3 stays although it is the
    // broadcast address of this subnet.
    EXPECT_EQ(stdext::listSubnetAddresses(ip(192, 168, 1, 0), 30),
              (List{ip(192, 168, 1, 1), ip(192, 168, 1, 2), ip(192, 168, 1, 3)}));
    EXPECT_EQ(stdext::listSubnetAddresses(ip(192, 168, 1, 6), 30),
              (List{ip(192, 168, 1, 4), ip(192, 168, 1, 5), ip(192, 168, 1, 6), ip(192, 168, 1, 7)}))
        << "host bits of the address are cleared; only the last numbers 0 and 255 are left out";
    // The block holds .254 and .255, and the latter is left out.
    EXPECT_EQ(stdext::listSubnetAddresses(ip(10, 0, 0, 254), 31), (List{ip(10, 0, 0, 254)}));
    EXPECT_EQ(stdext::listSubnetAddresses(ip(10, 0, 0, 0), 32), (List{ip(10, 0, 0, 0)})) << "the address alone";
    // A mask above 32 acts like /32, which keeps even an address ending in 255.
    EXPECT_EQ(stdext::listSubnetAddresses(ip(10, 0, 0, 255), 40), (List{ip(10, 0, 0, 255)}));

    const List c24 = stdext::listSubnetAddresses(ip(172, 16, 5, 77), 24);
    ASSERT_EQ(c24.size(), 254u);
    EXPECT_EQ(c24.front(), ip(172, 16, 5, 1));
    EXPECT_EQ(c24.back(), ip(172, 16, 5, 254));

    const List b16 = stdext::listSubnetAddresses(ip(172, 16, 5, 77), 16);
    ASSERT_EQ(b16.size(), 256u * 254u);
    EXPECT_EQ(b16.front(), ip(172, 16, 0, 1));
    // Each of the 256 blocks contributes 254 addresses, so index 254 is the first address of the
    // second block.
    EXPECT_EQ(b16[254], ip(172, 16, 1, 1));
    EXPECT_EQ(b16.back(), ip(172, 16, 255, 254));
}

// Masks wider than /16 would list millions of addresses; they are refused.
TEST(Ip, ListSubnetAddressesRefusesWideMasks)
{
    for (const uint8 mask : {uint8(15), uint8(8), uint8(1), uint8(0)}) {
        try {
            stdext::listSubnetAddresses(ip(10, 0, 0, 0), mask);
            // Without the cast the mask would print as a character.
            FAIL() << "no exception for /" << int(mask);
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()), "subnet mask /" + std::to_string(mask) +
                                                 " is too wide to list its addresses (at least /16 is needed)");
        }
    }
}
