#include "xtea.h"

#include <boost/endian/conversion.hpp>

namespace {
constexpr uint32 Delta = 0x9E3779B9;
constexpr int Cycles = 32;
} // namespace

void xteaEncipher(uint8* data, std::size_t size, const XteaKey& key)
{
    for (std::size_t offset = 0; offset + 8 <= size; offset += 8) {
        uint32 y = boost::endian::load_little_u32(data + offset);
        uint32 z = boost::endian::load_little_u32(data + offset + 4);
        uint32 sum = 0;
        for (int i = 0; i < Cycles; ++i) {
            y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + key[sum & 3]);
            sum += Delta;
            z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + key[(sum >> 11) & 3]);
        }
        boost::endian::store_little_u32(data + offset, y);
        boost::endian::store_little_u32(data + offset + 4, z);
    }
}

void xteaDecipher(uint8* data, std::size_t size, const XteaKey& key)
{
    for (std::size_t offset = 0; offset + 8 <= size; offset += 8) {
        uint32 y = boost::endian::load_little_u32(data + offset);
        uint32 z = boost::endian::load_little_u32(data + offset + 4);
        uint32 sum = Delta * Cycles;
        for (int i = 0; i < Cycles; ++i) {
            z -= (((y << 4) ^ (y >> 5)) + y) ^ (sum + key[(sum >> 11) & 3]);
            sum -= Delta;
            y -= (((z << 4) ^ (z >> 5)) + z) ^ (sum + key[sum & 3]);
        }
        boost::endian::store_little_u32(data + offset, y);
        boost::endian::store_little_u32(data + offset + 4, z);
    }
}
