// Houses and towns: the houses XML read and written (checked with xmllint),
// lookups, sorting, doors, and the towns' null town.
#include "mapfilestesting.h"

#include <client/houses.h>
#include <client/item.h>
#include <client/map.h>

#include <cstdlib>

// Fixture for tests on the global g_houses and g_towns, with files below the root that
// MapFilesTest provides. Tests go through load() to feed XML text to the real loader, and through
// names() to see the content and the order of the list at once.
class HousesTest : public MapFilesTest
{
protected:
    bool load(const std::string& xml)
    {
        // The path is the same each time, so every call replaces the XML of the one before. The
        // error messages expected below contain this path.
        writeFile("/houses.xml", xml);
        return g_houses.load("/houses.xml");
    }
    // Joins the names in list order without sorting them, so a comparison also proves the order in
    // which the list is kept.
    static std::string names()
    {
        std::string text;
        for (const HousePtr& house : g_houses.getHouseList())
            text += (text.empty() ? "" : ",") + house->getName();
        return text;
    }
};

TEST_F(HousesTest, LoadFillsHousesAndSortsThem)
{
    ASSERT_TRUE(load(R"(<?xml version="1.0"?>
<houses>
  <house name="lodge" houseid="3" entryx="100" entryy="200" entryz="7" rent="500" townid="2" size="12" guildhall="1"/>
  <house name="Lodge" houseid="4" entryx="x" rent="-5" guildhall="yes"/>
  <house houseid="12"/>
  <house name="first" houseid="5" townid="2"/>
  <house name="Lodge Hall" houseid="5" rent="9"/>
  <house name="no id"/>
</houses>)"));
    // Byte order: upper case first, a name before the longer ones it begins.
    EXPECT_EQ(names(), "Lodge,Lodge Hall,Unnamed house #12,lodge,no id");
    // The first element gives every attribute, so each getter is checked against a value that
    // differs from its default.
    const HousePtr lodge = g_houses.getHouse(3);
    ASSERT_TRUE(lodge);
    EXPECT_EQ(lodge->getEntry(), Position(100, 200, 7));
    EXPECT_EQ(lodge->getRent(), 500u);
    EXPECT_EQ(lodge->getTownId(), 2u);
    EXPECT_EQ(lodge->getSize(), 12u);
    EXPECT_TRUE(lodge->isGuildHall());
    const HousePtr other = g_houses.getHouseByName("Lodge");
    EXPECT_EQ(other->getId(), 4u);
    // An unreadable entryx and absent entryy and entryz all end as 0. In the same way the negative
    // rent becomes 0 and "yes" does not count as true.
    EXPECT_EQ(other->getEntry(), Position(0, 0, 0));
    EXPECT_EQ(other->getRent(), 0u);
    EXPECT_FALSE(other->isGuildHall());
    // The later element of the same id wins; a missing id is house 0.
    EXPECT_EQ(g_houses.getHouse(5)->getRent(), 9u);
    // The second house 5 replaces the first as a whole. The townid 2 of the first is not merged
    // in, so the town is 0.
    EXPECT_EQ(g_houses.getHouse(5)->getTownId(), 0u);
    EXPECT_EQ(g_houses.getHouse(0)->getName(), "no id");
    // Only lodge is left in town 2, because "first" was replaced. Town 0 holds the other four: ids
    // 4, 12, 5 and 0.
    EXPECT_EQ(g_houses.filterHouses(2).size(), 1u);
    EXPECT_EQ(g_houses.filterHouses(0).size(), 4u);
    EXPECT_FALSE(g_houses.getHouse(99));
    // The lookup by name is exact in case: "Lodge Hall" is in the list, "lodge hall" is not.
    EXPECT_FALSE(g_houses.getHouseByName("lodge hall"));
}

TEST_F(HousesTest, SaveWritesWhatLoadReads)
{
    const HousePtr house(new House(8, "Sea \"View\" & <Co>", Position(1, 2, 3)));
    house->setRent(70);
    house->setTownId(4);
    house->setSize(30);
    g_houses.addHouse(house);
    // addHouse keeps the house already there when an id is taken, the opposite of load, where the
    // later element wins. The names after reloading show that "same id" was dropped.
    g_houses.addHouse(HousePtr(new House(8, "same id", Position())));
    g_houses.addHouse(HousePtr(new House(9, "Annex", Position())));
    ASSERT_TRUE(g_houses.save("/saved-houses.xml"));

    const std::string saved = readFile("/saved-houses.xml");
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u);
    EXPECT_NE(
        saved.find(
            R"(<house name='Sea &quot;View&quot; &amp; &lt;Co&gt;' houseid="8" entryx="1" entryy="2" entryz="3" rent="70" townid="4" size="30" guildhall="0" />)"),
        std::string::npos)
        << saved;
    // An exit status of 0 means xmllint could parse the file, which checks the escaping with a
    // parser other than our own.
    EXPECT_EQ(std::system(("xmllint --noout " + m_root + "/saved-houses.xml").c_str()), 0);

    // Without this the houses added above could answer the checks below even if the load brought
    // nothing.
    g_houses.clear();
    ASSERT_TRUE(g_houses.load("/saved-houses.xml"));
    EXPECT_EQ(names(), "Annex,Sea \"View\" & <Co>");
    EXPECT_EQ(g_houses.getHouse(8)->getEntry(), Position(1, 2, 3));
    // A house without an entry keeps the default position, and its extreme values survive the way
    // through the file.
    EXPECT_EQ(g_houses.getHouse(9)->getEntry(), Position(65535, 65535, 255));
}

TEST_F(HousesTest, FailuresAreLoggedAndKeepWhatWasRead)
{
    for (const auto& [xml, message] : std::vector<std::pair<std::string, std::string>>{
             {"<houses><house name='a' houseid='1'/><town/></houses>", "invalid house tag."},
             {"<towns/>", "invalid root tag name"},
             {"<houses><house", "failed to load '/houses.xml': Failed to read Element name (House XML)"}}) {
        // Each document must log exactly one line, so the lines of the previous one have to go
        // first.
        m_logs.clear();
        EXPECT_FALSE(load(xml));
        EXPECT_EQ(logLines(), std::vector<std::string>{"ERROR: Failed to load '/houses.xml': " + message});
    }
    // House a was read before the bad tag of the first document and stays. The two later failures
    // neither add to the list nor empty it.
    EXPECT_EQ(names(), "a");
    m_logs.clear();
    EXPECT_FALSE(g_houses.save("/no/such/folder.xml"));
    ASSERT_EQ(logLines().size(), 1u);
    // Only the beginning is compared, because the text after the path is the reason for the failed
    // open.
    EXPECT_EQ(logLines()[0].rfind("ERROR: Failed to save '/no/such/folder.xml': failed to save houses XML "
                                  "/no/such/folder.xml: ",
                                  0),
              0u);
}

TEST_F(HousesTest, TilesAndDoors)
{
    const HousePtr house(new House(6, "Door House", Position()));
    const TilePtr& tile = g_map.createTile(Position(10, 10, 7));
    // One call links both sides: the tile becomes a house tile with the house's id, and the house
    // finds the tile by its position.
    house->setTile(tile);
    EXPECT_TRUE(tile->isHouseTile());
    EXPECT_EQ(tile->getHouseId(), 6u);
    EXPECT_EQ(house->getTile(Position(10, 10, 7)), tile);
    EXPECT_EQ(house->getTiles().size(), 1u);
    EXPECT_FALSE(house->getTile(Position(11, 10, 7)));

    std::vector<ItemPtr> doors;
    for (int i = 0; i < 3; ++i) {
        doors.push_back(Item::create(Fixed));
        house->addDoor(doors.back());
        // A door's id is its index in the list at the time it was added: 0, 1, 2.
        EXPECT_EQ(doors.back()->getDoorId(), i);
    }
    house->addDoor(nullptr);
    // Asserts that something is thrown at all. The try block below only reads the text and would
    // pass silently if nothing came.
    EXPECT_THROW(house->removeDoorById(3), stdext::exception);
    try {
        house->removeDoorById(3);
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "Failed to remove door of id 3 (would overflow), max id: 3");
    }
    // Removing a door empties its slot and keeps the list's length, so doors behind it keep their
    // ids. The next door therefore gets 3 and not the free 1. That it is 3 also shows that the
    // null door above took no slot.
    house->removeDoor(doors[1]);
    EXPECT_FALSE(house->getDoors()[1]);
    const ItemPtr fourth = Item::create(Fixed);
    house->addDoor(fourth);
    EXPECT_EQ(fourth->getDoorId(), 3);

    // Door ids are 8-bit in the item: the 257th door gets 0 again.
    const HousePtr big(new House(7, "Big", Position()));
    ItemPtr last;
    for (int i = 0; i < 257; ++i) {
        last = Item::create(Fixed);
        big->addDoor(last);
    }
    EXPECT_EQ(last->getDoorId(), 0);
    // Only the id wraps, as index 256 does not fit into 8 bits. The list itself still holds every
    // door.
    EXPECT_EQ(big->getDoors().size(), 257u);
}

TEST_F(HousesTest, TownsAndTheirNullTown)
{
    g_towns.addTown(TownPtr(new Town(2, "beta", Position(5, 5, 7))));
    g_towns.addTown(TownPtr(new Town(1, "Beta", Position())));
    // As with houses, the first town of an id stays and this one is dropped.
    g_towns.addTown(TownPtr(new Town(2, "dup", Position())));
    g_towns.sort();
    EXPECT_EQ(g_towns.getTowns().size(), 2u);
    EXPECT_EQ(g_towns.getTowns()[0]->getName(), "Beta");
    EXPECT_EQ(g_towns.getTownByName("beta")->getPos(), Position(5, 5, 7));
    EXPECT_FALSE(g_towns.getTown(1)->getPos().isValid());

    // An unlisted town is the null town, before and after the map is cleaned.
    const TownPtr null = g_towns.getTown(5);
    ASSERT_TRUE(null);
    // The null town is a real object with id 0, not a null pointer, so callers can use the result
    // of a failed lookup but must check the id to notice it.
    EXPECT_EQ(null->getId(), 0u);
    g_houses.addHouse(HousePtr(new House(1, "cleaned", Position())));
    g_map.clean();
    EXPECT_TRUE(g_towns.getTowns().empty());
    EXPECT_TRUE(g_houses.getHouseList().empty());
    EXPECT_EQ(g_towns.getTown(5), null);
    EXPECT_EQ(g_towns.getTownByName("beta"), null);
    // Removing a town that is not listed has no expectation of its own; the call just has to
    // return.
    g_towns.removeTown(5);
}

TEST_F(HousesTest, ScriptInterface)
{
    runLua(R"(
        local house = House.create()
        house:setId(21) house:setName('Scripted') house:setEntry({x = 1, y = 2, z = 3})
        house:setRent(4) house:setSize(5) house:setTownId(6)
        g_houses.addHouse(house)
        local town = Town.create()
        town:setId(3) town:setName('Port') town:setTemplePos({x = 7, y = 8, z = 9})
        g_towns.addTown(town)
    )");
    // The expected text is the name, then 3 for the entry's z, 1 for the houses in the list and 1
    // for those in town 6.
    EXPECT_EQ(evalLua("g_houses.getHouse(21):getName() .. g_houses.getHouse(21):getEntry().z .. "
                      "#g_houses.getHouseList() .. #g_houses.filterHouses(6)"),
              "Scripted311");
    // getPos and getTemplePos both return what setTemplePos stored, giving 7 and 8. The final 0 is
    // the id of the null town.
    EXPECT_EQ(evalLua("g_towns.getTown(3):getPos().x .. g_towns.getTownByName('Port'):getTemplePos().y .. "
                      "g_towns.getTown(99):getId()"),
              "780");
    // A house without doors has no door 0, and the C++ exception reaches the script as an error
    // that pcall can catch.
    EXPECT_EQ(evalLua("tostring(pcall(function() House.create():removeDoorById(0) end))"), "false");
    runLua("g_houses.removeHouse(21) g_towns.removeTown(3)");
    EXPECT_TRUE(g_houses.getHouseList().empty());
    EXPECT_TRUE(g_towns.getTowns().empty());
}
