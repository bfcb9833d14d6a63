#include "modulemanager.h"
#include "logger.h"
#include "resourcemanager.h"

#include <framework/qzml/qzmldocument.h>
#include <framework/stdext/format.h>

#include <algorithm>
#include <list>

ModuleManager g_modules;

void ModuleManager::clear()
{
    m_modules.clear();
    m_autoLoadModules.clear();
}

void ModuleManager::discoverModules()
{
    m_autoLoadModules.clear();
    m_refusedDescriptors.clear();

    for (const std::string& dirName : g_resources.listDirectoryFiles("/")) {
        for (const std::string& fileName : g_resources.listDirectoryFiles("/" + dirName)) {
            if (!g_resources.isFileType(fileName, "kgx"))
                continue;
            ModulePtr module = discoverModule("/" + dirName + "/" + fileName);
            if (module && module->isAutoLoad())
                m_autoLoadModules.emplace(module->getAutoLoadPriority(), module);
        }
    }
}

ModulePtr ModuleManager::discoverModule(const std::string& moduleFile)
{
    ModulePtr module;
    try {
        QZMLDocumentPtr doc = QZMLDocument::parse(moduleFile);
        QZMLNodePtr moduleNode = doc->at("Module");
        const std::string name = moduleNode->valueAt<std::string>("name");

        bool known = true;
        module = getModule(name);
        if (module && module->getDescriptorFile() != doc->source()) {
            const std::string first = module->getDescriptorFile();
            module = nullptr;
            stdext::throw_exception(stdext::format("a module named '%s' is already described by '%s'", name, first));
        }
        if (!module) {
            module = stdext::make_shared_object<Module>(name);
            module->m_descriptorFile = doc->source();
            known = false;
        }
        module->discover(moduleNode);
        if (!known)
            m_modules.push_back(module);
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("Unable to discover module from file '%s': %s", moduleFile, e.what()));
        m_refusedDescriptors.emplace_back(moduleFile, e.what());
    }
    return module;
}

void ModuleManager::autoLoadModules(int maxPriority)
{
    // Each automatic module is tried once per discovery: one that failed
    // (a script error, a script out of memory, an interrupted one) is not run
    // again by every later band. The entry goes before the load, so a script
    // that discovers modules again cannot pull the map from under the loop.
    while (!m_autoLoadModules.empty() && m_autoLoadModules.begin()->first <= maxPriority) {
        const ModulePtr module = m_autoLoadModules.begin()->second;
        m_autoLoadModules.erase(m_autoLoadModules.begin());
        module->load();
    }
}

void ModuleManager::ensureModuleLoaded(const std::string& moduleName)
{
    ModulePtr module = getModule(moduleName);
    if (module && module->load())
        return;
    const std::string reason = module ? module->getLoadError() : whyMissing();
    g_logger.fatal(stdext::format("Unable to load '%s' module: %s", moduleName, reason));
}

std::string ModuleManager::whyMissing()
{
    if (m_modules.empty() && m_refusedDescriptors.empty()) {
        std::string places;
        for (const std::string& path : g_resources.getSearchPaths())
            places += (places.empty() ? "'" : ", '") + path + "'";
        return "no module descriptor ('.kgx' file one directory below the top) was found in " +
               (places.empty() ? std::string("any data directory") : places);
    }
    std::string reason = stdext::format("no module of that name is among the %d discovered", m_modules.size());
    // The module may be the one whose descriptor could not be read.
    const std::size_t shown = std::min<std::size_t>(m_refusedDescriptors.size(), 3);
    for (std::size_t i = 0; i < shown; ++i)
        reason += stdext::format("%s '%s' was refused: %s", i == 0 ? "; descriptor" : ";",
                                 m_refusedDescriptors[i].first, m_refusedDescriptors[i].second);
    if (shown < m_refusedDescriptors.size())
        reason += stdext::format("; %d more refused", m_refusedDescriptors.size() - shown);
    return reason;
}

void ModuleManager::unloadModules()
{
    const std::deque<ModulePtr> modules = m_modules;
    for (const ModulePtr& module : modules)
        module->unload();
}

void ModuleManager::reloadModules()
{
    std::deque<ModulePtr> toLoadList;

    // Unloading a module can make the ones it depended on unloadable, so a
    // few passes catch whole chains; the bound keeps a cycle from looping.
    for (int pass = 0; pass < 10; ++pass) {
        const std::deque<ModulePtr> modules = m_modules;
        for (const ModulePtr& module : modules) {
            if (module->isLoaded() && module->canUnload()) {
                module->unload();
                toLoadList.push_front(module);
            }
        }
    }

    for (const ModulePtr& module : toLoadList)
        module->load();
}

ModulePtr ModuleManager::getModule(const std::string& moduleName)
{
    for (const ModulePtr& module : m_modules) {
        if (module->getName() == moduleName)
            return module;
    }
    return nullptr;
}

void ModuleManager::updateModuleLoadOrder(const ModulePtr& module)
{
    auto it = std::find(m_modules.begin(), m_modules.end(), module);
    if (it != m_modules.end())
        m_modules.erase(it);
    if (module->isLoaded())
        m_modules.push_front(module);
    else
        m_modules.push_back(module);
}
