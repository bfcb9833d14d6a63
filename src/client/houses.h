#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/util/position.h>

#include <string>
#include <unordered_map>
#include <vector>

class TiXmlElement;

class House;
class Town;
typedef stdext::shared_object_ptr<House> HousePtr;
typedef stdext::shared_object_ptr<Town> TownPtr;
typedef std::vector<HousePtr> HouseList;
typedef std::vector<TownPtr> TownList;

// One house of a map file: its tiles and doors, name, town, entry, size and
// rent. A missing number reads 0, a missing name the empty text and a missing
// entry the invalid position.
class House : public LuaObject
{
public:
    House() = default;
    // The entry is kept only when it is a valid position.
    House(uint32 id, const std::string& name, const Position& entry);

    static HousePtr create() { return HousePtr(new House); }

    void setId(uint32 id) { m_id = id; }
    uint32 getId() const { return m_id; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setTownId(uint32 id) { m_townId = id; }
    uint32 getTownId() const { return m_townId; }
    void setEntry(const Position& entry) { m_entry = entry; }
    const Position& getEntry() const { return m_entry; }
    void setSize(uint32 size) { m_size = size; }
    uint32 getSize() const { return m_size; }
    void setRent(uint32 rent) { m_rent = rent; }
    uint32 getRent() const { return m_rent; }
    bool isGuildHall() const { return m_guildHall; }

    // Marks the tile as this house's; a tile already recorded at its
    // position stays.
    void setTile(const TilePtr& tile);
    TilePtr getTile(const Position& pos) const;
    std::vector<TilePtr> getTiles() const;

    // The door gets the next door id. The map file keeps door ids in 8 bits,
    // so from the 257th door of a house on the item's id wraps to 0 while the
    // house's count goes on.
    void addDoor(const ItemPtr& door);
    void removeDoor(const ItemPtr& door);
    // Throws for an id not below the door count; ids are never reused.
    void removeDoorById(uint32 doorId);
    const std::vector<ItemPtr>& getDoors() const { return m_doors; }

    void load(const TiXmlElement& element);
    void save(TiXmlElement& element) const;

private:
    uint32 m_id = 0;
    std::string m_name;
    uint32 m_townId = 0;
    Position m_entry;
    uint32 m_size = 0;
    uint32 m_rent = 0;
    std::unordered_map<Position, TilePtr> m_tiles;
    std::vector<ItemPtr> m_doors;
    uint32 m_lastDoorId = 0;
    bool m_guildHall = false;
};

// The houses of the map file (g_houses), read from and written to the houses
// XML file.
class HouseManager
{
public:
    // A house whose id is listed already is not added again.
    void addHouse(const HousePtr& house);
    void removeHouse(uint32 houseId);
    HousePtr getHouse(uint32 houseId) const;
    HousePtr getHouseByName(const std::string& name) const;
    HouseList filterHouses(uint32 townId) const;
    HouseList getHouseList() const { return m_houses; }
    // Stable, by name, byte by byte.
    void sort();
    void clear() { m_houses.clear(); }

    // Failures are logged and give false; the houses read so far stay, and
    // the list ends sorted either way.
    bool load(const std::string& fileName);
    // Writes to "data" followed by the name, in the current directory.
    bool save(const std::string& fileName);

private:
    HouseList m_houses;
};

// A town of the map file: id, name and temple position.
class Town : public LuaObject
{
public:
    Town() = default;
    // The temple position is kept only when it is valid.
    Town(uint32 id, const std::string& name, const Position& pos);

    static TownPtr create() { return TownPtr(new Town); }

    void setId(uint32 id) { m_id = id; }
    uint32 getId() const { return m_id; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setPos(const Position& pos) { m_pos = pos; }
    const Position& getPos() const { return m_pos; }

private:
    uint32 m_id = 0;
    std::string m_name;
    Position m_pos;
};

// The towns of the map file (g_towns). Lookups that find nothing give the
// null town (id 0, no name, no temple).
class TownManager
{
public:
    TownManager();

    void addTown(const TownPtr& town);
    void removeTown(uint32 townId);
    const TownPtr& getTown(uint32 townId) const;
    bool hasTown(uint32 townId) const;
    const TownPtr& getTownByName(const std::string& name) const;
    TownList getTowns() const { return m_towns; }
    void sort();
    // Empties the list. The null town stays: scripts that look up a town
    // after the map was cleaned get a town to ask, not nothing.
    void clear() { m_towns.clear(); }

private:
    TownList m_towns;
    TownPtr m_nullTown;
};

extern HouseManager g_houses;
extern TownManager g_towns;
