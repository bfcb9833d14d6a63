// Creatures on a map of our own item types: every setter's script event as
// handlers on the creature's fields record it, appearing and disappearing
// through the map, names, squares, fades, blinks and jumps over the test
// clock, and the step, dash and path-walk timing.
#include "clienttesting.h"

#include <client/creature.h>
#include <client/effect.h>
#include <client/game.h>
#include <client/item.h>
#include <client/map.h>
#include <client/monster.h>
#include <client/npc.h>
#include <client/player.h>
#include <client/thingtypemanager.h>
#include <client/tile.h>
#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace appearance;

namespace {

// The ids follow from the order in which creatureThings adds its entries: items count from 100, so
// the first is Ground120 and the second GroundNoSpeed. Reordering the entries there means
// renumbering here.
enum : uint16 { Ground120 = 100, GroundNoSpeed = 101 };
enum : uint16 { Walker = 1 };

Dat creatureThings()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    items.push_back(appearance::Thing{{{ThingAttrGround, u16(120)}}});
    items.push_back(appearance::Thing{{{ThingAttrGround, u16(0)}}});
    // Both groups have four horizontal patterns, but only the moving one has more than one phase;
    // its four phases are the divisor in the walk animation test. The group type reaches the file
    // only because the fixture's layout turns frame groups on.
    Group idle, moving;
    idle.patternX = moving.patternX = 4;
    moving.type = 1;
    moving.phases = 4;
    dat.things[ThingCategoryCreature].push_back(appearance::Thing{{}, {idle, moving}});
    // Effects up to 894, for the effect that a leaving creature takes along.
    dat.things[ThingCategoryEffect].resize(894);
    return dat;
}

// Every event handler writes "name arg arg ..." into the global list `log`.
const char* const RecorderScript = R"lua(
log = {}
local function text(v)
  if type(v) == 'table' then
    if v.z then return string.format('(%d,%d,%d)', v.x, v.y, v.z) end
    if v.type then return 'outfit' .. v.type end
  end
  return tostring(v)
end
function record(object)
  for _, name in ipairs({'onHealthPercentChange', 'onEnergyPercentChange', 'onBarrierChange', 'onDeath',
      'onInPlaceDirectionChange', 'onOutfitChange', 'onSpeedChange', 'onBaseSpeedChange', 'onSkullChange',
      'onShieldChange', 'onEmblemChange', 'onIconChange', 'onPvpRankChange', 'onHealthBarSkinChange',
      'onCrownSkinChange', 'onIsSupportChange', 'onPartyChange', 'onDirectionArrowChange', 'onHideStaticSquare',
      'onAppear', 'onDisappear', 'onWalk', 'onPositionChange'}) do
    object[name] = function(self, ...)
      local parts = {name}
      for i = 1, select('#', ...) do parts[#parts + 1] = text(select(i, ...)) end
      log[#log + 1] = table.concat(parts, ' ')
    end
  end
end
)lua";

} // namespace

// Runs creatures against g_map, g_game and the dispatcher without opening a window. Script events
// land in the Lua list `log`, which events() reads and empties. A test usually makes a creature,
// calls watch, acts, polls or advances the clock where the result is deferred, and then compares.
class CreatureTest : public ClientFilesTest
{
protected:
    void SetUp() override
    {
        ClientFilesTest::SetUp();
        // The game gets the same layout as the writer on the next line, and gets it before
        // loadDat. The loader goes by the game's version and features, so a file written with
        // another layout would be misread.
        useLayout(Layout{1090, false, false, false, true});
        writeEnciphered("/things/items.kdpx", datFile(creatureThings(), Layout{1090, false, false, false, true}));
        ASSERT_TRUE(g_things.loadDat("/things/items"));
        runLua(RecorderScript);
        // This sets an absolute time, so each test starts at 1000 ms however far the one before it
        // advanced.
        stepClockTo(1000);
    }
    // The order matters: moves end first, then g_game lets go of its creatures, then the map is
    // emptied and the deferred events run. Only then does the base class close Lua, which those
    // events may still call.
    void TearDown() override
    {
        // Moves still under way end and leave their walking tiles.
        advance(60000);
        g_game.setLocalPlayer(nullptr);
        g_game.setAttackingCreature(nullptr);
        // The beat and the feature belong to g_game, so a test's values would carry over into the
        // next one. With a beat of 20000, for example, a 400 ms step would be rounded up to 20000
        // ms.
        g_game.setServerBeat(50);
        g_game.disableFeature(Dvk::GameDoubledSpeed);
        g_map.clean();
        // The creatures taken off run their deferred disappearance, and what
        // that schedules (the end of a walk's animation) runs too: a pending
        // event holds its creature.
        advance(60000);
        ClientFilesTest::TearDown();
    }

    // The creature as the script global `c`, its events recorded.
    void watch(const CreaturePtr& creature)
    {
        // The handlers are set on this one object, so only what happens to it after this call is
        // recorded. Another call moves the global `c` to the new creature.
        g_lua.pushObject(creature);
        g_lua.setGlobal("c");
        runLua("record(c)");
    }
    // The events recorded since the last call.
    std::vector<std::string> events()
    {
        std::vector<std::string> lines;
        // Reading the list does not poll. An event that the client defers shows up only after the
        // test has polled or advanced, and some tests use this to prove that nothing has been
        // raised yet.
        const int count = std::stoi(evalLua("#log"));
        for (int i = 1; i <= count; ++i)
            lines.push_back(evalLua("log[" + std::to_string(i) + "]"));
        runLua("log = {}");
        return lines;
    }

    static void ground(const Position& pos, uint16 id = Ground120) { g_map.addThing(Item::create(id), pos); }
    // A known creature put on the map at pos.
    template<class C = Creature> static stdext::shared_object_ptr<C> placed(uint32 id, const Position& pos)
    {
        stdext::shared_object_ptr<C> creature(new C);
        // The id is set before the map learns of the creature, and the map knows the creature
        // before it goes on a tile. The same id serves later to remove it with removeCreatureById.
        creature->setId(id);
        g_map.addCreature(creature);
        g_map.addThing(creature, pos);
        return creature;
    }
    // This is one jump: the clock is updated once and the dispatcher polled once, so handlers see
    // only the final time. Where the moments in between count, use run or several shorter
    // advances.
    static void advance(ticks_t ms) { stepClockTo(g_clock.millis() + ms); }
    // Steps the clock a millisecond at a time, as a busy main loop would.
    static void run(ticks_t ms)
    {
        for (ticks_t i = 0; i < ms; ++i)
            advance(1);
    }
};

TEST_F(CreatureTest, SettersRaiseTheirEventsWithTheirArguments)
{
    const CreaturePtr creature(new Creature);
    watch(creature);
    Outfit look;
    look.setId(130);
    struct Case
    {
        std::function<void(Creature&)> set;
        std::vector<std::string> expected;
    };
    // The rows share one creature, so their order is part of the test: the old value in an event
    // is what an earlier row left. Health goes from 100 to 50, to 50 again and to 0. Repeating the
    // health or skull value raises the event again, while repeating the base speed raises nothing.
    const Case cases[] = {
        {[](Creature& c) { c.setHealthPercent(50); }, {"onHealthPercentChange 50 100"}},
        {[](Creature& c) { c.setHealthPercent(50); }, {"onHealthPercentChange 50 50"}},
        {[](Creature& c) { c.setHealthPercent(0); }, {"onHealthPercentChange 0 50", "onDeath"}},
        {[](Creature& c) { c.setEnergyPercent(30); }, {"onEnergyPercentChange 30 0"}},
        {[](Creature& c) { c.setBarrierPercent(20); }, {"onBarrierChange 20 0"}},
        {[&look](Creature& c) { c.setOutfit(look); }, {"onOutfitChange outfit130 outfit128"}},
        {[&look](Creature& c) { c.setOutfit(look, true); }, {"onOutfitChange outfit130 outfit130"}},
        {[](Creature& c) { c.setSpeed(220); }, {"onSpeedChange 220 200"}},
        {[](Creature& c) { c.setBaseSpeed(110); }, {"onBaseSpeedChange 110 -1"}},
        {[](Creature& c) { c.setBaseSpeed(110); }, {}},
        {[](Creature& c) { c.setSkull(3); }, {"onSkullChange 3"}},
        {[](Creature& c) { c.setSkull(3); }, {"onSkullChange 3"}},
        {[](Creature& c) { c.setShield(2); }, {"onShieldChange 2"}},
        {[](Creature& c) { c.setEmblem(1); }, {"onEmblemChange 1"}},
        {[](Creature& c) { c.setIcon(4); }, {"onIconChange 4"}},
        {[](Creature& c) { c.setPvpRank(2, true); }, {"onPvpRankChange 2 true"}},
        {[](Creature& c) { c.setHealthBarSkin(5); }, {"onHealthBarSkinChange 5"}},
        {[](Creature& c) { c.setRankedCrown(1); }, {"onCrownSkinChange 1"}},
        {[](Creature& c) { c.setSupport(true); }, {"onIsSupportChange true"}},
        {[](Creature& c) {
             // The two calls together give a single event, which carries the id set just before
             // the notification.
             c.setPartyId(77);
             c.notifyPartyChange();
         },
         {"onPartyChange 77"}},
        {[](Creature& c) { c.setDirectionArrow(90); }, {"onDirectionArrowChange 90"}},
        {[](Creature& c) { c.hideStaticSquare(); }, {"onHideStaticSquare"}},
        {[](Creature& c) { c.turn(Dvk::East); }, {"onInPlaceDirectionChange 1"}},
        {[](Creature& c) { c.turn(Dvk::InvalidDirection); }, {}},
        {[](Creature& c) { c.setDirection(Dvk::Direction(9)); }, {}},
        {[](Creature& c) {
             // Setting the direction this way is silent, whereas turn raised
             // onInPlaceDirectionChange a few rows earlier. This row also leaves the West that is
             // checked after the loop.
             c.setName("Rat");
             c.setLevel(10);
             c.setDirection(Dvk::West);
         },
         {}},
    };
    int i = 0;
    for (const Case& c : cases) {
        c.set(*creature);
        EXPECT_EQ(events(), c.expected) << "case " << i++;
    }
    // These read what the rows left behind together: no row raises the health again after it
    // reached 0, and the outfit is still the one set through `look`.
    EXPECT_TRUE(creature->isDead());
    EXPECT_EQ(creature->getDirection(), Dvk::West);
    EXPECT_EQ(creature->getBaseSpeed(), 110);
    EXPECT_EQ(evalLua("c:getOutfit().type"), "130");
}

TEST_F(CreatureTest, ScriptsReachTheCreatureFunctionsThroughEveryKind)
{
    EXPECT_EQ(evalLua("Creature.create():getSpeed()"), "200");
    runLua("c = Creature.create() c:setOutfit({type = 131, head = 3}) c:setName('Bob') c:setDirection(1) "
           "c:jump(0, 100) c:showStaticSquare('#ff0000')");
    EXPECT_EQ(evalLua("c:getOutfit().type .. ' ' .. c:getOutfit().head .. ' ' .. c:getName()"), "131 3 Bob");
    EXPECT_EQ(evalLua("tostring(c:hasStaticSquare()) .. ' ' .. c:getDirection()"), "true 1");
    // This creature was never put on the map, so it counts as removed; it is not walking and its
    // offset is 0. The three answers are joined into one string.
    EXPECT_EQ(evalLua("tostring(c:isRemoved()) .. tostring(c:isWalking()) .. c:getWalkOffset().x"), "truefalse0");

    const CreaturePtr npc(new Npc), monster(new Monster), player(new Player);
    npc->setQuillo(true);
    // Both functions are called on three derived kinds through the script interface. A kind whose
    // script class did not lead back to the creature functions would fail here.
    for (const CreaturePtr& creature : {npc, monster, player}) {
        g_lua.pushObject(creature);
        g_lua.setGlobal("k");
        EXPECT_EQ(evalLua("k:getHealthPercent() .. tostring(k:isCreature())"), "100true");
    }
    EXPECT_TRUE(npc->isQuillo() && !npc->isCamera() && npc->isNpc());
    EXPECT_TRUE(monster->isMonster() && player->isPlayer());
}

TEST_F(CreatureTest, AppearingWalksTeleportsAndDashesAsTheMoveWas)
{
    // The distances decide what a move becomes: a to b is one tile, while b to far and far to
    // farther are three tiles each.
    const Position a(100, 100, 7), b(101, 100, 7), far(104, 100, 7), farther(107, 100, 7);
    for (const Position& p : {a, b, far, farther})
        ground(p);
    const CreaturePtr creature(new Creature);
    creature->setId(5);
    g_map.addCreature(creature);
    watch(creature);

    g_map.addThing(creature, a);
    EXPECT_EQ(events(), (std::vector<std::string>{"onPositionChange (100,100,7) nil", "onAppear"}));
    EXPECT_FALSE(creature->isRemoved());

    // One tile in one message: a walk, and the removal never shows.
    g_map.addThing(creature, b);
    // The poll gives a pending disappearance its chance to run. That the list still holds only the
    // move shows that putting the creature back in time kept the removal from being reported.
    g_dispatcher.poll();
    EXPECT_EQ(events(),
              (std::vector<std::string>{"onPositionChange (101,100,7) (100,100,7)", "onWalk (100,100,7) (101,100,7)"}));
    EXPECT_TRUE(creature->isWalking());

    // Three tiles: a teleport ends the step.
    g_map.addThing(creature, far);
    g_dispatcher.poll();
    EXPECT_EQ(events(),
              (std::vector<std::string>{"onPositionChange (104,100,7) (101,100,7)", "onDisappear true", "onAppear"}));
    EXPECT_FALSE(creature->isWalking());

    // Marked by the move message: a dash, or a walk over any distance.
    creature->setDashPending();
    // This is three tiles again, like the teleport above, yet no onDisappear, onAppear or onWalk
    // follows. The mark has to be set before the creature is put on its new tile.
    g_map.addThing(creature, farther);
    EXPECT_EQ(events(), (std::vector<std::string>{"onPositionChange (107,100,7) (104,100,7)"}));
    EXPECT_TRUE(creature->isDashing());
    creature->allowAppearWalk();
    // The way back from 107 to 104 is three tiles as well. Only the permission given just before
    // makes it a walk instead of another teleport.
    g_map.addThing(creature, far);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"onPositionChange (104,100,7) (107,100,7)", "onWalk (107,100,7) (104,100,7)"}));

    // Taken off and not put back: gone at the next poll, attack cancelled.
    g_game.setAttackingCreature(creature);
    g_map.removeThing(creature);
    // Until the poll the removal is merely pending: no event has been raised and isRemoved still
    // says false. This gap is what lets a creature taken off one tile and put on another pass as
    // having moved.
    EXPECT_EQ(events(), std::vector<std::string>());
    EXPECT_FALSE(creature->isRemoved());
    g_dispatcher.poll();
    // Here onDisappear comes without an argument, while the teleport passed true, so a handler can
    // tell leaving from being moved elsewhere.
    EXPECT_EQ(events(), (std::vector<std::string>{"onDisappear", "onPositionChange nil (104,100,7)"}));
    EXPECT_TRUE(creature->isRemoved());
    EXPECT_FALSE(creature->isWalking());
    EXPECT_FALSE(g_game.getAttackingCreature());

    // Once the removal is complete the old position is forgotten, so coming back looks like a
    // first appearance, with nil as the previous position.
    g_map.addThing(creature, a);
    EXPECT_EQ(events(), (std::vector<std::string>{"onPositionChange (100,100,7) nil", "onAppear"}));
}

TEST_F(CreatureTest, ALeavingCreatureTakesEffect893OffWhereItLastLeft)
{
    const Position a(100, 100, 7), b(101, 100, 7), c(102, 100, 7);
    for (const Position& p : {a, b, c})
        ground(p);
    const CreaturePtr creature = placed(6, a);
    // The creature leaves a here, before either effect exists. When it later goes from b to c, the
    // tile it had last left is still a, so 893 disappears from a, while 894 on b stays.
    g_map.addThing(creature, b);
    const EffectPtr mark(new Effect), other(new Effect);
    mark->setId(893);
    other->setId(894);
    g_map.addThing(mark, a);
    g_map.addThing(other, b);
    ASSERT_TRUE(g_map.getTile(a)->getEffect(893));
    g_map.addThing(creature, c);
    EXPECT_FALSE(g_map.getTile(a)->getEffect(893));
    EXPECT_TRUE(g_map.getTile(b)->getEffect(894));
}

TEST_F(CreatureTest, DummiesSplitTheirNames)
{
    struct Case
    {
        bool monster;
        std::string given, name, shown;
    };
    // A name is split only if it starts with the dummy name of its own kind, so a player called
    // "Dummy Monster|x" keeps it whole. The part after a single bar becomes the shown text. With
    // no bar, or with two, the monster shows the zeroed statistics, and two bars also leave its
    // name unsplit.
    const Case cases[] = {
        {true, "Dummy Monster|Hit me", "Dummy Monster", "Hit me"},
        {true, "Dummy Monster", "Dummy Monster", "Last Hit: 0\nDPS: 0\nTotal: 0"},
        {true, "Dummy Monster|a|b", "Dummy Monster|a|b", "Last Hit: 0\nDPS: 0\nTotal: 0"},
        {false, "Dummy Player7", "Dummy Player", "Last Hit: 0\nDPS: 0\nTotal: 0"},
        {false, "Dummy Player|x", "Dummy Player", "x"},
        {true, "Rat|x", "Rat|x", "Rat|x"},
        {false, "Dummy Monster|x", "Dummy Monster|x", "Dummy Monster|x"},
    };
    for (const Case& c : cases) {
        // Pointers to the two classes have no common type for the conditional operator, so each
        // side is wrapped in a CreaturePtr first.
        const CreaturePtr creature = c.monster ? CreaturePtr(new Monster) : CreaturePtr(new Player);
        creature->setName(c.given);
        EXPECT_EQ(creature->getName(), c.name) << c.given;
        EXPECT_EQ(creature->getShownName(), c.shown) << c.given;
    }
}

TEST_F(CreatureTest, SquaresFadesAndShieldBlinksOverTheClock)
{
    const CreaturePtr creature(new Creature);
    // Each square asks to be hidden after 1000 ms. The second comes at 500 and would last until
    // 1500, but the hide of the first falls due at 1000: the square is still there at 999 and gone
    // one millisecond later.
    creature->addTimedSquare(5);
    advance(500);
    creature->addTimedSquare(5);
    EXPECT_TRUE(creature->hasTimedSquare());
    advance(499);
    EXPECT_TRUE(creature->hasTimedSquare());
    // The first square's hide comes whatever came later.
    advance(1);
    EXPECT_FALSE(creature->hasTimedSquare());

    creature->setOutfitColor(Color(1.0f, 0.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(creature->getOutfitColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    // The fade runs from the current red to blue in 1000 ms. After five advances of 100 ms both
    // channels stand near 0.5, and after ten the colour must be exactly the target.
    creature->setOutfitColor(Color(0.0f, 0.0f, 1.0f, 1.0f), 1000);
    for (int i = 0; i < 5; ++i)
        advance(100);
    EXPECT_NEAR(creature->getOutfitColor().rF(), 0.5f, 0.01f);
    EXPECT_NEAR(creature->getOutfitColor().bF(), 0.5f, 0.01f);
    for (int i = 0; i < 5; ++i)
        advance(100);
    EXPECT_EQ(creature->getOutfitColor(), Color(0.0f, 0.0f, 1.0f, 1.0f));

    ground(Position(100, 100, 7));
    const CreaturePtr guard = placed(4, Position(100, 100, 7));
    guard->setShield(1);
    // Blinking flips the texture every 500 ms: shown at 0, hidden at 500, shown at 1000 and hidden
    // at 1500. The shield is taken away while it is hidden, so that another flip would be noticed.
    guard->setShieldTexture("", "true");
    EXPECT_TRUE(guard->isShowingShieldTexture());
    advance(500);
    EXPECT_FALSE(guard->isShowingShieldTexture());
    advance(500);
    EXPECT_TRUE(guard->isShowingShieldTexture());
    advance(500);
    EXPECT_FALSE(guard->isShowingShieldTexture());
    guard->setShield(0);
    advance(500);
    EXPECT_FALSE(guard->isShowingShieldTexture());
    guard->setShieldTexture("", "false");
    EXPECT_TRUE(guard->isShowingShieldTexture());

    // Blinking stops once the creature has left the map for good.
    guard->setShield(1);
    guard->setShieldTexture("", "true");
    g_map.removeThing(guard);
    g_map.removeCreatureById(4);
    advance(500);
    // These two advances let the removal and a flip already scheduled run out. The state is
    // sampled afterwards, because the test asks only that it no longer changes, not which state it
    // stops in.
    advance(500);
    const bool shown = guard->isShowingShieldTexture();
    for (int i = 0; i < 4; ++i) {
        advance(500);
        EXPECT_EQ(guard->isShowingShieldTexture(), shown);
    }
}

TEST_F(CreatureTest, JumpsRiseAndFallAPixelAtATime)
{
    const CreaturePtr creature(new Creature);
    // A jump without height, or with a duration of zero or less, must leave the offset at zero.
    for (const auto& [height, duration] : {std::pair{0.0f, 100.0f}, {10.0f, 0.0f}, {10.0f, -5.0f}}) {
        creature->jump(height, duration);
        advance(20);
        EXPECT_EQ(creature->getJumpOffset(), PointF(0, 0)) << height << " " << duration;
    }

    creature->jump(16, 2000);
    int shown = 0, highest = 0;
    for (int t = 1; t <= 2000; ++t) {
        advance(1);
        // The offset is a float, so it is rounded to whole pixels before comparing. A jump of 16
        // pixels in 2000 ms then changes by at most one pixel from one millisecond to the next.
        const int now = int(std::lround(creature->getJumpOffset().y));
        EXPECT_LE(std::abs(now - shown), 1) << "at " << t;
        shown = now;
        highest = std::max(highest, now);
        // In the air a second jump changes nothing.
        if (t == 500)
            creature->jump(100, 100);
    }
    // This also proves that the jump asked for at 500 ms was ignored, since a height of 100 would
    // have carried the creature beyond 16.
    EXPECT_EQ(highest, 16);
    // The last update may come as late as the dispatcher's shortest delay.
    run(10);
    EXPECT_EQ(creature->getJumpOffset(), PointF(0, 0));
    creature->jump(8, 400);
    // The peak lies halfway through: 200 of 400 ms gives the full height of 8, within half a
    // pixel. It also shows that a new jump is accepted once the last one has ended.
    advance(200);
    EXPECT_NEAR(creature->getJumpOffset().y, 8.0f, 0.5f);
}

TEST_F(CreatureTest, TextureEffectsNeedTheirPicture)
{
    const CreaturePtr creature(new Creature);
    // The fixture puts no picture under the data root, so the lookup fails. The id is kept all the
    // same, and the failure shows only in the log.
    creature->setTextureEffect(5, 1000, Light());
    EXPECT_EQ(creature->getTextureEffectId(), 5);
    EXPECT_EQ(creature->getTextureEffectPath(), "");
    const auto& logs = logLines();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& line) {
        return line.find("TextureEffect with id 5 does not exist. File path: /images/game/textureeffects/5") !=
               std::string::npos;
    }));
    creature->setTextureEffect(0, 0, Light());
    EXPECT_EQ(creature->getTextureEffectId(), 0);
}

TEST_F(CreatureTest, StepDurations)
{
    const Position here(200, 200, 7), east(201, 200, 7), noTile(200, 201, 7);
    ground(here, GroundNoSpeed);
    ground(east, Ground120);
    const Position diagonalFrom(199, 199, 7);

    struct Case
    {
        const char* what;
        int speed;
        double a, b, c;
        Dvk::Direction direction;
        bool diagonal, ignoreDiagonal, noRounding;
        int beat;
        bool doubled;
        int expected;
    };
    const Dvk::Direction none = Dvk::InvalidDirection;
    // The duration is ground speed x 1000 / rate, rounded up to the server beat. Ground without a
    // speed counts as 150 and a missing tile as 100, so a rate of 7 gives 150000 / 7 = 21428,
    // rounded up to 21450. For the logarithm the rate is a x ln(speed / 2 + b) + c: 100 x ln(100)
    // is about 460, and 150000 / 460 = 326 becomes 350. Doubled speed drops the halving. A rate
    // that cannot be computed counts as 1, and without a formula the speed itself is the rate:
    // 150000 / 200 = 750.
    const Case cases[] = {
        {"speed 0", 0, 0, 0, 10, none, false, false, false, 50, false, 0},
        {"ground without speed", 200, 0, 0, 10, none, false, false, false, 50, false, 15000},
        {"rounded up to 50", 200, 0, 0, 7, none, false, false, false, 50, false, 21450},
        {"unrounded", 200, 0, 0, 7, none, false, false, true, 50, false, 21428},
        {"ground speed 120 ahead", 200, 0, 0, 10, Dvk::East, false, false, false, 50, false, 12000},
        {"no tile ahead", 200, 0, 0, 10, Dvk::South, false, false, false, 50, false, 10000},
        {"server beat", 200, 0, 0, 10, none, false, false, false, 20000, false, 20000},
        {"after a diagonal step", 200, 0, 0, 10, Dvk::East, true, false, false, 50, false, 16970},
        {"diagonal ignored", 200, 0, 0, 10, none, true, true, false, 50, false, 15000},
        {"logarithm", 200, 100, 0, 0, none, false, false, false, 50, false, 350},
        {"doubled speed", 200, 100, 0, 0, none, false, false, false, 50, true, 300},
        {"logarithm of nothing", 200, 100, -100, 0, none, false, false, false, 50, false, 150000},
        {"huge rate", 200, 1e12, 0, 0, none, false, false, false, 50, false, 50},
        {"no formula yet", 200, -1, -1, -1, none, false, false, false, 50, false, 750},
    };
    for (const Case& c : cases) {
        const CreaturePtr creature(new Creature);
        creature->setSpeed(uint16(c.speed));
        creature->setSpeedFormula(c.a, c.b, c.c);
        g_game.setServerBeat(c.beat);
        g_game.setFeature(Dvk::GameDoubledSpeed, c.doubled);
        // Only the memory of a diagonal last step is wanted here, so the walk is stopped at once.
        // The factor of about 1.414 comes after the rounding: 12000 becomes 16970, not a multiple
        // of 50.
        if (c.diagonal) {
            creature->walk(diagonalFrom, here);
            creature->stopWalk();
        }
        // The ground is looked up at the creature's position, so setting the position is enough;
        // the creature need not be on the map.
        creature->setPosition(here);
        EXPECT_EQ(creature->getStepDuration(c.ignoreDiagonal, c.direction, c.noRounding), c.expected) << c.what;
    }

    // A creature that does not know the formula takes the player's.
    const CreaturePtr player(new Player), other(new Creature);
    player->setSpeedFormula(0, 0, 10);
    g_game.setLocalPlayer(player);
    g_game.setServerBeat(50);
    g_game.disableFeature(Dvk::GameDoubledSpeed);
    other->setPosition(here);
    // With the player's rate of 10 this is 150 x 1000 / 10 = 15000; without any formula it would
    // be 750. The next check comes after this call because asking for the duration is what makes
    // the creature take the formula over.
    EXPECT_EQ(other->getStepDuration(), 15000);
    EXPECT_TRUE(other->hasSpeedFormula());
}

TEST_F(CreatureTest, AStepMovesTheOffsetAndTheWalkingTile)
{
    const Position from(300, 300, 7), to(301, 300, 7);
    // Tiles without ground: ground speed 100, so 100 x 1000 / 250 = 400 ms.
    g_map.createTile(from);
    g_map.createTile(to);
    const CreaturePtr creature = placed(8, to);
    creature->setSpeedFormula(0, 0, 250);
    creature->walk(from, to);
    ASSERT_EQ(creature->getStepDuration(), 400);
    EXPECT_EQ(creature->getDirection(), Dvk::East);

    struct Step
    {
        ticks_t at;
        int x;
        Position tile;
    };
    // The offset counts from the destination tile, so it starts at -32 and rises to 0, one pixel
    // every 12.5 ms. At 100 ms 8 pixels are done, leaving -24. At 399 ms it is 31.92, cut to 31,
    // which leaves -1. By 100 ms the walking tile is already the destination.
    const Step steps[] = {{0, -32, from}, {100, -24, to}, {200, -16, to}, {399, -1, to}};
    ticks_t clock = 0;
    EXPECT_EQ(creature->getWalkOffset(), Point(-32, 0));
    for (const Step& s : steps) {
        // The table holds times since the start of the step, while advance takes a difference.
        advance(s.at - clock);
        clock = s.at;
        EXPECT_EQ(creature->getWalkOffset(), Point(s.x, 0)) << s.at;
        ASSERT_TRUE(creature->getWalkingTile()) << s.at;
        EXPECT_EQ(creature->getWalkingTile()->getPosition(), s.tile) << s.at;
        EXPECT_EQ(creature->getWalkTicksElapsed(), s.at);
    }
    EXPECT_EQ(creature->getStepTicksLeft(), 1);
    EXPECT_EQ(g_map.getTile(to)->getWalkingCreatures().size(), 1u);

    // A turn during the step waits for its end and raises nothing then.
    watch(creature);
    creature->turn(Dvk::North);
    EXPECT_EQ(creature->getDirection(), Dvk::East);
    // The clock goes from 399 to 419, past the end at 400. The stored turn is applied there, and
    // the walking tile is given up.
    advance(20);
    EXPECT_FALSE(creature->isWalking());
    EXPECT_EQ(creature->getDirection(), Dvk::North);
    EXPECT_EQ(creature->getWalkOffset(), Point(0, 0));
    EXPECT_FALSE(creature->getWalkingTile());
    EXPECT_TRUE(g_map.getTile(to)->getWalkingCreatures().empty());
    EXPECT_EQ(events(), std::vector<std::string>());

    // A faster speed mid-step finishes it sooner; speed 0 finishes it at once.
    creature->walk(from, to);
    advance(100);
    // At a rate of 500 the step takes 200 ms, so the 100 ms already spent are half of it and the
    // offset jumps from -24 to -16. The speed does not enter the rate while a is 0; setting a
    // different one makes the running step take up the new duration.
    creature->setSpeedFormula(0, 0, 500);
    creature->setSpeed(201);
    EXPECT_EQ(creature->getWalkOffset(), Point(-16, 0));
    advance(100);
    EXPECT_FALSE(creature->isWalking());
    creature->setSpeed(0);
    creature->walk(from, to);
    EXPECT_FALSE(creature->isWalking());
    EXPECT_EQ(creature->getWalkOffset(), Point(0, 0));
    // A walk that ends where it began is no walk either.
    creature->walk(to, to);
    EXPECT_FALSE(creature->isWalking());
}

TEST_F(CreatureTest, TheWalkAnimationFollowsTheStepAndResetsAfterIt)
{
    const Position from(300, 300, 7), to(300, 301, 7);
    g_map.createTile(from);
    g_map.createTile(to);
    const CreaturePtr creature = placed(9, to);
    Outfit outfit;
    // This is the creature type from creatureThings, whose moving group supplies the four phases.
    outfit.setId(Walker);
    creature->setOutfit(outfit);
    // 100 x 1000 / 125 = 800 ms; a phase every max(600, 850) / 4 = 212 ms.
    creature->setSpeedFormula(0, 0, 125);
    creature->walk(from, to);
    std::vector<int> phases;
    for (int t = 0; t < 800; t += 100) {
        phases.push_back(creature->getWalkAnimationPhase());
        // Phases advance as the walk is updated, so the time is run millisecond by millisecond;
        // steps of 100 ms would notice a change late.
        run(100);
    }
    // The samples are taken at 0, 100 and so on up to 700. The phase becomes 2 at 212, 3 at 424
    // and wraps to 0 at 636, so the samples at 300 and 400 show 2, those at 500 and 600 show 3,
    // and the one at 700 shows 0.
    EXPECT_EQ(phases, (std::vector<int>{1, 1, 1, 2, 2, 3, 3, 0}));
    run(100);
    EXPECT_FALSE(creature->isWalking());
    EXPECT_EQ(creature->getWalkAnimationPhase(), 0);
}

TEST_F(CreatureTest, DashesTakeAFixedTime)
{
    struct Case
    {
        Position from, to;
        int sector;
        Point half, end;
    };
    const Position at(400, 400, 7);
    // A dash takes 320 ms whatever its length, so 160 ms is half the way: two tiles are 64 pixels
    // and leave 32, one tile leaves 16. Sectors run counter-clockwise from east: 0 is east, 4
    // north, 6 north-west and 8 west.
    const Case cases[] = {
        {Position(398, 400, 7), at, 0, Point(-32, 0), Point(0, 0)},
        {Position(400, 401, 7), at, 4, Point(0, 16), Point(0, 0)},
        {Position(401, 401, 7), at, 6, Point(16, 16), Point(0, 0)},
        {Position(402, 400, 7), at, 8, Point(32, 0), Point(0, 0)},
    };
    for (const Case& c : cases) {
        const CreaturePtr creature(new Creature);
        creature->setPosition(c.to);
        creature->dashWalk(c.from, c.to);
        EXPECT_TRUE(creature->isDashing());
        EXPECT_EQ(creature->getDashDirection(), c.sector);
        advance(160);
        EXPECT_EQ(creature->getDashOffset(), c.half) << c.sector;
        advance(160);
        EXPECT_FALSE(creature->isDashing()) << c.sector;
        EXPECT_EQ(creature->getDashOffset(), c.end);
    }
    const CreaturePtr creature(new Creature);
    // Equal ends give no direction to dash in, so the call must not start one.
    creature->dashWalk(at, at);
    EXPECT_FALSE(creature->isDashing());
}

TEST_F(CreatureTest, PathWalksRunOutAndBack)
{
    const CreaturePtr creature(new Creature);
    creature->setPosition(Position(500, 500, 7));
    // A path without points must not start a walk, whatever its duration.
    creature->pathWalk(300, {});
    EXPECT_FALSE(creature->isPathWalking());

    // Out 32 pixels east and back in 300 ms.
    creature->pathWalk(300, {Point(32, 0), Point(0, 0)});
    struct Step
    {
        ticks_t at;
        Point offset;
    };
    // Both legs share the 300 ms, so each takes 150. At 75 the creature is halfway out at 16, at
    // 150 it turns at 32, and at 225 it is halfway back.
    const Step steps[] = {{75, Point(16, 0)}, {150, Point(32, 0)}, {225, Point(16, 0)}};
    ticks_t clock = 0;
    for (const Step& s : steps) {
        advance(s.at - clock);
        clock = s.at;
        EXPECT_EQ(creature->getPathOffset(), s.offset) << s.at;
    }
    advance(75);
    EXPECT_FALSE(creature->isPathWalking());
    EXPECT_EQ(creature->getPathOffset(), Point(0, 0));

    // A second path during the first goes half as far again.
    creature->pathWalk(300, {Point(32, 0), Point(0, 0)});
    advance(75);
    creature->pathWalk(300, {Point(32, 0), Point(0, 0)});
    // The new path starts from zero and reaches 48 pixels instead of 32, still within 300 ms.
    // After 100 of the 150 ms of its outward leg it stands at 48 x 100 / 150 = 32; an unstretched
    // path would be near 21.
    advance(100);
    EXPECT_EQ(creature->getPathOffset(), Point(32, 0));
    // The 300 ms count from the second call, so 100 + 200 ends the walk exactly.
    advance(200);
    EXPECT_FALSE(creature->isPathWalking());
}
