/*
 * Builds a small data file in memory, writes it where the manager will look for it, and checks
 * what g_things holds after a load, a reload, a failed read or a set of overrides. sampleDat gives
 * the content, loadSample encodes it for one client layout, and the tests then question g_things
 * directly or through Lua. g_things is one global object, so a type obtained before a reload and
 * one obtained after it are different objects from the same manager. The layout is set before
 * loading, because the encoder and the reader have to agree on it.
 */
#include "clienttesting.h"

#include <client/animator.h>
#include <client/game.h>
#include <client/thingtypemanager.h>
#include <framework/core/filestream.h>
#include <support/thrown.h>

using namespace appearance;

namespace {

// Items 100 and 101, one creature with two groups, one effect, no missile.
Dat sampleDat()
{
    Dat dat;
    // The low 16 bits, 0xC0DE or 49374, are what getContentRevision returns, and the whole value
    // is 1369948382 in decimal. The tests below repeat all three numbers.
    dat.signature = 0x51A7C0DE;
    Group walking;
    walking.type = FrameGroupMoving;
    walking.phases = 2;
    // The first item listed gets client id 100, while creatures and effects count from 1. The
    // light data is two 16-bit numbers, intensity 3 and then colour 215.
    dat.things[0] = {Thing{{{ThingAttrGround, u16(120)}, {ThingAttrFullGround, ""}}},
                     Thing{{{ThingAttrStackable, ""}, {ThingAttrLight, u16(3) + u16(215)}}}};
    dat.things[1] = {Thing{{}, {Group(), walking}}};
    dat.things[2] = {Thing{{{ThingAttrAnimateAlways, ""}}}};
    return dat;
}

} // namespace

class ThingTypeManagerTest : public ClientFilesTest
{
protected:
    // Writes the file without loading it, so that each test can make the loadDat call itself and
    // check its result.
    void loadSample(const Layout& layout, const std::string& name = "/things/1090/items.kdpx")
    {
        useLayout(layout);
        writeEnciphered(name, datFile(sampleDat(), layout));
    }
};

TEST_F(ThingTypeManagerTest, DataFilesOfEveryVersionLoad)
{
    for (int version : {740, 750, 760, 800, 900, 1090}) {
        for (bool features : {false, true}) {
            // One flag switches all four optional features on or off together, which gives twelve
            // loads over the six versions.
            const Layout layout{version, features, features, features, features};
            loadSample(layout);
            ASSERT_TRUE(g_things.loadDat("/things/1090/items")) << version << " " << features;
            EXPECT_TRUE(g_things.isDatLoaded());
            EXPECT_EQ(g_things.getDatSignature(), 0x51A7C0DEu);
            EXPECT_EQ(g_things.getContentRevision(), 0xC0DE);
            // Tables are indexed by client id, so ids 0 to 101 make 102 entries, and those below
            // 100 hold the null type. The missile table below has one entry for the same reason:
            // index 0 exists even when nothing was read.
            EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 102u);
            EXPECT_TRUE(g_things.getThingType(99, ThingCategoryItem)->isNull());
            const ThingTypePtr& ground = g_things.getThingType(100, ThingCategoryItem);
            EXPECT_EQ(ground->getGroundSpeed(), 120);
            EXPECT_TRUE(ground->isFullGround());
            EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem)->getLight().intensity, 3);
            // Without the features the format has room for one group per creature, so the walking
            // group is not found in the file.
            EXPECT_EQ(g_things.getThingType(1, ThingCategoryCreature)->getFrameGroupCount(), features ? 2 : 1);
            EXPECT_TRUE(g_things.getThingType(1, ThingCategoryEffect)->isAnimateAlways());
            EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 1u);
            const ThingTypeList stackable = g_things.findThingTypeByAttr(ThingAttrStackable, ThingCategoryItem);
            ASSERT_EQ(stackable.size(), 1u);
            EXPECT_EQ(stackable[0]->getId(), 101);
        }
    }
    EXPECT_TRUE(logLines().empty());
}

// The types of a file share storage that lives while any of them is held:
// one kept by a script over a reload, a version switch or the end of the
// manager keeps its groups, sprites and animator.
TEST_F(ThingTypeManagerTest, ATypeHeldOverAReloadKeepsWhatWasRead)
{
    const Layout layout{1090, true, true, true, true};
    loadSample(layout);
    ASSERT_TRUE(g_things.loadDat("/things/1090/items"));
    // Held by value on purpose: a reference into the table would not keep this object alive once a
    // reload replaces the entry.
    const ThingTypePtr creature = g_things.getThingType(1, ThingCategoryCreature);
    const FrameGroupPtr walking = creature->getFrameGroup(FrameGroupMoving);
    const std::vector<int> sprites = creature->getSprites(FrameGroupMoving);
    ASSERT_TRUE(walking && walking->getAnimator());
    const auto durations = walking->getAnimator()->getPhaseDurations();
    typedef std::vector<std::pair<int, int>> Durations;
    // The durations are copied into a vector of the test's own, so the later comparison is with
    // the values as they were before the reloads.
    const Durations expected(durations.begin(), durations.end());

    for (int reload = 0; reload < 3; ++reload)
        ASSERT_TRUE(g_things.loadDat("/things/1090/items"));
    // The reload made a new object for the same id, which proves that the checks below look at the
    // old one.
    EXPECT_NE(g_things.getThingType(1, ThingCategoryCreature), creature);
    g_things.terminate();
    g_things.init();

    EXPECT_EQ(creature->getId(), 1);
    EXPECT_EQ(creature->getFrameGroupCount(), 2);
    EXPECT_EQ(creature->getSprites(FrameGroupMoving), sprites);
    // The group's link back still names the held type, not the one that replaced it in the table.
    EXPECT_EQ(walking->getThingType(), creature.get());
    EXPECT_EQ(walking->getAnimationPhases(), 2);
    const auto held = walking->getAnimator()->getPhaseDurations();
    EXPECT_EQ(Durations(held.begin(), held.end()), expected);
}

TEST_F(ThingTypeManagerTest, LookupsOutsideTheTablesGiveTheNullType)
{
    // Nothing is loaded in this test, so even item 100 lies outside its table.
    const ThingTypePtr& null = g_things.getNullThingType();
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem), null);
    EXPECT_EQ(g_things.getThingType(0, ThingInvalidCategory), null);
    EXPECT_EQ(null->getCategory(), ThingInvalidCategory);
    // Asking for a whole table of a bad category throws, while the attribute search below answers
    // with an empty list. Neither adds a log line; the two expected lines come from the two
    // getThingType calls above.
    EXPECT_EQ(thrownMessage([] { g_things.getThingTypes(ThingInvalidCategory); }), "invalid thing type category 4");
    EXPECT_TRUE(g_things.findThingTypeByAttr(0, ThingInvalidCategory).empty());
    EXPECT_EQ(logLines(), (std::vector<std::string>{"ERROR: invalid thing type client id 100 in category 0",
                                                    "ERROR: invalid thing type client id 0 in category 4"}));
}

TEST_F(ThingTypeManagerTest, ScriptsSeeTheLoadAndTheTypes)
{
    // The load itself is done from Lua, so that the callback is in place before it happens. The
    // callback receives the full path with the extension that the script left out.
    loadSample(Layout{1090, false, false, false, false});
    runLua(R"(
        loaded = {}
        g_things.onLoadDat = function(file) table.insert(loaded, file) end
        ok = g_things.loadDat('/things/1090/items')
        local t = g_things.getThingType(101, 0)
        light = t:getLight()
        created = ThingType.create()
    )");
    EXPECT_EQ(evalLua("tostring(ok) .. ' ' .. table.concat(loaded, ',')"), "true /things/1090/items.kdpx");
    EXPECT_EQ(evalLua("light.intensity .. ' ' .. light.color"), "3 215");
    // Two answers joined without a space: "true" for item 101 being stackable, then 102 table
    // entries.
    EXPECT_EQ(evalLua("tostring(g_things.getThingType(101, 0):isStackable()) .. #g_things.getThingTypes(0)"),
              "true102");
    EXPECT_EQ(evalLua("g_things.getThingType(100, 0):getGroundSpeed() .. ' ' .. g_things.getDatSignature()"),
              "120 1369948382");
    // A type created by a script starts in the invalid category 4 with width 0.
    EXPECT_EQ(evalLua("created:getCategory() .. ' ' .. created:getWidth() .. ' ' .. g_things.getContentRevision()"),
              "4 0 49374");
    EXPECT_EQ(evalLua("#g_things.findThingTypeByAttr(5, 0) .. ' ' .. tostring(g_things.isDatLoaded())"), "1 true");
    EXPECT_EQ(evalLua("g_things.getThingType(1, 1):getSprites()[1] .. ' ' .. "
                      "g_things.getThingType(100, 0):getMarketData().name .. '.'"),
              "1 .");
}

TEST_F(ThingTypeManagerTest, AFailedLoadIsLoggedAndKeepsWhatWasRead)
{
    useLayout(Layout{1090});
    std::string bytes = datFile(sampleDat(), Layout{1090});
    // No missile follows, so the effect's record is the last one and losing three bytes spoils it
    // alone. Items and creatures were already stored by then, which is why item 101 can still be
    // asked for.
    bytes.resize(bytes.size() - 3); // into the effect's record
    writeEnciphered("/cut.kdpx", bytes);
    runLua("heard = 0 g_things.onLoadDat = function() heard = heard + 1 end");
    EXPECT_FALSE(g_things.loadDat("/cut"));
    EXPECT_FALSE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getDatSignature(), 0x51A7C0DEu);
    EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem)->isStackable(), true);
    EXPECT_TRUE(g_things.getThingType(1, ThingCategoryEffect)->isNull());
    EXPECT_FALSE(g_things.loadDat("/missing.kdpx"));
    // A file that cannot be opened leaves nothing of the previous attempt: the signature of the
    // cut file is gone too.
    EXPECT_EQ(g_things.getDatSignature(), 0u);
    // The script callback runs after a successful load only, so two failures leave the counter at
    // 0.
    EXPECT_EQ(evalLua("tostring(heard)"), "0");
    const auto& lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ERROR: Failed to read dat '/cut.kdpx': in file '/cut.kdpx': read failed'");
    // Just the beginning is compared, as the reason given for the failed open follows it.
    EXPECT_EQ(lines[1].rfind("ERROR: Failed to read dat '/missing.kdpx': unable to open file '/missing.kdpx': ", 0),
              0u);
    EXPECT_EQ(lines[1].back(), '\'');
}

TEST_F(ThingTypeManagerTest, SmallItemCountsAndHugeCountsInShortFiles)
{
    // 99 items or fewer: only null entries.
    std::string few = u32(1) + u16(50) + u16(0) + u16(0) + u16(0);
    FileStream fewIn("few", few);
    DatTables tables;
    readDat(fewIn, DatFormat{1090}, g_things.getNullThingType(), tables);
    // The number in the header is the highest id, so 50 gives entries 0 to 50.
    EXPECT_EQ(tables.types[0].size(), 51u);
    for (const ThingTypePtr& type : tables.types[0])
        EXPECT_TRUE(type->isNull());

    // Counts of 65535 in a file of 12 bytes end at the first record.
    std::string huge = u32(1) + u16(65535) + u16(65535) + u16(65535) + u16(65535);
    FileStream hugeIn("huge", huge);
    EXPECT_EQ(thrownMessage([&] { readDat(hugeIn, DatFormat{1090}, g_things.getNullThingType(), tables); }),
              "in file 'huge': read failed");
}

TEST_F(ThingTypeManagerTest, OverridesAdjustTypesButNeverTheNullType)
{
    loadSample(Layout{1090});
    ASSERT_TRUE(g_things.loadDat("/things/1090/items"));
    // Covers four situations: ids that were read (100, 101), an id past the table (150), an id
    // inside it that holds the null type (50), and a creature's offsets.
    writeEnciphered("/things/overrides.kcx", R"(items
  100
    opacity: 0.5
    notprewalkable: false
    full-ground: false
    image: /images/custom
  101
    notprewalkable: true
  150
    opacity: 0.25
  50
    opacity: 0.75
creatures
  1
    hpbar-offset: 3 4
    nick-offset: 5 6
    badge-healthbar-offset: 7 8
    badge-name-offset: 9 10
    clipped-effect
      North: 11
      West: 14
      offset: 1 2
)");
    // Skipped ids are logged but do not make the load fail.
    EXPECT_TRUE(g_things.loadQzml("/things/overrides"));

    const ThingTypePtr& ground = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_FLOAT_EQ(ground->getOpacity(), 0.5f);
    // The node's presence sets this attribute even though its value is false; full-ground, in
    // contrast, is taken away by false.
    EXPECT_TRUE(ground->hasAttribute(ThingAttrNotPreWalkable));
    EXPECT_FALSE(ground->isFullGround());
    EXPECT_EQ(ground->getImage(), "/images/custom");
    EXPECT_TRUE(g_things.getThingType(101, ThingCategoryItem)->hasAttribute(ThingAttrNotPreWalkable));
    const ThingTypePtr& creature = g_things.getThingType(1, ThingCategoryCreature);
    EXPECT_EQ(creature->getHealthBarOffset(), Point(3, 4));
    EXPECT_EQ(creature->getNameOffset(), Point(5, 6));
    EXPECT_EQ(creature->getBadgeHealthBarOffset(), Point(7, 8));
    EXPECT_EQ(creature->getBadgeNameOffset(), Point(9, 10));
    // Directions are indexes here: North is 0 and West is 6. Index 1 was not given and stays 0.
    EXPECT_EQ(creature->getClippedEffect(0), 11);
    EXPECT_EQ(creature->getClippedEffect(1), 0);
    EXPECT_EQ(creature->getClippedEffect(6), 14);
    EXPECT_EQ(creature->getClippedEffectOffset(), Point(1, 2));

    // Many ids share the null type, so an override applied through id 50 would have changed all of
    // them.
    EXPECT_FLOAT_EQ(g_things.getNullThingType()->getOpacity(), 1.0f);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "ERROR: invalid thing type client id 150 in category 0",
                              "WARNING: thing type override of client id 50 in category 0 skipped: no such type was "
                              "read"}));
}

TEST_F(ThingTypeManagerTest, OverrideErrorsAreLoggedAndEarlierNodesStay)
{
    loadSample(Layout{1090});
    ASSERT_TRUE(g_things.loadDat("/things/1090/items"));
    writeEnciphered("/bad.kcx", "items\n  100\n    opacity: 0.5\nweapons\n  1\n    opacity: 0.1\n");
    writeEnciphered("/word.kcx", "items\n  first\n    opacity: 0.5\n");
    // Nodes are applied as they are reached, so item 100 has its opacity before the unknown
    // category stops the reading.
    EXPECT_FALSE(g_things.loadQzml("/bad"));
    EXPECT_FALSE(g_things.loadQzml("/word.kcx"));
    EXPECT_FLOAT_EQ(g_things.getThingType(100, ThingCategoryItem)->getOpacity(), 0.5f);
    const auto& lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("ERROR: Failed to read dat qzml '/bad.kcx': ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("not a valid thing category'"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "ERROR: Failed to read dat qzml '/word.kcx': failed to cast value of type 'std::string' to "
                        "type 'unsigned short''");
}
