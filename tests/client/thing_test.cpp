// The things' common operations over types of our own data file: stack
// priorities, positions and their events, stack positions on tiles and in
// containers, parent containers, and the script class with its events.
#include "clienttesting.h"

#include <client/container.h>
#include <client/game.h>
#include <client/item.h>
#include <client/map.h>
#include <client/thingtypemanager.h>
#include <client/tile.h>
#include <framework/luaengine/luainterface.h>

using namespace appearance;

namespace {

// The data file's first item has id 100, so these names run from 100 to 105 in the order
// flagThings adds its types. Change one and the other must follow.
enum : uint16 { Ground = 100, Border, Bottom, Top, Plain, Everything };

Dat flagThings()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    // Only the ground flag carries a value, a 16-bit number; the others are written with no bytes
    // after them.
    for (int code : {ThingAttrGround, ThingAttrGroundBorder, ThingAttrOnBottom, ThingAttrOnTop})
        items.push_back(appearance::Thing{{Attr{code, code == ThingAttrGround ? u16(150) : ""}}});
    items.push_back(appearance::Thing{});
    // Every flag at once: ground wins.
    items.push_back(
        appearance::Thing{{Attr{ThingAttrGround, u16(100)}, Attr{ThingAttrGroundBorder, ""}, Attr{ThingAttrOnTop, ""},
                           Attr{ThingAttrStackable, ""}, Attr{ThingAttrHookSouth, ""}, Attr{ThingAttrFullGround, ""}}});
    return dat;
}

// A creature as far as things go, recording its position changes.
class Walker : public ::Thing
{
public:
    bool isCreature() override { return true; }
    // Stores the new position first and the old one second, as they are passed.
    void onPositionChange(const Position& newPos, const Position& oldPos) override
    {
        changes.emplace_back(newPos, oldPos);
    }
    std::vector<std::pair<Position, Position>> changes;
};

} // namespace

class ThingTest : public ClientFilesTest
{
protected:
    void SetUp() override
    {
        ClientFilesTest::SetUp();
        // The layout is set before the data file is written and loaded, because both have to use
        // the same one.
        useLayout(Layout{1090});
        writeEnciphered("/things/items.kdpx", datFile(flagThings(), Layout{1090}));
        ASSERT_TRUE(g_things.loadDat("/things/items"));
    }
    // The map and the game are globals, so tiles and containers made by one test would still be
    // there for the next. They are emptied before the base class tears down.
    void TearDown() override
    {
        g_map.clean();
        g_game.clearContainers();
        ClientFilesTest::TearDown();
    }
};

// Ground, border, bottom and top give 0 to 3, a creature 4 and everything else 5. Ids without a
// type in the file, 0 and 5000, count as plain and log nothing.
TEST_F(ThingTest, StackPrioritiesFollowTheTypeFlags)
{
    const std::pair<int, int> cases[] = {{Ground, 0}, {Border, 1},     {Bottom, 2}, {Top, 3},
                                         {Plain, 5},  {Everything, 0}, {0, 5},      {5000, 5}};
    for (const auto& [id, priority] : cases)
        EXPECT_EQ(Item::create(id)->getStackPriority(), priority) << id;
    // A creature of the null type.
    EXPECT_EQ(stdext::shared_object_ptr<Walker>(new Walker)->getStackPriority(), 4);

    const ItemPtr everything = Item::create(Everything);
    EXPECT_TRUE(everything->isGround() && everything->isStackable() && everything->isHookSouth() &&
                everything->isFullGround());
    // Flags the type was not given stay false; OnBottom is the one stacking flag left out of it.
    EXPECT_FALSE(everything->isContainer() || everything->isMarketable() || everything->isOnBottom());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ThingTest, PositionsRaiseOneChangeEach)
{
    const stdext::shared_object_ptr<Walker> walker(new Walker);
    EXPECT_FALSE(walker->getPosition().isValid());
    // A new thing already has the invalid default position, so setting it again is no change. The
    // repeated (10, 20, 7) below is none either.
    walker->setPosition(Position());
    EXPECT_TRUE(walker->changes.empty());
    walker->setPosition(Position(10, 20, 7));
    walker->setPosition(Position(10, 20, 7));
    walker->setPosition(Position(10, 21, 7));
    const std::vector<std::pair<Position, Position>> expected{{Position(10, 20, 7), Position()},
                                                              {Position(10, 21, 7), Position(10, 20, 7)}};
    EXPECT_EQ(walker->changes, expected);
}

TEST_F(ThingTest, StackPositionsAndParentContainers)
{
    const ContainerPtr bag(new Container(1));
    g_game.setContainer(1, bag);
    const ItemPtr inBag = Item::create(Plain);
    // An x of 0xFFFF means a place off the map. For a container, y is 0x40 plus its id, here 0x41
    // for container 1, and z is the slot, which serves as the stack position.
    inBag->setPosition(Position(0xFFFF, 0x41, 3));
    EXPECT_EQ(inBag->getStackPos(), 3);
    EXPECT_EQ(inBag->getParentContainer(), bag);
    // Inventory slots and closed containers have no container.
    inBag->setPosition(Position(0xFFFF, 0x03, 0));
    EXPECT_EQ(inBag->getStackPos(), 0);
    EXPECT_FALSE(inBag->getParentContainer());
    inBag->setPosition(Position(0xFFFF, 0x42, 0));
    EXPECT_FALSE(inBag->getParentContainer());

    // A creature at a container position lies in no container.
    const stdext::shared_object_ptr<Walker> walker(new Walker);
    walker->setPosition(Position(0xFFFF, 0x41, 3));
    EXPECT_FALSE(walker->getParentContainer());

    // On a tile: the index in its list; off it, -1.
    const TilePtr& tile = g_map.createTile(Position(100, 100, 7));
    const ItemPtr ground = Item::create(Ground), top = Item::create(Top), loose = Item::create(Plain);
    tile->addThing(ground);
    tile->addThing(top);
    EXPECT_EQ(top->getStackPos(), 1);
    EXPECT_EQ(top->getTile(), tile);
    EXPECT_TRUE(top->hasTileParent());
    // Only the position is set, without adding the item to the tile. The tile is found but does
    // not list it, which gives -1 without an error.
    loose->setPosition(Position(100, 100, 7));
    EXPECT_EQ(loose->getStackPos(), -1);
    EXPECT_TRUE(logLines().empty());

    // No tile: -1 and one error a call.
    loose->setPosition(Position(5, 5, 7));
    EXPECT_EQ(loose->getStackPos(), -1);
    // The walker is still at (0xFFFF, 0x41, 3), where the item answered 3. A creature does not
    // take z as its stack position: it gets -1 and makes the second log line.
    EXPECT_EQ(walker->getStackPos(), -1);
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_NE(logLines()[0].find("got a thing with invalid stackpos"), std::string::npos) << logLines()[0];
    EXPECT_FALSE(loose->getTile());

    EXPECT_TRUE(tile->removeThing(top));
    EXPECT_FALSE(top->hasTileParent());
    EXPECT_EQ(ground->getStackPos(), 0);
}

TEST_F(ThingTest, ScriptsSeeThingsItemsAndTheirEvents)
{
    // The handlers append to one global string, so both the events and their order can be read
    // from it. It does not exist at first, hence the fallback to an empty string.
    runLua(R"(
        it = Item.create(100)
        it.onAppear = function(self) events = (events or '') .. 'appear ' .. self:getId() .. ';' end
        it.onDisappear = function(self) events = (events or '') .. 'disappear;' end
        loot = LootItem.create(104)
    )");
    EXPECT_EQ(evalLua("string.format('%s %s %s %d %d %s', tostring(it:isItem()), tostring(it:isCreature()), "
                      "tostring(it:isGround()), it:getStackPriority(), it:getCount(), tostring(it:hasTileParent()))"),
              "true false true 0 1 false");
    EXPECT_EQ(evalLua("tostring(loot:isLootItem()) .. ' ' .. tostring(it:isLootItem()) .. ' ' .. loot:getId()"),
              "true false 104");
    EXPECT_EQ(evalLua("tostring(Item.create(100):getParentContainer()) .. ' ' .. tostring(it:getTile())"), "nil nil");

    g_lua.getGlobal("it");
    // The same object the script holds, so what is done to it here reaches the handlers set on it
    // there.
    const ItemPtr item = g_lua.polymorphicPop<ItemPtr>();
    const TilePtr& tile = g_map.createTile(Position(7, 8, 9));
    tile->addThing(item);
    // One event for being put on the tile; being taken off adds the second.
    EXPECT_EQ(evalLua("events"), "appear 100;");
    EXPECT_EQ(evalLua("string.format('%d %d %d %d', it:getPosition().x, it:getPosition().y, it:getStackPos(), "
                      "it:getTile():getPosition().z)"),
              "7 8 0 9");
    tile->removeThing(item);
    EXPECT_EQ(evalLua("events"), "appear 100;disappear;");

    runLua("it:setPosition({x = 1, y = 2, z = 3}) it:setId(101)");
    // The script's changes show through the C++ pointer. With id 101 the item has become a border.
    EXPECT_EQ(item->getPosition(), Position(1, 2, 3));
    EXPECT_EQ(item->getId(), 101u);
    EXPECT_EQ(evalLua("tostring(g_things.getThingType(100, 0):getExactSize(1, 0, 0, 0, 0, 0))"), "0");
    // The frame group is the idle one unless named.
    EXPECT_EQ(evalLua("it:getAnimationPhases() .. ' ' .. it:getAnimationPhases(1)"), "1 0");
}
