/*
 * Checks the framework's XTEA routines, which work in place on a byte buffer, in three ways:
 * against published vectors, against Crypto++ on random data, and on a length that is not a whole
 * number of blocks. The two helpers bridge a difference in byte order, since the framework reads
 * each 32-bit word little-endian while the Crypto++ cipher reads it big-endian.
 */
#include <framework/net/xtea.h>

#include <boost/endian/conversion.hpp>
#include <cryptopp/tea.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The published vectors are written as big-endian words; the framing stores
// each word little-endian, so the comparison is per word.
std::array<uint32, 2> encipherWords(const XteaKey& key, uint32 y, uint32 z)
{
    // 0x01020304 is laid out as the bytes 04 03 02 01, and the result is read back in the same
    // order, so the vectors can be compared as plain numbers.
    uint8 block[8];
    boost::endian::store_little_u32(block, y);
    boost::endian::store_little_u32(block + 4, z);
    xteaEncipher(block, 8, key);
    return {boost::endian::load_little_u32(block), boost::endian::load_little_u32(block + 4)};
}

// Crypto++'s XTEA reads big-endian words; swapping each word's bytes around
// it gives the framing's form.
std::vector<uint8> referenceEncipher(const XteaKey& key, std::vector<uint8> data)
{
    // The key needs the same big-endian form as the data, or the two ciphers would run with
    // different keys.
    uint8 keyBytes[16];
    for (int i = 0; i < 4; ++i)
        boost::endian::store_big_u32(keyBytes + 4 * i, key[i]);
    CryptoPP::XTEA::Encryption cipher(keyBytes, sizeof(keyBytes));
    // Each block is enciphered by itself, with no chaining. The size must be a multiple of 8,
    // because every pass reads and writes a full block.
    for (std::size_t offset = 0; offset < data.size(); offset += 8) {
        uint8 block[8];
        for (int w = 0; w < 2; ++w)
            boost::endian::store_big_u32(block + 4 * w, boost::endian::load_little_u32(data.data() + offset + 4 * w));
        cipher.ProcessBlock(block);
        for (int w = 0; w < 2; ++w)
            boost::endian::store_little_u32(data.data() + offset + 4 * w, boost::endian::load_big_u32(block + 4 * w));
    }
    return data;
}

} // namespace

TEST(XteaTest, MatchesThePublishedVectors)
{
    struct Case
    {
        XteaKey key;
        uint32 y, z;
        uint32 expectedY, expectedZ;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, 0, 0xdee9d4d8, 0xf7131ed9},
        {{0x01234567, 0x12345678, 0x23456789, 0x3456789A}, 0x01020304, 0x05060708, 0x8c67155b, 0x2ef91ead},
    };
    for (const Case& c : cases) {
        const auto words = encipherWords(c.key, c.y, c.z);
        EXPECT_EQ(words[0], c.expectedY);
        EXPECT_EQ(words[1], c.expectedZ);
    }
}

TEST(XteaTest, MatchesCryptoppBlockByBlockAndDeciphersBack)
{
    // The fixed seed gives the same keys and data on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (std::size_t size : {8u, 16u, 104u, 65536u}) {
        const XteaKey key = {static_cast<uint32>(random()), static_cast<uint32>(random()),
                             static_cast<uint32>(random()), static_cast<uint32>(random())};
        std::vector<uint8> plain(size);
        for (uint8& byte : plain)
            byte = static_cast<uint8>(random());

        std::vector<uint8> data = plain;
        xteaEncipher(data.data(), data.size(), key);
        EXPECT_EQ(data, referenceEncipher(key, plain)) << size;
        xteaDecipher(data.data(), data.size(), key);
        EXPECT_EQ(data, plain) << size;
    }
}

TEST(XteaTest, LeavesAPartialTrailingBlockAlone)
{
    std::vector<uint8> data(13, 0x5A);
    // 13 bytes are one full block and 5 left over, and only those last 5 are compared.
    xteaEncipher(data.data(), data.size(), {1, 2, 3, 4});
    EXPECT_EQ(std::vector<uint8>(data.begin() + 8, data.end()), std::vector<uint8>(5, 0x5A));
}
