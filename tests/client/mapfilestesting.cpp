/*
 * Sets up a small world of item types for map file tests and turns the loaded map into text that
 * tests can compare. SetUp() writes the type files under m_root, loads them into the global
 * managers and moves the process into a temporary directory; TearDown() undoes the move and
 * empties the global map. describeMap() reads only those globals, so it shows whatever was last
 * loaded or changed there.
 */
#include "mapfilestesting.h"
#include "qzbfiles.h"

#include <client/creatures.h>
#include <client/houses.h>
#include <client/item.h>
#include <client/map.h>
#include <client/thingtypemanager.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace appearance;

void MapFilesTest::SetUp()
{
    ClientFilesTest::SetUp();
    useLayout(Layout{1090});
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    // The things carry no id here, only their place in the list. Keep their order in step with the
    // ids in the loop below: ground, plain, not moveable, container, stackable.
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
    items.push_back(appearance::Thing{});
    items.push_back(appearance::Thing{{Attr{ThingAttrNotMoveable, ""}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrContainer, ""}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrStackable, ""}}});
    writeEnciphered("/things/items.kdpx", datFile(dat, Layout{1090}));
    ASSERT_TRUE(g_things.loadDat("/things/items"));

    qzb::File qzb;
    qzb.root.major = 12;
    for (uint16 clientId : {Ground, Plain, Fixed, Bag, Coin})
        qzb.items.push_back(qzb::Item{0, 0, {qzb::serverId(clientId + ServerOffset), qzb::clientId(clientId)}});
    // Shares its client id with Plain, so only the server id and the writable flag tell the two
    // apart.
    qzb.items.push_back(qzb::Item{0, 0, {qzb::serverId(Book), qzb::clientId(Plain), qzb::writable()}});
    writeFile("/items.qzb", qzb::qzbFile(qzb));
    ASSERT_TRUE(g_things.loadQzb("/items.qzb"));
    ASSERT_TRUE(g_resources.setWriteDir(m_root));
    // The houses and spawns files go to "data" + name in the process's
    // current directory.
    m_previousDir = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    logLines();
    // Done last, so that what the set-up left in m_logs isn't taken for the test's own output.
    m_logs.clear();
}

void MapFilesTest::TearDown()
{
    // Still empty when an assertion ended SetUp() early, as TearDown() runs even then; there is no
    // move to undo in that case.
    if (!m_previousDir.empty())
        std::filesystem::current_path(m_previousDir);
    g_map.clean();
    g_map.clearDescriptions();
    g_map.setHouseFile("");
    g_map.setSpawnFile("");
    ClientFilesTest::TearDown();
}

// The path is appended to m_root with no separator, so it must begin with a slash.
void MapFilesTest::writeFile(const std::string& path, const std::string& bytes)
{
    writeBytes(m_root + path, bytes);
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string MapFilesTest::readFile(const std::string& path)
{
    std::ifstream in(m_root + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// Optional parts appear only when set, so a plain item stays short: " [1100/100 n1]", or "
// [1100/100 n1 aid7]" with an action id. Contents are nested before the closing bracket.
void describeItem(std::ostream& out, Item& item)
{
    out << " [" << item.getServerId() << "/" << item.getId() << " n" << item.getCountOrSubType();
    if (item.getActionId())
        out << " aid" << item.getActionId();
    if (item.getUniqueId())
        out << " uid" << item.getUniqueId();
    if (!item.getText().empty())
        out << " text'" << item.getText() << "'";
    if (!item.getDescription().empty())
        out << " desc'" << item.getDescription() << "'";
    if (item.getTeleportDestination().isValid())
        out << " to" << item.getTeleportDestination();
    // Asks for the attribute and not the value, so a door id of 0 still shows, as " door0".
    if (item.hasAttr(ItemAttrHouseDoorId))
        out << " door" << int(item.getDoorId());
    if (item.hasAttr(ItemAttrDepotId))
        out << " depot";
    for (const ItemPtr& content : item.getContainerItems())
        describeItem(out, *content);
    out << "]";
}

} // namespace

std::string MapFilesTest::describeMap()
{
    std::vector<TilePtr> tiles = g_map.getTiles();
    // Sorted by position so that the text doesn't depend on the order in which the map hands out
    // its tiles. Things within a tile keep their order, so a change in stacking shows.
    std::sort(tiles.begin(), tiles.end(),
              [](const TilePtr& a, const TilePtr& b) { return PositionOrder()(a->getPosition(), b->getPosition()); });
    std::ostringstream out;
    for (const TilePtr& tile : tiles) {
        out << tile->getPosition() << " flags " << tile->getFlags() << " house " << tile->getHouseId() << ":";
        for (const ThingPtr& thing : tile->getThings())
            if (thing->isItem())
                describeItem(out, static_cast<Item&>(*thing));
        out << "\n";
    }
    for (const TownPtr& town : g_towns.getTowns())
        out << "town " << town->getId() << " '" << town->getName() << "' " << town->getPos() << "\n";
    // Copied into a vector because the map's own entries can't be sorted in place.
    std::vector<std::pair<Position, std::string>> waypoints(g_map.getWaypoints().begin(), g_map.getWaypoints().end());
    std::sort(waypoints.begin(), waypoints.end(),
              [](const auto& a, const auto& b) { return PositionOrder()(a.first, b.first); });
    for (const auto& [pos, name] : waypoints)
        out << "waypoint '" << name << "' " << pos << "\n";
    for (const HousePtr& house : g_houses.getHouseList())
        out << "house " << house->getId() << " '" << house->getName() << "' tiles " << house->getTiles().size() << "\n";
    return out.str();
}
