// Items over an item-type data file and item types of our own: patterns,
// subtypes, the id cycle on a stepped clock, clones, special effects, the
// map file's attributes as bytes, and hostile attribute lists.
#include "clienttesting.h"

#include <client/container.h>
#include <client/game.h>
#include <client/item.h>
#include <client/itemtype.h>
#include <client/map.h>
#include <client/thingtypemanager.h>
#include <client/tile.h>
#include <framework/core/binarytree.h>
#include <framework/core/clock.h>
#include <framework/core/filestream.h>
#include <framework/graphics/image.h>
#include <support/graphics/recordingpainter.h>
#include <support/hex.h>

#include <tuple>

using namespace appearance;

namespace {

// Builds a sprite group that has only its pattern counts set. These counts are the divisors that
// calculatePatterns works with, so they decide the expected values in the tests.
Group patterns(int x, int y, int z = 1)
{
    Group g;
    g.patternX = x, g.patternY = y, g.patternZ = z;
    return g;
}

// Makes a thing type with a single group and one attribute for each code, in the given order.
appearance::Thing flagged(std::vector<int> codes, Group group)
{
    appearance::Thing thing{{}, {group}};
    for (int code : codes)
        thing.attrs.push_back(Attr{code, ""});
    return thing;
}

// The ids follow from the order in which itemThings() fills its list, starting at 100. A type put
// in the middle there shifts all later ids, so the enum and the list must change together.
enum : uint16 {
    Coin = 100,   // stackable, 4 x 2 patterns
    Vial = 101,   // fluid container, 4 x 2
    Splash = 102, // splash, 4 x 4
    Lamp = 103,   // hangable, 3 x patterns
    HookS = 104,  // hooks south
    HookE = 105,  // hooks east
    Plain = 106,  // 2 x 3 x 2 patterns
    Narrow = 107, // hangable, 2 x patterns
    Book = 108,   // the type of a writable item type
};

// Builds the data file's item category with nine types, ids 100 to 108. Tests for unknown ids rely
// on nothing being defined from 109 on.
Dat itemThings()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    items.push_back(flagged({ThingAttrStackable}, patterns(4, 2)));
    items.push_back(flagged({ThingAttrFluidContainer}, patterns(4, 2)));
    items.push_back(flagged({ThingAttrSplash}, patterns(4, 4)));
    items.push_back(flagged({ThingAttrHangable}, patterns(3, 1)));
    items.push_back(flagged({ThingAttrHookSouth}, patterns(1, 1)));
    items.push_back(flagged({ThingAttrHookEast}, patterns(1, 1)));
    items.push_back(flagged({}, patterns(2, 3, 2)));
    items.push_back(flagged({ThingAttrHangable}, patterns(2, 1)));
    items.push_back(flagged({}, patterns(1, 1)));
    return dat;
}

// Registers a type under both of its ids. The entry by server id serves Item::createQzb, and the
// one by client id lets an item made with Item::create find its server id and name.
ItemTypePtr itemType(uint16 serverId, uint16 clientId, const std::string& name, bool writable = false)
{
    ItemTypePtr type(new ItemType);
    // Takes the null mark off, so that the type counts as a real one in lookups.
    type->setNull(false);
    type->setServerId(serverId);
    type->setClientId(clientId);
    type->setName(name);
    type->setWritable(writable);
    g_things.addItemType(type);
    g_things.addItemTypeByClientId(type);
    return type;
}

std::pair<int, int> patternOf(const ItemPtr& item)
{
    // The starting zeros matter: for an id outside the table calculatePatterns writes nothing, and
    // the pair would be left unset.
    int x = 0, y = 0, z = 0;
    item->calculatePatterns(x, y, z);
    return {x, y};
}

// The bytes of one item's node as the map writer frames it, between the
// root's start and end.
std::string serialized(const ItemPtr& item)
{
    // A stream over an empty string keeps everything in memory, so the bytes can be compared
    // without a file.
    const FileStreamPtr out(new FileStream("out", std::string()));
    const OutputBinaryTreePtr tree(new OutputBinaryTree(out));
    item->serializeItem(tree);
    // Closes the root. serializeItem has closed the item's own node by then, which is why the
    // results end in two 0xFF bytes.
    tree->endNode();
    return out->getData();
}

// Reads the root's first child as the map reader does: type, server id,
// attributes.
ItemPtr unserialized(const std::string& bytes, BinaryTreePtr* node = nullptr)
{
    const FileStreamPtr in(new FileStream("in", bytes));
    const BinaryTreePtr root = in->getBinaryTree();
    // Skips the root's type byte, the 0 after the first 0xFE.
    root->getU8();
    const BinaryTreePtr child = root->getChildren().at(0);
    // 6 is the type byte of an item node. It has to be read first, because the server id and the
    // attributes are taken from the same cursor in this order.
    EXPECT_EQ(child->getU8(), 6);
    const ItemPtr item = Item::createQzb(child->getU16());
    item->unserializeItem(child);
    // Hands out the node for callers that want to go on to its children, the nodes of a
    // container's contents.
    if (node)
        *node = child;
    return item;
}

std::string bytes(std::initializer_list<int> values)
{
    // Takes ints so that values such as 0xFE can be listed without a narrowing error. Appending
    // one char at a time keeps zero bytes, which a C string would end at.
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

} // namespace

class ItemTest : public ClientThingsTest
{
protected:
    void SetUp() override
    {
        ClientThingsTest::SetUp();
        // A skip in the base's SetUp only returns from that function, so without this check the
        // data would be loaded for a test that does not run.
        if (IsSkipped())
            return;
        // Sprite 1 is the first cell of every group.
        loadThings(itemThings(), Spr{0x1, {solidPicture(0, 0, 255)}});
    }
    void TearDown() override
    {
        // GoogleTest calls this after a skipped SetUp too. Map, containers and features are
        // global, so what a test left in them is removed here, before the base takes down its own
        // part.
        g_map.clean();
        g_game.clearContainers();
        g_game.disableFeature(Dvk::GameFluidTable);
        ClientThingsTest::TearDown();
    }
};

// Each case sets up one item and compares its x and y pattern. The kind of the type decides the
// source: the count for stackables, the fluid for vials and splashes, the tile's hook for
// hangables, and the position for the rest.
TEST_F(ItemTest, PatternsFollowCountFluidHookAndPosition)
{
    struct Case
    {
        uint16 id;
        int countOrFluid;
        bool fluidTable;
        Position position;
        std::pair<int, int> pattern;
    };
    const Position nowhere;
    std::vector<Case> cases;
    // Coins by count.
    const std::pair<int, std::pair<int, int>> coins[] = {{0, {0, 0}},  {1, {0, 0}},  {4, {3, 0}},  {5, {0, 1}},
                                                         {9, {0, 1}},  {10, {1, 1}}, {24, {1, 1}}, {25, {2, 1}},
                                                         {49, {2, 1}}, {50, {3, 1}}, {100, {3, 1}}};
    // A coin has 4 x 2 patterns. Counts up to 4 use the first row, one picture each; the second
    // row starts at 5, 10, 25 and 50, so 24 still shows the picture of 10. A count of 0 looks like
    // 1.
    for (const auto& [count, pattern] : coins)
        cases.push_back({Coin, count, false, nowhere, pattern});
    // Fluids, mapped by the fluid table with feature 47 (values above 17 give 0).
    cases.push_back({Vial, 10, false, nowhere, {2, 0}});
    // Without the table the value is used as it is: 10 % 4 = 2 and 10 / 4 % 2 = 0. With the table
    // the same 10 is replaced by another number first and lands on (3, 1).
    cases.push_back({Vial, 10, true, nowhere, {3, 1}});
    cases.push_back({Vial, 6, true, nowhere, {0, 1}});
    cases.push_back({Vial, 18, true, nowhere, {0, 0}});
    // With four rows, 14 gives 14 % 4 = 2 and 14 / 4 % 4 = 3.
    cases.push_back({Splash, 14, false, nowhere, {2, 3}});
    // The table turns 14 into a value that falls on column 1 of row 1, the sixth picture counted
    // by rows.
    cases.push_back({Splash, 14, true, nowhere, {1, 1}});
    // Hooks of the tile at (200, 300, 7) south, (201, 300, 7) east; none at 202.
    cases.push_back({Lamp, 1, false, Position(200, 300, 7), {1, 0}});
    cases.push_back({Lamp, 1, false, Position(201, 300, 7), {2, 0}});
    // The same tile with the east hook, but the type has just two x patterns. The east picture
    // would be x = 2, so the item stays at 0.
    cases.push_back({Narrow, 1, false, Position(201, 300, 7), {0, 0}});
    cases.push_back({Lamp, 1, false, Position(202, 300, 7), {0, 0}});
    // No tile exists at 203, while 202 has one without a hook. Both must give 0, so a missing tile
    // needs its own check.
    cases.push_back({Lamp, 1, false, Position(203, 300, 7), {0, 0}});
    // Everything else by position.
    cases.push_back({Plain, 1, false, Position(7, 8, 9), {1, 2}});

    // The hooks are looked up on the map at the item's position, so the tiles must stand before
    // the first pattern is calculated.
    g_map.createTile(Position(200, 300, 7))->addThing(Item::create(HookS));
    g_map.createTile(Position(201, 300, 7))->addThing(Item::create(HookE));
    g_map.createTile(Position(202, 300, 7))->addThing(Item::create(Plain));
    for (const Case& c : cases) {
        // The feature is global and is set for every case, on or off, so that no case inherits it
        // from the one before.
        g_game.setFeature(Dvk::GameFluidTable, c.fluidTable);
        const ItemPtr item = Item::create(c.id);
        item->setCount(c.countOrFluid);
        item->setPosition(c.position);
        EXPECT_EQ(patternOf(item), c.pattern) << c.id << " " << c.countOrFluid << " " << c.fluidTable;
    }

    int x = 5, y = 5, z = 5;
    // An item that was never placed has the default position with z = 255. Plain has two z
    // patterns, so z comes out as 1.
    Item::create(Plain)->calculatePatterns(x, y, z);
    EXPECT_EQ(z, 255 % 2);
    // Ids outside the table write nothing.
    x = y = z = 5;
    // The fives show whether anything was written. A caller has to give the three variables a
    // value before the call.
    Item::create(5000)->calculatePatterns(x, y, z);
    EXPECT_EQ(std::make_tuple(x, y, z), std::make_tuple(5, 5, 5));
}

// setCount(37) means different things by type. A stackable takes it as its count, a fluid
// container or splash takes it as its subtype and counts as 1, and a plain item ignores it. The
// unused subtype is 1 up to version 862 and 0 from 863 on.
TEST_F(ItemTest, CountsAndSubtypes)
{
    struct Case
    {
        uint16 id;
        int version;
        int count, subType;
    };
    const Case cases[] = {
        {Coin, 1090, 37, 0}, {Coin, 862, 37, 1},  {Plain, 863, 1, 0},
        {Plain, 862, 1, 1},  {Vial, 1090, 1, 37}, {Splash, 740, 1, 37},
    };
    for (const Case& c : cases) {
        // The default subtype depends on the client version, so the version is set before the item
        // is made and read.
        g_game.setClientVersion(c.version);
        const ItemPtr item = Item::create(c.id);
        item->setCount(37);
        EXPECT_EQ(item->getCount(), c.count) << c.id << " " << c.version;
        EXPECT_EQ(item->getSubType(), c.subType) << c.id << " " << c.version;
    }
}

TEST_F(ItemTest, ItemTypesGiveIdsAndNames)
{
    itemType(2148, Coin, "gold coin");
    const ItemPtr coin = Item::create(Coin);
    EXPECT_EQ(coin->getServerId(), 2148);
    EXPECT_EQ(coin->getName(), "gold coin");
    // A name set on the item goes before the name of its type.
    coin->setName("a heap");
    EXPECT_EQ(coin->getName(), "a heap");

    // The way from the map file: server id 2148 leads to the type and from there to client id 100.
    const ItemPtr fromServer = Item::createQzb(2148);
    EXPECT_EQ(fromServer->getId(), Coin);
    EXPECT_EQ(fromServer->getServerId(), 2148);
    // Server ids without a type, outside the table, and client ids outside
    // the data file give 0.
    itemType(2149, 5000, "lost");
    for (int serverId : {0, 2149, 3000}) {
        const ItemPtr item = Item::createQzb(serverId);
        EXPECT_EQ(item->getId(), 0u) << serverId;
        // Type 2149 exists, but its client id 5000 is not in the data file. The item keeps the
        // server id and has client id 0. Ids 0 and 3000 have no type at all, so both numbers are
        // 0.
        EXPECT_EQ(item->getServerId(), serverId == 2149 ? 2149 : 0) << serverId;
    }
    // No item type was registered for Plain in this test, so there is nothing to take a server id
    // or a name from.
    EXPECT_EQ(Item::create(Plain)->getServerId(), 0);
    EXPECT_EQ(Item::create(Plain)->getName(), "");
}

TEST_F(ItemTest, IdsOutsideTheTableGiveTheNullTypeAndDrawNothing)
{
    RecordingPainter painter;
    // 0 and 50 lie below the first id 100, and 110 lies just past the last one, 108. The other two
    // are far outside, 65535 being the largest 16-bit id.
    for (int id : {0, 50, 110, 5000, 65535}) {
        const ItemPtr item = Item::create(id);
        EXPECT_EQ(item->rawGetThingType(), g_things.getNullThingType().get()) << id;
        EXPECT_EQ(item->getStackPriority(), 5) << id;
        EXPECT_EQ(item->getExactSize(), 0) << id;
        item->draw(Point(10, 10), 1.0f, true);
        // Nothing is compared for the image; the call has to return without a sprite to copy.
        item->drawToImage(Point(10, 10), ImagePtr(new Image(Size(32, 32))));
    }
    EXPECT_TRUE(painter.texturedRects.empty());
}

TEST_F(ItemTest, ClonesCopyEveryField)
{
    const ItemPtr inner = Item::create(Plain);
    const ItemPtr item = Item::create(Coin);
    item->setCount(7);
    item->setPosition(Position(1, 2, 3));
    item->setActionId(100);
    item->setText("text");
    item->addContainerItem(inner);
    item->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    item->setStash(true);
    item->setVirtual(true);
    item->setLockState(3);
    item->setName("name");
    // A duration of 100 seconds, long enough that the effect cannot end before the clone is
    // compared.
    item->setSpecialEffect(Dvk::SpecialEffectShake, 100000);

    const ItemPtr clone = item->clone();
    EXPECT_NE(clone, item);
    EXPECT_EQ(clone->getId(), item->getId());
    EXPECT_EQ(clone->getCount(), 7);
    EXPECT_EQ(clone->getPosition(), Position(1, 2, 3));
    EXPECT_EQ(clone->getActionId(), 100);
    EXPECT_EQ(clone->getText(), "text");
    // The list is copied but the items in it are shared: the clone holds the same inner object,
    // not a clone of it.
    EXPECT_EQ(clone->getContainerItems(), ItemVector{inner});
    EXPECT_EQ(clone->getColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(clone->isStash());
    EXPECT_TRUE(clone->isVirtual());
    EXPECT_EQ(clone->getLockState(), 3u);
    EXPECT_EQ(clone->getName(), "name");
    EXPECT_EQ(clone->getSpecialEffectType(), Dvk::SpecialEffectShake);
    EXPECT_FALSE(clone->isLootItem());
    // The attributes are the clone's own.
    clone->setActionId(200);
    EXPECT_EQ(item->getActionId(), 100);

    const LootItemPtr loot = LootItem::create(Coin);
    loot->setInfoMap({{"rarity", "rare"}});
    // Cloned through the base's interface, a loot item must stay a loot item and keep its info
    // map. The plain item above must not become one.
    const ItemPtr lootClone = loot->clone();
    EXPECT_TRUE(lootClone->isLootItem());
    EXPECT_EQ(lootClone->getInfoMap(), (std::map<std::string, std::string>{{"rarity", "rare"}}));
}

// The contents are a list with fixed slots. Removing an item leaves a null in its slot, so the
// indices of the others do not move, and code that walks the list must expect nulls.
TEST_F(ItemTest, ContainerListsStayInsideTheirBounds)
{
    const ItemPtr bag = Item::create(Plain);
    const ItemPtr a = Item::create(Coin), b = Item::create(Vial), c = Item::create(Lamp);
    bag->addContainerItem(a);
    bag->addContainerItem(b);
    bag->removeContainerItem(0);
    EXPECT_EQ(bag->getContainerItems(), (ItemVector{nullptr, b}));
    bag->addContainerItemIndexed(c, 0);
    EXPECT_EQ(bag->getContainerItem(0), c);
    // The list has two slots, so 2 is the first index past the end. Such indices are ignored by
    // adding and removing, and reading them gives null; the list must not grow.
    for (int index : {-1, 2, 100}) {
        bag->addContainerItemIndexed(a, index);
        bag->removeContainerItem(index);
        EXPECT_FALSE(bag->getContainerItem(index)) << index;
    }
    EXPECT_EQ(bag->getContainerItems(), (ItemVector{c, b}));
    bag->clearContainerItems();
    EXPECT_TRUE(bag->getContainerItems().empty());
}

TEST_F(ItemTest, SpecialEffectsShakeUntilTheirTimeEnds)
{
    // The clock is moved by hand, so the effect's start and end fall on known milliseconds and the
    // test never waits.
    stepClockTo(1000);
    const ItemPtr item = Item::create(Coin);
    // 6 is not a known effect. It is logged and refused, and the item stays at type 0.
    item->setSpecialEffect(6, 0);
    EXPECT_EQ(item->getSpecialEffectType(), 0);
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("unknow item special effect type 6"), std::string::npos) << logLines()[0];

    // Started at 1000 with 200 ms, the effect ends at 1200. The draws at 1000 and 1100 are inside
    // this time, the one at 1300 is after it.
    item->setSpecialEffect(Dvk::SpecialEffectShake, 200);
    EXPECT_EQ(item->getSpecialEffectType(), Dvk::SpecialEffectShake);
    RecordingPainter painter;
    item->draw(Point(100, 100), 1.0f, true);
    stepClockTo(1100);
    item->draw(Point(100, 100), 1.0f, true);
    // The scheduled end, then back at rest.
    stepClockTo(1300);
    item->draw(Point(100, 100), 1.0f, true);
    ASSERT_EQ(painter.texturedRects.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        // Jittered by 1 to 4 pixels up and left.
        const Point shift = Point(100, 100) - painter.texturedRects[i].dest.topLeft();
        // The offset may differ from draw to draw, so only its range can be tested.
        EXPECT_TRUE(shift.x >= 1 && shift.x <= 4 && shift.y >= 1 && shift.y <= 4) << shift.x << "," << shift.y;
    }
    EXPECT_EQ(painter.texturedRects[2].dest, Rect(100, 100, 32, 32));
    // When its time is over the item stops shaking but still reports the shake type. Only the
    // explicit stop changes the type.
    EXPECT_EQ(item->getSpecialEffectType(), Dvk::SpecialEffectShake);
    item->setSpecialEffect(Dvk::SpecialEffectStop, 0);
    EXPECT_EQ(item->getSpecialEffectType(), Dvk::SpecialEffectStop);
}

TEST_F(ItemTest, MapFileAttributesAreWrittenAsBytes)
{
    itemType(2148, Coin, "coin");
    itemType(1950, Book, "book", true);
    itemType(1988, Plain, "bag");

    const ItemPtr coins = Item::createQzb(2148);
    // 300 does not fit in one byte. Code 15 holds the low byte, 300 - 256 = 44, and code 22 holds
    // the full number in two bytes, 0x2C 0x01. The text is left out because the type is not
    // writable.
    coins->setCount(300);
    coins->setText("not writable");
    EXPECT_EQ(hexOf(serialized(coins)),
              hexOf(bytes({0xFE, 0, 0xFE, 6, 0x64, 0x08, 15, 44, 22, 0x2C, 0x01, 0xFF, 0xFF})));

    const ItemPtr book = Item::createQzb(1950);
    // These numbers are chosen for their bytes. x = 0x1FE is written low byte first as 0xFE 0x01,
    // and the 0xFE gets a 0xFD in front. The action id 0xFFFD needs two escapes, one for each of
    // its bytes.
    book->setTeleportDestination(Position(0x1FE, 0x0102, 7));
    book->setActionId(0xFFFD);
    book->setUniqueId(5);
    book->setText("hi");
    book->setDescription("d");
    // The door id is set last but comes out before the action id: the writer has its own fixed
    // order and does not follow that of the setters.
    book->setDoorId(3);
    // 0x9E 0x07 is 1950; 0xFD, 0xFE and 0xFF data bytes are escaped.
    EXPECT_EQ(hexOf(serialized(book)),
              hexOf(bytes({0xFE, 0,    0xFE, 6,    0x9E, 0x07, 15,  1, 22,   1,    0,    8,    0xFD,
                           0xFE, 0x01, 0x02, 0x01, 7,    14,   3,   4, 0xFD, 0xFD, 0xFD, 0xFF, 5,
                           5,    0,    6,    2,    0,    'h',  'i', 7, 1,    0,    'd',  0xFF, 0xFF})));

    // Contents inside the container's node, counted, as the reader wants them.
    const ItemPtr bag = Item::createQzb(1988);
    bag->addContainerItem(Item::createQzb(2148));
    // The empty slot is left out of both the count and the nodes. Code 23 therefore holds 2 in its
    // four bytes, and two nodes follow.
    bag->addContainerItem(nullptr);
    bag->addContainerItem(Item::createQzb(1988));
    const std::string written = serialized(bag);
    EXPECT_EQ(hexOf(written), hexOf(bytes({0xFE, 0, 0xFE, 6,    0xC4, 0x07, 15,   1,  22, 1,    0,    23,  2,
                                           0,    0, 0,    0xFE, 6,    0x64, 0x08, 15, 1,  22,   1,    0,   0xFF,
                                           0xFE, 6, 0xC4, 0x07, 15,   1,    22,   1,  0,  0xFF, 0xFF, 0xFF})));

    BinaryTreePtr node;
    const ItemPtr read = unserialized(written, &node);
    EXPECT_EQ(read->getId(), Plain);
    // Reading the attributes only marks the item as having contents. The items themselves are
    // still in the child nodes, which the checks below walk through.
    EXPECT_TRUE(read->hasAttr(ItemAttrContainerItems));
    const auto contents = node->getChildren();
    ASSERT_EQ(contents.size(), 2u);
    // Passes over the type byte 6 to get to the server id.
    contents[0]->getU8();
    EXPECT_EQ(contents[0]->getU16(), 2148);
}

TEST_F(ItemTest, MapFileAttributesAreReadBack)
{
    itemType(1950, Book, "book", true);
    const ItemPtr book = Item::createQzb(1950);
    book->setTeleportDestination(Position(300, 400, 5));
    book->setActionId(1000);
    book->setUniqueId(2000);
    book->setText("text");
    book->setDescription("description");
    book->setDoorId(9);
    book->setCount(17);
    // Writes and reads in one step. Together with the byte test above this shows that both
    // directions agree on codes, sizes and escapes.
    const ItemPtr read = unserialized(serialized(book));
    EXPECT_EQ(read->getServerId(), 1950);
    EXPECT_EQ(read->getTeleportDestination(), Position(300, 400, 5));
    EXPECT_EQ(read->getActionId(), 1000);
    EXPECT_EQ(read->getUniqueId(), 2000);
    EXPECT_EQ(read->getText(), "text");
    EXPECT_EQ(read->getDescription(), "description");
    EXPECT_EQ(read->getDoorId(), 9);
    EXPECT_EQ(read->getCountOrSubType(), 17);

    // Every listed code with its size, then the end code.
    const std::string node = bytes({0xFE, 0, 0xFE, 6, 0x9E, 0x07}) + bytes({10, 7, 0}) + bytes({19, 1, 0, 'x'}) +
                             bytes({30, 0, 0}) + bytes({41, 0, 0}) + bytes({12, 4}) + bytes({17, 1, 42, 2, 43, 3}) +
                             bytes({16, 1, 2, 3, 4, 33, 0, 0, 0, 0, 128, 9, 0, 0, 0}) + bytes({0, 5, 7, 0}) +
                             bytes({0xFF, 0xFF});
    // A wrong size for one code would make the reader take data for the next code, so reaching the
    // end without a log line proves all sizes. The 4 after code 12 is the value read back below,
    // and 128 comes with four bytes.
    const ItemPtr all = unserialized(node);
    EXPECT_EQ(all->getCountOrSubType(), 4);
    EXPECT_TRUE(all->hasAttr(ItemAttr(128)));
    // Code 0 ends the list, so the 5, 7, 0 behind it is never read as unique id 7.
    EXPECT_FALSE(all->hasAttr(ItemAttrUniqueId)); // after the end code
    EXPECT_TRUE(logLines().empty());
}

// Every case starts with 4, 1, 0, which is action id 1. It must survive, while what stands behind
// the break must not be read. After the unknown 99 the reader cannot go on, since it does not know
// how many bytes belong to it. The other cases end too early: code 5 has none of its two bytes,
// the text claims 9 characters and has one, and the teleport target stops inside y.
TEST_F(ItemTest, HostileAttributeListsStopWhereTheyBreak)
{
    itemType(1950, Book, "book", true);
    struct Case
    {
        std::string data;
        std::string error;
    };
    const Case cases[] = {
        {bytes({4, 1, 0, 99, 5, 2, 0}), "invalid item attribute 99"},
        {bytes({4, 1, 0, 5}), "BinaryTree: getU16 failed"},
        {bytes({4, 1, 0, 6, 9, 0, 'a'}), "BinaryTree: getString failed: string length exceeded buffer size."},
        {bytes({4, 1, 0, 16, 1}), "BinaryTree: getU32 failed"},
        {bytes({4, 1, 0, 8, 1, 0, 2}), "BinaryTree: getU16 failed"},
    };
    for (const Case& c : cases) {
        logLines();
        m_logs.clear();
        // The frame around the data is correct, with both nodes closed, so the error can come only
        // from the attribute list.
        const ItemPtr item = unserialized(bytes({0xFE, 0, 0xFE, 6, 0x9E, 0x07}) + c.data + bytes({0xFF, 0xFF}));
        EXPECT_EQ(item->getActionId(), 1) << c.error;
        EXPECT_FALSE(item->hasAttr(ItemAttrUniqueId)) << c.error;
        ASSERT_EQ(logLines().size(), 1u) << c.error;
        // The reader catches the error itself and logs it once. Nothing is thrown to the caller,
        // who gets an item with the attributes read so far.
        EXPECT_EQ(logLines()[0], "ERROR: Failed to unserialize QZBM item: " + c.error);
    }
}

// Items up to the ids of the fixed cycle, each with a two-phase animation of
// 100 ms a phase.
class ItemCycleTest : public ClientThingsTest
{
protected:
    void SetUp() override
    {
        ClientThingsTest::SetUp();
        if (IsSkipped())
            return;
        Group animated;
        animated.phases = 2;
        // The shortest and the longest time of each phase are both 100 ms, so the phase changes at
        // known times.
        animated.animation = Animation{true, 0, 0, {{100, 100}, {100, 100}}};
        Dat dat;
        // The list starts at id 100, so 22727 - 100 entries make 22726, the last id of the cycle,
        // the last id of the table.
        dat.things[ThingCategoryItem].assign(22727 - 100, appearance::Thing{{}, {animated}});
        loadThings(dat, Spr{0x1, {solidPicture(1, 2, 3), solidPicture(4, 5, 6)}}, Layout{1090, false, true, true});
    }
};

TEST_F(ItemCycleTest, TheCycleShowsEachIdForItsPhaseChanges)
{
    RecordingPainter painter;
    stepClockTo(10000);
    const ItemPtr item = Item::create(22722);
    item->setCycling(true);
    EXPECT_TRUE(item->isCycling());

    // The id drawn at each step of 100 ms, one phase change a step.
    std::vector<std::pair<uint32, int>> runs;
    for (int step = 0; step < 80; ++step) {
        // Read before the draw, so the id belongs to the step about to be drawn. The run lengths
        // below depend on this order.
        const uint32 id = item->getId();
        if (runs.empty() || runs.back().first != id)
            runs.emplace_back(id, 0);
        ++runs.back().second;
        item->draw(Point(0, 0), 1.0f, true);
        // Moves the clock by exactly one phase, so no change is skipped and none is seen twice.
        stepClockTo(10000 + 100 * (step + 1));
    }
    // Each id's first step shows its animation's start, then its length in
    // phase changes; the last id stays.
    const std::vector<std::pair<uint32, int>> expected{
        {22722, 1 + 1}, {22723, 1 + 14}, {22724, 1 + 21}, {22725, 1 + 15}, {22726, 80 - 2 - 15 - 22 - 16}};
    // The runs are 2, 15, 22, 16 and 25 steps and add up to the 80 of the loop. The last one has
    // no length of its own; it fills what is left.
    EXPECT_EQ(runs, expected);
    EXPECT_FALSE(item->isCycling());
    // One picture for each step: no draw is lost when the id changes.
    EXPECT_EQ(painter.texturedRects.size(), 80u);

    // Only 22722 has a cycle.
    const ItemPtr other = Item::create(22723);
    // 22723 is part of the cycle but cannot start one. The request is ignored, and the item stays
    // a normal animated one.
    other->setCycling(true);
    EXPECT_FALSE(other->isCycling());
    other->draw(Point(0, 0), 1.0f, true);
    // The loop ended at 18000, so 2 seconds or 20 phases pass here. That is more than the 14
    // changes after which 22723 gives way in the cycle, so a hidden cycle would show in the id.
    stepClockTo(20000);
    other->draw(Point(0, 0), 1.0f, true);
    EXPECT_EQ(other->getId(), 22723u);
}
