/*
 * Checks the enciphered files that ResourceManager reads and writes, using the openssl tool as an
 * independent second implementation in both directions. The ending of the file name selects a
 * machine by type, and the machine holds the key and iv. Most tests use the global g_resources
 * with the build's keys; those about registration or missing machines build their own
 * ResourceManager, so the global one's machines stay as they were. Failures are compared by their
 * message text through errorOf.
 */
#include "support/core/resourcetesting.h"

#include <framework/stdext/exception.h>

#include <gtest/gtest.h>
#include <support/hex.h>
#include <support/capture.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Only stdext::exception is turned into text; another exception type escapes and fails the test.
// The result "no error" marks a call that returned normally, so a comparison with an expected
// message fails readably.
template<typename F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "no error";
}

class CipheredFilesTest : public ResourcesTest
{
protected:
    // The base SetUp has to come first, as the mounted directory and the write directory are made
    // on top of it. They are separate: root is filled directly by the tests, while the manager
    // writes under "write".
    void SetUp() override
    {
        ResourcesTest::SetUp();
        root = mountDir("root");
        ASSERT_TRUE(g_resources.setWriteDir(tmp.file("write")));
    }
    std::string root;
};

TEST_F(CipheredFilesTest, FilesEncipheredByOpensslAreRead)
{
    const BuildKeys& keys = buildKeys();
    // 13 is odd, so the products run through all 256 byte values, zero included, before they
    // repeat.
    std::string binary;
    for (int i = 0; i < 1000; ++i)
        binary += static_cast<char>(i * 13);
    // Read and deciphered in several pieces, the last one short.
    std::string large(600 * 1024 + 5, '\0');
    // The i * 7 part alone repeats every 256 bytes. Adding i / 4099 shifts the pattern as it goes
    // on, so a piece that was swapped or read twice would not match.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 4099);
    const struct
    {
        const char* name;
        std::string key, iv, plain;
    } cases[] = {
        {"/modules/game/game.ksx", keys.key0, keys.iv0, "print('hello')\n"},
        {"/config.kcx", keys.key0, keys.iv0, std::string(16, 'x')},
        {"/things/sprites.kspx", keys.key1, keys.iv1, binary},
        {"/things/items.kdpx", keys.key1, keys.iv1, "items"},
        {"kspx", keys.key1, keys.iv1, "a name that is all extension"},
        {"/things/ITEMS.KDPX", keys.key0, keys.iv0, "upper case is no thing file"},
        {"/images/large.kfx", keys.key0, keys.iv0, large},
    };
    for (const auto& c : cases) {
        writeBytes(tmp.file("plain"), c.plain);
        // The relative name "kspx" has to be resolved before it can be joined to root.
        const std::string file = root + g_resources.resolvePath(c.name);
        opensslEncipher(c.key, c.iv, tmp.file("plain"), file);
        EXPECT_EQ(g_resources.readCipheredFileContents(c.name), c.plain) << c.name;
    }
}

TEST_F(CipheredFilesTest, TheEncipheringWriterIsReadByOpenssl)
{
    const BuildKeys& keys = buildKeys();
    const struct
    {
        const char* name;
        std::string key, iv;
        std::size_t plainSize, fileSize;
    } cases[] = {
        {"/empty.kcx", keys.key0, keys.iv0, 0, 16},     {"/block.kcx", keys.key0, keys.iv0, 16, 32},
        {"/short.ksx", keys.key0, keys.iv0, 15, 16},    {"/minimap.kox", keys.key0, keys.iv0, 5000, 5008},
        {"/sprites.kspx", keys.key1, keys.iv1, 33, 48}, {"/items.kdpx", keys.key1, keys.iv1, 0, 16},
    };
    for (const auto& c : cases) {
        std::string plain(c.plainSize, '\0');
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i] = static_cast<char>(i * 5 + 1);
        ASSERT_TRUE(g_resources.writeCipheredFileContents(c.name, plain)) << c.name;
        const std::string file = tmp.file("write") + c.name;
        EXPECT_EQ(fs::file_size(file), c.fileSize) << c.name;
        EXPECT_EQ(opensslDecipher(c.key, c.iv, file), plain) << c.name;
        // The name is found again because files in the write directory are also searched when
        // reading.
        EXPECT_EQ(g_resources.readCipheredFileContents(c.name), plain) << c.name;
    }
}

TEST_F(CipheredFilesTest, StreamsOverFilesAreNamedByTheResolvedPath)
{
    ASSERT_TRUE(g_resources.writeCipheredFileContents("/minimap.kox", std::string("\x01\x02\x03\x04\x05", 5)));
    const FileStreamPtr stream = g_resources.openCipheredFile("minimap.kox");
    EXPECT_EQ(stream->name(), "/minimap.kox");
    EXPECT_TRUE(stream->isCaching());
    EXPECT_FALSE(stream->isWriteable());
    EXPECT_EQ(stream->getU32(), 0x04030201u);
    EXPECT_EQ(stream->getU8(), 5);
    stream->close();

    // rfind with start 0 can match only at the beginning, so this is a prefix test. The rest of
    // the message is a reason that the test leaves open.
    EXPECT_EQ(errorOf([] { g_resources.openCipheredFile("gone.kox"); }).rfind("unable to open file '/gone.kox': ", 0),
              0u);
    EXPECT_EQ(errorOf([] { g_resources.openFile("gone.kox"); }).rfind("unable to open file '/gone.kox': ", 0), 0u);
    EXPECT_EQ(errorOf([] { g_resources.createFile("/no/dir.bin"); }).rfind("failed to create file '/no/dir.bin': ", 0),
              0u);
}

TEST_F(CipheredFilesTest, AnEmptyFileIsEmptyContentWithoutAnyMachine)
{
    writeBytes(root + "/empty.kspx", "");
    // This manager has no machines and mounts nothing itself, yet it finds the files under root:
    // the search path is shared between managers.
    ResourceManager bare;
    EXPECT_EQ(bare.readCipheredFileContents("/empty.kspx"), "");
    writeBytes(root + "/one.kspx", std::string(16, 'x'));
    EXPECT_EQ(errorOf([&] { bare.readCipheredFileContents("/one.kspx"); }), "unable to get machine by type '1'");
    EXPECT_EQ(errorOf([&] { bare.writeCipheredFileContents("/x.kcx", "x"); }), "unable to get machine by type '0'");
    // The machine is looked up before the file is created, so a failed write leaves no empty file
    // behind.
    EXPECT_FALSE(fs::exists(tmp.file("write/x.kcx")));
}

TEST_F(CipheredFilesTest, DamagedOrForeignFilesFailToDecipher)
{
    // Fixed keys keep the foreign file's failure certain: a random key could
    // pass the padding check once in a few hundred runs.
    ResourceManager fixed;
    fixed.addMachine(std::string(32, 'A'), std::string(16, 'a'), Machine::GeneralFiles);
    writeBytes(tmp.file("plain"), "settings of another build");
    // The openssl helper takes the key and iv as hex, whereas addMachine above takes the raw
    // bytes.
    opensslEncipher(hexOf(std::string(32, 'B')), hexOf(std::string(16, 'a')), tmp.file("plain"), root + "/foreign.kcx");
    writeBytes(root + "/odd.kcx", std::string(17, 'x'));
    // A length off the block size only at the end of a file of several pieces.
    writeBytes(root + "/oddlarge.kcx", std::string(600 * 1024 + 3, 'x'));

    EXPECT_EQ(errorOf([&] { fixed.readCipheredFileContents("/foreign.kcx"); }), "unable to decrypt cipher text");
    EXPECT_EQ(errorOf([&] { g_resources.readCipheredFileContents("/odd.kcx"); }), "unable to decrypt cipher text");
    EXPECT_EQ(errorOf([&] { g_resources.readCipheredFileContents("/oddlarge.kcx"); }), "unable to decrypt cipher text");
    EXPECT_EQ(errorOf([&] {
                  g_resources.readCipheredFileContents("/missing.kcx");
              }).rfind("unable to open file '/missing.kcx': ", 0),
              0u);
}

TEST_F(CipheredFilesTest, MachinesAreRegisteredOncePerType)
{
    ResourceManager manager;
    const std::string key0(32, '0'), iv0(16, '0'), key1(32, '1'), iv1(16, '1');
    manager.addMachine(key0, iv0, 0);
    // A second machine of the same type is refused with a printed notice, not an exception, and
    // the first one stays in force, as the next check shows.
    EXPECT_EQ(stdoutOf([&] { manager.addMachine(key1, iv1, 0); }), "[addMachine]: Machine type already exists.\n");
    EXPECT_EQ(manager.getMachine(0).encipher("x"), Machine(key0, iv0, 0).encipher("x"));

    manager.addMachine(key1, iv1, 1);
    manager.addMachine(key1, iv1, 2);
    // The fourth machine brings a notice but is stored all the same, so getMachine(3) works.
    EXPECT_EQ(stdoutOf([&] { manager.addMachine(key1, iv0, 3); }), "[addMachine]: Too many machines.\n");
    EXPECT_EQ(manager.getMachine(3).encipher("x"), Machine(key1, iv0, 3).encipher("x"));
    EXPECT_EQ(errorOf([&] { manager.getMachine(4); }), "unable to get machine by type '4'");
}

TEST_F(CipheredFilesTest, TheThingMachineComesFromTheMessage)
{
    const BuildKeys& keys = buildKeys();
    ResourceManager manager;
    // Without a type-0 machine nothing happens.
    manager.addMachineFromMsg(std::string(64, 'm'));
    EXPECT_THROW(manager.getMachine(1), stdext::exception);

    manager.addMachine(unhex(keys.key0), unhex(keys.iv0), 0);
    EXPECT_EQ(errorOf([&] { manager.addMachineFromMsg(undecipherable(manager.getMachine(0))); }),
              "unable to decrypt cipher text");
    // A message of fewer than 48 plain bytes adds no machine.
    manager.addMachineFromMsg(manager.getMachine(0).encipher(std::string(47, 'k')));
    EXPECT_THROW(manager.getMachine(1), stdext::exception);

    // The build's message gives the keys the key-material tool derives.
    EXPECT_EQ(g_resources.getMachine(1).encipher("sprite"),
              Machine(unhex(keys.key1), unhex(keys.iv1), 1).encipher("sprite"));
    // Both build machines are already registered here, so adding them again prints the notice
    // twice.
    const std::string out = stdoutOf([] { g_resources.addBuildMachines(); });
    EXPECT_EQ(out, "[addMachine]: Machine type already exists.\n[addMachine]: Machine type already exists.\n");
}

} // namespace
