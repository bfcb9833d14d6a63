#pragma once

#include "declarations.h"
#include "outfit.h"

#include <framework/luaengine/luaobject.h>
#include <framework/util/direction.h>
#include <framework/util/position.h>

#include <string>
#include <unordered_map>
#include <vector>

class TiXmlElement;

class CreatureType;
class Spawn;
typedef stdext::shared_object_ptr<CreatureType> CreatureTypePtr;
typedef stdext::shared_object_ptr<Spawn> SpawnPtr;
typedef std::vector<CreatureTypePtr> CreatureTypeList;
typedef std::vector<SpawnPtr> SpawnList;

enum CreatureRace : uint8 { CreatureRaceNpc = 0, CreatureRaceMonster = 1 };

// A kind of monster or NPC of the server's descriptions: its name and look,
// and the spawn time, direction and race of the spawn entry that named it
// last.
class CreatureType : public LuaObject
{
public:
    CreatureType() = default;
    explicit CreatureType(const std::string& name) : m_name(name) {}

    static CreatureTypePtr create() { return CreatureTypePtr(new CreatureType); }

    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setOutfit(const Outfit& outfit) { m_outfit = outfit; }
    const Outfit& getOutfit() const { return m_outfit; }
    void setSpawnTime(int spawnTime) { m_spawnTime = spawnTime; }
    int getSpawnTime() const { return m_spawnTime; }
    void setDirection(Dvk::Direction direction) { m_direction = direction; }
    Dvk::Direction getDirection() const { return m_direction; }
    void setRace(CreatureRace race) { m_race = race; }
    CreatureRace getRace() const { return m_race; }

    // A creature of this kind, for placing on the map.
    CreaturePtr cast() const;

private:
    std::string m_name;
    Outfit m_outfit;
    int m_spawnTime = 0;
    Dvk::Direction m_direction = Dvk::North;
    CreatureRace m_race = CreatureRaceNpc;
};

// A centre and a radius (-1: unlimited) with the creatures it placed on the
// map. Each placement keeps the spawn time, direction and race it was placed
// with, and the creature itself: a type shared by several entries changes
// with the last of them, the placements do not.
class Spawn : public LuaObject
{
public:
    struct Placement
    {
        CreatureTypePtr type;
        CreaturePtr creature;
        int spawnTime = 0;
        Dvk::Direction direction = Dvk::North;
        CreatureRace race = CreatureRaceNpc;
    };

    static SpawnPtr create() { return SpawnPtr(new Spawn); }

    void setRadius(int radius) { m_radius = radius; }
    int getRadius() const { return m_radius; }
    void setCenterPos(const Position& pos) { m_center = pos; }
    const Position& getCenterPos() const { return m_center; }

    // True for a position on any floor within the radius of the centre.
    bool covers(const Position& pos) const;
    // Places a creature of the type, as the type stands now, on the map; a
    // position outside the radius is refused with a warning, one already
    // taken by this spawn keeps its creature.
    void addCreature(const Position& pos, const CreatureTypePtr& type);
    // Takes the creature this spawn placed there off the map.
    void removeCreature(const Position& pos);
    CreatureTypeList getCreatures() const;
    const std::unordered_map<Position, Placement>& getPlacements() const { return m_creatures; }
    // Forgets the placements; the creatures stay on the map.
    void clear() { m_creatures.clear(); }

    // Throws stdext::exception for an entry that is neither monster nor npc.
    void load(const TiXmlElement& element);
    void save(TiXmlElement& element) const;

private:
    int m_radius = 0;
    Position m_center;
    std::unordered_map<Position, Placement> m_creatures;
};

// The creature types and spawns of the map tools (g_creatures).
class CreatureManager
{
public:
    CreatureManager();

    void terminate();
    // The types only; the loaded flag stays.
    void clear() { m_creatures.clear(); }
    // Every spawn forgets its creatures (they stay on the map), then the
    // spawns are forgotten.
    void clearSpawns();

    // The loaders of creature descriptions throw stdext::exception, which
    // scripts see as errors.
    void loadMonsters(const std::string& file);
    void loadSingleCreature(const std::string& file);
    void loadNpcs(const std::string& folder);
    void loadCreatureBuffer(const std::string& buffer);
    // Failures are logged and give false. Spawns load once a process.
    bool loadSpawns(const std::string& fileName);
    // Writes to "data" followed by the name, in the current directory.
    bool saveSpawns(const std::string& fileName);

    // Warn and give the null type when nothing matches.
    const CreatureTypePtr& getCreatureByName(std::string name) const;
    const CreatureTypePtr& getCreatureByLook(int look) const;
    const CreatureTypeList& getCreatures() const { return m_creatures; }

    SpawnPtr getSpawn(const Position& centerPos) const;
    SpawnPtr getSpawnForPlacePos(const Position& pos) const;
    SpawnPtr addSpawn(const Position& centerPos, int radius);
    void deleteSpawn(const SpawnPtr& spawn);
    SpawnList getSpawns() const;

    bool isLoaded() const { return m_loaded; }
    bool isSpawnLoaded() const { return m_spawnLoaded; }
    const CreatureTypePtr& getNullCreatureType() const { return m_nullCreatureType; }

    // Lower case, trimmed, each word's first letter upper case.
    static std::string normalizedName(std::string name);

private:
    void loadSpawnsDocument(const std::string& fileName);

    CreatureTypeList m_creatures;
    std::unordered_map<Position, SpawnPtr> m_spawns;
    bool m_loaded = false;
    bool m_spawnLoaded = false;
    CreatureTypePtr m_nullCreatureType;
};

extern CreatureManager g_creatures;
