#include <framework/core/machine.h>
#include <framework/stdext/exception.h>

#include <gtest/gtest.h>
#include <support/hex.h>

#include <string>

namespace {

// NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt.
const std::string NistKey = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::string NistIv = unhex("000102030405060708090a0b0c0d0e0f");
const std::string NistPlain = unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::string NistCipher = unhex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                                     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(MachineTest, EnciphersTheNistVectorAndAppendsOnePaddingBlock)
{
    const Machine machine(NistKey, NistIv, Machine::GeneralFiles);
    const std::string cipher = machine.encipher(NistPlain);
    ASSERT_EQ(cipher.size(), NistPlain.size() + Machine::BlockSize);
    EXPECT_EQ(cipher.substr(0, NistCipher.size()), NistCipher);
    EXPECT_EQ(machine.decipher(cipher), NistPlain);
}

TEST(MachineTest, CipherTextIsTheNextMultipleOfTheBlockAndDeciphersBack)
{
    const Machine machine(NistKey, NistIv, Machine::GeneralFiles);
    const struct
    {
        std::size_t plain, cipher;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {48, 64}, {1000, 1008}};
    for (const auto& c : cases) {
        std::string plain(c.plain, '\0');
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i] = static_cast<char>(i * 7 + 3);
        const std::string cipher = machine.encipher(plain);
        EXPECT_EQ(cipher.size(), c.cipher) << c.plain;
        EXPECT_EQ(machine.decipher(cipher), plain) << c.plain;
    }
}

TEST(MachineTest, DecipherRefusesBadLengthsAndPadding)
{
    const Machine machine(NistKey, NistIv, Machine::GeneralFiles);
    std::string otherKey = NistKey;
    otherKey[0] ^= 1;
    const Machine other(otherKey, NistIv, Machine::GeneralFiles);
    const std::string cipher = machine.encipher("a plain text of some length");

    // The NIST cipher text alone ends in a block whose padding is wrong, and
    // the other key's result for this text is fixed: neither can pass by luck.
    const std::string badInputs[] = {cipher.substr(0, cipher.size() - 1), cipher + "x", NistCipher,
                                     std::string(5, 'x')};
    for (const std::string& bad : badInputs) {
        try {
            machine.decipher(bad);
            ADD_FAILURE() << "deciphered " << bad.size() << " bytes";
        } catch (const stdext::exception& e) {
            EXPECT_STREQ(e.what(), "unable to decrypt cipher text");
        }
    }
    EXPECT_THROW(other.decipher(cipher), stdext::exception);
}

TEST(MachineTest, TypeOfFileFollowsTheExtensionCaseSensitively)
{
    const struct
    {
        const char* name;
        int32 type;
    } cases[] = {
        {"/things/1098/items.kdpx", Machine::ThingFiles},
        {"sprites.kspx", Machine::ThingFiles},
        {"kspx", Machine::ThingFiles}, // a name without "." is its own extension
        {"kdpx", Machine::ThingFiles},
        {"items.KDPX", Machine::GeneralFiles},
        {"sprites.kspx.bak", Machine::GeneralFiles},
        {"/dir.kspx/file", Machine::GeneralFiles},
        {"/config.kcx", Machine::GeneralFiles},
        {"/modules/game/game.ksx", Machine::GeneralFiles},
        {"machine.msg", Machine::GeneralFiles},
        {"noextension", Machine::GeneralFiles},
        {"", Machine::GeneralFiles},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Machine::typeOfFile(c.name), c.type) << c.name;
}

TEST(MachineTest, TransformXorsEveryByteAndUndoesItself)
{
    const std::string bytes("\x00\x0f\xf0\xff", 4);
    EXPECT_EQ(Machine::transform(bytes, 0x5a), std::string("\x5a\x55\xaa\xa5", 4));
    EXPECT_EQ(Machine::transform(Machine::transform(bytes, 0x5a), 0x5a), bytes);
}

} // namespace
