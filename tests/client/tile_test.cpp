// Tiles over item types of our own data file: the stack order, the top-thing
// and walkability questions, the limits of the packed lists, and the draw
// passes as the painter sees them.
#include "clienttesting.h"
#include "support/graphics/recordingpainter.h"

#include <client/creature.h>
#include <client/effect.h>
#include <client/game.h>
#include <client/item.h>
#include <client/lightview.h>
#include <client/map.h>
#include <client/thingtypemanager.h>
#include <client/tile.h>
#include <framework/graphics/graphics.h>
#include <framework/luaengine/luabindings.h>

#include <map>

using namespace appearance;

namespace {

// The numbers run on from 100 in the order in which tileThings adds its records, because the data
// file stores items by position and not by id. A new kind has to go into both lists at the same
// place, or every later name refers to the wrong type.
enum : uint16 {
    Ground = 100,
    Border,
    Bottom,
    Top,
    Plain,
    Blocking,
    NoPath,
    Splash,
    Fixed,
    ForceUse,
    Glass,
    HighGround,
    Corpse,
    FullGround,
    Unlookable,
    DontHideGround,
    Wall,
    HookS,
    HookE,
    ColoredGround,
    ColoredBorder,
    ColoredItem,
    Lens,
    Raised,
    SolidGround,
    LastType = SolidGround
};

// Gives each item kind the few attributes its name calls for, so a test result can be traced to
// one attribute. The order of the add calls decides the client ids: the first gets 100, the last
// 124.
Dat tileThings()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    auto add = [&items](std::vector<Attr> attrs, Group group = Group()) {
        items.push_back(appearance::Thing{std::move(attrs), {group}});
    };
    add({{ThingAttrGround, u16(150)}});
    add({{ThingAttrGroundBorder, ""}});
    add({{ThingAttrOnBottom, ""}});
    add({{ThingAttrOnTop, ""}});
    add({});
    add({{ThingAttrNotWalkable, ""}});
    add({{ThingAttrNotPathable, ""}});
    add({{ThingAttrSplash, ""}});
    add({{ThingAttrNotMoveable, ""}});
    add({{ThingAttrForceUse, ""}});
    add({{ThingAttrTranslucent, ""}});
    add({{ThingAttrGround, u16(100)}, {ThingAttrElevation, u16(10)}});
    // Two tiles wide and high, 64 pixels in all. The size makes the corpse overlap the tiles to
    // its north and west, which the neighbour test needs, and it is also what ends
    // isSingleDimension.
    Group wide;
    wide.width = wide.height = 2;
    wide.realSize = 64;
    add({{ThingAttrLyingCorpse, ""}}, wide);
    add({{ThingAttrGround, u16(100)}, {ThingAttrFullGround, ""}});
    add({{ThingAttrIgnoreLook, ""}});
    add({{ThingAttrGround, u16(100)}, {ThingAttrDontHide, ""}});
    add({{ThingAttrOnBottom, ""}, {ThingAttrBlockProjectile, ""}, {ThingAttrNotWalkable, ""}});
    add({{ThingAttrHookSouth, ""}});
    add({{ThingAttrHookEast, ""}});
    add({{ThingAttrGround, u16(100)}, {ThingAttrMinimapColor, u16(0x1234)}});
    add({{ThingAttrGroundBorder, ""}, {ThingAttrMinimapColor, u16(10)}});
    add({{ThingAttrMinimapColor, u16(77)}});
    add({{ThingAttrLensHelp, u16(1100)}});
    add({{ThingAttrElevation, u16(8)}});
    add({{ThingAttrGround, u16(100)}, {ThingAttrFullGround, ""}, {ThingAttrNotWalkable, ""}});
    // Effect ids up to the turning ones the attached-effect pass uses; an
    // effect takes only ids its category has.
    dat.things[ThingCategoryEffect].assign(1035, appearance::Thing{{}, {Group()}});
    return dat;
}

// An item that notes where the tile asked it to draw, with the painter's
// colour and opacity at that moment.
struct Drawn
{
    std::string name;
    Point dest;
    Color color;
    float opacity;
};
std::vector<Drawn> s_drawn;

// Stands in for an item: it has a real type from the data file, so the tile sorts and lifts it as
// usual, but drawing only adds an entry to s_drawn. The name tells apart several probes of one
// type.
class Probe : public Item
{
public:
    Probe(uint16 id, std::string name) : m_name(std::move(name)) { setId(id); }
    void draw(const Point& dest, float, bool, LightView*) override
    {
        s_drawn.push_back({m_name, dest, g_painter->getColor(), g_painter->getOpacity()});
    }
    // The script events belong to the item tests.
    void onAppear() override {}
    void onDisappear() override {}

private:
    std::string m_name;
};

// Stands in for a creature whose kind the test picks through two flags. With both left false it is
// neither monster nor player, which is how the tests make an npc.
class Being : public Creature
{
public:
    Being(uint32 id, std::string name, bool monster = false, bool player = false) : m_monster(monster), m_player(player)
    {
        setId(id);
        setName(std::move(name));
    }
    bool isMonster() override { return m_monster; }
    bool isPlayer() override { return m_player; }
    void draw(const Point& dest, float, bool, LightView*) override
    {
        s_drawn.push_back({getName(), dest, g_painter->getColor(), g_painter->getOpacity()});
    }
    void onAppear() override { ++appeared; }
    void onDisappear() override { ++disappeared; }
    // Not a script class: it raises no script events.
    void onPositionChange(const Position&, const Position&) override {}
    // Count the tile's notices, so a test can tell a real move from a call that did nothing.
    int appeared = 0, disappeared = 0;

private:
    bool m_monster, m_player;
};
typedef stdext::shared_object_ptr<Being> BeingPtr;

// An effect that notes where and with which pattern offsets it drew.
class Flash : public Effect
{
public:
    explicit Flash(std::string name) : m_name(std::move(name)) {}
    void drawEffect(const Point& dest, float, bool, int offsetX, int offsetY, LightView*) override
    {
        // Position and pattern offsets go to separate places: s_drawn is compared together with
        // the other things, offsets belongs to this one effect and grows over all its draws.
        s_drawn.push_back({m_name, dest, g_painter->getColor(), g_painter->getOpacity()});
        offsets.emplace_back(offsetX, offsetY);
    }
    std::vector<std::pair<int, int>> offsets;

private:
    std::string m_name;
};
typedef stdext::shared_object_ptr<Flash> FlashPtr;

// Keeps each light's centre and colour instead of drawing it. The tile is handed a pointer to it,
// and an empty list means that no light was added.
class Lights : public LightView
{
public:
    void addLightSource(const Point& center, float, const Light& light) override
    {
        sources.emplace_back(center, light.color);
    }
    std::vector<std::pair<Point, int>> sources;
};

} // namespace

// Loads the item types before each test, since items created from ids take their attributes from
// g_things. The map and the game are global and outlive a test, so TearDown empties the map and
// drops the local player before the base class takes down the rest.
class TileTest : public ClientFilesTest
{
protected:
    void SetUp() override
    {
        ClientFilesTest::SetUp();
        // The layout must be in force before loadDat, as the file is written for version 1090 and
        // has to be read as such.
        useLayout(Layout{1090});
        writeEnciphered("/things/items.kdpx", datFile(tileThings(), Layout{1090}));
        ASSERT_TRUE(g_things.loadDat("/things/items"));
        s_drawn.clear();
    }
    void TearDown() override
    {
        g_map.clean();
        g_game.setLocalPlayer(nullptr);
        s_drawn.clear();
        ClientFilesTest::TearDown();
    }

    // Turns the tile's stack into the names given by the test. The map is keyed by address, and
    // at() throws for a thing that was not registered, so an unexpected thing cannot pass
    // unnoticed. The leading :: picks the client's Thing, because the namespace used above has a
    // Thing as well.
    static std::vector<std::string> namesOf(const TilePtr& tile, const std::map<::Thing*, std::string>& names)
    {
        std::vector<std::string> out;
        for (const ThingPtr& thing : tile->getThings())
            out.push_back(names.at(thing.get()));
        return out;
    }
};

TEST_F(TileTest, StackOrderByPriorityVersionAndPosition)
{
    struct Case
    {
        int version;
        std::vector<std::pair<std::string, int>> adds; // name, stack position
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Other items newest first, creatures newest last from 854 on.
        {854, {{"G", -1}, {"B", -1}, {"A", -1}, {"A2", -1}, {"C", -1}, {"C2", -1}}, {"G", "B", "C", "C2", "A2", "A"}},
        // Before 854 the newest creature stands first.
        {853, {{"G", -1}, {"C", -1}, {"C2", -1}}, {"G", "C2", "C"}},
        // Grounds, borders, bottom and top items newest last, whatever the order of adding.
        {1090, {{"T", -1}, {"b", -1}, {"B", -1}, {"G", -1}, {"T2", -1}}, {"G", "B", "b", "T", "T2"}},
        // -2 puts an item after its equals; 255 and other negatives by priority.
        {1090, {{"G", -1}, {"A", -1}, {"A2", -2}, {"A3", 255}, {"A4", -5}}, {"G", "A4", "A3", "A", "A2"}},
        // An explicit position is taken as it stands, past the end at the end.
        {1090, {{"G", -1}, {"A", -1}, {"T", 0}, {"A2", 7}}, {"T", "G", "A", "A2"}},
    };
    // The fourth case step by step: A stands behind G; A2 with -2 goes behind A; A3 with 255 goes
    // in front of its equals, giving G, A3, A, A2; A4 with -5 does the same and ends up directly
    // behind G.
    for (const Case& c : cases) {
        // Set before anything is added, as the place of a creature among its equals is decided at
        // the moment of adding.
        g_game.setClientVersion(c.version);
        const TilePtr& tile = g_map.createTile(Position(100, 100, 7));
        std::map<::Thing*, std::string> names;
        uint32 nextId = 1;
        for (const auto& [name, stackPos] : c.adds) {
            ThingPtr thing;
            // The first letter picks the kind and the whole name tells equals apart. Any other
            // letter, here C, makes a creature with an id of its own.
            switch (name[0]) {
            case 'G':
                thing = Item::create(Ground);
                break;
            case 'B':
                thing = Item::create(Border);
                break;
            case 'b':
                thing = Item::create(Bottom);
                break;
            case 'T':
                thing = Item::create(Top);
                break;
            case 'A':
                thing = Item::create(Plain);
                break;
            default:
                thing = BeingPtr(new Being(nextId++, name));
            }
            names[thing.get()] = name;
            tile->addThing(thing, stackPos);
            EXPECT_EQ(thing->getPosition(), Position(100, 100, 7));
            EXPECT_TRUE(thing->hasTileParent());
        }
        EXPECT_EQ(namesOf(tile, names), c.expected) << c.version;
        // The next case uses the same position and must start from an empty tile.
        g_map.clean();
    }
}

TEST_F(TileTest, PackedListsRefuseTheTwoHundredFiftySixth)
{
    const TilePtr& tile = g_map.createTile(Position(10, 10, 7));
    // Fills the three lists side by side to 255 entries each, the most that they take. What is
    // added after the loop is number 256 of each list.
    for (int i = 0; i < 255; ++i) {
        tile->addThing(Item::create(Plain));
        tile->addThing(EffectPtr(new Effect));
        tile->addWalkingCreature(CreaturePtr(new Creature));
    }
    const ItemPtr extra = Item::create(Plain);
    tile->addThing(extra);
    tile->addThing(EffectPtr(new Effect));
    tile->addWalkingCreature(CreaturePtr(new Creature));
    EXPECT_EQ(tile->getThings().size(), 255u);
    EXPECT_EQ(tile->getEffects().size(), 255u);
    EXPECT_EQ(tile->getWalkingCreatures().size(), 255u);
    // Things and effects are counted together, 255 + 255; walking creatures are left out.
    EXPECT_EQ(tile->getThingCount(), 510);
    // A refused item must look as if it had never been added: no parent tile and no stack
    // position.
    EXPECT_FALSE(extra->hasTileParent());
    EXPECT_EQ(tile->getThingStackPos(extra), -1);
    EXPECT_EQ(logLines(),
              std::vector<std::string>(
                  {"ERROR: tile (10, 10, 7) holds as many things as it can, one more is dropped",
                   "ERROR: tile (10, 10, 7) holds as many effects as it can, one more is dropped",
                   "ERROR: tile (10, 10, 7) holds as many walking creatures as it can, one more is dropped"}));
}

TEST_F(TileTest, RemovingAndKnownCreatures)
{
    const TilePtr& tile = g_map.createTile(Position(20, 20, 7));
    const TilePtr& other = g_map.createTile(Position(21, 20, 7));
    const BeingPtr walker(new Being(4361, "walker"));
    // From here on the map knows this creature by id 4361, which is what lets a tile take it off
    // its old place later.
    g_map.addCreature(walker);
    other->addThing(walker);

    // An item whose client id equals a known creature's id leaves it alone.
    const ItemPtr sameId = Item::create(Plain);
    sameId->setId(4361);
    tile->addThing(sameId);
    // The walker is still on the other tile. Had the item's id been looked up among the creatures,
    // it would have been moved away.
    EXPECT_EQ(other->getThingStackPos(walker), 0);

    // A thing the tile does not hold: false, nothing changes on it.
    EXPECT_FALSE(tile->removeThing(walker));
    EXPECT_TRUE(walker->hasTileParent());
    EXPECT_EQ(walker->disappeared, 0);
    EXPECT_FALSE(tile->removeThing(nullptr));

    // The known creature added here leaves its old tile first.
    tile->addThing(walker);
    EXPECT_TRUE(other->isEmpty());
    EXPECT_EQ(tile->getThingStackPos(walker), 0);
    // One disappearance for leaving the old tile; two appearances, the first from being added
    // there and the second from being added here.
    EXPECT_EQ(walker->disappeared, 1);
    EXPECT_EQ(walker->appeared, 2);
    // Two things on this tile have the id 4361. The creature at stack position 0 is returned, not
    // the item behind it.
    EXPECT_EQ(tile->getThingById(4361), ThingPtr(walker));

    // Cleaning the tile notifies its creatures as a removal does, so the count goes from 1 to 2
    // and the parent link is cleared.
    tile->clean();
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_FALSE(walker->hasTileParent());
    EXPECT_EQ(walker->disappeared, 2);
}

TEST_F(TileTest, TopThingQueries)
{
    g_game.setClientVersion(1090);
    typedef std::vector<std::string> Names;
    struct Case
    {
        Names stack;
        std::string topThing, topLook, topUse, topMove, topMultiUse;
    };
    // Lower-case names are creatures, "u" the use-first item 4361.
    const Case cases[] = {
        {{}, "-", "-", "-", "-", "-"},
        {{"G"}, "G", "G", "G", "G", "G"},
        {{"G", "B"}, "B", "G", "G", "G", "B"},
        {{"G", "T", "N"}, "N", "N", "N", "T", "N"},
        {{"G", "m", "A"}, "A", "m", "A", "A", "m"},
        {{"G", "A", "u", "A2"}, "A", "A", "u", "A", "A"},
        {{"G", "S"}, "S", "S", "G", "S", "G"},
        {{"G", "I"}, "I", "G", "I", "I", "I"},
        {{"G", "T", "F", "A"}, "F", "F", "F", "F", "F"},
        {{"G", "b", "m"}, "m", "m", "b", "m", "m"},
    };
    for (const Case& c : cases) {
        const TilePtr& tile = g_map.createTile(Position(30, 30, 7));
        std::map<::Thing*, std::string> names;
        for (const std::string& name : c.stack) {
            ThingPtr thing;
            // The data file has no item 4361, so u being used first cannot come from an attribute.
            const std::map<std::string, uint16> ids{{"G", Ground},   {"B", Border},     {"b", Bottom}, {"T", Top},
                                                    {"A", Plain},    {"A2", Plain},     {"N", Fixed},  {"S", Splash},
                                                    {"F", ForceUse}, {"I", Unlookable}, {"u", 4361}};
            if (name == "m")
                thing = BeingPtr(new Being(7, "m", true));
            else
                thing = Item::create(ids.at(name));
            names[thing.get()] = name;
            // With -2 each thing goes behind its equals, so the stack reads in the order of the
            // row. With -1, A2 would end up in front of A.
            tile->addThing(thing, -2);
        }
        auto name = [&names](const ThingPtr& thing) { return thing ? names.at(thing.get()) : std::string("-"); };
        const std::string stack = ::testing::PrintToString(c.stack);
        EXPECT_EQ(name(tile->getTopThing()), c.topThing) << stack;
        EXPECT_EQ(name(tile->getTopLookThing()), c.topLook) << stack;
        EXPECT_EQ(name(tile->getTopUseThing()), c.topUse) << stack;
        EXPECT_EQ(name(tile->getTopMoveThing()), c.topMove) << stack;
        EXPECT_EQ(name(tile->getTopMultiUseThing()), c.topMultiUse) << stack;
        g_map.clean();
    }
}

TEST_F(TileTest, TopCreatureLocalPlayerWhitelistAndLeavingWalker)
{
    // Being cannot claim to be the local player, so this class adds that one answer.
    class Player : public Being
    {
    public:
        using Being::Being;
        bool isLocalPlayer() override { return true; }
    };
    const TilePtr& tile = g_map.createTile(Position(40, 40, 7));
    const CreaturePtr me(new Player(1, "me", false, true));
    const BeingPtr rat(new Being(2, "Rat", true)), knight(new Being(3, "Knight", false, true));
    tile->addThing(Item::create(Ground));
    tile->addThing(me);
    // The local player is the answer while alone; as soon as another creature joins, that one is
    // preferred.
    EXPECT_EQ(tile->getTopCreature(), me);
    tile->addThing(rat);
    EXPECT_EQ(tile->getTopCreature(), rat);
    // The spelling of the listed names matters: "Rat" makes the answer fall back to the local
    // player, while "rat" returns the monster named Rat. The knight, a player and no monster, is
    // returned below although its name is listed with a capital.
    EXPECT_EQ(tile->getTopCreatureWhitelisted({"Rat"}), me);
    EXPECT_EQ(tile->getTopCreatureWhitelisted({"rat"}), rat);
    tile->addThing(knight);
    EXPECT_EQ(tile->getTopCreatureWhitelisted({"Rat", "Knight"}), knight);

    // An empty tile answers the walker coming in, then one that has just left it.
    const TilePtr& empty = g_map.createTile(Position(50, 50, 7));
    EXPECT_FALSE(empty->getTopCreature());
    const BeingPtr leaving(new Being(4, "leaving"));
    g_map.createTile(Position(51, 51, 7))->addThing(leaving);
    // Fixes the start of the step, so that the clock values below are exact distances from it.
    stepClockTo(1000);
    // 100 x 1000 / 250: a step of 400 ms.
    leaving->setSpeedFormula(0, 0, 250);
    leaving->walk(Position(50, 50, 7), Position(51, 51, 7));
    // 299 ms of the 400 are over and the walker still counts as being on the tile it left. At
    // 1300, three quarters of the step, it no longer does.
    stepClockTo(1299);
    EXPECT_EQ(empty->getTopCreature(), leaving);
    stepClockTo(1300);
    EXPECT_FALSE(empty->getTopCreature());
    // Off its walking tile, which would hold it otherwise.
    leaving->stopWalk();
    const CreaturePtr incoming(new Creature);
    // A creature on its way in is enough for an answer, although the tile's own stack is empty.
    empty->addWalkingCreature(incoming);
    EXPECT_EQ(empty->getTopCreature(), incoming);
    empty->removeWalkingCreature(incoming);
    EXPECT_TRUE(empty->getWalkingCreatures().empty());
}

TEST_F(TileTest, WalkablePathableAndSurfaceQuestions)
{
    const TilePtr& tile = g_map.createTile(Position(60, 60, 7));
    // The argument asks to ignore creatures. A tile without a ground cannot be walked on even so,
    // but it still reports a speed of 100.
    EXPECT_FALSE(tile->isWalkable(true));
    EXPECT_EQ(tile->getGroundSpeed(), 100);
    EXPECT_FALSE(tile->isClickable());
    tile->addThing(Item::create(Ground));
    EXPECT_TRUE(tile->isWalkable());
    EXPECT_EQ(tile->getGroundSpeed(), 150);
    EXPECT_TRUE(tile->isClickable());
    EXPECT_FALSE(tile->isFullGround());

    const BeingPtr monster(new Being(9, "m", true)), npc(new Being(10, "n"));
    tile->addThing(monster);
    EXPECT_FALSE(tile->isWalkable());
    // A monster in the middle of a step does not block the tile it is walking on; standing still,
    // it did.
    monster->walk(Position(61, 60, 7), Position(60, 60, 7));
    EXPECT_TRUE(tile->isWalkable());
    tile->addThing(npc);
    EXPECT_FALSE(tile->isWalkable());
    // Ignoring creatures removes the npc as an obstacle. Making it passable has the same effect
    // without the argument.
    EXPECT_TRUE(tile->isWalkable(true));
    npc->setPassable(true);
    EXPECT_TRUE(tile->isWalkable());
    EXPECT_TRUE(tile->hasCreature());

    EXPECT_TRUE(tile->isPathable());
    // NoPath changes the path question alone, while Blocking below stops walking even when
    // creatures are ignored.
    tile->addThing(Item::create(NoPath));
    EXPECT_FALSE(tile->isPathable());
    EXPECT_TRUE(tile->isWalkable());
    tile->addThing(Item::create(Blocking));
    EXPECT_FALSE(tile->isWalkable(true));

    const TilePtr& full = g_map.createTile(Position(61, 60, 7));
    full->addThing(Item::create(FullGround));
    EXPECT_TRUE(full->isFullGround() && full->isFullyOpaque() && full->isSingleDimension());
    // The 2 x 2 corpse is enough to end the single dimension, whatever ground it lies on.
    full->addThing(Item::create(Corpse));
    EXPECT_FALSE(full->isSingleDimension());
    // Ends the step before the fixture cleans the map.
    monster->stopWalk();
}

TEST_F(TileTest, TranslucentItemsLightTheTileBelow)
{
    const TilePtr& tile = g_map.createTile(Position(70, 70, 7));
    const ItemPtr glass = Item::create(Glass);
    // No tile exists one floor down yet; adding the glass creates it and marks it as lit.
    tile->addThing(glass);
    const TilePtr below = g_map.getTile(Position(70, 70, 8));
    ASSERT_TRUE(below);
    EXPECT_TRUE(below->hasFlag(Tile::LitFromAboveFlag));
    tile->removeThing(glass);
    // The glass was the only thing that let light through, so the mark goes with it. The tile
    // below itself stays.
    EXPECT_FALSE(below->hasFlag(Tile::LitFromAboveFlag));
    // Only the ground floor lights the floor under it.
    g_map.createTile(Position(70, 70, 6))->addThing(Item::create(Glass));
    EXPECT_FALSE(g_map.getTile(Position(70, 70, 7))->hasFlag(Tile::LitFromAboveFlag));

    // The lit tile adds a light when drawn without effects.
    RecordingPainter painter;
    Lights lights;
    // The mark was cleared above, so this draw adds no light.
    below->draw(Point(100, 100), 1.0f, Tile::DrawGround, Position(), Point(), 32, &lights);
    EXPECT_TRUE(lights.sources.empty());
    // Set by hand here. The first draw still adds nothing because it includes effects; the second,
    // without them, does.
    below->setFlag(Tile::LitFromAboveFlag);
    below->draw(Point(100, 100), 1.0f, Tile::DrawGround | Tile::DrawEffects, Position(), Point(), 32, &lights);
    EXPECT_TRUE(lights.sources.empty());
    below->draw(Point(100, 100), 2.0f, Tile::DrawGround, Position(), Point(), 32, &lights);
    // The light sits in the middle of the tile: 100 plus half of 32 pixels at scale 2 gives 132.
    EXPECT_EQ(lights.sources, (std::vector<std::pair<Point, int>>{{Point(132, 132), 215}}));
}

// Each of the three grounds raises what follows by 10 pixels, up to a limit of 24. So g2 is drawn
// at 90, g3 at 80, and the items and the creature at 100 - 24 = 76 instead of 70. The top item is
// drawn last and ignores the elevation.
TEST_F(TileTest, DrawPassesInOrderWithTheElevationCap)
{
    RecordingPainter painter;
    const TilePtr& tile = g_map.createTile(Position(80, 80, 7));
    for (const char* name : {"g1", "g2", "g3"})
        tile->addThing(ItemPtr(new Probe(HighGround, name)));
    tile->addThing(ItemPtr(new Probe(Top, "top")));
    // The newer item stands in front in the stack, and the items are drawn from the back, so a
    // comes before b.
    tile->addThing(ItemPtr(new Probe(Plain, "a")));
    tile->addThing(ItemPtr(new Probe(Plain, "b")));
    tile->addThing(BeingPtr(new Being(1, "c")));

    tile->draw(Point(100, 100), 1.0f, 0xFF, Position(), Point(), 32);
    std::vector<std::pair<std::string, Point>> drawn;
    for (const Drawn& d : s_drawn)
        drawn.emplace_back(d.name, d.dest);
    const std::vector<std::pair<std::string, Point>> expected{
        {"g1", Point(100, 100)}, {"g2", Point(90, 90)}, {"g3", Point(80, 80)},   {"a", Point(76, 76)},
        {"b", Point(76, 76)},    {"c", Point(76, 76)},  {"top", Point(100, 100)}};
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(tile->getDrawElevation(), 24);

    // A pass without grounds keeps the elevation the last grounds pass left.
    s_drawn.clear();
    tile->draw(Point(0, 0), 2.0f, Tile::DrawItems, Position(), Point(), 32);
    ASSERT_EQ(s_drawn.size(), 2u);
    // The kept elevation of 24 is scaled as well: 24 x 2 = 48 pixels up and to the left of the
    // origin.
    EXPECT_EQ(s_drawn[0].dest, Point(-48, -48));
}

TEST_F(TileTest, GroundTintsByZoneSelectionAndFloor)
{
    RecordingPainter painter;
    const TilePtr& tile = g_map.createTile(Position(90, 90, 7));
    tile->addThing(ItemPtr(new Probe(Ground, "g")));
    tile->addThing(ItemPtr(new Probe(Border, "border")));
    // The tile is in two zones, but a zone tints only while it is shown, and at first that is 0x1
    // alone.
    tile->setFlags(0x1 | 0x40);
    g_map.setShowZone(0x1, true);
    g_map.setZoneColor(0x1, Color(255, 0, 0, 255));
    g_map.setZoneOpacity(0.5f);

    tile->draw(Point(), 1.0f, Tile::DrawGround | Tile::DrawGroundBorders, Position(), Point(), 32);
    ASSERT_EQ(s_drawn.size(), 2u);
    EXPECT_EQ(s_drawn[0].color, Color(255, 0, 0, 255));
    EXPECT_FLOAT_EQ(s_drawn[0].opacity, 0.5f);
    // The border is drawn after the ground in plain white at full opacity, so the tint must have
    // been undone in between.
    EXPECT_EQ(s_drawn[1].color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(s_drawn[1].opacity, 1.0f);

    // 0x40 comes before 0x1 once it is shown.
    g_map.setShowZone(0x40, true);
    g_map.setZoneColor(0x40, Color(0, 0, 255, 255));
    // Selection wins over the zone and, unlike the zone, colours the border too.
    tile->select();
    s_drawn.clear();
    tile->draw(Point(), 1.0f, Tile::DrawGround | Tile::DrawGroundBorders, Position(), Point(), 32);
    EXPECT_EQ(s_drawn[0].color, Color(0.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(s_drawn[1].color, Color(0.0f, 1.0f, 1.0f, 1.0f));
    tile->unselect();
    s_drawn.clear();
    tile->draw(Point(), 1.0f, Tile::DrawGround, Position(), Point(), 32);
    // Once unselected, the ground has its zone colour back, now that of 0x40.
    EXPECT_EQ(s_drawn[0].color, Color(0, 0, 255, 255));

    // Floor shading replaces the tints: a tile below the player is darker.
    const CreaturePtr player(new Creature);
    // The player is on floor 6 and the tile on 7. A higher number is a lower floor, so the tile
    // counts as below the player and gets the grey of 100 out of 255.
    player->setPosition(Position(90, 90, 6));
    g_game.setLocalPlayer(player);
    g_graphics.setFloorShadowing(true);
    s_drawn.clear();
    tile->draw(Point(), 1.0f, Tile::DrawGround, Position(), Point(), 32);
    // Switched off before the check, since the setting is global and later tests draw grounds as
    // well.
    g_graphics.setFloorShadowing(false);
    EXPECT_EQ(s_drawn[0].color, Color(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1.0f));
    g_map.setShowZones(false);
}

TEST_F(TileTest, CorpseNeighboursDrawAgainAboveIt)
{
    RecordingPainter painter;
    const TilePtr& tile = g_map.createTile(Position(101, 101, 7));
    // The corpse reaches over the tiles to the north-west, north and west. Of their things,
    // creatures and top items are drawn again so that they are not hidden by it; the plain item to
    // the west is not.
    tile->addThing(ItemPtr(new Probe(Corpse, "corpse")));
    g_map.createTile(Position(100, 100, 7))->addThing(BeingPtr(new Being(1, "nw")));
    g_map.createTile(Position(101, 100, 7))->addThing(ItemPtr(new Probe(Top, "n")));
    g_map.createTile(Position(100, 101, 7))->addThing(ItemPtr(new Probe(Plain, "w-item")));

    // Neighbours are placed 32 pixels per tile from the corpse's own position: one tile north-west
    // is 320 - 32 = 288 in both directions, one tile north changes y alone.
    tile->draw(Point(320, 320), 1.0f, Tile::DrawItems | Tile::DrawCreatures | Tile::DrawOnTop, Position(), Point(), 32);
    std::vector<std::pair<std::string, Point>> drawn;
    for (const Drawn& d : s_drawn)
        drawn.emplace_back(d.name, d.dest);
    // Two tiles wide and high: dx -2..0, dy -2..0; other items of neighbours stay.
    const std::vector<std::pair<std::string, Point>> expected{
        {"corpse", Point(320, 320)}, {"nw", Point(288, 288)}, {"n", Point(320, 288)}};
    EXPECT_EQ(drawn, expected);

    // Not while effects are drawn in the same call.
    s_drawn.clear();
    tile->draw(Point(320, 320), 1.0f, Tile::DrawItems | Tile::DrawCreatures | Tile::DrawEffects, Position(), Point(),
               32);
    // The corpse by itself: the creature to the north-west is left out although creatures are
    // asked for.
    EXPECT_EQ(s_drawn.size(), 1u);
}

TEST_F(TileTest, FlagsMinimapColourAndWidgets)
{
    const TilePtr& tile = g_map.createTile(Position(5, 5, 7));
    // The bit alone does not make a house; the house id set next does.
    tile->setFlag(0x40);
    EXPECT_FALSE(tile->isHouseTile());
    tile->setHouseId(3);
    EXPECT_TRUE(tile->isHouseTile());
    // Adds to the bits already there, giving 0x43. hasFlag wants every bit asked for: 0x41 is
    // contained in 0x43, but 0x44 is not because 0x4 is missing.
    tile->setFlag(0x3);
    EXPECT_TRUE(tile->hasFlag(0x41) && !tile->hasFlag(0x44));
    tile->remFlag(0x40);
    EXPECT_EQ(tile->getFlags(), 0x3u);
    EXPECT_EQ(tile->getMinimapColorByte(), 255);
    // 255 means that no thing on the tile has a minimap colour; a colour written over it takes its
    // place.
    tile->overwriteMinimapColor(12);
    EXPECT_EQ(tile->getMinimapColorByte(), 12);

    const UIWidgetPtr widget(new UIWidget);
    tile->setWidget(widget);
    EXPECT_EQ(tile->getWidget(), widget);
    // Removing destroys the widget instead of just letting go of it, so a caller must not go on
    // using it.
    tile->removeWidget();
    EXPECT_TRUE(widget->isDestroyed());
    EXPECT_FALSE(tile->getWidget());
}

TEST_F(TileTest, SurfaceQuestions)
{
    // The columns follow the questions asked in the loop below: view limits without and with free
    // view, passability, minimap colour, the two hooks and elevation.
    struct Case
    {
        std::vector<uint16> stack;
        bool limitsView, limitsFreeView, nuvoPassable;
        int minimapColor;
        bool hookSouth, hookEast, elevation;
    };
    // In the passable column a walkable ground and the Wall give false, while an empty tile and
    // SolidGround, whose ground itself cannot be walked on, give true. In the elevation column
    // HighGround with one Raised, 10 + 8, is not enough; with a second Raised it is.
    const Case cases[] = {
        {{}, false, false, true, 255, false, false, false},
        {{Ground}, true, true, false, 255, false, false, false},
        {{DontHideGround}, false, false, false, 255, false, false, false},
        // A bottom item stops the view only when it also blocks projectiles,
        // unless the view is free.
        {{Bottom}, false, true, true, 255, false, false, false},
        {{Wall}, true, true, false, 255, false, false, false},
        {{Plain}, false, false, true, 255, false, false, false},
        {{FullGround, Blocking}, true, true, false, 255, false, false, false},
        {{SolidGround}, true, true, true, 255, false, false, false},
        // The last non-zero colour of the leading grounds and borders, its low byte.
        {{ColoredGround}, true, true, false, 0x34, false, false, false},
        {{ColoredGround, ColoredBorder}, true, true, false, 10, false, false, false},
        {{ColoredGround, ColoredItem}, true, true, false, 0x34, false, false, false},
        {{ColoredItem}, false, false, true, 255, false, false, false},
        {{Ground, HookS, HookE}, true, true, false, 255, true, true, false},
        {{HighGround, Raised}, true, true, false, 255, false, false, false},
        {{HighGround, Raised, Raised}, true, true, false, 255, false, false, true},
    };
    for (const Case& c : cases) {
        const TilePtr& tile = g_map.createTile(Position(120, 120, 7));
        // Keeps the order of the row among equal kinds, as in the top-thing test.
        for (uint16 id : c.stack)
            tile->addThing(Item::create(id), -2);
        const std::string stack = ::testing::PrintToString(c.stack);
        EXPECT_EQ(tile->limitsFloorsView(false), c.limitsView) << stack;
        EXPECT_EQ(tile->limitsFloorsView(true), c.limitsFreeView) << stack;
        EXPECT_EQ(tile->isNuvoPassable(), c.nuvoPassable) << stack;
        EXPECT_EQ(tile->getMinimapColorByte(), c.minimapColor) << stack;
        EXPECT_EQ(tile->mustHookSouth(), c.hookSouth) << stack;
        EXPECT_EQ(tile->mustHookEast(), c.hookEast) << stack;
        EXPECT_EQ(tile->hasElevation(), c.elevation) << stack;
        g_map.clean();
    }

    const TilePtr& tile = g_map.createTile(Position(121, 120, 7));
    const ItemPtr labelled = Item::create(Plain), plain = Item::create(Plain);
    labelled->setLabel("Rent: 100");
    tile->addThing(labelled);
    tile->addThing(plain);
    // Of two items of the same type, the one with a label is listed; the other has no text and is
    // left out.
    EXPECT_EQ(tile->getItemsWithText(), std::vector<ItemPtr>{labelled});
    // A lens keeps the tile below lit once a translucent thing has come and
    // gone; only translucent things make the tile look again.
    const TilePtr& lensTile = g_map.createTile(Position(122, 120, 7));
    lensTile->addThing(Item::create(Lens));
    // Adding the lens did not even create the tile below.
    EXPECT_FALSE(g_map.getTile(Position(122, 120, 8)));
    const ItemPtr glass = Item::create(Glass);
    lensTile->addThing(glass);
    // Removing the glass makes the tile check its remaining things. The lens is still there and
    // counts, so the mark stays.
    lensTile->removeThing(glass);
    EXPECT_TRUE(g_map.getTile(Position(122, 120, 8))->hasFlag(Tile::LitFromAboveFlag));
}

TEST_F(TileTest, ZonesTintInTheirOrder)
{
    RecordingPainter painter;
    const TilePtr& tile = g_map.createTile(Position(95, 95, 7));
    tile->addThing(ItemPtr(new Probe(Ground, "g")));
    // The order in which zones are tried, which is not the order of their values: 64 comes before
    // 1, and 8 after 32.
    const uint32 order[] = {64, 1, 4, 16, 32, 8, 16777216};
    uint32 all = 0;
    for (uint32 zone : order)
        all |= zone;
    // The tile is in all seven zones at once, so which of them tints depends on which are shown.
    tile->setFlags(all);
    g_map.setZoneOpacity(0.75f);
    // With the zones from the i-th on shown, the i-th tints.
    for (std::size_t i = 0; i < std::size(order); ++i) {
        g_map.setShowZones(false);
        for (std::size_t j = i; j < std::size(order); ++j) {
            // The red value is the zone's place in the list plus one, which makes the winner
            // readable from the colour. For i = 2 the zones 4, 16, 32, 8 and 16777216 are shown
            // and red must be 3, the colour of zone 4.
            g_map.setShowZone(order[j], true);
            g_map.setZoneColor(order[j], Color(uint8(j + 1), 0, 0, 255));
        }
        s_drawn.clear();
        tile->draw(Point(), 1.0f, Tile::DrawGround, Position(), Point(), 32);
        ASSERT_EQ(s_drawn.size(), 1u);
        EXPECT_EQ(s_drawn[0].color, Color(uint8(i + 1), 0, 0, 255)) << order[i];
        EXPECT_FLOAT_EQ(s_drawn[0].opacity, 0.75f) << order[i];
    }
    // A bit outside the zones tints nothing, even when shown.
    g_map.setShowZone(0x2, true);
    // Replaces the earlier bits. Zone 16777216 is still shown from the last round and would tint
    // the ground if the tile had kept it.
    tile->setFlags(0x2);
    s_drawn.clear();
    tile->draw(Point(), 1.0f, Tile::DrawGround, Position(), Point(), 32);
    EXPECT_EQ(s_drawn[0].color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(s_drawn[0].opacity, 1.0f);
    g_map.setShowZones(false);
}

TEST_F(TileTest, AZoneTintStaysOffTheBordersWhenTheGroundIsLeftOut)
{
    RecordingPainter painter;
    const TilePtr& tile = g_map.createTile(Position(96, 96, 7));
    tile->addThing(ItemPtr(new Probe(Ground, "g")));
    tile->addThing(ItemPtr(new Probe(Border, "border")));
    tile->setFlags(0x1);
    g_map.setShowZone(0x1, true);
    g_map.setZoneColor(0x1, Color(255, 0, 0, 255));
    g_map.setZoneOpacity(0.5f);
    // The tile is in a shown zone, but the tint belongs to the ground and the ground is not part
    // of this pass.
    tile->draw(Point(), 1.0f, Tile::DrawGroundBorders, Position(), Point(), 32);
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].name, "border");
    EXPECT_EQ(s_drawn[0].color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(s_drawn[0].opacity, 1.0f);
    // The pass must also leave the painter as it found it, or whatever is drawn next would be half
    // transparent.
    EXPECT_FLOAT_EQ(g_painter->getOpacity(), 1.0f);
    g_map.setShowZones(false);
}

TEST_F(TileTest, EffectsAndWalkingCreaturesDrawInTheirPasses)
{
    RecordingPainter painter;
    g_map.setAwareRange(AwareRange{20, 20, 20, 20});
    // Two tiles west and one north of the tile under test. The effect's pattern offsets are this
    // distance, hence the (2, 1) expected below.
    g_map.setCentralPosition(Position(78, 79, 7));
    const TilePtr& tile = g_map.createTile(Position(80, 80, 7));
    tile->addThing(ItemPtr(new Probe(HighGround, "g")));
    const FlashPtr raised(new Flash("raised")), onGround(new Flash("onGround")), follows(new Flash("follows"));
    // Two steps of 6 pixels make 12. They take the place of the ground's 10 and are not added to
    // it: the effect is drawn at 100 - 12 = 88, not at 78.
    raised->setElevation(2);
    // An effect tied to a creature belongs to the attached pass, so this one must be missing from
    // the expected list.
    follows->setCreatureId(5);
    tile->addThing(raised);
    tile->addThing(onGround);
    tile->addThing(follows);

    // Walking: the one coming in at its place, the one in the list skipped.
    const BeingPtr stepping(new Being(6, "stepping")), standing(new Being(7, "standing"));
    // One tile east of the tile that draws it, so its x is 100 + 32, less the elevation of 10,
    // which gives 122.
    stepping->setPosition(Position(81, 80, 7));
    tile->addWalkingCreature(stepping);
    tile->addThing(standing);
    const BeingPtr walker(new Being(8, "walker"));
    tile->addThing(walker);
    // Makes the walker a stepping creature inside the tile's own list. With animations drawn it is
    // skipped there, so it does not show up in the first result.
    walker->walk(Position(79, 80, 7), Position(80, 80, 7));

    tile->draw(Point(100, 100), 1.0f, Tile::DrawGround | Tile::DrawCreatures | Tile::DrawEffects | Tile::DrawAnimations,
               Position(), Point(), 32);
    std::vector<std::pair<std::string, Point>> drawn;
    for (const Drawn& d : s_drawn)
        drawn.emplace_back(d.name, d.dest);
    // Elevation 10: an effect's own elevation byte counts 6 pixels a step.
    const std::vector<std::pair<std::string, Point>> expected{{"g", Point(100, 100)},
                                                              {"stepping", Point(122, 90)},
                                                              {"standing", Point(90, 90)},
                                                              {"raised", Point(88, 88)},
                                                              {"onGround", Point(90, 90)}};
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(raised->offsets, (std::vector<std::pair<int, int>>{{2, 1}}));

    // Without animation every creature of the list draws where it stands.
    s_drawn.clear();
    // The grounds are not drawn in this call, yet both creatures are still raised by the 10 kept
    // from the previous one.
    tile->draw(Point(100, 100), 1.0f, Tile::DrawCreatures, Position(), Point(), 32);
    drawn.clear();
    for (const Drawn& d : s_drawn)
        drawn.emplace_back(d.name, d.dest);
    EXPECT_EQ(drawn,
              (std::vector<std::pair<std::string, Point>>{{"walker", Point(90, 90)}, {"standing", Point(90, 90)}}));
    walker->stopWalk();
    // Position and range are settings of the global map, so they are put back for the tests that
    // follow.
    g_map.setCentralPosition(Position());
    g_map.setAwareRange(AwareRange());
}

TEST_F(TileTest, AttachedEffectsFollowAndTurnWithTheirCreature)
{
    RecordingPainter painter;
    const TilePtr& tile = g_map.createTile(Position(80, 80, 7));
    tile->addThing(ItemPtr(new Probe(HighGround, "g")));
    const BeingPtr owner(new Being(5, "owner"));
    g_map.addCreature(owner);
    // The creature has to be known to the map and placed on a tile, because the effect finds it by
    // the id 5 set below.
    g_map.addThing(owner, Position(80, 80, 7));
    const FlashPtr flash(new Flash("flash"));
    flash->setCreatureId(5);
    flash->setTileOffset(1, 0);
    tile->addThing(flash);

    const int flags = Tile::DrawGround | Tile::DrawAttachedEffects;
    // No local player: the pass draws nothing.
    tile->draw(Point(), 1.0f, flags, Position(80, 80, 7), Point(8, 6), 32);
    // The single entry is the ground.
    EXPECT_EQ(s_drawn.size(), 1u);

    const CreaturePtr player(new Creature);
    player->setPosition(Position(80, 80, 7));
    g_game.setLocalPlayer(player);
    struct Case
    {
        uint32 id;
        Dvk::Direction direction;
        uint32 newId;
        Point offset;
    };
    // Each row gives an id, the way the creature faces, the id after drawing and the offset set
    // with it. 93 to 96 are one effect in four directions, with the diagonals counted as east or
    // west. The pairs 1004/1005, 1030/1031 and 1034/1035 have one id for north and south and
    // another for east and west. A diagonal leaves 1005 as it is, and 97 does not turn at all.
    const Case cases[] = {
        {93, Dvk::North, 94, Point(80, 0)},       {96, Dvk::South, 93, Point(80, 144)},
        {93, Dvk::East, 95, Point(144, 80)},      {93, Dvk::NorthEast, 95, Point(144, 80)},
        {94, Dvk::SouthEast, 95, Point(144, 80)}, {93, Dvk::West, 96, Point(0, 80)},
        {95, Dvk::SouthWest, 96, Point(0, 80)},   {93, Dvk::NorthWest, 96, Point(0, 80)},
        {1004, Dvk::North, 1005, Point()},        {1004, Dvk::South, 1005, Point()},
        {1005, Dvk::East, 1004, Point()},         {1005, Dvk::West, 1004, Point()},
        {1005, Dvk::NorthEast, 1005, Point()},    {1031, Dvk::North, 1030, Point()},
        {1030, Dvk::West, 1031, Point()},         {1035, Dvk::South, 1034, Point()},
        {1034, Dvk::East, 1035, Point()},         {97, Dvk::North, 97, Point()},
    };
    for (const Case& c : cases) {
        flash->setId(c.id);
        // Clears the offset of the previous row, since the rows outside 93 to 96 expect it
        // untouched.
        flash->setDrawOffset(Point());
        owner->setDirection(c.direction);
        s_drawn.clear();
        tile->draw(Point(), 1.0f, flags, Position(80, 80, 7), Point(8, 6), 32);
        ASSERT_EQ(s_drawn.size(), 2u) << c.id;
        EXPECT_EQ(flash->getId(), c.newId) << c.id << " " << int(c.direction);
        EXPECT_EQ(flash->getDrawOffset(), c.offset) << c.id << " " << int(c.direction);
        // ((8 + 1) x 32, 6 x 32), lowered by the tile's draw elevation.
        EXPECT_EQ(s_drawn[1].dest, Point(278, 182));
    }
    // The attached pass hands over no pattern offsets, unlike the normal effect pass.
    EXPECT_EQ(flash->offsets.back(), std::make_pair(0, 0));

    // Its own elevation byte; a creature the map does not know, or one
    // covered for the player's floor, draws no effect.
    flash->setElevation(1);
    s_drawn.clear();
    tile->draw(Point(), 2.0f, flags, Position(80, 80, 7), Point(8, 6), 32);
    // One step of 6 pixels at scale 2 is 12, again in place of the ground's elevation. The place
    // itself, 288 and 192, does not grow with the scale.
    EXPECT_EQ(s_drawn.back().dest, Point(288 - 12, 192 - 12));
    // No creature 6 exists yet, so just the ground is drawn. Once it is added one floor down, the
    // effect appears again.
    flash->setCreatureId(6);
    s_drawn.clear();
    tile->draw(Point(), 1.0f, flags, Position(80, 80, 7), Point(8, 6), 32);
    EXPECT_EQ(s_drawn.size(), 1u);
    const BeingPtr below(new Being(6, "below"));
    g_map.addCreature(below);
    g_map.addThing(below, Position(90, 90, 8));
    s_drawn.clear();
    tile->draw(Point(), 1.0f, flags, Position(80, 80, 7), Point(8, 6), 32);
    EXPECT_EQ(s_drawn.size(), 2u);
    // A full ground one floor up covers the position one tile further north-west below it: (91,
    // 91, 7) hides (90, 90, 8).
    g_map.createTile(Position(91, 91, 7))->addThing(Item::create(FullGround));
    s_drawn.clear();
    tile->draw(Point(), 1.0f, flags, Position(80, 80, 7), Point(8, 6), 32);
    EXPECT_EQ(s_drawn.size(), 1u);
}

TEST_F(TileTest, RidersAboveShowTheirMountsProjection)
{
    // Writes down the outfit id at the moment of drawing, since the projection changes the outfit
    // just for that time and a later look at the creature would not show it.
    class Rider : public Being
    {
    public:
        using Being::Being;
        void draw(const Point& dest, float, bool, LightView*) override
        {
            s_drawn.push_back({getName() + "#" + std::to_string(getOutfit().getId()), dest, Color(), 1.0f});
        }
    };
    // Script classes: a creature's new outfit is announced to scripts.
    LuaClass<Being, Creature>();
    LuaClass<Rider, Being>();
    const TilePtr& tile = g_map.createTile(Position(60, 60, 7));
    tile->addThing(Item::create(Ground));
    const stdext::shared_object_ptr<Rider> high(new Rider(1, "high")), plain(new Rider(2, "plain"));
    Outfit mounted;
    mounted.setId(128);
    mounted.setMount(177);
    high->setOutfit(mounted);
    Outfit unlisted = mounted;
    // Mount 177 has a projection and 178 does not, so of the two riders just the first may be
    // drawn.
    unlisted.setMount(178);
    plain->setOutfit(unlisted);
    g_map.createTile(Position(60, 60, 5))->addThing(high);
    g_map.createTile(Position(60, 60, 6))->addThing(plain);

    // Asked of the tile on floor 7, it finds riders on the floors above: the one on floor 5 counts
    // even though it is two floors up.
    tile->drawLocalPlayerProjection(Point(10, 10), 1.0f, false);
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].name, "high#178");
    EXPECT_EQ(s_drawn[0].dest, Point(10, 10));
    // The rider was drawn as 178 but has its own outfit 128 again afterwards.
    EXPECT_EQ(high->getOutfit().getId(), 128);

    // A ground on a floor between hides the rider.
    g_map.getTile(Position(60, 60, 6))->addThing(Item::create(Ground));
    s_drawn.clear();
    tile->drawLocalPlayerProjection(Point(10, 10), 1.0f, false);
    EXPECT_TRUE(s_drawn.empty());
}
