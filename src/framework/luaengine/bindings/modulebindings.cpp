/*
 * Declares the script class for modules and the g_modules table for their manager. Module methods
 * find their object in the first Lua argument, while manager functions carry the address of the
 * global object. getSandbox alone works on the Lua stack by hand.
 */
#include "bindings.h"

#include <framework/core/modulemanager.h>
#include <framework/luaengine/luabindings.h>

void registerModuleBindings()
{
    LuaClass<Module>()
        .method("load", &Module::load)
        .method("unload", &Module::unload)
        .method("reload", &Module::reload)
        .method("canReload", &Module::canReload)
        .method("canUnload", &Module::canUnload)
        .method("isLoaded", &Module::isLoaded)
        // "isReloadble" is the name scripts call; the missing "a" is kept on purpose.
        .method("isReloadble", &Module::isReloadable)
        .method("isSandboxed", &Module::isSandboxed)
        .method("isAutoLoad", &Module::isAutoLoad)
        .method("getDescription", &Module::getDescription)
        .method("getName", &Module::getName)
        .method("getAuthor", &Module::getAuthor)
        .method("getWebsite", &Module::getWebsite)
        .method("getVersion", &Module::getVersion)
        .method("getAutoLoadPriority", &Module::getAutoLoadPriority)
        // The one value that is a Lua table of the module's own, not a copy.
        .raw("getSandbox", [](LuaInterface* lua) -> int {
            // The object is read before the stack is cleared, since clearing removes the argument.
            // What getSandbox then leaves is the result, and its return value tells Lua how many
            // values to take.
            ModulePtr module = lua->castValue<ModulePtr>(1);
            lua->clearStack();
            return module->getSandbox(lua);
        });

    // Scripts call these with a dot. With a colon, the table itself would arrive as the first
    // parameter.
    LuaSingleton("g_modules", &g_modules)
        .function("discoverModules", &ModuleManager::discoverModules)
        .function("autoLoadModules", &ModuleManager::autoLoadModules)
        .function("discoverModule", &ModuleManager::discoverModule)
        .function("ensureModuleLoaded", &ModuleManager::ensureModuleLoaded)
        .function("unloadModules", &ModuleManager::unloadModules)
        .function("reloadModules", &ModuleManager::reloadModules)
        .function("getModule", &ModuleManager::getModule)
        .function("getModules", &ModuleManager::getModules);
}
