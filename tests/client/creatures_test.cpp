// Creature types from creature descriptions, monsters lists and NPC folders,
// and spawns read, placed on the map and written back (checked with xmllint).
#include "mapfilestesting.h"

#include <client/creature.h>
#include <client/creatures.h>
#include <client/item.h>
#include <client/map.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Builds a one-element creature description: root picks monster or npc, and look is pasted in as
// raw markup. Nothing is escaped, so the name must hold no quotes or angle brackets.
std::string creatureFile(const std::string& root, const std::string& name, const std::string& look)
{
    return "<" + root + " name=\"" + name + "\">" + look + "</" + root + ">";
}

} // namespace

class CreaturesTest : public MapFilesTest
{
protected:
    void TearDown() override
    {
        // g_creatures is global, so spawns and types left in place would change the counts that
        // the next test in the same process expects.
        g_creatures.clearSpawns();
        g_creatures.clear();
        MapFilesTest::TearDown();
    }
    // The monsters list and its files, and the flag it sets; spawns load once
    // a process, so each test that needs them reads them here first.
    void loadMonsters()
    {
        std::filesystem::create_directories(m_root + "/monster");
        // The type is expected back as "Demon Skeleton", so the name has to be trimmed and its
        // capitals set anew on loading.
        writeFile("/monster/demon.xml",
                  creatureFile("monster", "  DEMON skeleton ",
                               R"(<look type="37" head="20" body="30" legs="40" feet="50" addons="3" mount="9"/>)"));
        // With type 0 the typeex number is the look: the outfit becomes an item outfit with 1987
        // as its auxiliary id, and getCreatureByLook finds the rat by that number.
        writeFile("/monster/rat.xml", creatureFile("monster", "rat", R"(<look type="0" typeex="1987"/>)"));
        writeFile("/monster/ghost.xml", creatureFile("monster", "ghost", "<flags/>"));
        // One entry carries the .xml extension and two leave it out, so both spellings have to
        // lead to a file.
        writeFile("/monster/monsters.xml",
                  R"(<monsters><monster file="demon.xml"/><monster file="rat"/><monster file="ghost"/></monsters>)");
        g_creatures.loadMonsters("/monster/monsters.xml");
    }
};

TEST_F(CreaturesTest, DescriptionsGiveNormalisedNamesAndLooks)
{
    loadMonsters();
    EXPECT_TRUE(g_creatures.isLoaded());
    ASSERT_EQ(g_creatures.getCreatures().size(), 2u); // the ghost has no look
    const CreatureTypePtr& demon = g_creatures.getCreatureByName("demon SKELETON");
    EXPECT_EQ(demon->getName(), "Demon Skeleton");
    const Outfit& outfit = demon->getOutfit();
    EXPECT_EQ(outfit.getCategory(), ThingCategoryCreature);
    EXPECT_EQ(outfit.getId(), 37);
    EXPECT_EQ(outfit.getHead(), 20);
    EXPECT_EQ(outfit.getFeetColor(), Outfit::getColor(50));
    EXPECT_EQ(outfit.getAddons(), 3);
    EXPECT_EQ(outfit.getMount(), 9);
    const CreatureTypePtr& rat = g_creatures.getCreatureByLook(1987);
    EXPECT_EQ(rat->getName(), "Rat");
    EXPECT_EQ(rat->getOutfit().getCategory(), ThingCategoryItem);
    EXPECT_EQ(rat->getOutfit().getAuxId(), 1987);

    m_logs.clear();
    // The query is normalised before the search: " nobody " is reported as Nobody. A miss returns
    // what getNullCreatureType returns, so callers compare with that to detect it.
    EXPECT_EQ(g_creatures.getCreatureByName(" nobody "), g_creatures.getNullCreatureType());
    EXPECT_EQ(g_creatures.getCreatureByLook(5), g_creatures.getNullCreatureType());
    EXPECT_EQ(logLines(), (std::vector<std::string>{"WARNING: could not find creature with name: Nobody",
                                                    "WARNING: could not find creature with looktype: 5"}));
}

TEST_F(CreaturesTest, NpcFoldersAndSingleFilesAppendTypes)
{
    std::filesystem::create_directories(m_root + "/npc");
    writeFile("/npc/a.xml", creatureFile("npc", "sam", R"(<look type="128"/>)"));
    // This name equals the one in a.xml once normalised. Both types are still kept: loading
    // appends without merging duplicates, and the count below is 2.
    writeFile("/npc/b.xml", creatureFile("npc", "Sam", R"(<look type="129"/>)"));
    g_creatures.loadNpcs("/npc");
    EXPECT_EQ(g_creatures.getCreatures().size(), 2u);
    EXPECT_FALSE(g_creatures.isLoaded());
    writeFile("/single.xml", creatureFile("npc", "lone", R"(<look type="130"/>)"));
    g_creatures.loadSingleCreature("/single.xml");
    EXPECT_EQ(g_creatures.getCreatures().size(), 3u);
    EXPECT_EQ(g_creatures.getCreatureByName("lone")->getOutfit().getId(), 130);

    // Loading failures arrive as errors, so each call runs as Lua text under pcall, and select(2,
    // ...) picks out the message. It is searched for as a substring, since more text may surround
    // it.
    for (const auto& [call, message] : std::vector<std::pair<std::string, std::string>>{
             {"g_creatures.loadNpcs('/nowhere')", "NPCs folder '/nowhere' was not found."},
             {"g_creatures.loadSingleCreature('/bad.xml')", "invalid root tag name"},
             {"g_creatures.loadSingleCreature('/broken.xml')", "cannot load creature buffer: Error reading end tag."},
             {"g_creatures.loadMonsters('/bad.xml')", "malformed monsters xml file"},
             {"g_creatures.loadMonsters('/broken.xml')",
              "cannot open monsters file '/broken.xml': 'Error reading end tag.'"}}) {
        // bad.xml is well-formed but has a root that neither loader accepts, while broken.xml
        // fails in the parser itself because look is not closed.
        writeFile("/bad.xml", "<creature/>");
        writeFile("/broken.xml", "<npc name='x'><look></npc>");
        EXPECT_EQ(evalLua("select(2, pcall(function() " + call + " end))").find(message) != std::string::npos, true)
            << call << ": " << evalLua("select(2, pcall(function() " + call + " end))");
    }
}

TEST_F(CreaturesTest, SpawnsPlaceCreaturesAndSaveWhatTheyLoaded)
{
    // ctest runs each test in a process of its own.
    if (g_creatures.isLoaded() || g_creatures.isSpawnLoaded())
        GTEST_SKIP() << "creatures and spawns load once a process";
    m_logs.clear();
    // The file does not exist yet, so the refusal comes from the missing monsters. This failed try
    // does not use up the one load allowed: the next call succeeds.
    EXPECT_FALSE(g_creatures.loadSpawns("/spawns.xml"));
    EXPECT_EQ(logLines(), std::vector<std::string>{"WARNING: creatures aren't loaded yet to load spawns."});
    loadMonsters();

    // A creature's x and y are offsets from the centre while z is the floor itself: the first rat
    // lands at 100+1, 100-2, 7, which is 101 98 7. The second lies 3 from the centre with radius 2
    // and is refused. Radius -1 means no limit, so 30 40 gives 230 240 8. The last spawn repeats
    // the first centre and adds nothing.
    writeFile("/spawns.xml", R"(<spawns>
  <spawn centerx="100" centery="100" centerz="7" radius="2">
    <monster name="rat" x="1" y="-2" z="7" spawntime="60" direction="2"/>
    <monster name="Rat" x="3" y="0" z="7" spawntime="61"/>
    <npc name="demon skeleton" x="0" y="1" z="6" spawntime="90" direction="4"/>
    <monster name="nobody" x="0" y="0" z="7"/>
  </spawn>
  <spawn centerx="200" centery="200" centerz="7" radius="-1">
    <monster name="rat" x="30" y="40" z="8" spawntime="120" direction="3"/>
  </spawn>
  <spawn centerx="100" centery="100" centerz="7" radius="9"/>
</spawns>)");
    m_logs.clear();
    ASSERT_TRUE(g_creatures.loadSpawns("/spawns.xml"));
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "WARNING: cannot place creature at 103 100 7 (spawn's center position: 100 100 7, "
                              "spawn radius: 2) (increment radius)",
                              "WARNING: could not find creature with name: Nobody"}));
    ASSERT_EQ(g_creatures.getSpawns().size(), 2u);
    const SpawnPtr near = g_creatures.getSpawn(Position(100, 100, 7));
    ASSERT_TRUE(near);
    EXPECT_EQ(near->getRadius(), 2);
    EXPECT_EQ(near->getCreatures().size(), 2u);
    const TilePtr& ratTile = g_map.getTile(Position(101, 98, 7));
    ASSERT_TRUE(ratTile);
    ASSERT_EQ(ratTile->getCreatures().size(), 1u);
    EXPECT_EQ(ratTile->getCreatures()[0]->getName(), "Rat");
    EXPECT_EQ(ratTile->getCreatures()[0]->getDirection(), Dvk::South);
    // Direction 4 in the file turns into north, and is saved as 0 further down.
    EXPECT_EQ(g_map.getTile(Position(100, 101, 6))->getCreatures()[0]->getDirection(), Dvk::North);
    EXPECT_EQ(g_map.getTile(Position(230, 240, 8))->getCreatures().size(), 1u);

    // The floor is not compared; the unlimited spawn takes any position.
    EXPECT_TRUE(near->covers(Position(102, 98, 3)));
    // The radius is measured per axis and includes its edge: 102 98 is exactly 2 away on both axes
    // and is covered, though its straight distance is about 2.8, whereas 103 is 3 away on x.
    EXPECT_FALSE(near->covers(Position(103, 100, 7)));
    EXPECT_EQ(g_creatures.getSpawnForPlacePos(Position(5000, 5000, 7)), g_creatures.getSpawn(Position(200, 200, 7)));
    m_logs.clear();
    EXPECT_FALSE(g_creatures.loadSpawns("/spawns.xml"));
    EXPECT_EQ(logLines(), std::vector<std::string>{"WARNING: attempt to reload spawns."});

    // Each placement is written with its own time and direction, though the
    // rat type was named last with 120 and west.
    ASSERT_TRUE(g_creatures.saveSpawns("/saved-spawns.xml"));
    EXPECT_EQ(std::system(("xmllint --noout " + m_root + "/saved-spawns.xml").c_str()), 0);
    const std::string saved = readFile("/saved-spawns.xml");
    // Searching backwards from position 0 can match there and nowhere else, so this asks whether
    // the file starts with the declaration.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u);
    EXPECT_NE(saved.find(R"(<monster name="Rat" spawntime="60" direction="2" x="1" y="-2" z="7" />)"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find(R"(<npc name="Demon Skeleton" spawntime="90" direction="0" x="0" y="1" z="6" />)"),
              std::string::npos);
    EXPECT_NE(saved.find(R"(<monster name="Rat" spawntime="120" direction="3" x="30" y="40" z="8" />)"),
              std::string::npos);
    // Radius 2 shows that the repeated spawn element with radius 9 did not change the first one.
    EXPECT_NE(saved.find(R"(<spawn centerx="100" centery="100" centerz="7" radius="2">)"), std::string::npos);
}

TEST_F(CreaturesTest, RemoveCreatureRemovesTheOnePlaced)
{
    const CreatureTypePtr type(new CreatureType("Wolf"));
    const SpawnPtr spawn = g_creatures.addSpawn(Position(50, 50, 7), 3);
    // Adding at a taken centre returns the spawn already there and updates its radius from 3 to 4,
    // so a centre identifies a single spawn.
    EXPECT_EQ(g_creatures.addSpawn(Position(50, 50, 7), 4), spawn);
    EXPECT_EQ(spawn->getRadius(), 4);
    const Position pos(51, 51, 7);
    spawn->addCreature(pos, type);
    spawn->addCreature(pos, type); // taken: nothing more is placed
    const TilePtr& tile = g_map.getTile(pos);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->getCreatures().size(), 1u);
    // Something else now stands where the stack put the wolf.
    for (int i = 0; i < 5; ++i)
        tile->addThing(Item::create(Plain), 0);
    // A removal by remembered stack position could hit this creature instead of the wolf.
    // removeCreature has to find the very creature it placed, so this one and the five items must
    // survive.
    const CreaturePtr other(new Creature);
    g_map.addThing(other, pos, 4);
    spawn->removeCreature(pos);
    ASSERT_EQ(tile->getCreatures().size(), 1u);
    EXPECT_EQ(tile->getCreatures()[0], other);
    EXPECT_EQ(tile->getItems().size(), 5u);
    EXPECT_TRUE(spawn->getCreatures().empty());

    g_creatures.deleteSpawn(spawn);
    m_logs.clear();
    EXPECT_FALSE(g_creatures.getSpawn(Position(50, 50, 7)));
    EXPECT_EQ(logLines(), std::vector<std::string>{"failed to find spawn at center 50 50 7"});
}

TEST_F(CreaturesTest, ScriptInterface)
{
    // spawn and creature are Lua globals, not locals, because the evalLua call below runs as a
    // separate chunk and has to reach them.
    runLua(R"(
        local wolf = CreatureType.create()
        wolf:setName('Wolf') wolf:setSpawnTime(30)
        wolf:setOutfit({type = 27, auxType = 0, head = 1, body = 2, legs = 3, feet = 4, addons = 0, mount = 0})
        spawn = g_creatures.addSpawn({x = 10, y = 10, z = 7}, -1)
        spawn:addCreature({x = 12, y = 13, z = 7}, wolf)
        creature = wolf:cast()
    )");
    // The values are joined into one string: Wolf, 1 creature, spawn time 30, look 27, 1 spawn and
    // radius -1 give Wolf130271-1.
    EXPECT_EQ(evalLua("creature:getName() .. #spawn:getCreatures() .. spawn:getCreatures()[1]:getSpawnTime() .. "
                      "spawn:getCreatures()[1]:getOutfit().type .. #g_creatures.getSpawns() .. spawn:getRadius()"),
              "Wolf13027"
              "1-1");
    runLua("local s = Spawn.create() s:setRadius(2) s:setCenterPos({x = 1, y = 2, z = 3})"
           " result = s:getRadius() .. s:getCenterPos().y");
    EXPECT_EQ(evalLua("result"), "22");
    runLua("g_creatures.clearSpawns()");
    EXPECT_TRUE(g_creatures.getSpawns().empty());
    EXPECT_EQ(g_map.getTile(Position(12, 13, 7))->getCreatures().size(), 1u); // placed creatures stay
    g_creatures.addSpawn(Position(1, 1, 7), 1);
    // Cleaning the map drops the spawns too, whereas clearSpawns leaves the placed creatures on
    // the map.
    g_map.clean();
    EXPECT_TRUE(g_creatures.getSpawns().empty());
}
