// The minimap over tiles of our own item types: what it records of a tile,
// its block and tile indexes, drawing on the recording painter, the
// conversions between screen and map, importing pictures, and its cache file
// written by the tests' own QZMM writer and enciphered as the data files are.
#include "clienttesting.h"
#include "qzmmfiles.h"
#include "support/graphics/pngtools.h"
#include "support/graphics/recordingpainter.h"

#include <client/item.h>
#include <client/map.h>
#include <client/minimap.h>
#include <client/shadermanager.h>
#include <client/thingtypemanager.h>
#include <client/tile.h>
#include <framework/core/filestream.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>

#include <algorithm>
#include <cmath>

using namespace appearance;

namespace {

enum : uint16 { Ground = 100, SlowGround, FastGround, Wall, Obstacle, Colored, Loose };

Dat minimapThings()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(150)}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(2551)}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrNotWalkable, ""}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrNotPathable, ""}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}, Attr{ThingAttrMinimapColor, u16(0x0017)}}});
    items.push_back(appearance::Thing{});
    return dat;
}

TilePtr tileOf(const Position& pos, std::initializer_list<uint16> items)
{
    const TilePtr tile(new Tile(pos));
    for (uint16 id : items)
        tile->addThing(Item::create(id), -1);
    return tile;
}

std::string tileBytes(const MinimapTile& tile)
{
    return {char(tile.flags), char(tile.color), char(tile.speed)};
}

MinimapTile record(uint8 flags, uint8 color, uint8 speed)
{
    MinimapTile tile;
    tile.flags = flags;
    tile.color = color;
    tile.speed = speed;
    return tile;
}

} // namespace

class MinimapTest : public ClientFilesTest
{
protected:
    void SetUp() override
    {
        ClientFilesTest::SetUp();
        useLayout(Layout{1090});
        writeEnciphered("/things/items.kdpx", datFile(minimapThings(), Layout{1090}));
        ASSERT_TRUE(g_things.loadDat("/things/items"));
        ASSERT_TRUE(g_resources.setWriteDir(m_root));
        logLines();
        m_logs.clear();
    }
    void TearDown() override
    {
        g_minimap.clean();
        ClientFilesTest::TearDown();
    }

    bool logged(const std::string& text)
    {
        const auto& lines = logLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(MinimapTest, RecordsWhatTheMapHoldsAtAPosition)
{
    struct Case
    {
        const char* what;
        std::vector<uint16> items; // empty: the map reported no tile
        bool noTile;
        MinimapTile expected;
    };
    const std::vector<Case> cases = {
        {"plain ground", {Ground}, false, record(1, 255, 10)},
        {"ground speed 150 rounds to 15", {SlowGround}, false, record(1, 255, 15)},
        {"ground speed 2551 stops at 255", {FastGround}, false, record(1, 255, 255)},
        {"no ground: not walkable, speed of 100", {Loose}, false, record(1 | 4, 255, 10)},
        {"a wall", {Ground, Wall}, false, record(1 | 4, 255, 10)},
        {"an obstacle to paths", {Ground, Obstacle}, false, record(1 | 2, 255, 10)},
        {"the ground's colour", {Colored}, false, record(1, 0x17, 10)},
        {"no tile", {}, true, record(8, 255, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Minimap minimap;
        const Position pos(1000, 2000, 7);
        TilePtr tile;
        if (!c.noTile) {
            tile = TilePtr(new Tile(pos));
            for (uint16 id : c.items)
                tile->addThing(Item::create(id), -1);
        }
        minimap.updateTile(pos, tile);
        ASSERT_TRUE(minimap.hasBlock(pos));
        EXPECT_EQ(tileBytes(minimap.getTile(pos)), tileBytes(c.expected));
        EXPECT_TRUE(minimap.getBlock(pos).shouldSave());
        // Its neighbours stay as they were made.
        EXPECT_EQ(tileBytes(minimap.getTile(Position(1001, 2000, 7))), tileBytes(MinimapTile()));
    }
}

TEST_F(MinimapTest, OnlyAChangedColourRebuildsTheBlocksPicture)
{
    Minimap minimap;
    const Position pos(70, 80, 6);
    minimap.updateTile(pos, nullptr);
    MinimapBlock& block = minimap.getBlock(pos);
    // Nothing to show: no texture, and nothing left to rebuild.
    EXPECT_EQ(block.getTexture(), nullptr);
    EXPECT_FALSE(block.mustUpdate());

    minimap.updateTile(pos, nullptr);
    EXPECT_FALSE(block.mustUpdate()) << "the colour stayed 255";
    minimap.updateTile(pos, tileOf(pos, {Ground, Wall}));
    EXPECT_FALSE(block.mustUpdate()) << "flags and speed are not drawn";
    minimap.updateTile(pos, tileOf(pos, {Colored}));
    EXPECT_TRUE(block.mustUpdate());
    minimap.updateTile(pos, nullptr);
    EXPECT_EQ(block.getTexture(), nullptr);
    EXPECT_FALSE(block.mustUpdate());
    minimap.setIgnoredColor(0x17);
    EXPECT_TRUE(block.mustUpdate());
    EXPECT_EQ(minimap.getIgnoredColor(), 0x17);
}

TEST_F(MinimapTest, BlockAndTileIndexes)
{
    struct Case
    {
        Position pos;
        uint32 index;
        Position topLeft;
        int tileIndex;
    };
    const std::vector<Case> cases = {
        {Position(130, 70, 7), 1026, Position(128, 64, 7), 386},
        {Position(0, 0, 0), 0, Position(0, 0, 0), 0},
        {Position(63, 64, 3), 1024, Position(0, 64, 3), 63},
        {Position(64, 63, 3), 1, Position(64, 0, 3), 63 * 64},
        {Position(65535, 65535, 15), 1023 * 1024 + 1023, Position(65472, 65472, 15), 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos);
        EXPECT_EQ(MinimapBlock::indexOf(c.pos), c.index);
        EXPECT_EQ(MinimapBlock::topLeftOf(c.index, c.pos.z), c.topLeft);
        EXPECT_EQ(MinimapBlock::tileIndexOf(c.pos), c.tileIndex);
    }
    Minimap minimap;
    minimap.updateTile(Position(130, 70, 7), tileOf(Position(130, 70, 7), {Colored}));
    EXPECT_EQ(minimap.getBlock(Position(128, 64, 7)).getTiles()[386].color, 0x17);
    EXPECT_FALSE(minimap.hasBlock(Position(130, 70, 6)));
    // Floors above 15 hold nothing.
    EXPECT_EQ(tileBytes(minimap.getTile(Position(130, 70, 16))), tileBytes(MinimapTile()));
    minimap.updateTile(Position(130, 70, 16), tileOf(Position(130, 70, 16), {Colored}));
    EXPECT_FALSE(minimap.hasBlock(Position(130, 70, 0)));
}

TEST_F(MinimapTest, ScreenAndMapCoordinates)
{
    Minimap minimap;
    const Rect screen(10, 20, 200, 100);
    const Position center(1000, 1000, 7);
    // 100 columns and 50 rows: the map rect starts at 951, 976.
    EXPECT_EQ(minimap.getTilePoint(center, screen, center, 2.0f), Point(10 + 99, 20 + 49));
    EXPECT_EQ(minimap.getTilePoint(Position(951, 976, 7), screen, center, 2.0f), Point(11, 21));
    EXPECT_EQ(minimap.getTilePosition(Point(10 + 99, 20 + 49), screen, center, 2.0f), center);
    EXPECT_EQ(minimap.getTilePosition(Point(10, 20), screen, center, 2.0f), Position(951, 976, 7));

    struct Case
    {
        Rect screen;
        Position center;
        float scale;
    };
    const std::vector<Case> cases = {
        {Rect(10, 20, 200, 100), Position(1000, 1000, 7), 2.0f},
        {Rect(0, 0, 201, 99), Position(500, 700, 3), 1.0f},
        {Rect(-30, 5, 157, 91), Position(64, 64, 0), 3.0f},
        {Rect(7, 7, 33, 65), Position(30000, 40000, 15), 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.left() << "," << c.screen.top() << " scale " << c.scale);
        int shown = 0;
        for (int dy = -12; dy <= 12; dy += 3) {
            for (int dx = -12; dx <= 12; dx += 3) {
                const Position pos = c.center.translated(dx, dy);
                const Point point = minimap.getTilePoint(pos, c.screen, c.center, c.scale);
                // Only what the rect shows maps back.
                if (!c.screen.contains(point))
                    continue;
                ++shown;
                EXPECT_EQ(minimap.getTilePosition(point, c.screen, c.center, c.scale), pos);
                const Rect rect = minimap.getTileRect(pos, c.screen, c.center, c.scale);
                const int side = int(32 * c.scale);
                EXPECT_EQ(rect.width(), side);
                EXPECT_EQ(rect.topLeft(), point - Point((side - 1) / 2, (side - 1) / 2));
            }
        }
        EXPECT_GT(shown, 8);
    }

    const Rect invalid(10, 10, 0, 5);
    EXPECT_EQ(minimap.getTilePoint(center, invalid, center, 2.0f), Point(-1, -1));
    EXPECT_EQ(minimap.getTilePosition(Point(10, 10), invalid, center, 2.0f), Position());
    EXPECT_EQ(minimap.getTileRect(center, invalid, center, 2.0f), Rect(0, 0, -1, -1));
    const Position above(1000, 1000, 6);
    EXPECT_EQ(minimap.getTilePoint(above, screen, center, 2.0f), Point(-1, -1));
    EXPECT_EQ(minimap.getTileRect(above, screen, center, 2.0f), Rect(0, 0, -1, -1));
    // Scales no screen uses, and rects larger than any, show nothing.
    for (float scale : {0.0f, -2.0f, 1.0f / 2048, 5000.0f, std::nanf("")}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        EXPECT_EQ(minimap.getTilePoint(center, screen, center, scale), Point(-1, -1));
        EXPECT_EQ(minimap.getTilePosition(Point(10, 10), screen, center, scale), Position());
        EXPECT_EQ(minimap.getTileRect(center, screen, center, scale), Rect(0, 0, -1, -1));
    }
    EXPECT_EQ(minimap.getTilePoint(center, Rect(0, 0, 1 << 21, 100), center, 1.0f), Point(-1, -1));
    // A point from far away stays far away.
    EXPECT_EQ(minimap.getTilePosition(Point(2147483000, 20), screen, center, 1.0f / 1024).z, 7);
    // A point left of the map's first column wraps as the map's 16-bit coordinates do.
    EXPECT_EQ(minimap.getTilePosition(Point(10, 20), screen, Position(10, 10, 7), 2.0f).x, 65535 - 38);
}

TEST_F(MinimapTest, ImportsAPictureIntoTheTilesNotSeenYet)
{
    // Pixels left to right: white, #3300cc (skipped), transparent red
    // (skipped), #336699, and half-bright grey.
    const pngtest::Bytes rgba = {255, 255, 255,  255,  0x33, 0x00, 0xCC, 255, 255, 0,
                                 0,   0,   0x33, 0x66, 0x99, 255,  128,  128, 128, 255};
    const std::string file = tmp.file("picture.kfx");
    pngtest::writeFile(file, pngtest::encodeWithLibpng(5, 1, pngtest::Format{}, rgba));

    struct Case
    {
        const char* what;
        float factor;
        std::vector<int> colors; // per pixel, -1: left as it was
    };
    const std::vector<Case> cases = {
        {"as it is", 1.0f, {215, -1, -1, 1 * 36 + 2 * 6 + 3, 2 * 36 + 2 * 6 + 2}},
        {"a factor of 0.01 or less counts as 1", 0.0f, {215, -1, -1, 1 * 36 + 2 * 6 + 3, 2 * 36 + 2 * 6 + 2}},
        // 255 x 2 = 510, modulo 256 254, divided by 51: 4. The skipped
        // colour is judged after the factor: #3300cc doubled is kept.
        {"doubled", 2.0f, {4 * 36 + 4 * 6 + 4, 2 * 36 + 0 + 2, -1, 2 * 36 + 4 * 6 + 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Minimap minimap;
        const Position topLeft(65534, 100, 7);
        ASSERT_TRUE(minimap.loadImage(file, topLeft, c.factor));
        for (int x = 0; x < 5; ++x) {
            const Position pos(uint16(topLeft.x + x), 100, 7);
            EXPECT_EQ(int(minimap.getTile(pos).color), c.colors[x] < 0 ? 255 : c.colors[x]) << "pixel " << x;
            EXPECT_EQ(minimap.getTile(pos).flags, 0);
        }
        // The sums wrap at 65536: the third pixel's block is the floor's first.
        EXPECT_TRUE(minimap.hasBlock(Position(2, 100, 7)));
        EXPECT_TRUE(minimap.getBlock(Position(1, 100, 7)).shouldSave());
    }

    Minimap minimap;
    const Position seen(500, 500, 7);
    minimap.updateTile(seen, tileOf(seen, {Colored}));
    ASSERT_TRUE(minimap.loadImage(file, seen, 1.0f));
    EXPECT_EQ(tileBytes(minimap.getTile(seen)), tileBytes(record(1, 0x17, 10))) << "the game's tile wins";
    EXPECT_EQ(minimap.getTile(seen.translated(3, 0)).color, 1 * 36 + 2 * 6 + 3);

    EXPECT_FALSE(minimap.loadImage(tmp.file("missing"), seen, 1.0f));
    EXPECT_TRUE(logged("failed to load QZMM minimap"));
}

TEST_F(MinimapTest, CacheFileRoundTrip)
{
    struct Case
    {
        const char* what;
        bool full;
    };
    for (const Case& c : {Case{"discoverable", false}, Case{"full", true}}) {
        SCOPED_TRACE(c.what);
        Minimap minimap;
        const std::vector<Position> positions = {Position(130, 70, 7), Position(0, 0, 0), Position(65535, 65535, 15),
                                                 Position(131, 70, 7), Position(4000, 9000, 8)};
        minimap.updateTile(positions[0], tileOf(positions[0], {Colored}));
        minimap.updateTile(positions[1], tileOf(positions[1], {SlowGround, Wall}));
        minimap.updateTile(positions[2], nullptr);
        minimap.updateTile(positions[3], tileOf(positions[3], {FastGround, Obstacle}));
        minimap.updateTile(positions[4], tileOf(positions[4], {Loose}));
        // A block that only a look-up made is no information to keep.
        minimap.getBlock(Position(2000, 2000, 1));
        ASSERT_TRUE(minimap.saveQzmm("/cache", c.full));

        // The file is enciphered with the general key; its header is the format's.
        const BuildKeys& keys = buildKeys();
        const std::string plain = opensslDecipher(keys.key0, keys.iv0, m_root + "/cache.kox");
        qzmm::Header header;
        header.full = c.full;
        EXPECT_EQ(plain.substr(0, qzmm::header(header).size()), qzmm::header(header));
        EXPECT_EQ(plain.substr(plain.size() - 5), qzmm::endMarker());

        Minimap loaded;
        ASSERT_TRUE(loaded.loadQzmm("/cache"));
        EXPECT_EQ(loaded.isFull(), c.full);
        for (const Position& pos : positions)
            EXPECT_EQ(tileBytes(loaded.getTile(pos)), tileBytes(minimap.getTile(pos))) << pos;
        EXPECT_FALSE(loaded.hasBlock(Position(2000, 2000, 1)));
        const std::vector<MinimapTile> before(minimap.getBlock(positions[0]).getTiles().begin(),
                                              minimap.getBlock(positions[0]).getTiles().end());
        const std::vector<MinimapTile> after(loaded.getBlock(positions[0]).getTiles().begin(),
                                             loaded.getBlock(positions[0]).getTiles().end());
        EXPECT_TRUE(before == after);

        // A full minimap ignores the game, and saving it over its own file keeps every block.
        loaded.updateTile(positions[0], nullptr);
        EXPECT_EQ(loaded.getTile(positions[0]).color, c.full ? 0x17 : 255);
        ASSERT_TRUE(loaded.saveQzmm("/cache.kox", c.full));
        Minimap again;
        ASSERT_TRUE(again.loadQzmm("/cache.kox"));
        for (const Position& pos : positions)
            EXPECT_TRUE(again.hasBlock(pos)) << pos;
    }
}

TEST_F(MinimapTest, LoadsWhatACacheFileHoldsAndRefusesTheRest)
{
    const std::string seenTiles = qzmm::uniformTiles(1, 0x17, 10);
    const qzmm::Block first = qzmm::block(0, 0, 7, seenTiles);
    const qzmm::Block second = qzmm::block(128, 64, 7, qzmm::uniformTiles(1, 0x20, 15));
    qzmm::Block third = qzmm::block(640, 640, 7, seenTiles);
    const auto blocksWith = [&](const qzmm::Block& last) { return std::vector<qzmm::Block>{first, second, last}; };
    const std::string good = qzmm::file(qzmm::Header(), blocksWith(third));

    qzmm::Header badMagic;
    badMagic.magic = "QZMX";
    qzmm::Header version2;
    version2.version = 2;
    version2.full = true;
    qzmm::Header padded;
    padded.padding = std::string(17, 'x');
    qzmm::Block shortInflate = qzmm::block(640, 640, 7, seenTiles.substr(0, qzmm::TileBytes - 3));
    qzmm::Block longInflate = qzmm::block(640, 640, 7, seenTiles + "abc");
    qzmm::Block tooLong = third;
    tooLong.bytes += std::string(12305 - tooLong.bytes.size(), '\0');
    qzmm::Block garbage{640, 640, 7, std::string(40, 'g')};
    qzmm::Block offGrid = qzmm::block(650, 700, 7, seenTiles);
    qzmm::Block highFloor = qzmm::block(640, 640, 16, seenTiles);

    struct Case
    {
        const char* what;
        std::string bytes;
        bool result;
        bool third; // the third block's tiles arrived
        bool firstTwo;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"three blocks", good, true, true, true, ""},
        {"blocks after some padding", qzmm::file(padded, blocksWith(third)), true, true, true, ""},
        {"a wrong magic", qzmm::file(badMagic, blocksWith(third)), false, false, false, "invalid QZMM file"},
        {"version 2", qzmm::file(version2, blocksWith(third)), false, false, false, "QZMM version not supported"},
        {"a block that inflates short", qzmm::file(qzmm::Header(), blocksWith(shortInflate)), false, false, true,
         "does not inflate to its 4096 tiles"},
        {"a block that inflates long", qzmm::file(qzmm::Header(), blocksWith(longInflate)), false, false, true,
         "does not inflate to its 4096 tiles"},
        {"a block that is no zlib stream", qzmm::file(qzmm::Header(), blocksWith(garbage)), false, false, true,
         "does not inflate to its 4096 tiles"},
        {"a block longer than the bound", qzmm::file(qzmm::Header(), blocksWith(tooLong)), false, false, true,
         "is 12305 bytes long"},
        {"a block off the 64-tile grid lands in its block", qzmm::file(qzmm::Header(), blocksWith(offGrid)), true, true,
         true, ""},
        {"a floor above 15 ends the blocks", qzmm::file(qzmm::Header(), blocksWith(highFloor)), true, false, true, ""},
        {"cut inside the third block", good.substr(0, good.size() - 5 - 10), false, false, true,
         "failed to load QZMM minimap"},
        {"cut before the end marker", good.substr(0, good.size() - 5), false, true, true,
         "failed to load QZMM minimap"},
        {"cut inside the header", good.substr(0, 9), false, false, false, "failed to load QZMM minimap"},
        {"empty", "", false, false, false, "invalid QZMM file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_logs.clear();
        writeEnciphered("/minimap.kox", c.bytes);
        Minimap minimap;
        EXPECT_EQ(minimap.loadQzmm("/minimap"), c.result);
        EXPECT_EQ(minimap.getTile(Position(10, 10, 7)).color, c.firstTwo ? 0x17 : 255);
        EXPECT_EQ(minimap.getTile(Position(130, 70, 7)).color, c.firstTwo ? 0x20 : 255);
        EXPECT_EQ(minimap.getTile(Position(641, 641, 7)).color, c.third ? 0x17 : 255);
        if (!c.log.empty()) {
            EXPECT_TRUE(logged(c.log)) << c.log;
        }
        // A refused block leaves no empty block behind.
        if (!c.third) {
            EXPECT_FALSE(minimap.hasBlock(Position(641, 641, 7)));
        }
    }

    Minimap version;
    writeEnciphered("/minimap.kox", qzmm::file(version2, blocksWith(third)));
    EXPECT_FALSE(version.loadQzmm("/minimap"));
    EXPECT_TRUE(version.isFull()) << "the full word is read before the version is refused";

    m_logs.clear();
    EXPECT_FALSE(Minimap().loadQzmm("/nowhere"));
    EXPECT_TRUE(logged("unable to load minimap qzmm file"));
}

TEST_F(MinimapTest, ScriptsReachTheGlobalMinimapAndTheMapsPathFinder)
{
    writeEnciphered("/scripted.kox", qzmm::file(qzmm::Header(), {qzmm::block(0, 0, 7, qzmm::uniformTiles(1, 3, 10))}));
    EXPECT_EQ(evalLua("tostring(g_minimap.loadQzmm('/scripted'))"), "true");
    EXPECT_EQ(g_minimap.getTile(Position(5, 5, 7)).color, 3);
    EXPECT_EQ(evalLua("select('#', g_minimap.saveImage('/picture', {x = 0, y = 0, width = 10, height = 10}))"), "0");
    runLua("g_minimap.saveQzmm('/scripted-again', false)");
    EXPECT_TRUE(g_resources.fileExists("/scripted-again.kox"));
    EXPECT_EQ(evalLua("tostring(g_minimap.loadImage('/none.png', {x = 0, y = 0, z = 7}, 1))"), "false");
    runLua("g_minimap.clean()");
    EXPECT_FALSE(g_minimap.hasBlock(Position(5, 5, 7)));

    // Two seen tiles in a row on the minimap: one step east.
    g_minimap.getBlock(Position(5, 5, 7)).getTile(Position(5, 5, 7)) = record(1, 3, 10);
    g_minimap.getBlock(Position(6, 5, 7)).getTile(Position(6, 5, 7)) = record(1, 3, 10);
    EXPECT_EQ(evalLua("(function() local dirs, result = g_map.findPath({x = 5, y = 5, z = 7}, {x = 6, y = 5, z = 7}, "
                      "100, 0) return #dirs .. ' ' .. dirs[1] .. ' ' .. result end)()"),
              "1 1 0");
    EXPECT_EQ(evalLua("(function() local dirs, result = g_map.findPath({x = 5, y = 5, z = 7}, {x = 5, y = 5, z = 7}, "
                      "100, 0) return #dirs .. ' ' .. result end)()"),
              "0 1");
}

// Drawing: the blocks that meet the screen rect, each where the visible area
// puts it, on the recording painter under a real context (textures need one).
class MinimapDrawTest : public ClientThingsTest
{
protected:
    void TearDown() override
    {
        g_minimap.clean();
        ClientThingsTest::TearDown();
    }

    void colorBlock(Minimap& minimap, int x, int y, int z, uint8 color)
    {
        MinimapBlock& block = minimap.getBlock(Position(x, y, z));
        for (MinimapTile& tile : block.getTiles())
            tile = record(1, color, 10);
        block.setMustUpdate();
    }
};

TEST_F(MinimapDrawTest, DrawsTheBlocksAroundTheCentre)
{
    Minimap minimap;
    // Around (1000, 1000, 7): blocks from 896 and 960.
    for (int x : {896, 960, 1024, 1088})
        for (int y : {960, 1024, 1088})
            colorBlock(minimap, x, y, 7, 100);
    colorBlock(minimap, 960, 960, 6, 100);
    // A block without any colour has no picture.
    minimap.getBlock(Position(1024, 1024, 7));
    for (MinimapTile& tile : minimap.getBlock(Position(1024, 1024, 7)).getTiles())
        tile = MinimapTile();

    struct Case
    {
        const char* what;
        Rect screen;
        Position center;
        float scale;
        std::vector<Rect> drawn;
    };
    const std::vector<Case> cases = {
        {"200 x 100 at scale 2",
         Rect(10, 20, 200, 100),
         Position(1000, 1000, 7),
         2.0f,
         {Rect(Point(-100, -12), Point(27, 115)), Rect(Point(28, -12), Point(155, 115)),
          Rect(Point(156, -12), Point(283, 115)), Rect(Point(-100, 116), Point(27, 243)),
          Rect(Point(28, 116), Point(155, 243))}},
        // 64 tiles in 32 pixels: 400 columns and 200 rows from 801 and 901,
        // the blocks from 768 and 896 at -16 and -2.
        {"scale 0.5",
         Rect(0, 0, 200, 100),
         Position(1000, 1000, 7),
         0.5f,
         {Rect(Point(48, 30), Point(79, 61)), Rect(Point(80, 30), Point(111, 61)), Rect(Point(112, 30), Point(143, 61)),
          Rect(Point(144, 30), Point(175, 61)), Rect(Point(48, 62), Point(79, 93)), Rect(Point(80, 62), Point(111, 93)),
          Rect(Point(144, 62), Point(175, 93)), Rect(Point(48, 94), Point(79, 125)),
          Rect(Point(80, 94), Point(111, 125)), Rect(Point(112, 94), Point(143, 125)),
          Rect(Point(144, 94), Point(175, 125))}},
        {"scale 1/64: a block is one pixel", Rect(0, 0, 200, 100), Position(1000, 1000, 7), 1.0f / 64, {}},
        {"an invalid rect", Rect(0, 0, 0, 100), Position(1000, 1000, 7), 2.0f, {}},
        {"a centre on floor 16", Rect(0, 0, 200, 100), Position(1000, 1000, 16), 2.0f, {}},
        {"a scale of 0", Rect(0, 0, 200, 100), Position(1000, 1000, 7), 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPainter painter;
        minimap.draw(c.screen, c.center, c.scale, false);
        std::vector<Rect> drawn;
        for (const auto& rect : painter.texturedRects) {
            drawn.push_back(rect.dest);
            EXPECT_EQ(rect.src, Rect(0, 0, 64, 64));
            EXPECT_EQ(rect.texture->getSize(), Size(64, 64));
        }
        EXPECT_EQ(drawn, c.drawn);
        for (const auto& call : painter.calls())
            if (call.name == "drawTexturedRect") {
                EXPECT_EQ(call.clipRect, c.screen);
            }
        EXPECT_TRUE(painter.filledRects.empty());
    }
}

TEST_F(MinimapDrawTest, SepiaWithoutItsProgramWashesEachBlock)
{
    Minimap minimap;
    colorBlock(minimap, 960, 960, 7, 100);
    minimap.setIgnoredColor(100);
    RecordingPainter painter;
    minimap.draw(Rect(0, 0, 200, 100), Position(1000, 1000, 7), 2.0f, true);
    EXPECT_TRUE(painter.texturedRects.empty()) << "the ignored colour draws as nothing";

    minimap.setIgnoredColor(255);
    painter.reset();
    painter.texturedRects.clear();
    // No program named "Sepia" exists here: the colour wash stands in.
    minimap.draw(Rect(0, 0, 200, 100), Position(1000, 1000, 7), 2.0f, true);
    ASSERT_EQ(painter.texturedRects.size(), 1u);
    ASSERT_EQ(painter.filledRects.size(), 1u);
    EXPECT_EQ(painter.filledRects[0], painter.texturedRects[0].dest);
    for (const auto& call : painter.calls())
        if (call.name == "drawFilledRect") {
            EXPECT_EQ(call.color, Color(59, 30, 19, 204));
        }
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
}

TEST_F(MinimapDrawTest, SepiaThroughItsProgramWhereShadersServe)
{
    if (!g_graphics.canUseShaders())
        GTEST_SKIP() << "no shader programs on this painter";
    g_shaders.init();
    // Notes the program in use at each textured draw.
    class ProgramPainter : public RecordingPainter
    {
    public:
        void drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override
        {
            programs.push_back(getShaderProgram());
            RecordingPainter::drawTexturedRect(dest, texture, src);
        }
        std::vector<PainterShaderProgramPtr> programs;
    };
    {
        Minimap minimap;
        colorBlock(minimap, 960, 960, 7, 100);
        ProgramPainter painter;
        minimap.draw(Rect(0, 0, 200, 100), Position(1000, 1000, 7), 2.0f, true);
        ASSERT_EQ(painter.programs.size(), 1u);
        EXPECT_EQ(painter.programs[0], g_shaders.getShader("Sepia"));
        EXPECT_TRUE(painter.filledRects.empty()) << "no wash over the program";
        EXPECT_EQ(painter.getShaderProgram(), nullptr);
        minimap.releaseSepiaProgram();
    }
    g_shaders.terminate();
}
