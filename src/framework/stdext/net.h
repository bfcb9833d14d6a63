#pragma once

// IPv4 addresses as u32 values whose least significant byte is the first
// number of the dotted text (the in-memory network order of the socket API).

#include "types.h"

#include <string>
#include <vector>

namespace stdext {

// Throws boost::system::system_error for text that is not a dotted IPv4 address.
uint32 string_to_ip(const std::string& text);
std::string ip_to_string(uint32 address);

// The addresses of the subnet, in increasing order, without those whose last
// number is 0 or 255. A mask of 32 or more gives the address alone; masks
// below 16 are refused with stdext::exception.
std::vector<uint32> listSubnetAddresses(uint32 address, uint8 mask);

} // namespace stdext
