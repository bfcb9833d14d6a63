/*
 * Brings g_resources up and down around a test, and enciphers and deciphers files with the openssl
 * tool as a check from outside the program. startResources and stopResources are a pair that
 * ResourcesTest calls around each test; mountDir needs the started state between them. The keys
 * come from the key tool once and are shared by the whole process.
 */
#include "support/core/resourcetesting.h"

#include <support/capture.h>

#include <filesystem>
#include <fstream>
#include <sstream>

const BuildKeys& buildKeys()
{
    static const BuildKeys keys = [] {
        BuildKeys k;
        std::istringstream lines(commandOutput(std::string(KESTRUNE_KEY_TOOL) + " show " + KESTRUNE_KEY_MATERIAL_FILE));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t eq = line.find('=');
            // A line "key0=ab" gives the name "key0" and the value "ab"; a name other than key0,
            // iv0 and key1 lands in iv1.
            const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
            (name == "key0" ? k.key0 : name == "iv0" ? k.iv0 : name == "key1" ? k.key1 : k.iv1) = value;
        }
        return k;
    }();
    return keys;
}

std::string undecipherable(const Machine& machine)
{
    std::string cipher = machine.encipher(std::string(48, 'm'));
    // The whole padding block is 0x10 bytes; XOR-ing the cipher byte before
    // it changes the padding's last byte by the same amount.
    cipher[47] = static_cast<char>(cipher[47] ^ 0x10);
    return cipher;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void opensslEncipher(const std::string& keyHex, const std::string& ivHex, const std::string& plainFile,
                     const std::string& cipherFile)
{
    std::filesystem::create_directories(std::filesystem::path(cipherFile).parent_path());
    commandOutput("openssl enc -aes-256-cbc -K " + keyHex + " -iv " + ivHex + " -in '" + plainFile + "' -out '" +
                  cipherFile + "'");
}

std::string opensslDecipher(const std::string& keyHex, const std::string& ivHex, const std::string& cipherFile)
{
    return commandOutput("openssl enc -d -aes-256-cbc -K " + keyHex + " -iv " + ivHex + " -in '" + cipherFile + "'");
}

void startResources(const TempDir& currentDir)
{
    ASSERT_TRUE(g_resources.init(nullptr));
    const std::string current = currentDir.path().string() + "/";
    // The first hook holds its own copy of the path, so it does not lean on the caller's TempDir
    // object.
    g_resources.setPlatformHooks({[current] { return current; },
                                  [](const std::string& file) -> uint64 {
                                      std::error_code ec;
                                      return std::filesystem::exists(file, ec) ? 1 : 0;
                                  }});
    // A second registration only logs that the machines exist.
    stdoutOf([] { g_resources.addBuildMachines(); });
}

void stopResources()
{
    g_resources.terminate();
    // Empty hooks replace the test's, or the next user would still be given this test's folder.
    g_resources.setPlatformHooks({});
}

void ResourcesTest::SetUp()
{
    startResources(tmp);
}

void ResourcesTest::TearDown()
{
    stopResources();
}

std::string ResourcesTest::mountDir(const std::string& name, bool pushFront)
{
    const std::string dir = tmp.file(name);
    std::filesystem::create_directories(dir);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method must return
    // the path.
    EXPECT_TRUE(g_resources.addSearchPath(dir, pushFront)) << dir;
    return dir;
}
