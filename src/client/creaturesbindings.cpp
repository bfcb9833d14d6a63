/*
 * Exposes the creature manager, creature types and spawns to Lua scripts by tying script names to
 * the C++ members.
 */
#include "creaturesbindings.h"
#include "creature.h"
#include "creatures.h"
#include "gamevaluecasts.h"

#include <framework/luaengine/luabindings.h>

void registerCreaturesBindings()
{
    // Registers the address of the global, so scripts and C++ work on the same types and spawns.
    // terminate and loadCreatureBuffer have no script name here.
    LuaSingleton("g_creatures", &g_creatures)
        .function("getCreatures", &CreatureManager::getCreatures)
        .function("getCreatureByName", &CreatureManager::getCreatureByName)
        .function("getCreatureByLook", &CreatureManager::getCreatureByLook)
        .function("getSpawn", &CreatureManager::getSpawn)
        .function("getSpawnForPlacePos", &CreatureManager::getSpawnForPlacePos)
        .function("addSpawn", &CreatureManager::addSpawn)
        .function("loadMonsters", &CreatureManager::loadMonsters)
        .function("loadNpcs", &CreatureManager::loadNpcs)
        .function("loadSingleCreature", &CreatureManager::loadSingleCreature)
        .function("loadSpawns", &CreatureManager::loadSpawns)
        .function("saveSpawns", &CreatureManager::saveSpawns)
        .function("isLoaded", &CreatureManager::isLoaded)
        .function("isSpawnLoaded", &CreatureManager::isSpawnLoaded)
        .function("clear", &CreatureManager::clear)
        .function("clearSpawns", &CreatureManager::clearSpawns)
        .function("getSpawns", &CreatureManager::getSpawns)
        .function("deleteSpawn", &CreatureManager::deleteSpawn);

    // Direction and race are not exposed, so a type made by create() starts facing North with the
    // NPC race, and addCreature copies those values into its placement.
    LuaClass<CreatureType>()
        .staticFunction("create", &CreatureType::create)
        .method("setName", &CreatureType::setName)
        .method("getName", &CreatureType::getName)
        .method("setOutfit", &CreatureType::setOutfit)
        .method("getOutfit", &CreatureType::getOutfit)
        .method("setSpawnTime", &CreatureType::setSpawnTime)
        .method("getSpawnTime", &CreatureType::getSpawnTime)
        .method("cast", &CreatureType::cast);

    // A spawn from create() has radius 0 and is not known to the manager; addSpawn on g_creatures
    // makes one that saveSpawns will write. Set the centre and radius before addCreature, which
    // refuses positions outside them.
    LuaClass<Spawn>()
        .staticFunction("create", &Spawn::create)
        .method("setRadius", &Spawn::setRadius)
        .method("getRadius", &Spawn::getRadius)
        .method("setCenterPos", &Spawn::setCenterPos)
        .method("getCenterPos", &Spawn::getCenterPos)
        .method("addCreature", &Spawn::addCreature)
        .method("removeCreature", &Spawn::removeCreature)
        .method("getCreatures", &Spawn::getCreatures);
}
