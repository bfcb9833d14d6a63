/*
 * Checks how sprite files are read, from the raw bytes up to the manager that hands out images.
 * The tests build files from small made-up pictures or field by field, then either write them
 * enciphered and load them through g_sprites, or pass the bytes straight to readSprHeader and
 * decodeSprite. The layout in force has to match the one a file is written with, so it is set
 * first. Broken input is judged by what comes out: a thrown message from the free functions, and
 * false or null with a log line from the manager.
 */
#include "clienttesting.h"

#include <client/game.h>
#include <client/spritemanager.h>
#include <support/thrown.h>

using namespace appearance;

namespace {

// The three bytes before a record's size, which readers skip.
const std::string s_skipped(3, '\0');

// A picture with a few runs: a red top-left pixel, a half-transparent green
// stripe in row 5 and an opaque blue bottom-right pixel.
std::vector<uint8> patternPicture()
{
    // 32 by 32 pixels of four bytes, all transparent to begin with. The marks make runs of 1, 17
    // and 1 shown pixels with 162 and 843 hidden ones between them, so a decoder that miscounts by
    // one pixel puts the last mark in the wrong place.
    std::vector<uint8> rgba(4096, 0);
    const auto set = [&](int pixel, uint8 r, uint8 g, uint8 b, uint8 a) {
        rgba[pixel * 4] = r, rgba[pixel * 4 + 1] = g, rgba[pixel * 4 + 2] = b, rgba[pixel * 4 + 3] = a;
    };
    set(0, 255, 0, 0, 255);
    for (int x = 3; x < 20; ++x)
        set(5 * 32 + x, 0, 200, 0, 128);
    set(1023, 0, 0, 255, 255);
    return rgba;
}

// The picture as the file without alpha keeps it: every shown pixel opaque.
std::vector<uint8> opaque(std::vector<uint8> rgba)
{
    // Byte 3 is the first alpha, and each step is one pixel. Alpha 0 stays 0, since a hidden pixel
    // is hidden in both kinds of file; the stripe's 128 becomes 255.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 0)
            rgba[i] = 255;
    return rgba;
}

// A null image gives an empty vector, so a missing sprite fails the comparison with a 4096-byte
// picture instead of crashing the test.
std::vector<uint8> pixelsOf(const ImagePtr& image)
{
    return image ? image->getPixels() : std::vector<uint8>();
}

} // namespace

class SpriteManagerTest : public ClientFilesTest
{
protected:
    void loadSprites(const Spr& spr, const Layout& layout)
    {
        // The same layout goes to both sides: here to the loader, below to the writer. If they
        // differed, the width of the count or the bytes per pixel would not agree. Each call
        // rewrites the same path, so a second call is also a reload over a loaded file.
        useLayout(layout);
        writeEnciphered("/things/sprites.kspx", sprFile(spr, layout));
        ASSERT_TRUE(g_sprites.loadSpr("/things/sprites"));
    }
};

TEST_F(SpriteManagerTest, SpritesDecodeWithAndWithoutAlpha)
{
    const Spr spr{0xABCD0123, {patternPicture(), std::nullopt, solidPicture(1, 2, 3)}};
    for (int version : {740, 760, 800, 900, 1090}) {
        for (bool features : {false, true}) {
            const Layout layout{version, features, features};
            loadSprites(spr, layout);
            EXPECT_TRUE(g_sprites.isLoaded());
            EXPECT_EQ(g_sprites.getSprSignature(), 0xABCD0123u);
            EXPECT_EQ(g_sprites.getSpritesCount(), 3);
            const ImagePtr first = g_sprites.getSpriteImage(1);
            ASSERT_TRUE(first);
            EXPECT_EQ(first->getSize(), Size(32, 32));
            EXPECT_EQ(first->getBpp(), 4);
            // Without alpha in the file the stripe's 128 cannot be kept and comes back as 255.
            EXPECT_EQ(first->getPixels(), features ? patternPicture() : opaque(patternPicture()));
            EXPECT_FALSE(g_sprites.getSpriteImage(2)); // empty
            EXPECT_EQ(pixelsOf(g_sprites.getSpriteImage(3)), solidPicture(1, 2, 3));
            // Ids run from 1 to the sprite count, so with three sprites 0 and 4 are the nearest
            // ones outside. They give null without a log line, as the empty sprite does.
            for (int id : {0, -1, 4, 100000})
                EXPECT_FALSE(g_sprites.getSpriteImage(id)) << id;
        }
    }
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SpriteManagerTest, TheTableFollowsTheHeader)
{
    // One run: no transparent pixel, one coloured pixel.
    const std::string plain = u16(0) + u16(1) + "\x10\x20\x30";
    const std::string withAlpha = u16(0) + u16(1) + "\x10\x20\x30\x40";
    const struct
    {
        bool u32Count, alpha;
        std::string runs;
        std::size_t table;
    } cases[] = {{false, false, plain, 6}, {true, false, plain, 8}, {false, true, withAlpha, 6}};
    for (const auto& c : cases) {
        // Guards the literals: two 16-bit run lengths and one pixel make 4 + 3 = 7 bytes, or 4 + 4
        // = 8 with alpha.
        ASSERT_EQ(c.runs.size(), c.alpha ? 8u : 7u);
        const std::string head = u32(9) + (c.u32Count ? u32(1) : u16(1));
        ASSERT_EQ(head.size(), c.table);
        // Addresses count from the start of the file. This one points just past the one-entry
        // table: 6 + 4 = 10, or 8 + 4 = 12 with the 32-bit count.
        const std::string file = head + u32(static_cast<uint32>(c.table + 4)) + s_skipped + u16(c.runs.size()) + c.runs;
        const SprFormat format{c.u32Count, c.alpha};
        const SprHeader header = readSprHeader(file, format);
        EXPECT_EQ(header.tableOffset, c.table);
        std::vector<uint8> rgba(4096, 0);
        ASSERT_TRUE(decodeSprite(file, header, format, 1, rgba.data()));
        EXPECT_EQ(std::vector<uint8>(rgba.begin(), rgba.begin() + 4),
                  (std::vector<uint8>{0x10, 0x20, 0x30, uint8(c.alpha ? 0x40 : 0xFF)}));
        EXPECT_EQ(std::count(rgba.begin() + 4, rgba.end(), 0), 4092);
    }
}

TEST_F(SpriteManagerTest, HostileRecordsAreCutOrRefused)
{
    const SprFormat format{false, false};
    // Signature, 16-bit count and one address take 4 + 2 + 4 = 10 bytes, so a record put right
    // behind them has address 10.
    const auto fileWith = [](uint32 address, const std::string& record) {
        return u32(1) + u16(1) + u32(address) + record;
    };
    std::vector<uint8> rgba(4096, 0);
    // A run of 2000 coloured pixels stops at the picture's end.
    std::string longRun = u16(0) + u16(2000);
    for (int i = 0; i < 2000; ++i)
        longRun += "\x01\x02\x03";
    // The size field is true, 4 + 2000 * 3 = 6004 bytes, so what ends the run is the picture's
    // 1024 pixels and not the end of the data.
    std::string file = fileWith(10, s_skipped + u16(longRun.size()) + longRun);
    ASSERT_TRUE(decodeSprite(file, readSprHeader(file, format), format, 1, rgba.data()));
    EXPECT_EQ(rgba, opaque(solidPicture(1, 2, 3)));
    // As do 60000 transparent pixels before a coloured one.
    rgba.assign(4096, 0);
    file = fileWith(10, s_skipped + u16(7) + u16(60000) + u16(1) + "\x01\x02\x03");
    ASSERT_TRUE(decodeSprite(file, readSprHeader(file, format), format, 1, rgba.data()));
    EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 0), 4096);

    // The offset in a message is where the failed read would have ended. Address 11 skips 3 bytes
    // and reads a 2-byte size, which ends at 16 in a file of 15. In the second case two pixels
    // from offset 19 need 6 bytes and end at 25. In the third, 0xFFFFFFF0 + 5 still fits 32 bits
    // and must not be taken for a small offset.
    const struct
    {
        std::string file;
        const char* error;
    } cases[] = {
        {fileWith(11, s_skipped + u16(7)), "sprite data at offset 16 passes the end of the file (15 bytes)"},
        {fileWith(10, s_skipped + u16(7) + u16(0) + u16(2) + "\x01\x02\x03"),
         "sprite data at offset 25 passes the end of the file (22 bytes)"},
        {fileWith(0xFFFFFFF0u, ""), "sprite data at offset 4294967285 passes the end of the file (10 bytes)"},
    };
    for (const auto& c : cases) {
        rgba.assign(4096, 0);
        EXPECT_EQ(thrownMessage([&] { decodeSprite(c.file, readSprHeader(c.file, format), format, 1, rgba.data()); }),
                  c.error);
    }
    // An address into the table reads whatever lies there, never past the file.
    file = fileWith(2, std::string(40, '\x01'));
    // Address 2 puts the size field on bytes 5 and 6, the last of the count and the first of the
    // table entry. Searching with rfind from position 0 makes this a test of the message's
    // beginning only.
    EXPECT_EQ(thrownMessage([&] {
                  decodeSprite(file, readSprHeader(file, format), format, 1, rgba.data());
              }).rfind("sprite data at offset ", 0),
              0u);
}

TEST_F(SpriteManagerTest, CountsTheFileCannotHoldAreRefusedAtLoad)
{
    // The second member gives the files a 32-bit count. That lets the first file claim 2^32 - 1
    // sprites, and it is why reading the count of the 4-byte file ends at offset 8.
    useLayout(Layout{1090, true});
    // Collects what the load event reports. Refused loads add nothing, so the list ends as the one
    // good file, with the extension that was left out of the call.
    runLua("heard = {} g_sprites.onLoadSpr = function(file) table.insert(heard, file) end");
    // 2^32 - 1 sprites claimed by 12 bytes: the table alone would pass 16 GiB.
    writeEnciphered("/huge.kspx", u32(7) + u32(0xFFFFFFFFu) + u32(0));
    writeEnciphered("/short.kspx", u32(7));
    EXPECT_FALSE(g_sprites.loadSpr("/huge"));
    EXPECT_FALSE(g_sprites.isLoaded());
    EXPECT_EQ(g_sprites.getSpritesCount(), 0);
    EXPECT_FALSE(g_sprites.getCachedSpriteImage(1));
    EXPECT_FALSE(g_sprites.loadSpr("/short.kspx"));
    EXPECT_FALSE(g_sprites.loadSpr("/missing"));
    writeEnciphered("/ok.kspx", sprFile(Spr{7, {solidPicture(9, 9, 9)}}, Layout{1090, true}));
    EXPECT_TRUE(g_sprites.loadSpr("/ok"));
    EXPECT_EQ(evalLua("table.concat(heard, ',')"), "/ok.kspx");

    const auto& lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ERROR: Failed to load sprites from '/huge.kspx': the address table of 4294967295 sprites "
                        "passes the end of the file (12 bytes)");
    EXPECT_EQ(lines[1], "ERROR: Failed to load sprites from '/short.kspx': sprite data at offset 8 passes the end "
                        "of the file (4 bytes)");
    EXPECT_EQ(lines[2].rfind("ERROR: Failed to load sprites from '/missing.kspx': unable to open file", 0), 0u);
}

TEST_F(SpriteManagerTest, BrokenRecordsAreLoggedAndGiveNull)
{
    useLayout(Layout{1090});
    // Sprite 1 points past the end; sprite 2 is fine.
    std::string file = sprFile(Spr{7, {solidPicture(1, 1, 1), solidPicture(2, 2, 2)}}, Layout{1090});
    // With a 16-bit count the table starts at 4 + 2 = 6, so these four bytes are sprite 1's
    // address. Loading does not follow the addresses and still succeeds; the error comes when the
    // sprite is asked for, at 50000 + 3 + 2 = 50005.
    file.replace(6, 4, u32(50000));
    writeEnciphered("/broken.kspx", file);
    ASSERT_TRUE(g_sprites.loadSpr("/broken"));
    EXPECT_FALSE(g_sprites.getSpriteImage(1));
    EXPECT_TRUE(g_sprites.getSpriteImage(2));
    EXPECT_EQ(logLines(), std::vector<std::string>{"ERROR: Failed to get sprite id 1: sprite data at offset 50005 "
                                                   "passes the end of the file (" +
                                                   std::to_string(file.size()) + " bytes)"});
}

TEST_F(SpriteManagerTest, TheCacheBelongsToTheFileItWasMadeFrom)
{
    // Filled before any file: empty, but not for ever.
    EXPECT_FALSE(g_sprites.getCachedSpriteImage(1));
    loadSprites(Spr{1, {solidPicture(10, 0, 0), std::nullopt}}, Layout{1090});
    EXPECT_EQ(pixelsOf(g_sprites.getCachedSpriteImage(1)), solidPicture(10, 0, 0));
    // Null for an empty sprite, an id past the count and id 0 alike.
    EXPECT_FALSE(g_sprites.getCachedSpriteImage(2));
    EXPECT_FALSE(g_sprites.getCachedSpriteImage(3));
    EXPECT_FALSE(g_sprites.getCachedSpriteImage(0));

    // A version switch loads another file: its pixels, never the old ones.
    loadSprites(Spr{2, {solidPicture(0, 20, 0)}}, Layout{760});
    // Nothing was unloaded in between, so the load itself has to drop the cached image of id 1.
    EXPECT_EQ(pixelsOf(g_sprites.getCachedSpriteImage(1)), solidPicture(0, 20, 0));

    g_sprites.unload();
    EXPECT_FALSE(g_sprites.isLoaded());
    EXPECT_EQ(g_sprites.getSprSignature(), 0u);
    EXPECT_EQ(g_sprites.getSpritesCount(), 0);
    EXPECT_FALSE(g_sprites.getSpriteImage(1));
    EXPECT_FALSE(g_sprites.getCachedSpriteImage(1));
    runLua("g_sprites.unload()");
    EXPECT_EQ(evalLua("tostring(g_sprites.isLoaded()) .. g_sprites.getSpritesCount() .. g_sprites.getSprSignature()"),
              "false00");
}
