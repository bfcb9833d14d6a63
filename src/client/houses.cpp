/*
 * Keeps the map's houses and towns in two global managers and reads and writes the houses as XML.
 * HouseManager walks the document and finds or creates a House for each element, while House
 * itself converts its own attributes. Both managers refuse null and duplicate ids when adding, and
 * their searches depend on that because they dereference each entry. A failed house lookup gives
 * null, but a failed town lookup gives a shared placeholder town.
 */
#include "houses.h"
#include "item.h"
#include "tile.h"
#include "xmlfiles.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <tinyxml.h>

#include <algorithm>

HouseManager g_houses;
TownManager g_towns;

House::House(uint32 id, const std::string& name, const Position& entry) : m_id(id), m_name(name)
{
    // An invalid position is ignored and m_entry keeps its default.
    if (entry.isValid())
        m_entry = entry;
}

void House::setTile(const TilePtr& tile)
{
    if (!tile)
        return;
    // The tile itself is marked with the flag and this house's id, so the link can be followed
    // from either side.
    tile->setFlag(Tile::HouseFlag);
    tile->setHouseId(m_id);
    m_tiles.emplace(tile->getPosition(), tile);
}

TilePtr House::getTile(const Position& pos) const
{
    const auto it = m_tiles.find(pos);
    return it != m_tiles.end() ? it->second : nullptr;
}

std::vector<TilePtr> House::getTiles() const
{
    std::vector<TilePtr> tiles;
    tiles.reserve(m_tiles.size());
    for (const auto& [pos, tile] : m_tiles)
        tiles.push_back(tile);
    return tiles;
}

// m_lastDoorId is the id the next door will get, not the last one given out.
void House::addDoor(const ItemPtr& door)
{
    if (!door)
        return;
    door->setDoorId(static_cast<uint8>(m_lastDoorId));
    m_doors.push_back(door);
    ++m_lastDoorId;
}

// Only the id is used, so the door must be one of this house's own.
void House::removeDoor(const ItemPtr& door)
{
    if (door)
        removeDoorById(door->getDoorId());
}

void House::removeDoorById(uint32 doorId)
{
    // With m_lastDoorId at 3, id 2 passes and id 3 throws.
    if (doorId >= m_lastDoorId)
        stdext::throw_exception(
            stdext::format("Failed to remove door of id %d (would overflow), max id: %d", doorId, m_lastDoorId));
    // The slot is emptied, not erased, since erasing would shift later doors away from the index
    // that matches their id. Code that walks m_doors must therefore expect null entries.
    m_doors[doorId] = nullptr;
}

// The id is not read here: the manager has already used "houseid" to choose this object.
void House::load(const TiXmlElement& element)
{
    m_name = xmlfiles::text(element, "name");
    // House 7 without a name becomes "Unnamed house #7".
    if (m_name.empty())
        m_name = stdext::format("Unnamed house #%lu", static_cast<unsigned long>(m_id));
    m_rent = xmlfiles::unsignedInteger(element, "rent");
    m_size = xmlfiles::unsignedInteger(element, "size");
    m_townId = xmlfiles::unsignedInteger(element, "townid");
    // Only the exact text "1" counts as true, which is what save writes; "true" or "yes" reads as
    // false.
    m_guildHall = xmlfiles::text(element, "guildhall") == "1";
    m_entry = Position(xmlfiles::integer(element, "entryx"), xmlfiles::integer(element, "entryy"),
                       static_cast<uint8>(xmlfiles::integer(element, "entryz")));
}

void House::save(TiXmlElement& element) const
{
    element.SetAttribute("name", m_name);
    // Unsigned values are written as text because the integer overload of SetAttribute takes an
    // int, where 3000000000 would not fit.
    element.SetAttribute("houseid", std::to_string(m_id));
    element.SetAttribute("entryx", m_entry.x);
    element.SetAttribute("entryy", m_entry.y);
    element.SetAttribute("entryz", m_entry.z);
    element.SetAttribute("rent", std::to_string(m_rent));
    element.SetAttribute("townid", std::to_string(m_townId));
    element.SetAttribute("size", std::to_string(m_size));
    element.SetAttribute("guildhall", m_guildHall ? 1 : 0);
}

namespace {

// Passes the object, not its pointer, to match; the list must hold no null.
template<typename List, typename Match> auto findFirst(const List& list, Match match)
{
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return match(*entry); });
}

// The stable sort keeps entries with equal names in their previous order. Names compare by
// character code, so "Zoo" comes before "abbey".
template<typename List> void sortByName(List& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->getName() < b->getName(); });
}

} // namespace

void HouseManager::addHouse(const HousePtr& house)
{
    if (house && !getHouse(house->getId()))
        m_houses.push_back(house);
}

void HouseManager::removeHouse(uint32 houseId)
{
    const auto it = findFirst(m_houses, [&](const House& house) { return house.getId() == houseId; });
    if (it != m_houses.end())
        m_houses.erase(it);
}

// Returns null for an unknown id, which addHouse and load use as their test for a new house.
HousePtr HouseManager::getHouse(uint32 houseId) const
{
    const auto it = findFirst(m_houses, [&](const House& house) { return house.getId() == houseId; });
    return it != m_houses.end() ? *it : nullptr;
}

HousePtr HouseManager::getHouseByName(const std::string& name) const
{
    const auto it = findFirst(m_houses, [&](const House& house) { return house.getName() == name; });
    return it != m_houses.end() ? *it : nullptr;
}

HouseList HouseManager::filterHouses(uint32 townId) const
{
    HouseList houses;
    for (const HousePtr& house : m_houses)
        if (house->getTownId() == townId)
            houses.push_back(house);
    return houses;
}

void HouseManager::sort()
{
    sortByName(m_houses);
}

// Merges the file into the current list: houses missing from the file stay, and a known id is
// updated in place, so pointers held elsewhere see the new data. If the third element is invalid,
// the first two remain loaded although the result is false.
bool HouseManager::load(const std::string& fileName)
{
    bool loaded = false;
    try {
        TiXmlDocument doc;
        doc.Parse(g_resources.readFileContents(fileName).c_str());
        if (doc.Error())
            stdext::throw_exception(stdext::format("failed to load '%s': %s (House XML)", fileName, doc.ErrorDesc()));
        const TiXmlElement* root = doc.FirstChildElement();
        if (!root || root->ValueStr() != "houses")
            stdext::throw_exception("invalid root tag name");
        for (const TiXmlElement* element = root->FirstChildElement(); element;
             element = element->NextSiblingElement()) {
            if (element->ValueStr() != "house")
                stdext::throw_exception("invalid house tag.");
            const uint32 houseId = xmlfiles::unsignedInteger(*element, "houseid");
            HousePtr house = getHouse(houseId);
            if (!house) {
                house = HousePtr(new House(houseId, "", Position()));
                addHouse(house);
            }
            house->load(*element);
        }
        loaded = true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to load '%s': %s", fileName, e.what()));
    }
    // Outside the try block, so the list is also ordered after a failed load.
    sort();
    return loaded;
}

bool HouseManager::save(const std::string& fileName)
{
    try {
        TiXmlDocument doc;
        xmlfiles::declare(doc);
        TiXmlElement* root = new TiXmlElement("houses");
        // The document takes ownership of the linked node and deletes it with itself; the same
        // holds for each house element linked to the root.
        doc.LinkEndChild(root);
        for (const HousePtr& house : m_houses) {
            TiXmlElement* element = new TiXmlElement("house");
            house->save(*element);
            root->LinkEndChild(element);
        }
        std::string error;
        // The prefix is joined without a separator, so fileName needs its leading slash:
        // "/houses.xml" becomes "data/houses.xml".
        if (!xmlfiles::saveDocument(doc, "data" + fileName, error))
            stdext::throw_exception(stdext::format("failed to save houses XML %s: %s", fileName, error));
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to save '%s': %s", fileName, e.what()));
        return false;
    }
}

Town::Town(uint32 id, const std::string& name, const Position& pos) : m_id(id), m_name(name)
{
    if (pos.isValid())
        m_pos = pos;
}

TownManager::TownManager() : m_nullTown(new Town) {}

void TownManager::addTown(const TownPtr& town)
{
    if (town && !hasTown(town->getId()))
        m_towns.push_back(town);
}

void TownManager::removeTown(uint32 townId)
{
    const auto it = findFirst(m_towns, [&](const Town& town) { return town.getId() == townId; });
    if (it != m_towns.end())
        m_towns.erase(it);
}

// Never returns null, so use hasTown to tell whether the id exists. The reference points into the
// list or to m_nullTown; copy the pointer before adding, removing or sorting towns.
const TownPtr& TownManager::getTown(uint32 townId) const
{
    const auto it = findFirst(m_towns, [&](const Town& town) { return town.getId() == townId; });
    return it != m_towns.end() ? *it : m_nullTown;
}

bool TownManager::hasTown(uint32 townId) const
{
    return findFirst(m_towns, [&](const Town& town) { return town.getId() == townId; }) != m_towns.end();
}

// If several towns share the name, the first in list order is returned; an unknown name gives
// m_nullTown.
const TownPtr& TownManager::getTownByName(const std::string& name) const
{
    const auto it = findFirst(m_towns, [&](const Town& town) { return town.getName() == name; });
    return it != m_towns.end() ? *it : m_nullTown;
}

void TownManager::sort()
{
    sortByName(m_towns);
}
