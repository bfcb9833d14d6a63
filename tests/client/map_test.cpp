// The map over item types of our own data file: blocks and valid positions,
// adding and removing by kind with the notifications of views and minimaps,
// cleaning, awareness, coverage, spectators, zones and the item search.
#include "clienttesting.h"

#include <client/game.h>
#include <client/item.h>
#include <client/map.h>
#include <client/mapview.h>
#include <client/minimap.h>
#include <client/thingtypemanager.h>
#include <framework/core/logger.h>

#include <limits>
#include <sstream>

using namespace appearance;

namespace {

// The values must follow the order in which mapThings adds the items, starting at 100: Plain is
// 101, FullGround 102 and Wide 103.
enum : uint16 { Ground = 100, Plain, FullGround, Wide };

// Builds the four item types the tests need, differing only in what the map looks at: being
// ground, being full ground, and size.
Dat mapThings()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
    items.push_back(appearance::Thing{});
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}, Attr{ThingAttrFullGround, ""}}});
    // Two tiles wide, so that it reaches past its own tile and needs more cover than a small
    // thing.
    Group wide;
    wide.width = 2;
    wide.realSize = 64;
    items.push_back(appearance::Thing{{}, {wide}});
    return dat;
}

// Stands in for a minimap and records each update in order, so that tests can compare both the
// positions and the number of notifications.
class Listener : public Minimap
{
public:
    // The tile is stored as a bool, false meaning that the position has no tile any more. Keeping
    // the pointer would hold removed tiles alive.
    void updateTile(const Position& pos, const TilePtr& tile) override { updates.emplace_back(pos, bool(tile)); }
    std::vector<std::pair<Position, bool>> updates;
};

// A creature whose appear, disappear and move handlers do nothing, so it can be placed and moved
// without a script class behind it.
class Named : public Creature
{
public:
    // The id is set on construction because creatureAt registers the creature by id straight away.
    explicit Named(uint32 id) { setId(id); }
    void onAppear() override {}
    void onDisappear() override {}
    // Not a script class: it raises no script events.
    void onPositionChange(const Position&, const Position&) override {}
};

// Makes the creature known to the map by id and then puts it on a tile. The two are separate:
// leaving the tile later does not remove the id entry.
CreaturePtr creatureAt(uint32 id, const Position& pos)
{
    const CreaturePtr creature(new Named(id));
    g_map.addCreature(creature);
    g_map.addThing(creature, pos);
    return creature;
}

} // namespace

class MapTest : public ClientFilesTest
{
protected:
    void SetUp() override
    {
        ClientFilesTest::SetUp();
        // The layout chosen here has to match the one the data file is written with two lines
        // down, or loadDat would read the fields wrongly.
        useLayout(Layout{1090});
        writeEnciphered("/things/items.kdpx", datFile(mapThings(), Layout{1090}));
        ASSERT_TRUE(g_things.loadDat("/things/items"));
        g_map.addTileListener(listener);
        g_map.addMapView(view);
        // Two views are attached so that the tests can tell a notice to every view from a notice
        // to the first one only.
        g_map.addMapView(otherView);
    }
    void TearDown() override
    {
        // The map is global and outlives the test, so whatever a test put in it must go. Cleaning
        // drops the contents but leaves views attached, which is why they are removed one by one.
        // One test has already removed the first view by then, so removing it again has to be
        // harmless.
        g_map.clean();
        g_map.removeMapView(view);
        g_map.removeMapView(otherView);
        g_map.removeTileListener(listener);
        // Tests narrow the aware range and move the centre. Left in place, these would change
        // which tiles the next test can keep.
        g_map.setAwareRange(AwareRange());
        g_map.setCentralPosition(Position());
        ClientFilesTest::TearDown();
    }
    // Clears the marks on both views and the recorded updates, so that the checks after it see
    // only what the next calls cause.
    void settle()
    {
        view->onVisibleTilesCacheUpdated();
        otherView->onVisibleTilesCacheUpdated();
        listener->updates.clear();
    }
    // True only when both views are marked, so one forgotten view is enough to fail a check.
    bool viewsMarked() const { return view->mustUpdateVisibleTilesCache() && otherView->mustUpdateVisibleTilesCache(); }

    stdext::shared_object_ptr<Listener> listener{new Listener};
    MapViewPtr view{new MapView}, otherView{new MapView};
};

TEST_F(MapTest, BlocksSlotsAndValidPositions)
{
    // Blocks are 32 by 32 tiles with 2048 blocks to a row, so x = 32 starts block 1 and y = 32
    // starts block 2048. Inside a block the slot is row * 32 + column: (33, 34) is column 1 of row
    // 2, giving 65. The floor plays no part in the key.
    EXPECT_EQ(TileBlock::keyOf(Position(31, 31, 7)), 0u);
    EXPECT_EQ(TileBlock::keyOf(Position(32, 31, 7)), 1u);
    EXPECT_EQ(TileBlock::keyOf(Position(0, 32, 7)), 2048u);
    EXPECT_EQ(TileBlock::slotOf(Position(33, 34, 7)), 65);
    EXPECT_EQ(TileBlock::keyOf(Position(65534, 65534, 15)), 2047u * 2048u + 2047u);

    // Valid coordinates run from 0 to 65534 and floors from 0 to 15. The value 65535 is excluded,
    // and so are negative ones, whether written directly or reached by a step off the edge.
    const std::pair<Position, bool> cases[] = {
        {Position(0, 0, 0), true},
        {Position(65534, 65534, 15), true},
        {Position(65535, 0, 7), false},
        {Position(0, 65535, 7), false},
        {Position(0, -1, 7), false},
        {Position(10, 10, 16), false},
        {Position(0, 0, 7).translated(Point(-1, 0)), false},
        {Position(), false},
    };
    for (const auto& [pos, valid] : cases) {
        // createTile runs first so that the lookup after it has something to find. For an invalid
        // position all three must give null.
        EXPECT_EQ(bool(g_map.createTile(pos)), valid) << pos;
        EXPECT_EQ(bool(g_map.getTile(pos)), valid) << pos;
        EXPECT_EQ(bool(g_map.getOrCreateTile(pos)), valid) << pos;
        // Adding to a position without a tile writes nothing anywhere.
        g_map.addThing(Item::create(Plain), pos);
    }
    EXPECT_FALSE(g_map.getTile(Position(65535, 0, 7)));
    // Passing -1 asks for all floors. Just the two valid positions have tiles, so the six invalid
    // ones left nothing behind, not even after addThing.
    EXPECT_EQ(g_map.getTiles(-1).size(), 2u);
    EXPECT_EQ(g_map.getTiles(15).size(), 1u);
    EXPECT_TRUE(g_map.getTiles(16).empty());

    // createTile replaces a tile; getOrCreateTile keeps it.
    const TilePtr first = g_map.createTile(Position(5, 5, 7));
    EXPECT_EQ(g_map.getOrCreateTile(Position(5, 5, 7)), first);
    EXPECT_NE(g_map.createTile(Position(5, 5, 7)), first);
}

TEST_F(MapTest, AddAndRemoveByKindNotifyEveryViewAndListener)
{
    const Position pos(100, 100, 7);
    // Attaching the views may have marked them already, and without this the check for marks would
    // prove nothing.
    settle();
    const ItemPtr item = Item::create(Plain);
    g_map.addThing(item, pos);
    EXPECT_EQ(g_map.getThing(pos, 0), item);
    EXPECT_TRUE(viewsMarked());
    EXPECT_EQ(listener->updates, (std::vector<std::pair<Position, bool>>{{pos, true}}));

    // Effects on the tile, attached effects beside it.
    const EffectPtr onTile(new Effect), attached(new Effect);
    // The creature id is what sends this effect to the separate list, so it has to be set before
    // the effect is added.
    attached->setCreatureId(5);
    g_map.addThing(onTile, pos);
    g_map.addThing(attached, pos);
    EXPECT_EQ(g_map.getTile(pos)->getEffects().size(), 1u);
    EXPECT_EQ(g_map.getAttachedEffects(), std::vector<EffectPtr>{attached});
    // An attached effect follows a creature and is given no position on the map.
    EXPECT_FALSE(attached->getPosition().isValid());
    EXPECT_TRUE(g_map.removeThing(attached));
    // Removing an attached effect succeeds even when it is already gone. Missiles and texts
    // differ: their second removal returns false.
    EXPECT_TRUE(g_map.removeThing(attached));
    EXPECT_TRUE(g_map.getAttachedEffects().empty());

    // Missiles by floor, never on tiles.
    const MissilePtr missile(new Missile);
    g_map.addThing(missile, Position(1, 2, 9));
    EXPECT_EQ(g_map.getFloorMissiles(9), std::vector<MissilePtr>{missile});
    EXPECT_EQ(missile->getPosition(), Position(1, 2, 9));
    EXPECT_TRUE(g_map.removeThing(missile));
    // The first removal took the missile out of its floor's list, so there is nothing left to
    // find.
    EXPECT_FALSE(g_map.removeThing(missile));

    // A missile over a floor the map does not have is dropped, not kept on another floor.
    const MissilePtr lost(new Missile);
    g_map.addThing(lost, Position(1, 2, 16));
    EXPECT_FALSE(lost->getPosition().isValid());
    // Floor 16 is included, so asking for a floor that does not exist must give an empty list and
    // not read past the end.
    for (int z = 0; z <= 16; ++z)
        EXPECT_TRUE(g_map.getFloorMissiles(z).empty()) << z;
    EXPECT_FALSE(g_map.removeThing(lost));

    // Texts leave their lists once; each removal tells the tile.
    const AnimatedTextPtr rising(new AnimatedText);
    g_map.addThing(rising, pos);
    EXPECT_EQ(rising->getPosition(), pos);
    EXPECT_EQ(g_map.getAnimatedTexts(), std::vector<AnimatedTextPtr>{rising});
    settle();
    EXPECT_TRUE(g_map.removeThing(rising));
    EXPECT_FALSE(g_map.removeThing(rising));
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    EXPECT_EQ(listener->updates, (std::vector<std::pair<Position, bool>>{{pos, true}, {pos, true}}));
    const StaticTextPtr bubble(new StaticText);
    // The text gets a speaker, a mode and a message before it is added, since those decide whether
    // it joins a text already there.
    bubble->addMessage("Cid", 1, "bye");
    g_map.addThing(bubble, pos);
    EXPECT_TRUE(g_map.removeThing(bubble));
    EXPECT_FALSE(g_map.removeThing(bubble));
    EXPECT_TRUE(g_map.getStaticTexts().empty());

    // Static texts of one speaker and mode merge without a notification.
    settle();
    const StaticTextPtr said(new StaticText), again(new StaticText), other(new StaticText);
    // The first two share the speaker Ann and mode 1 at one position, which makes them merge.
    // Bob's text has the same mode but another speaker, so it stays separate.
    said->addMessage("Ann", 1, "hello");
    again->addMessage("Ann", 1, "again");
    other->addMessage("Bob", 1, "hi");
    g_map.addThing(said, pos);
    // Adding the first text may notify, so the list is emptied to observe the merge alone.
    listener->updates.clear();
    g_map.addThing(again, pos);
    EXPECT_TRUE(listener->updates.empty());
    // Only the message of the second text is taken over. The object itself never joins the map and
    // so has no position.
    EXPECT_FALSE(again->getPosition().isValid());
    g_map.addThing(other, pos);
    EXPECT_EQ(g_map.getStaticTexts(), (std::vector<StaticTextPtr>{said, other}));
    ASSERT_EQ(said->getMessages().size(), 2u);
    EXPECT_EQ(said->getMessages().back().text, "again");

    // Removing what is not where the map expects it: false, still notified.
    listener->updates.clear();
    EXPECT_FALSE(g_map.removeThing(Item::create(Plain)));
    EXPECT_FALSE(g_map.removeThingByPos(Position(1, 1, 1), 0));
    // Index 0 still holds the plain item, as the effect added after it did not take its place.
    EXPECT_TRUE(g_map.removeThingByPos(pos, 0));
    EXPECT_FALSE(item->hasTileParent());
    EXPECT_EQ(listener->updates.size(), 1u);
    g_map.removeMapView(view);
    // The remaining view moves up to first place once the other is removed.
    EXPECT_EQ(g_map.getFirstMapView(), otherView);
}

TEST_F(MapTest, AnimatedTextsStackByAgeAtOnePosition)
{
    const Position pos(10, 10, 7);
    struct Case
    {
        ticks_t gap;
        int firstY, expectedY;
    };
    // The second text takes over the offset of the first and adds less to y the older the first
    // one is. After 100 ms it adds 7, so 0 becomes 7, while 8 would become 15 and is held at 12.
    // After 300 ms nothing is added, so -5 stays, but 20 is still cut to 12. With no gap the full
    // 12 is added.
    const Case cases[] = {{100, 0, 7}, {100, 8, 12}, {300, -5, -5}, {300, 20, 12}, {0, 0, 12}};
    ticks_t now = 10000;
    for (const Case& c : cases) {
        // The clock must be set before the first text is created, as its age is measured from
        // there.
        stepClockTo(now);
        const AnimatedTextPtr first(new AnimatedText), second(new AnimatedText), elsewhere(new AnimatedText);
        // The x value of 3 shows that the whole offset is passed on, not just its height.
        first->setOffset(Point(3, c.firstY));
        g_map.addThing(first, pos);
        stepClockTo(now + c.gap);
        g_map.addThing(second, pos);
        g_map.addThing(elsewhere, Position(11, 10, 7));
        EXPECT_EQ(second->getOffset(), Point(3, c.expectedY)) << c.gap << " " << c.firstY;
        // A text on the neighbouring tile starts at zero, even though it appears at the same
        // moment.
        EXPECT_EQ(elsewhere->getOffset(), Point());
        // Without this the next case would find the old texts at the position and stack on those.
        g_map.cleanTexts();
        // The step is larger than the longest gap, so the clock never has to run backwards.
        now += 1000;
    }
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
}

TEST_F(MapTest, CleaningTilesCreaturesAndTexts)
{
    const Position pos(200, 200, 7);
    const ItemPtr item = Item::create(Plain);
    g_map.addThing(item, pos);
    const StaticTextPtr spoken(new StaticText), yelled(new StaticText);
    // The two texts differ in mode, 0 and 3, and that alone decides which of them survives the
    // cleaning of the tile.
    spoken->addMessage("Ann", 0, "hi");
    yelled->addMessage("Ann", 3, "HI");
    g_map.addThing(spoken, pos);
    g_map.addThing(yelled, pos);
    settle();
    g_map.cleanTile(pos);
    EXPECT_FALSE(g_map.getTile(pos));
    EXPECT_FALSE(item->hasTileParent());
    // The tile held only the item, so it is dropped altogether and the listener is told with
    // false.
    EXPECT_EQ(listener->updates, (std::vector<std::pair<Position, bool>>{{pos, false}}));
    EXPECT_EQ(g_map.getStaticTexts(), std::vector<StaticTextPtr>{yelled});

    // A tile with flags stays, emptied.
    g_map.addThing(Item::create(Plain), pos);
    // The flag is information that outlasts the things on the tile, so this time the tile object
    // has to remain.
    g_map.getTile(pos)->setFlag(0x1);
    g_map.cleanTile(pos);
    ASSERT_TRUE(g_map.getTile(pos));
    EXPECT_TRUE(g_map.getTile(pos)->isEmpty());
    // An invalid position must simply be ignored.
    g_map.cleanTile(Position(65535, 1, 1));

    const CreaturePtr walker = creatureAt(7, Position(201, 200, 7));
    g_map.addThing(MissilePtr(new Missile), pos);
    const EffectPtr attached(new Effect);
    attached->setCreatureId(7);
    g_map.addThing(attached, pos);
    // Takes creatures, missiles and texts, including the yelled one that outlived its tile.
    // Attached effects and the tiles themselves stay, as the checks below show.
    g_map.cleanDynamicThings();
    EXPECT_FALSE(g_map.getCreatureById(7));
    EXPECT_FALSE(walker->hasTileParent());
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());
    EXPECT_TRUE(g_map.getStaticTexts().empty());
    EXPECT_EQ(g_map.getAttachedEffects().size(), 1u);
    EXPECT_TRUE(g_map.getTile(pos));

    g_map.clean();
    EXPECT_TRUE(g_map.getTiles().empty());
    // A full clean empties the map without detaching those who watch it.
    EXPECT_EQ(g_map.getFirstMapView(), view);
}

TEST_F(MapTest, KnownCreaturesStayWhenTheyLeaveTheirTile)
{
    const CreaturePtr walker = creatureAt(9, Position(300, 300, 7));
    EXPECT_EQ(g_map.getCreatureById(9), walker);
    // Added elsewhere, the known creature moves.
    g_map.addThing(walker, Position(301, 300, 7));
    // The old tile remains as an empty one. If the creature were left on it, it would be drawn and
    // found in two places.
    EXPECT_TRUE(g_map.getTile(Position(300, 300, 7))->isEmpty());
    EXPECT_TRUE(g_map.removeThing(walker));
    // Taking the creature off its tile keeps the id entry, so it can come back under the same id.
    // Only removeCreatureById or a cleaning forgets it.
    EXPECT_EQ(g_map.getCreatureById(9), walker);
    // Id 0 belongs to no creature here, and the call must leave creature 9 alone.
    g_map.removeCreatureById(0);
    g_map.removeCreatureById(9);
    EXPECT_FALSE(g_map.getCreatureById(9));
}

TEST_F(MapTest, AwarenessAcrossFloorsDropsWhatLiesOutside)
{
    // The values are top, right, bottom and left. Around (100, 100) that gives x from 88 to 113
    // and y from 90 to 111.
    g_map.setAwareRange(AwareRange{10, 13, 11, 12});
    struct Case
    {
        Position center, pos;
        bool aware;
    };
    // A position on another floor is first moved to the centre's floor, one tile diagonally for
    // each floor, and then compared with the range. So (115, 100, 5) is judged at x = 113 and
    // passes, while (116, 100, 5) gives 114 and fails. From floor 7 the floor below is not seen.
    // From floor 9 or deeper the view reaches two floors up or down.
    const Case cases[] = {
        {Position(100, 100, 7), Position(100, 100, 8), false},
        {Position(100, 100, 7), Position(88, 90, 7), true},
        {Position(100, 100, 7), Position(88, 89, 7), false},
        {Position(100, 100, 7), Position(87, 89, 7), false},
        {Position(100, 100, 7), Position(113, 111, 7), true},
        {Position(100, 100, 7), Position(114, 100, 7), false},
        {Position(100, 100, 7), Position(115, 100, 5), true}, // judged at (113, 98, 7)
        {Position(100, 100, 7), Position(116, 100, 5), false},
        {Position(100, 100, 9), Position(101, 112, 8), true}, // judged at (100, 111, 9)
        {Position(100, 100, 9), Position(101, 113, 8), false},
        {Position(100, 100, 9), Position(100, 100, 6), false},
        {Position(100, 100, 9), Position(100, 100, 11), true},
        {Position(100, 100, 15), Position(100, 100, 13), true},
        {Position(100, 100, 15), Position(100, 100, 12), false},
        {Position(0, 0, 9), Position(0, 0, 8), false}, // cannot move down off the edge
    };
    for (const Case& c : cases) {
        g_map.setCentralPosition(c.center);
        EXPECT_EQ(g_map.isAwareOfPosition(c.pos), c.aware) << c.center << " " << c.pos;
    }

    g_map.setCentralPosition(Position(100, 100, 7));
    const CreaturePtr near = creatureAt(1, Position(101, 100, 7)), far = creatureAt(2, Position(150, 100, 7));
    // createTile puts a new tile in place of the one there, so this distant position now holds an
    // item and is a plain candidate for dropping.
    g_map.createTile(Position(150, 100, 7))->addThing(Item::create(Plain));
    g_map.addThing(Item::create(Plain), Position(101, 100, 7));
    settle();
    g_map.setCentralPosition(Position(100, 100, 7));
    // Setting the same centre again changes nothing and must not cost the views a rebuild.
    EXPECT_FALSE(view->mustUpdateVisibleTilesCache());
    g_map.setCentralPosition(Position(102, 100, 7));
    EXPECT_TRUE(viewsMarked());
    // The new range ends at x = 102 + 13 = 115, so the tile at 150 is dropped, while 101 lies well
    // inside.
    EXPECT_FALSE(g_map.getTile(Position(150, 100, 7)));
    EXPECT_TRUE(g_map.getTile(Position(101, 100, 7)));
    // Dropping a tile does not forget the creature, which stays reachable by id.
    EXPECT_EQ(g_map.getCreatureById(2), far);
    EXPECT_TRUE(near->hasTileParent());

    // With feature 72 the tiles stay.
    g_game.enableFeature(Dvk::GameKeepUnawareTiles);
    g_map.createTile(Position(160, 100, 7));
    // The range now ends at 116, so the tile at 160 would be dropped if the feature were off.
    g_map.setCentralPosition(Position(103, 100, 7));
    EXPECT_TRUE(g_map.getTile(Position(160, 100, 7)));
    // g_game is shared between tests, so the feature must not stay on.
    g_game.disableFeature(Dvk::GameKeepUnawareTiles);
}

TEST_F(MapTest, CoveredAndCompletelyCovered)
{
    const Position pos(50, 50, 7);
    g_map.createTile(pos)->addThing(Item::create(Ground));
    EXPECT_FALSE(g_map.isCovered(pos, 0));
    // Cover is looked for one tile further along the diagonal for each floor up: (51, 51, 6), then
    // (52, 52, 5). Ordinary ground on that path does not hide what lies below; full ground does.
    g_map.createTile(Position(51, 51, 6))->addThing(Item::create(Ground));
    EXPECT_FALSE(g_map.isCovered(pos, 0));
    g_map.createTile(Position(52, 52, 5))->addThing(Item::create(FullGround));
    EXPECT_TRUE(g_map.isCovered(pos, 0));
    // The second argument is the highest floor looked at. Starting from 5 still includes the
    // opaque tile, while 6 stops short of it.
    EXPECT_TRUE(g_map.isCovered(pos, 5));
    EXPECT_FALSE(g_map.isCovered(pos, 6));
    // A small tile is hidden by the one opaque tile above it.
    EXPECT_TRUE(g_map.isCompletelyCovered(pos, 0));
    EXPECT_FALSE(g_map.isCompletelyCovered(pos, 6));
    // A wide thing needs the three neighbours above too.
    g_map.getTile(pos)->addThing(Item::create(Wide));
    EXPECT_FALSE(g_map.isCompletelyCovered(pos, 0));
    // Together with (52, 52, 5) these make up the two by two square above the tile on floor 5.
    for (const Position& p : {Position(52, 51, 5), Position(51, 52, 5), Position(51, 51, 5)})
        g_map.createTile(p)->addThing(Item::create(FullGround));
    EXPECT_TRUE(g_map.isCompletelyCovered(pos, 0));
    // Positions at the edge stop stepping instead of wrapping.
    EXPECT_FALSE(g_map.isCovered(Position(65534, 65534, 7), 0));
    EXPECT_FALSE(g_map.isCompletelyCovered(Position(65534, 65534, 7), 0));
}

TEST_F(MapTest, SpectatorsInRange)
{
    g_map.setAwareRange(AwareRange{1, 1, 1, 1});
    g_map.setCentralPosition(Position(500, 500, 7));
    const Position center(500, 500, 7);
    // The creatures a and b share the centre tile, and the others each stand just inside or
    // outside one limit: a corner, the floor below, the floor above, and two columns to the east.
    const CreaturePtr a = creatureAt(1, center), b = creatureAt(2, center), west = creatureAt(3, Position(499, 499, 7)),
                      below = creatureAt(4, Position(500, 500, 8)), above = creatureAt(5, Position(500, 500, 6)),
                      outside = creatureAt(6, Position(502, 500, 7));
    g_map.addThing(Item::create(Plain), center);
    // Tiles are visited row by row from the north-west, and within a tile the creature added last
    // comes first, hence b before a. The item on the tile is not listed.
    EXPECT_EQ(g_map.getSpectators(center, false), (std::vector<CreaturePtr>{west, b, a}));
    // Asking for several floors adds the one below but not the one above.
    EXPECT_EQ(g_map.getSpectators(center, true), (std::vector<CreaturePtr>{west, b, a, below}));
    // The four numbers reach west, east, north and south of the centre. Here they cover x from 500
    // to 502 in one row, which leaves out the creature at (499, 499).
    EXPECT_EQ(g_map.getSpectatorsInRangeEx(center, false, 0, 2, 0, 0), (std::vector<CreaturePtr>{b, a, outside}));
    EXPECT_EQ(g_map.getSpectatorsInRange(Position(0, 0, 7), false, 3, 3), std::vector<CreaturePtr>());

    // Ranges of any size visit only the map's own rows and columns; a floor
    // beyond the deepest has no one.
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    EXPECT_EQ(g_map.getSpectatorsInRangeEx(center, false, most, most, most, most),
              (std::vector<CreaturePtr>{west, b, a, outside}));
    // Five of the six are found, as the one on floor 6 is never included.
    EXPECT_EQ(g_map.getSpectatorsInRangeEx(center, true, most, most, most, most).size(), 5u);
    // Ranges this low leave nothing between the two ends, and negating or adding them must not
    // overflow into a huge range.
    EXPECT_TRUE(g_map.getSpectatorsInRangeEx(center, false, least, least, least, least).empty());
    // A negative reach moves the start inwards: -1 to the west begins at x = 501, so the centre is
    // skipped and only 502 has someone.
    EXPECT_EQ(g_map.getSpectatorsInRangeEx(center, false, -1, 2, 0, 0), (std::vector<CreaturePtr>{outside}));
    EXPECT_TRUE(g_map.getSpectators(Position(500, 500, 16), false).empty());
    EXPECT_TRUE(g_map.getSpectators(Position(500, 500, 255), true).empty());
}

TEST_F(MapTest, ZonesColoursAndOpacity)
{
    // Choosing a zone before switching zones on matters: the map then keeps that choice instead of
    // filling in its default set.
    g_map.setShowZone(4, true);
    g_map.setShowZones(true);
    EXPECT_EQ(g_map.showZone(4), true);
    EXPECT_FALSE(g_map.showZone(1));
    // Switching off also forgets the chosen zones, so switching on again brings up the defaults 1
    // and 64, without 4.
    g_map.setShowZones(false);
    EXPECT_FALSE(g_map.showZones());
    g_map.setShowZones(true);
    EXPECT_TRUE(g_map.showZone(1) && g_map.showZone(64) && g_map.showZone(65) && !g_map.showZone(4));
    g_map.setZoneColor(16, Color(255, 0, 0, 255));
    // The colour given to zone 16 is not kept and reads back as fully transparent, while zone 64,
    // which is shown, keeps its colour.
    EXPECT_EQ(g_map.getZoneColor(16), Color(0, 0, 0, 0));
    g_map.setZoneColor(64, Color(0, 255, 0, 255));
    EXPECT_EQ(g_map.getZoneColor(64), Color(0, 255, 0, 255));
    g_map.setZoneOpacity(0.25f);
    EXPECT_FLOAT_EQ(g_map.getZoneOpacity(), 0.25f);
    g_map.setShowZones(false);
}

TEST_F(MapTest, FindItemsByIdAndColouring)
{
    // Two of the positions share floor 0, and the line after the loop puts a second item on the
    // first of them. That makes four items at three positions.
    for (const Position& pos : {Position(1, 1, 0), Position(2, 1, 0), Position(3, 1, 7)})
        g_map.addThing(Item::create(Plain), pos);
    g_map.addThing(Item::create(Plain), Position(1, 1, 0));
    // The limit counts items, but the result has one entry for each position. A limit of 2 is used
    // up by the pair at (1, 1, 0), leaving one entry, and 3 reaches the next position as well. The
    // limit is checked after an item is taken, so even 0 returns one.
    EXPECT_EQ(g_map.findItemsById(Plain, 2).size(), 1u);
    EXPECT_EQ(g_map.findItemsById(Plain, 3).size(), 2u);
    EXPECT_EQ(g_map.findItemsById(Plain, 10).size(), 3u);
    EXPECT_EQ(g_map.findItemsById(Plain, 0).size(), 1u);
    EXPECT_TRUE(g_map.findItemsById(Ground, 10).empty());

    const CreaturePtr walker = creatureAt(3, Position(3, 1, 7));
    // The colour is asked for through the creature but ends up on the item of its tile.
    g_map.colorizeThing(walker, Color(255, 0, 0, 255));
    const ItemPtr top = g_map.getTile(Position(3, 1, 7))->getItems().front();
    EXPECT_EQ(top->getColor(), Color(255, 0, 0, 255));
    // Removing a colour means setting fully transparent black, not restoring an earlier value.
    g_map.removeThingColor(top);
    EXPECT_EQ(top->getColor(), Color(0, 0, 0, 0));

    // With no description set the result is one empty string, not an empty list. A description is
    // split at line breaks.
    EXPECT_EQ(g_map.getDescriptions(), std::vector<std::string>{""});
    g_map.setDescription("a\nb");
    EXPECT_EQ(g_map.getDescriptions(), (std::vector<std::string>{"a", "b"}));
    g_map.clearDescriptions();
    g_map.setWidth(300);
    EXPECT_EQ(g_map.getSize(), Size(300, 0));
}

TEST_F(MapTest, ScriptsReachTheMapAndItsTiles)
{
    g_map.setAwareRange(AwareRange{10, 13, 11, 12});
    // The tile is kept in a global so that the later snippets work on the same object. Stack
    // position -1 leaves the place on the tile to the tile itself.
    runLua(R"(
        local pos = {x = 40, y = 41, z = 7}
        g_map.createTile(pos)
        g_map.addThing(Item.create(100), pos, -1)
        g_map.addThing(Item.create(101), pos, -1)
        tile = g_map.getTile(pos)
    )");
    EXPECT_EQ(evalLua("tile:getThingCount() .. ' ' .. tile:getTopThing():getId() .. ' ' .. tile:getGround():getId()"),
              "2 101 100");
    EXPECT_EQ(evalLua("tostring(tile:isWalkable(false)) .. ' ' .. tostring(tile:isClickable()) .. ' ' .. "
                      "tile:getPosition().y .. ' ' .. #tile:getItems()"),
              "true true 41 2");
    // An invalid position gives a script nil instead of an error.
    EXPECT_EQ(evalLua("tostring(g_map.getTile({x = 65535, y = 0, z = 7}))"), "nil");
    EXPECT_EQ(evalLua("g_map.getAwareRange().right .. ' ' .. g_map.getAwareRange().left"), "13 12");
    // Each entry has a position table as its key and the item as its value. The single match adds
    // 40 for x and 101 for the id.
    EXPECT_EQ(evalLua("(function() local n = 0 for pos, item in pairs(g_map.findItemsById(101, 5)) do "
                      "n = n + pos.x + item:getId() end return n end)()"),
              "141");
    // Index 1 is the plain item above the ground, so one thing must be left. The change is made
    // through g_map and read through the tile held by the script, which proves that both are the
    // same tile.
    runLua("tile:setFlag(3) g_map.removeThingByPos({x = 40, y = 41, z = 7}, 1) g_map.setShowZone(4, true)");
    EXPECT_EQ(evalLua("tile:getFlags() .. ' ' .. tile:getThingCount() .. ' ' .. tostring(g_map.showZone(4)) .. ' ' .. "
                      "#g_map.getTiles(7) .. ' ' .. tostring(g_map.isForcingAnimations())"),
              "3 1 true 1 true");
    // A script global would keep the tile alive after the map has been cleaned.
    runLua("tile = nil");
    g_map.setShowZones(false);
}

// Every function of g_map that scripts reach and every method of Tile, by name.
TEST_F(MapTest, ScriptInterfaceIsComplete)
{
    // Splits the names at spaces and asks Lua for the type of each. A missing name gives "nil",
    // and the message says which one it was.
    const auto expectFunctions = [this](const std::string& table, const std::string& names) {
        std::istringstream words(names);
        for (std::string name; words >> name;)
            EXPECT_EQ(evalLua("type(" + table + "." + name + ")"), "function") << table << "." << name;
    };
    expectFunctions("g_map", "addThing getThing removeThing removeThingByPos colorizeThing removeThingColor "
                             "createTile getTile getTiles cleanTile clean cleanDynamicThings cleanTexts "
                             "getCreatureById removeCreatureById setCentralPosition getCentralPosition getAwareRange "
                             "getSpectators getSpectatorsInRange getSpectatorsInRangeEx isLookPossible isCovered "
                             "isCompletelyCovered findItemsById removeMapView setShowZone setShowZones showZone "
                             "showZones setZoneColor getZoneColor setZoneOpacity getZoneOpacity setShowAnimations "
                             "isShowingAnimations setForceShowAnimations isForcingAnimations beginGhostMode "
                             "endGhostMode debugEffects setDescription clearDescriptions getDescriptions "
                             "setSpawnFile getSpawnFile setHouseFile getHouseFile setWidth setHeight getSize");
    expectFunctions("Tile", "clean addThing getThing getThingById getEffect getThings getItems getThingStackPos "
                            "getThingCount getTopThing removeThing getTopLookThing getTopUseThing getTopCreature "
                            "getTopCreatureWhitelisted getTopMoveThing getTopMultiUseThing getPosition "
                            "getDrawElevation getCreatures getWalkingCreatures getGround isWalkable isHouseTile "
                            "isFullGround isFullyOpaque isLookPossible hasCreature isEmpty isClickable isPathable "
                            "overwriteMinimapColor select unselect isSelected remFlag setFlag setFlags getFlags "
                            "hasFlag setWidget getWidget removeWidget");

    // A creature crosses as its own class, the spectators as a list.
    g_map.setAwareRange(AwareRange{1, 1, 1, 1});
    // A real Creature is used here, not Named, because the test asks the script side for its class
    // name.
    const CreaturePtr bound(new Creature);
    // The creature goes in without addCreature, so it is found through its tile and not through
    // the list of known ids.
    bound->setId(12);
    g_map.addThing(bound, Position(600, 600, 7));
    g_map.addThing(EffectPtr(new Effect), Position(600, 600, 7));
    runLua("spectators = g_map.getSpectators({x = 600, y = 600, z = 7}, false)");
    // The effect on the same tile counts as a thing but not as a spectator, so the list has one
    // entry while the tile has two.
    EXPECT_EQ(evalLua("#spectators .. ' ' .. spectators[1]:getClassName() .. ' ' .. spectators[1]:getId()"),
              "1 Creature 12");
    EXPECT_EQ(evalLua("g_map.getTile({x = 600, y = 600, z = 7}):getThingCount()"), "2");
    runLua("spectators = nil");
}
