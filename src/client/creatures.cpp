/*
 * Reads creature descriptions and spawn lists from XML, places the spawned creatures on the map,
 * and writes the spawns back out. Descriptions become shared types held by g_creatures. A spawn
 * entry finds its type by name, stamps its own values on it and then has the spawn place a
 * creature made from it. Types therefore have to be loaded before spawns, and loadSpawns refuses
 * to run until loadMonsters has finished. Spawns are keyed by their centre and placements by their
 * position, so each position holds at most one creature per spawn.
 */
#include "creatures.h"
#include "creature.h"
#include "map.h"
#include "xmlfiles.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <tinyxml.h>

CreatureManager g_creatures;

namespace {

std::string positionText(const Position& pos)
{
    // The cast makes z match the %d in the format.
    return stdext::format("%d %d %d", pos.x, pos.y, static_cast<int>(pos.z));
}

// Placed creatures stand above the items of their tile.
constexpr int CreatureStackPos = 4;

} // namespace

CreaturePtr CreatureType::cast() const
{
    // Each call builds a new creature, so two placements of one type never share an object on the
    // map.
    CreaturePtr creature(new Creature);
    creature->setName(CreatureManager::normalizedName(m_name));
    creature->setDirection(m_direction);
    creature->setOutfit(m_outfit);
    return creature;
}

bool Spawn::covers(const Position& pos) const
{
    // The marker has to be tested before the distances, because no distance is less than or equal
    // to -1.
    if (m_radius == -1)
        return true;
    // The area is a square, not a circle: with centre x 100 and radius 3, x from 97 to 103 passes,
    // and y is tested the same way. Radius 0 leaves only the centre column.
    const long dx = std::labs(static_cast<long>(pos.x) - m_center.x);
    const long dy = std::labs(static_cast<long>(pos.y) - m_center.y);
    return dx <= m_radius && dy <= m_radius;
}

void Spawn::addCreature(const Position& pos, const CreatureTypePtr& type)
{
    if (!type)
        return;
    if (!covers(pos)) {
        g_logger.warning(stdext::format(
            "cannot place creature at %s (spawn's center position: %s, spawn radius: %d) (increment radius)",
            positionText(pos), positionText(m_center), m_radius));
        return;
    }
    // Checked before cast() and addThing, so a repeated position puts no second creature on the
    // map.
    if (m_creatures.contains(pos))
        return;
    // Copies the type's current values, because the next spawn entry naming the same type
    // overwrites them.
    Placement placement{type, type->cast(), type->getSpawnTime(), type->getDirection(), type->getRace()};
    // Must come before the std::move below, which hands the creature pointer over to the
    // container.
    g_map.addThing(placement.creature, pos, CreatureStackPos);
    m_creatures.emplace(pos, std::move(placement));
}

void Spawn::removeCreature(const Position& pos)
{
    const auto it = m_creatures.find(pos);
    if (it == m_creatures.end())
        return;
    // The creature this spawn placed, wherever the stack has moved it to:
    // the thing at its old stack position may be anything by now.
    g_map.removeThing(it->second.creature);
    // Erased last: the placement holds the creature pointer that removeThing needs, and the
    // iterator is invalid afterwards.
    m_creatures.erase(it);
}

CreatureTypeList Spawn::getCreatures() const
{
    // One element per placement, so a type placed three times appears three times. The order is
    // that of the unordered map and means nothing.
    CreatureTypeList types;
    types.reserve(m_creatures.size());
    for (const auto& [pos, placement] : m_creatures)
        types.push_back(placement.type);
    return types;
}

void Spawn::load(const TiXmlElement& element)
{
    // Centre and radius are read before the entries, since entry offsets are added to the centre
    // and addCreature tests both through covers().
    m_center = Position(xmlfiles::integer(element, "centerx"), xmlfiles::integer(element, "centery"),
                        static_cast<uint8>(xmlfiles::integer(element, "centerz")));
    m_radius = xmlfiles::integer(element, "radius");
    for (const TiXmlElement* entry = element.FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
        const std::string kind = entry->ValueStr();
        if (kind != "monster" && kind != "npc")
            stdext::throw_exception(stdext::format("invalid spawn-subnode %s", kind));
        // The reference points into the manager's own list, which must not grow or be cleared
        // while it is in use; nothing in this loop does either.
        const CreatureTypePtr& type = g_creatures.getCreatureByName(xmlfiles::text(*entry, "name"));
        // An unknown name skips just this entry, with the warning already logged by the lookup,
        // while a wrong tag name above ends the whole load.
        if (!type || type == g_creatures.getNullCreatureType())
            continue;
        // The shared type is changed before addCreature copies from it. With two entries for one
        // name and spawn times 60 and 90, the first placement keeps 60, the second gets 90, and
        // the type is left at 90.
        type->setSpawnTime(xmlfiles::integer(*entry, "spawntime"));
        const int direction = xmlfiles::integer(*entry, "direction");
        // A number outside the range from East to West becomes North, so the cast is made only on
        // values inside it.
        type->setDirection(direction >= Dvk::East && direction <= Dvk::West ? static_cast<Dvk::Direction>(direction)
                                                                            : Dvk::North);
        type->setRace(kind == "npc" ? CreatureRaceNpc : CreatureRaceMonster);
        // x and y are offsets from the centre but z is an absolute floor: centre 100, 200 with x
        // -2, y 3, z 7 gives 98, 203, 7.
        const Position pos(m_center.x + xmlfiles::integer(*entry, "x"), m_center.y + xmlfiles::integer(*entry, "y"),
                           static_cast<uint8>(xmlfiles::integer(*entry, "z")));
        addCreature(pos, type);
    }
}

void Spawn::save(TiXmlElement& element) const
{
    element.SetAttribute("centerx", m_center.x);
    element.SetAttribute("centery", m_center.y);
    element.SetAttribute("centerz", m_center.z);
    element.SetAttribute("radius", m_radius);
    for (const auto& [pos, placement] : m_creatures) {
        // The values come from the placement, not the type, which may have been changed since by
        // another entry.
        TiXmlElement* entry = new TiXmlElement(placement.race != CreatureRaceNpc ? "monster" : "npc");
        entry->SetAttribute("name", placement.type->getName());
        entry->SetAttribute("spawntime", placement.spawnTime);
        entry->SetAttribute("direction", placement.direction);
        // Reverses the sum made in load: 98 with centre 100 is written as -2. z is written
        // unchanged.
        entry->SetAttribute("x", pos.x - m_center.x);
        entry->SetAttribute("y", pos.y - m_center.y);
        entry->SetAttribute("z", pos.z);
        // The parent element takes ownership here and deletes the entry with itself.
        element.LinkEndChild(entry);
    }
}

// The null type is a real object with an empty name, so a failed lookup can return a reference to
// it and callers can compare against it.
CreatureManager::CreatureManager() : m_nullCreatureType(new CreatureType) {}

void CreatureManager::terminate()
{
    // Spawns go first, as their placements hold references to the types. After this call the null
    // type is an empty pointer too.
    clearSpawns();
    clear();
    m_nullCreatureType = nullptr;
}

void CreatureManager::clearSpawns()
{
    for (const auto& [center, spawn] : m_spawns)
        spawn->clear();
    m_spawns.clear();
}

std::string CreatureManager::normalizedName(std::string name)
{
    // Lowering has to precede ucwords, or it would undo the capitals: " fire DEVIL " becomes "Fire
    // Devil".
    stdext::tolower(name);
    stdext::trim(name);
    stdext::ucwords(name);
    return name;
}

void CreatureManager::loadCreatureBuffer(const std::string& buffer)
{
    TiXmlDocument doc;
    doc.Parse(buffer.c_str());
    if (doc.Error())
        stdext::throw_exception(stdext::format("cannot load creature buffer: %s", doc.ErrorDesc()));
    const TiXmlElement* root = doc.FirstChildElement();
    if (!root || (root->ValueStr() != "monster" && root->ValueStr() != "npc"))
        stdext::throw_exception("invalid root tag name");

    // Stored in the same form that getCreatureByName gives its argument, which lets that lookup
    // compare names exactly.
    const CreatureTypePtr type(new CreatureType(normalizedName(xmlfiles::text(*root, "name"))));
    const TiXmlElement* look = root->FirstChildElement("look");
    // A description without a look adds no type and raises no error.
    if (!look)
        return;
    Outfit outfit;
    const int lookType = xmlfiles::integer(*look, "type");
    // A type below 1 means the creature looks like an item, whose id is taken from typeex instead.
    if (lookType < 1) {
        outfit.setCategory(ThingCategoryItem);
        outfit.setAuxId(xmlfiles::integer(*look, "typeex"));
    } else {
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(lookType);
    }
    outfit.setHead(xmlfiles::integer(*look, "head"));
    outfit.setBody(xmlfiles::integer(*look, "body"));
    outfit.setLegs(xmlfiles::integer(*look, "legs"));
    outfit.setFeet(xmlfiles::integer(*look, "feet"));
    outfit.setAddons(xmlfiles::integer(*look, "addons"));
    outfit.setMount(xmlfiles::integer(*look, "mount"));
    type->setOutfit(outfit);
    // Duplicates are not filtered: a second description with the same name is appended, and
    // lookups by name keep returning the first.
    m_creatures.push_back(type);
}

void CreatureManager::loadMonsters(const std::string& file)
{
    TiXmlDocument doc;
    doc.Parse(g_resources.readFileContents(file).c_str());
    if (doc.Error())
        stdext::throw_exception(stdext::format("cannot open monsters file '%s': '%s'", file, doc.ErrorDesc()));
    const TiXmlElement* root = doc.FirstChildElement();
    if (!root || root->ValueStr() != "monsters")
        stdext::throw_exception("malformed monsters xml file");
    const std::size_t slash = file.rfind('/');
    // Entry files are relative to the list's folder: "/things/monsters.xml" with the entry
    // "animals/rat" reads "/things/animals/rat.xml".
    const std::string directory = slash == std::string::npos ? file : file.substr(0, slash);
    for (const TiXmlElement* monster = root->FirstChildElement(); monster; monster = monster->NextSiblingElement()) {
        std::string path = directory + "/" + xmlfiles::text(*monster, "file");
        if (!path.ends_with(".xml"))
            path += ".xml";
        loadCreatureBuffer(g_resources.readFileContents(path));
    }
    // Reached only if no description threw. The other loaders leave this flag alone, so NPCs by
    // themselves do not allow spawns to load.
    m_loaded = true;
}

void CreatureManager::loadSingleCreature(const std::string& file)
{
    loadCreatureBuffer(g_resources.readFileContents(file));
}

void CreatureManager::loadNpcs(const std::string& folder)
{
    std::string path = folder;
    // File names are appended directly to the path below, so it needs the closing slash.
    if (!path.ends_with("/"))
        path += "/";
    if (!g_resources.directoryExists(path))
        stdext::throw_exception(stdext::format("NPCs folder '%s' was not found.", folder));
    // Every listed file is parsed as a description; one that fails throws and ends the loop, with
    // the types before it kept.
    for (const std::string& file : g_resources.listDirectoryFiles(path))
        loadCreatureBuffer(g_resources.readFileContents(path + file));
}

bool CreatureManager::loadSpawns(const std::string& fileName)
{
    if (!m_loaded) {
        g_logger.warning("creatures aren't loaded yet to load spawns.");
        return false;
    }
    // clearSpawns does not reset this flag, so spawns stay refused after it.
    if (m_spawnLoaded) {
        g_logger.warning("attempt to reload spawns.");
        return false;
    }
    try {
        loadSpawnsDocument(fileName);
        m_spawnLoaded = true;
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to load '%s': %s", fileName, e.what()));
        return false;
    }
}

void CreatureManager::loadSpawnsDocument(const std::string& fileName)
{
    TiXmlDocument doc;
    doc.Parse(g_resources.readFileContents(fileName).c_str());
    if (doc.Error())
        stdext::throw_exception(stdext::format("cannot load spawns xml file '%s: '%s'", fileName, doc.ErrorDesc()));
    const TiXmlElement* root = doc.FirstChildElement();
    if (!root || root->ValueStr() != "spawns")
        stdext::throw_exception("malformed spawns file");
    for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
        if (element->ValueStr() != "spawn")
            stdext::throw_exception("invalid spawn node");
        // load sets the centre, so it must run before getCenterPos supplies the key.
        const SpawnPtr spawn(new Spawn);
        spawn->load(*element);
        m_spawns.emplace(spawn->getCenterPos(), spawn);
    }
}

bool CreatureManager::saveSpawns(const std::string& fileName)
{
    try {
        TiXmlDocument doc;
        xmlfiles::declare(doc);
        TiXmlElement* root = new TiXmlElement("spawns");
        doc.LinkEndChild(root);
        for (const auto& [center, spawn] : m_spawns) {
            TiXmlElement* element = new TiXmlElement("spawn");
            spawn->save(*element);
            root->LinkEndChild(element);
        }
        std::string error;
        // No separator is added, so the name brings its own slash: "/world.xml" is written to
        // "data/world.xml". A failure is thrown to reach the catch below, which logs it and
        // returns false.
        if (!xmlfiles::saveDocument(doc, "data" + fileName, error))
            stdext::throw_exception(stdext::format("failed to save spawns XML %s: %s", fileName, error));
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to save '%s': %s", fileName, e.what()));
        return false;
    }
}

const CreatureTypePtr& CreatureManager::getCreatureByName(std::string name) const
{
    // Callers may pass any case or outer spaces: " RAT" finds "Rat". The result is a reference
    // into the list, so copy it before loading or clearing types.
    name = normalizedName(std::move(name));
    for (const CreatureTypePtr& type : m_creatures)
        if (type->getName() == name)
            return type;
    g_logger.warning(stdext::format("could not find creature with name: %s", name));
    return m_nullCreatureType;
}

const CreatureTypePtr& CreatureManager::getCreatureByLook(int look) const
{
    for (const CreatureTypePtr& type : m_creatures) {
        const Outfit& outfit = type->getOutfit();
        // Both ids are compared, so creatures that look like items are found as well. The first
        // match in load order wins.
        if (outfit.getId() == look || outfit.getAuxId() == look)
            return type;
    }
    g_logger.warning(stdext::format("could not find creature with looktype: %d", look));
    return m_nullCreatureType;
}

SpawnPtr CreatureManager::getSpawn(const Position& centerPos) const
{
    // Matches the exact centre only; getSpawnForPlacePos is the search by area.
    const auto it = m_spawns.find(centerPos);
    if (it != m_spawns.end())
        return it->second;
    g_logger.debug(stdext::format("failed to find spawn at center %s", positionText(centerPos)));
    return nullptr;
}

SpawnPtr CreatureManager::getSpawnForPlacePos(const Position& pos) const
{
    // Where spawns overlap, the one met first wins, and the unordered map promises no order.
    for (const auto& [center, spawn] : m_spawns)
        if (spawn->covers(pos))
            return spawn;
    return nullptr;
}

SpawnPtr CreatureManager::addSpawn(const Position& centerPos, int radius)
{
    const auto it = m_spawns.find(centerPos);
    if (it != m_spawns.end()) {
        // A centre already in use keeps its spawn and placements; only the radius changes, and
        // creatures outside a smaller one are not removed.
        if (it->second->getRadius() != radius)
            it->second->setRadius(radius);
        return it->second;
    }
    const SpawnPtr spawn(new Spawn);
    spawn->setRadius(radius);
    spawn->setCenterPos(centerPos);
    m_spawns.emplace(centerPos, spawn);
    return spawn;
}

void CreatureManager::deleteSpawn(const SpawnPtr& spawn)
{
    // A null spawn is ignored. Creatures it placed stay on the map, since nothing here calls
    // removeCreature.
    if (spawn)
        m_spawns.erase(spawn->getCenterPos());
}

SpawnList CreatureManager::getSpawns() const
{
    // The list is a copy, so a caller can delete spawns while walking through it.
    SpawnList spawns;
    spawns.reserve(m_spawns.size());
    for (const auto& [center, spawn] : m_spawns)
        spawns.push_back(spawn);
    return spawns;
}
