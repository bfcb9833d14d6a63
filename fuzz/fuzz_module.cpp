// Feeds arbitrary text as module descriptors through the module discovery
// the program runs over its data directory: a descriptor that cannot be read
// or names no module is logged and skipped, never a crash. The input holds
// two descriptors split at the first zero byte, so that names, duplicates and
// dependencies meet; every module found answers for its fields and for its
// dependencies, followed through the others (which may name each other).

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/core/modulemanager.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::startLua();
    g_resources.makeDir("/mods");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    fuzzresources::writeData("/mods/a.kgx", input.substr(0, split));
    fuzzresources::writeData("/mods/b.kgx", split == std::string::npos ? std::string() : input.substr(split + 1));

    g_modules.discoverModules();
    const auto modules = g_modules.getModules();
    check(modules.size() <= 2, "at most one module per descriptor");
    for (const ModulePtr& module : modules) {
        check(g_modules.getModule(module->getName()) == module, "a module is found by its name");
        module->isDependent();
        module->canReload();
        for (const ModulePtr& other : modules)
            module->hasDependency(other->getName(), true);
    }
    g_modules.clear();
    g_lua.collectGarbage();
    fuzzresources::endInput();
    return 0;
}
