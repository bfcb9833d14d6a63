/*
 * Gives Lua scripts their hold on the map's houses and towns. The two managers are bound as
 * singletons to the client's own global objects, so a script's change is seen by C++ at once,
 * while House and Town become classes that scripts can create, fill in and hand to a manager. The
 * bound names are what scripts call, so renaming one breaks its callers.
 */
#include "housesbindings.h"
#include "gamevaluecasts.h"
#include "houses.h"
#include "item.h"
#include "tile.h"

#include <framework/luaengine/luabindings.h>

void registerHousesBindings()
{
    // getHouseList and filterHouses return lists by value: adding or removing entries there leaves
    // the manager unchanged, but the houses in them are the shared ones.
    LuaSingleton("g_houses", &g_houses)
        .function("clear", &HouseManager::clear)
        .function("load", &HouseManager::load)
        .function("save", &HouseManager::save)
        .function("getHouse", &HouseManager::getHouse)
        .function("getHouseByName", &HouseManager::getHouseByName)
        .function("addHouse", &HouseManager::addHouse)
        .function("removeHouse", &HouseManager::removeHouse)
        .function("getHouseList", &HouseManager::getHouseList)
        .function("filterHouses", &HouseManager::filterHouses)
        .function("sort", &HouseManager::sort);

    LuaSingleton("g_towns", &g_towns)
        .function("getTown", &TownManager::getTown)
        .function("getTownByName", &TownManager::getTownByName)
        .function("addTown", &TownManager::addTown)
        .function("removeTown", &TownManager::removeTown)
        .function("getTowns", &TownManager::getTowns)
        .function("sort", &TownManager::sort);

    // A created house starts with id 0. Set its id before addHouse, which refuses an id already
    // listed: of two fresh houses left at 0, only the first gets in.
    LuaClass<House>()
        .staticFunction("create", &House::create)
        .method("setId", &House::setId)
        .method("getId", &House::getId)
        .method("setName", &House::setName)
        .method("getName", &House::getName)
        .method("setTownId", &House::setTownId)
        .method("getTownId", &House::getTownId)
        .method("setTile", &House::setTile)
        .method("getTile", &House::getTile)
        .method("getTiles", &House::getTiles)
        .method("setEntry", &House::setEntry)
        .method("getEntry", &House::getEntry)
        .method("addDoor", &House::addDoor)
        .method("removeDoor", &House::removeDoor)
        .method("removeDoorById", &House::removeDoorById)
        .method("setSize", &House::setSize)
        .method("getSize", &House::getSize)
        .method("setRent", &House::setRent)
        .method("getRent", &House::getRent);

    // setTemplePos and getTemplePos are second names for setPos and getPos; both pairs work on the
    // one stored position.
    LuaClass<Town>()
        .staticFunction("create", &Town::create)
        .method("setId", &Town::setId)
        .method("getId", &Town::getId)
        .method("setName", &Town::setName)
        .method("getName", &Town::getName)
        .method("setPos", &Town::setPos)
        .method("setTemplePos", &Town::setPos)
        .method("getPos", &Town::getPos)
        .method("getTemplePos", &Town::getPos);
}
