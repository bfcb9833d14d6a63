#pragma once

#include <framework/core/resourcemanager.h>

#include <gtest/gtest.h>
#include <support/hex.h>
#include <support/tempdir.h>

#include <string>

// The build's AES keys and IVs in hex, as the key-material tool derives them
// from the build's key-material file: an account of them independent of the
// program's own code.
struct BuildKeys
{
    std::string key0, iv0, key1, iv1;
};
const BuildKeys& buildKeys();

// 64 bytes that the machine never deciphers: the cipher text of 48 bytes with
// the last byte of its third block flipped so that the padding block ends in
// 0x00, which no padding has. (Random bytes would pass as padded now and then.)
std::string undecipherable(const Machine& machine);

void writeBytes(const std::string& path, const std::string& bytes);
// The file enciphered by the openssl command-line tool (its folder made first).
void opensslEncipher(const std::string& keyHex, const std::string& ivHex, const std::string& plainFile,
                     const std::string& cipherFile);
// The plain bytes that the openssl tool deciphers from the file.
std::string opensslDecipher(const std::string& keyHex, const std::string& ivHex, const std::string& cipherFile);

// PhysFS started afresh, g_resources with the build's machines and the folder
// as the process's current directory; stopping forgets everything mounted.
void startResources(const TempDir& currentDir);
void stopResources();

// Each test gets PhysFS started afresh, g_resources with the build's machines
// and the given folder as the process's current directory; everything mounted
// is forgotten afterwards.
class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Mounts a folder of the temporary directory (created if needed) at the
    // end of the search path and gives its disk path.
    std::string mountDir(const std::string& name, bool pushFront = false);

    TempDir tmp;
};
