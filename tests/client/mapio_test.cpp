// The QZBM map file and the QZCM map cache over files of our own writers:
// what loads, save -> load -> save as a fixpoint, the format's flag and house
// rules, and every message of a corrupt file.
#include "mapfiles.h"
#include "mapfilestesting.h"

#include <client/creature.h>
#include <client/houses.h>
#include <client/item.h>
#include <client/map.h>
#include <client/thingtypemanager.h>

#include <filesystem>

using namespace qzbm;

namespace {

// The map file stores server ids, so Coin, 104, becomes 204. Book is already a server id and must
// not go through here, or 206 would become 306.
uint16 sid(uint16 clientId)
{
    return clientId + ServerOffset;
}

ItemNode item(uint16 clientId, std::string attrs = "", std::vector<ItemNode> contents = {})
{
    return ItemNode{sid(clientId), std::move(attrs), std::move(contents)};
}

// The offsets are single bytes counted from the corner of the enclosing area: (1, 1) in an area at
// 0x0100, 0x0200 is the tile 257 513. The house id stays 0 for node type 5.
TileNode tile(uint8 dx, uint8 dy, std::string attrs, std::vector<ItemNode> items = {})
{
    return TileNode{5, dx, dy, 0, std::move(attrs), std::move(items)};
}

// Node type 14 instead of 5 makes it a house tile, which brings its house id along.
TileNode houseTile(uint8 dx, uint8 dy, uint32 houseId, std::string attrs, std::vector<ItemNode> items = {})
{
    return TileNode{14, dx, dy, houseId, std::move(attrs), std::move(items)};
}

// Leaves the header fields at the defaults of File, so that a test changes only the property it is
// about.
File mapWith(std::vector<DataNode> nodes)
{
    File file;
    file.nodes = std::move(nodes);
    return file;
}

// Tiles and flags, items with every attribute, nested containers, a house
// tile, towns and waypoints, with node bytes (0xFD..0xFF) in ids and texts.
File worldFixture()
{
    File file;
    file.identifier = "QZBM";
    // The width contains the byte 0xFE and the height is 0xFF, so a reader that mishandles node
    // bytes in plain numbers already fails on the header.
    file.width = 0x1FE;
    file.height = 0xFF;
    // Attribute 1 comes twice, and the later description is the one expected to stay.
    file.attrs = {{1, "an earlier description"}, {1, "Kestrune \xFE test map"}, {11, "spawns.xml"}, {13, "houses.xml"}};
    // The number given to containerItems matches the contents at each level: 2 for the outer bag,
    // 1 for the inner one. The action id 0xFFFD of the innermost item consists of node bytes.
    const ItemNode bag = item(Bag, containerItems(2),
                              {item(Coin, count(30)), item(Bag, containerItems(1), {item(Plain, actionId(0xFFFD))})});
    // Positions are area corner plus offset: 0x0100 + 0xFF = 511, 0x0200 + 0xFE = 766, and in the
    // second area 0xFF00 + 0xFE = 65534. Town id 3 comes twice and its first entry stays. The
    // nameless waypoint and the second one at 10 255 7 are lost. Other tests rely on the order:
    // the house tile has index 3 in the first area, and the waypoints come last.
    file.nodes = {
        area(0x0100, 0x0200, 7,
             {tile(1, 1, tileFlags(0x15) + tileItem(sid(Ground)),
                   {item(Plain, actionId(0x01FE) + uniqueId(8) + description("desc \xFF")),
                    ItemNode{Book, text("written \xFD"), {}}, bag}),
              tile(2, 1, tileFlags(0x2E), {item(Fixed, teleport(0x1FF, 0x2FE, 7) + depotId(4))}),
              tile(0xFF, 0xFE, "", {item(Ground, actionId(5)), item(Coin, count(0xFE))}),
              houseTile(3, 1, 7, tileItem(sid(Plain)), {item(Fixed, doorId(3))})}),
        area(0xFF00, 0x0000, 15, {tile(0xFE, 0xFF, tileItem(sid(Ground)))}),
        towns({qzbm::Town{3, "Zeta", 100, 0xFE, 7}, qzbm::Town{1, "Alpha", 50, 50, 6},
               qzbm::Town{3, "Zeta again", 1, 1, 1}}),
        waypoints({Waypoint{"Temple", 10, 0xFF, 7}, Waypoint{"", 11, 11, 7}, Waypoint{"Second", 10, 0xFF, 7},
                   Waypoint{"Far", 0xFFFE, 0xFFFE, 15}}),
    };
    return file;
}

} // namespace

class QzbmTest : public MapFilesTest
{
protected:
    // Goes through a real file, so file access is covered as well as parsing. The loader's own
    // verdict is returned, so that a test can expect a failure too.
    bool load(const File& file, const std::string& path = "/world.qzbm")
    {
        writeFile(path, qzbmFile(file));
        return g_map.loadQzbm(path);
    }
};

TEST_F(QzbmTest, FixtureLoadsTilesItemsHousesTownsAndWaypoints)
{
    // The map lies in a subdirectory to show that the names in attributes 11 and 13 are taken
    // relative to it: houses.xml becomes /maps/houses.xml.
    ASSERT_TRUE(load(worldFixture(), "/maps/world.qzbm"));
    EXPECT_EQ(g_map.getSize(), Size(0x1FE, 0xFF));
    EXPECT_EQ(g_map.getDescriptions(), std::vector<std::string>{"Kestrune \xFE test map"});
    EXPECT_EQ(g_map.getHouseFile(), "/maps/houses.xml");
    EXPECT_EQ(g_map.getSpawnFile(), "/maps/spawns.xml");

    // Of flags 0x15 only bit 1 counts; 0x2E keeps 4, 8 and 32 but never 2.
    // Common items stack as the map stacks them from the server: each one
    // read goes on top of those before it.
    // The movable item of the house tile's item nodes is dropped, the one
    // given as tile attribute 9 stays; the tile without items has no tile.
    EXPECT_EQ(describeMap(),
              "257 513 7 flags 1 house 0: [200/100 n1] [203/103 n1 [204/104 n30] [203/103 n1 [201/101 n1 aid65533]]] "
              "[206/101 n1 text'written \xFD'] [201/101 n1 aid510 uid8 desc'desc \xFF']\n"
              "258 513 7 flags 44 house 0: [202/102 n1 to511 766 7 depot]\n"
              "259 513 7 flags 64 house 7: [202/102 n1 door3] [201/101 n1]\n"
              "511 766 7 flags 0 house 0: [200/100 n1 aid5] [204/104 n254]\n"
              "65534 255 15 flags 0 house 0: [200/100 n1]\n"
              "town 1 'Alpha' 50 50 6\n"
              "town 3 'Zeta' 100 254 7\n"
              "waypoint 'Temple' 10 255 7\n"
              "waypoint 'Far' 65534 65534 15\n"
              "house 7 '' tiles 1\n");
    EXPECT_TRUE(g_map.getTile(Position(259, 513, 7))->isHouseTile());
    // The house and the map must share one tile object; the pointers are compared here, not the
    // contents.
    EXPECT_EQ(g_houses.getHouse(7)->getTile(Position(259, 513, 7)), g_map.getTile(Position(259, 513, 7)));
}

TEST_F(QzbmTest, SaveLoadSaveIsAFixpoint)
{
    // Without the movable item on the house tile: it is written as an item
    // node, which the house rule drops when read.
    File file = worldFixture();
    // Index 3 is the house tile. Its attributes held just the movable item, so clearing them
    // leaves the fixed item with the door id.
    file.nodes[0].tiles[3].attrs.clear();
    ASSERT_TRUE(load(file));
    const std::string loaded = describeMap();
    ASSERT_TRUE(g_map.saveQzbm("/first.qzbm"));
    const std::string first = readFile("/first.qzbm");
    // The map isn't cleaned before this load, so the equal description also shows that loading
    // replaces the earlier contents; added on top, the stacks would be doubled.
    ASSERT_TRUE(g_map.loadQzbm("/first.qzbm"));
    EXPECT_EQ(describeMap(), loaded);
    ASSERT_TRUE(g_map.saveQzbm("/second.qzbm"));
    // Compared byte for byte, which also pins the order in which tiles, towns and waypoints are
    // written.
    EXPECT_EQ(readFile("/second.qzbm"), first);
    // A saved map starts with four zero bytes in place of the fixture's QZBM, and the load above
    // has accepted them as an identifier.
    EXPECT_EQ(first.substr(0, 4), std::string(4, '\0'));
    EXPECT_TRUE(logLines().empty()) << logLines().front();
}

TEST_F(QzbmTest, GroundWithAttributesIsWrittenAsAnItemNode)
{
    // A ground with an action id, unique id, text or description keeps it
    // through a save; a plain ground goes into the tile's data.
    const std::vector<std::string> cases = {actionId(9), uniqueId(9), description("d"), ""};
    std::vector<TileNode> tiles;
    // The index becomes the x offset, so the cases land on x = 0 to 3 in the order of the list,
    // with the plain ground last.
    for (std::size_t i = 0; i < cases.size(); ++i)
        tiles.push_back(tile(static_cast<uint8>(i), 0, "", {item(Ground, cases[i])}));
    ASSERT_TRUE(load(mapWith({area(0, 0, 7, tiles)})));
    const std::string loaded = describeMap();
    ASSERT_TRUE(g_map.saveQzbm("/saved.qzbm"));
    ASSERT_TRUE(g_map.loadQzbm("/saved.qzbm"));
    EXPECT_EQ(describeMap(), loaded);
    EXPECT_EQ(describeMap(), "0 0 7 flags 0 house 0: [200/100 n1 aid9]\n"
                             "1 0 7 flags 0 house 0: [200/100 n1 uid9]\n"
                             "2 0 7 flags 0 house 0: [200/100 n1 desc'd']\n"
                             "3 0 7 flags 0 house 0: [200/100 n1]\n");
    // The plain ground's tile: offsets 3, 0 and tile attribute 9, server id 200.
    EXPECT_NE(readFile("/saved.qzbm").find(std::string("\x03\x00\x09\xC8\x00\xFF", 6)), std::string::npos);
}

TEST_F(QzbmTest, CompanionFileNamesFollowTheMapName)
{
    std::filesystem::create_directories(m_root + "/maps");
    // A name ending in .qzbm gives its base name to the companions: world-houses.xml. The name
    // world.dat yields no base name, so just -houses.xml is left. The directory stays in both
    // cases.
    for (const auto& [name, houses, spawns] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"/maps/world.qzbm", "/maps/world-houses.xml", "/maps/world-spawns.xml"},
             {"/maps/world.dat", "/maps/-houses.xml", "/maps/-spawns.xml"}}) {
        // Emptied in each round, as names set in the round before would hide how the defaults are
        // derived.
        g_map.setHouseFile("");
        g_map.setSpawnFile("");
        ASSERT_TRUE(g_map.saveQzbm(name));
        ASSERT_TRUE(g_map.loadQzbm(name));
        EXPECT_EQ(g_map.getHouseFile(), houses);
        EXPECT_EQ(g_map.getSpawnFile(), spawns);
    }
}

TEST_F(QzbmTest, TileOfCreaturesOnlyIsWrittenWithoutItems)
{
    const Position plain(10, 10, 7), house(11, 10, 7);
    g_map.addThing(CreaturePtr(new Creature), plain);
    g_map.addThing(CreaturePtr(new Creature), house);
    // A flag alone doesn't keep a tile: after the load the plain one is gone, since a common tile
    // without items isn't made. The house tile comes back even without items, and house 5 counts
    // it.
    g_map.getTile(plain)->setFlag(0x04);
    g_map.getTile(house)->setHouseId(5);
    g_map.getTile(house)->setFlag(Tile::HouseFlag);
    ASSERT_TRUE(g_map.saveQzbm("/creatures.qzbm"));
    ASSERT_TRUE(g_map.loadQzbm("/creatures.qzbm"));
    EXPECT_EQ(describeMap(), "11 10 7 flags 64 house 5:\nhouse 5 '' tiles 1\n");
}

TEST_F(QzbmTest, HouseTileAtAnInvalidPositionIsSkipped)
{
    // 0xFF00 + 0xFF = 65535 for both x and y, which is no valid position. The house tile there is
    // reported, the common tile at the same place is dropped without a log line, and the tile at
    // offset 0, 0 shows that the load goes on after both.
    ASSERT_TRUE(load(mapWith({area(0xFF00, 0xFF00, 7,
                                   {houseTile(0xFF, 0xFF, 9, tileItem(sid(Fixed))),
                                    tile(0xFF, 0xFF, tileItem(sid(Fixed))), tile(0, 0, tileItem(sid(Fixed)))})})));
    EXPECT_EQ(describeMap(), "65280 65280 7 flags 0 house 0: [202/102 n1]\n");
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"ERROR: house tile of house 9 at invalid position 65535 65535 7 skipped"});
}

TEST_F(QzbmTest, VersionMismatchesOnlyWarn)
{
    File file = mapWith({area(0, 0, 7, {tile(0, 0, tileItem(sid(Ground)))})});
    file.major = 0x1234; // only the low byte counts: 0x34 = 52
    file.minor = 58;
    // Even both mismatches together, with the minor version one above the accepted 57, count as
    // success.
    ASSERT_TRUE(load(file));
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  "WARNING: This map was saved with different QZB version. read 52 what it's supposed to be: 12",
                  "WARNING: This map needs an updated QZB. read 58 what it's supposed to be: 57 or less"}));
    EXPECT_EQ(g_map.getTiles().size(), 1u);
}

TEST_F(QzbmTest, WithoutItemTypesTheMapStays)
{
    // Made while the item types are still there. This tile is what emptying the map too early
    // would remove.
    g_map.createTile(Position(5, 5, 7))->addThing(Item::create(Ground));
    g_things.terminate();
    g_things.init();
    writeFile("/world.qzbm", qzbmFile(worldFixture()));
    // The check for item types has to come before the map is emptied, or the tile count below
    // would be 0.
    EXPECT_FALSE(g_map.loadQzbm("/world.qzbm"));
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"ERROR: Failed to load '/world.qzbm': QZB isn't loaded yet to load a map."});
    EXPECT_EQ(g_map.getTiles().size(), 1u);
}

TEST_F(QzbmTest, CorruptFilesEndTheLoadWithTheirMessage)
{
    // Starts from a valid map with one ground tile, lets the given function spoil one property of
    // the File and returns the resulting bytes.
    const auto withFile = [](auto change) {
        File file = mapWith({area(0x100, 0x200, 7, {tile(1, 1, tileItem(sid(Ground)))})});
        change(file);
        return qzbmFile(file);
    };
    // The unspoiled bytes serve the cases that edit the bytes themselves: a foreign identifier and
    // a file short of its last byte.
    const std::string good = withFile([](File&) {});
    // Each pair holds the bytes and the text expected after the common prefix of the log line. The
    // getU32 case keeps 3 of the 5 bytes of the flags attribute: its id and half of the 32-bit
    // value.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"QZB", "Could not read file identifier"},
        {"ABCD" + good.substr(4), "Invalid file identifier detected: ABCD"},
        {withFile([](File& f) { f.rootType = 1; }), "could not read root property!"},
        {withFile([](File& f) { f.version = 4; }), "Unknown QZBM version detected: 4."},
        {withFile([](File& f) { f.dataType = 3; }), "Could not read root data node"},
        {withFile([](File& f) {
             f.attrs = {{5, "x"}};
         }),
         "Invalid attribute '5'"},
        {withFile([](File& f) {
             DataNode unknown;
             unknown.type = 99;
             f.nodes.push_back(unknown);
         }),
         "Unknown map data node 99"},
        {withFile([](File& f) {
             // An empty waypoints node is enough, as version 1 refuses node type 15 itself,
             // whatever is in it.
             f.version = 1;
             f.nodes.push_back(waypoints({}));
         }),
         "Unknown map data node 15"},
        {withFile([](File& f) { f.nodes[0].tiles[0].type = 6; }), "invalid node tile type 6"},
        {withFile([](File& f) { f.nodes[0].tiles[0].attrs = appearance::u8(4); }),
         "invalid tile attribute 4 at pos 257 513 7"},
        {withFile([](File& f) {
             // The last value is the node type. Directly in a tile a wrong type is an invalid item
             // node; the same mistake inside a container, in the next case, has a message of its
             // own.
             f.nodes[0].tiles[0].items = {ItemNode{sid(Plain), "", {}, 7}};
         }),
         "invalid item node"},
        {withFile([](File& f) {
             f.nodes[0].tiles[0].items = {item(Bag, containerItems(1), {ItemNode{sid(Plain), "", {}, 8}})};
         }),
         "invalid container item node"},
        {withFile([](File& f) {
             // The towns node is valid here, and the wrong type sits on the single town inside it.
             f.nodes.push_back(towns({qzbm::Town{1, "A", 1, 1, 7, 14}}));
         }),
         "invalid town node."},
        {withFile([](File& f) {
             f.nodes.push_back(waypoints({Waypoint{"A", 1, 1, 7, 17}}));
         }),
         "invalid waypoint node."},
        {withFile([](File& f) { f.nodes[0].tiles[0].attrs = tileFlags(1).substr(0, 3); }), "BinaryTree: getU32 failed"},
        {good.substr(0, good.size() - 1), "in file '/bad.qzbm': read failed"},
    };
    for (const auto& [bytes, message] : cases) {
        // Cleared for each case, so that the comparison demands exactly one line.
        m_logs.clear();
        writeFile("/bad.qzbm", bytes);
        EXPECT_FALSE(g_map.loadQzbm("/bad.qzbm")) << message;
        EXPECT_EQ(logLines(), std::vector<std::string>{"ERROR: Failed to load '/bad.qzbm': " + message});
    }
    m_logs.clear();
    EXPECT_FALSE(g_map.loadQzbm("/missing.qzbm"));
    ASSERT_EQ(logLines().size(), 1u);
    // rfind at position 0 tests for a prefix. What follows is left open, as the reason for a
    // failed open is worded differently between systems.
    EXPECT_EQ(logLines()[0].rfind("ERROR: Failed to load '/missing.qzbm': unable to open file '/missing.qzbm': ", 0),
              0u);
}

TEST_F(QzbmTest, WhatWasReadBeforeAnErrorStays)
{
    File file = worldFixture();
    file.version = 1; // the waypoints node is refused, after the tiles and towns
    ASSERT_FALSE(load(file));
    // Four tiles of the first area and one of the second; of the three towns, the two with id 3
    // count once.
    EXPECT_EQ(g_map.getTiles().size(), 5u);
    EXPECT_EQ(g_towns.getTowns().size(), 2u);
    EXPECT_TRUE(g_map.getWaypoints().empty());
}

TEST_F(QzbmTest, DeepContainerNestingIsBounded)
{
    ItemNode deep = item(Bag, containerItems(1));
    deep.nestedContainers = 5000;
    ASSERT_TRUE(load(mapWith({area(0, 0, 7, {tile(0, 0, "", {deep})})})));
    int depth = 0;
    // Follows the first item of each container and counts the steps down. 32 steps mean that 32
    // bags kept their contents and the 33rd is empty, though it had contents in the file.
    for (ItemPtr bag = g_map.getTile(Position(0, 0, 7))->getItems().front(); !bag->getContainerItems().empty();
         bag = bag->getContainerItems().front())
        ++depth;
    EXPECT_EQ(depth, 32);
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"ERROR: containers nested deeper than 32 levels: their contents are dropped"});
}

TEST_F(QzbmTest, MoreThingsThanATileHoldsAreDroppedWithOneLine)
{
    std::string attrs;
    std::vector<ItemNode> nodes;
    // Items come both ways a tile can get them, 300 as tile attributes and 300 as item nodes, so
    // the limit has to hold across the two. The attributes alone overfill the tile, and the coins
    // meet a full one.
    for (int i = 0; i < 300; ++i) {
        attrs += tileItem(sid(Fixed));
        nodes.push_back(item(Coin));
    }
    ASSERT_TRUE(load(mapWith({area(0, 0, 7, {tile(0, 0, attrs, nodes)})})));
    const TilePtr& full = g_map.getTile(Position(0, 0, 7));
    // max_size is the fixed capacity of the thing list. The count must reach it exactly: nothing
    // may be dropped before the tile is full.
    EXPECT_EQ(full->getThingCount(), static_cast<int>(full->getThingList().max_size()));
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"ERROR: tile 0 0 7 holds more things than a tile can, the rest is dropped"});
}

TEST_F(QzbmTest, ScriptsLoadAndSave)
{
    writeFile("/world.qzbm", qzbmFile(worldFixture()));
    // Lua counts from 1, so this is the first town of the list. Alpha, id 1, comes after Zeta in
    // the file, so the list isn't in file order.
    EXPECT_EQ(evalLua("tostring(g_map.loadQzbm('/world.qzbm')) .. ' ' .. g_towns.getTowns()[1]:getName()"),
              "true Alpha");
    EXPECT_EQ(evalLua("tostring(g_map.saveQzbm('/saved.qzbm'))"), "true");
    EXPECT_EQ(evalLua("tostring(g_map.loadQzbm('/missing.qzbm'))"), "false");
}

// ---- QZCM ----------------------------------------------------------------------

class QzcmTest : public MapFilesTest
{
protected:
    bool load(const qzcm::File& file)
    {
        writeFile("/cache.qzcm", qzcm::qzcmFile(file));
        return g_map.loadQzcm("/cache.qzcm");
    }
    // Takes the signature of the loaded thing types, so the loader doesn't warn unless a test
    // changes it. SetUp must have loaded them before.
    static qzcm::File cache(std::vector<qzcm::Record> records)
    {
        qzcm::File file;
        file.signature = g_things.getDatSignature();
        file.records = std::move(records);
        return file;
    }
};

TEST_F(QzcmTest, RoundTripKeepsItemsByClientIdWithEightBitCounts)
{
    const Position a(100, 200, 7), b(0xFEFF, 0xFDFE, 0), creatures(5, 5, 15);
    g_map.addThing(Item::create(Ground), a);
    const ItemPtr coins = Item::create(Coin);
    // The count is cut to 8 bits: 300 - 256 = 44 comes back.
    coins->setCount(300);
    g_map.addThing(coins, a);
    g_map.addThing(Item::create(Fixed), b);
    // The creature isn't written, but its tile is, as a record without items.
    g_map.addThing(CreaturePtr(new Creature), creatures);
    ASSERT_TRUE(g_map.saveQzcm("/cache.qzcm"));
    const std::string saved = readFile("/cache.qzcm");
    EXPECT_EQ(saved.substr(0, 4), "QZCM");

    g_map.clean();
    ASSERT_TRUE(g_map.loadQzcm("/cache.qzcm"));
    ASSERT_TRUE(g_map.loadQzcm("/cache.qzcm")); // replaces, never doubles
    EXPECT_EQ(describeMap(), "65279 65022 0 flags 0 house 0: [202/102 n1]\n"
                             "100 200 7 flags 0 house 0: [200/100 n1] [204/104 n44]\n"
                             "5 5 15 flags 0 house 0:\n");
    EXPECT_TRUE(logLines().empty());
    // The empty tile holds nothing, so the next save leaves it out.
    ASSERT_TRUE(g_map.saveQzcm("/again.qzcm"));
    // A record without items takes 7 bytes. The tile loaded at 5 5 15 has no creature any more, so
    // that record is missing from the second file.
    EXPECT_EQ(readFile("/again.qzcm").size(), saved.size() - 7);
}

TEST_F(QzcmTest, ReaderJumpsToTheDataStartAndSkipsUnknownIds)
{
    // Ids 0 and 999 are skipped without ending the record, so the coins behind them are still
    // read. Plain comes back with server id 206, not 201: client id 101 belongs to two item types,
    // and here the lookup yields Book.
    qzcm::File file = cache({{1, 2, 7, {{Plain, 1}, {0, 1}, {999, 3}, {Coin, 7}}}, {3, 4, 7, {}}});
    file.description = "QZCM 1.0 with a longer description";
    // The records start at byte 200, past the long description, so a reader that didn't jump there
    // would take the gap for records.
    file.dataStart = 200;
    g_map.createTile(Position(9, 9, 7))->addThing(Item::create(Ground));
    ASSERT_TRUE(load(file));
    // Loading adds to the map; an empty record makes an empty tile.
    EXPECT_EQ(describeMap(), "1 2 7 flags 0 house 0: [206/101 n1] [204/104 n7]\n"
                             "3 4 7 flags 0 house 0:\n"
                             "9 9 7 flags 0 house 0: [200/100 n1]\n");
}

TEST_F(QzcmTest, RecordAtAnInvalidPositionIsDropped)
{
    // 65535 65535 is no valid position, and floor 16 is one past the last, 15. The items of both
    // records must still be read past, or the third record wouldn't be found.
    ASSERT_TRUE(load(cache({{0xFFFF, 0xFFFF, 7, {{Plain, 1}}}, {1, 1, 16, {{Plain, 1}}}, {1, 1, 7, {{Fixed, 1}}}})));
    EXPECT_EQ(describeMap(), "1 1 7 flags 0 house 0: [202/102 n1]\n");
}

TEST_F(QzcmTest, MoreThingsThanATileHoldsAreDroppedWithOneLine)
{
    qzcm::Record crowded{3, 3, 7, {}};
    for (int i = 0; i < 300; ++i)
        crowded.items.emplace_back(Plain, 1);
    ASSERT_TRUE(load(cache({crowded, {4, 4, 7, {{Fixed, 1}}}})));
    const TilePtr& full = g_map.getTile(Position(3, 3, 7));
    EXPECT_EQ(full->getThingCount(), static_cast<int>(full->getThingList().max_size()));
    // The next tile shows that the dropped items were still consumed from the file, keeping the
    // reader in step with the records.
    EXPECT_EQ(g_map.getTile(Position(4, 4, 7))->getThingCount(), 1);
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"ERROR: tile 3 3 7 holds more things than a tile can, the rest is dropped"});
}

TEST_F(QzcmTest, FailuresAreLoggedAndKeepWhatWasRead)
{
    qzcm::File noMagic = cache({});
    noMagic.magic = "QZBM";
    qzcm::File version2 = cache({});
    version2.version = 2;
    // Without the end marker the reader runs into the end of the file after both records, so the
    // load fails with two tiles already on the map.
    qzcm::File cut = cache({{1, 1, 7, {{Plain, 1}}}, {2, 2, 7, {{Plain, 1}}}});
    cut.endMarker = false;
    qzcm::File otherSignature = cache({});
    otherSignature.signature += 1;
    for (const auto& [file, result, message] : std::vector<std::tuple<qzcm::File, bool, std::string>>{
             {noMagic, false, "ERROR: failed to load QZCM map: invalid qzcm file"},
             {version2, false, "ERROR: failed to load QZCM map: qzcm version not supported"},
             {cut, false, "ERROR: failed to load QZCM map: in file '/cache.qzcm': read failed"},
             {otherSignature, true, "WARNING: qzcm map loaded was created with a different dat signature"}}) {
        m_logs.clear();
        EXPECT_EQ(load(file), result) << message;
        EXPECT_EQ(logLines(), std::vector<std::string>{message});
    }
    // Both tiles are from the cut file. The map isn't cleaned between the cases, and the file
    // loaded after it has no records.
    EXPECT_EQ(g_map.getTiles().size(), 2u);
}
