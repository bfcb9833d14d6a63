#include "net.h"

#include "exception.h"
#include "format.h"

#include <boost/asio/ip/address_v4.hpp>

namespace stdext {

namespace {

// Numeric order puts the first dotted number in the most significant byte.
uint32 to_numeric(uint32 address)
{
    return (address & 0xFF) << 24 | ((address >> 8) & 0xFF) << 16 | ((address >> 16) & 0xFF) << 8 | address >> 24;
}

uint32 from_numeric(uint32 numeric)
{
    return to_numeric(numeric);
}

// A /16 already lists 65534 addresses; a wider mask would list millions.
constexpr int MIN_LISTED_MASK = 16;

} // namespace

uint32 string_to_ip(const std::string& text)
{
    return from_numeric(boost::asio::ip::make_address_v4(text).to_uint());
}

std::string ip_to_string(uint32 address)
{
    return boost::asio::ip::address_v4(to_numeric(address)).to_string();
}

std::vector<uint32> listSubnetAddresses(uint32 address, uint8 mask)
{
    if (mask >= 32)
        return {address};
    if (mask < MIN_LISTED_MASK)
        throw exception(format("subnet mask /%d is too wide to list its addresses (at least /%d is needed)", int(mask),
                               MIN_LISTED_MASK));
    const int hostBits = 32 - mask;
    const uint32 hostCount = uint32(1) << hostBits;
    const uint32 base = to_numeric(address) & ~(hostCount - 1);
    std::vector<uint32> addresses;
    addresses.reserve(hostCount);
    for (uint32 i = 0; i < hostCount; ++i) {
        const uint32 numeric = base | i;
        const uint32 last = numeric & 0xFF;
        if (last != 0 && last != 255)
            addresses.push_back(from_numeric(numeric));
    }
    return addresses;
}

} // namespace stdext
