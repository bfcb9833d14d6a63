/*
 * Opens the configuration classes to Lua scripts: g_configs gives access to whole configurations,
 * and the Config methods read and change what one of them holds.
 */
#include "bindings.h"

#include <framework/core/configmanager.h>
#include <framework/luaengine/luabindings.h>
#include <framework/luaengine/luaqzmlcasts.h>
#include <framework/qzml/qzmlnode.h>

void registerConfigBindings()
{
    // Scripts call these on a Config object, while the g_configs functions need none. The strings
    // are the names scripts use, so renaming one breaks its callers.
    LuaClass<Config>()
        .method("save", &Config::save)
        .method("setValue", &Config::setValue)
        .method("setList", &Config::setList)
        .method("getValue", &Config::getValue)
        .method("getList", &Config::getList)
        .method("exists", &Config::exists)
        .method("remove", &Config::remove)
        .method("setNode", &Config::setNode)
        .method("mergeNode", &Config::mergeNode)
        .method("getNode", &Config::getNode)
        .method("getFileName", &Config::getFileName);

    LuaSingleton("g_configs", &g_configs)
        .function("getSettings", &ConfigManager::getSettings)
        .function("loadSettings", &ConfigManager::loadSettings)
        .function("get", &ConfigManager::get)
        .function("load", &ConfigManager::load)
        .function("create", &ConfigManager::create)
        .function("unload", &ConfigManager::unload);
}
