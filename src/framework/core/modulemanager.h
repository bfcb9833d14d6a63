#pragma once

#include "module.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Every module the data directory describes, one object per name: discovery
// one directory below the root, automatic loading by priority band, and
// loading, unloading and reloading on request.
class ModuleManager
{
public:
    // Forgets every module; the application does this once they are unloaded.
    void clear();

    void discoverModules();
    // Null when the descriptor cannot be read or has no module name, and
    // when another descriptor already gave a module that name: the first
    // one stays. Reading a module's own descriptor again updates it.
    ModulePtr discoverModule(const std::string& moduleFile);
    // Loads the automatic modules of priority up to maxPriority, lowest first.
    void autoLoadModules(int maxPriority);
    // A module that is missing or fails to load is fatal; the message says why.
    void ensureModuleLoaded(const std::string& moduleName);
    // Most recently loaded first.
    void unloadModules();
    void reloadModules();

    ModulePtr getModule(const std::string& moduleName);
    std::deque<ModulePtr> getModules() { return m_modules; }

protected:
    // Loaded modules go to the front, the others to the back.
    void updateModuleLoadOrder(const ModulePtr& module);
    friend class Module;

private:
    // The reason given when a required module is unknown.
    std::string whyMissing();

    std::deque<ModulePtr> m_modules;
    std::multimap<int, ModulePtr> m_autoLoadModules;
    // The descriptors the last discovery refused, each with the reason.
    std::vector<std::pair<std::string, std::string>> m_refusedDescriptors;
};

extern ModuleManager g_modules;
