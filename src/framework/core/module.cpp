#include "module.h"
#include "clock.h"
#include "logger.h"
#include "modulemanager.h"

#include <framework/luaengine/luainterface.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <set>

Module::Module(const std::string& name) : m_name(name)
{
    m_sandboxEnv = g_lua.newSandboxEnv();
    m_sandboxState = g_lua.getStateId();
}

Module::~Module()
{
    // A reference of a state that was closed since means nothing any more.
    if (g_lua.getLuaState() && g_lua.getStateId() == m_sandboxState)
        g_lua.unref(m_sandboxEnv);
}

void Module::setPackageLoaded(bool loaded)
{
    g_lua.getGlobalField("package", "loaded");
    if (loaded)
        g_lua.getRef(m_sandboxEnv);
    else
        g_lua.pushNil();
    g_lua.setField(m_name);
    g_lua.pop();
}

void Module::runCode(const std::pair<std::string, std::string>& code)
{
    if (code.first.empty())
        return;
    g_lua.loadBuffer(code.first, code.second);
    if (m_sandboxed) {
        g_lua.getRef(m_sandboxEnv);
        g_lua.setEnv();
    }
    g_lua.safeCall(0, 0);
}

bool Module::load()
{
    if (m_loaded)
        return true;

    g_clock.update();
    const ticks_t startTime = g_clock.millis();

    setPackageLoaded(true);

    try {
        for (const std::string& depName : m_dependencies) {
            if (depName == m_name)
                stdext::throw_exception("cannot depend on itself");

            ModulePtr dep = g_modules.getModule(depName);
            if (!dep)
                stdext::throw_exception(stdext::format("dependency '%s' was not found", depName));
            if (dep->hasDependency(m_name, true))
                stdext::throw_exception(stdext::format("dependency '%s' is recursively depending on itself", depName));
            if (!dep->isLoaded() && !dep->load())
                stdext::throw_exception(stdext::format("dependency '%s' has failed to load", depName));
        }

        if (m_sandboxed)
            g_lua.setGlobalEnvironment(m_sandboxEnv);

        for (const std::string& script : m_scripts) {
            g_lua.loadScript(script);
            g_lua.safeCall(0, 0);
        }

        runCode(m_onLoadFunc);

        if (m_sandboxed)
            g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironment());
    } catch (const stdext::exception& e) {
        setPackageLoaded(false);
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironment());
        m_loadError = e.what();
        g_logger.error(stdext::format("Unable to load module '%s': %s", m_name, m_loadError));
        return false;
    }

    m_loaded = true;
    m_loadError.clear();
    g_clock.update();
    g_logger.debug(
        stdext::format("Loaded module '%s' in %d ms", m_name, static_cast<int>(g_clock.millis() - startTime)));
    g_modules.updateModuleLoadOrder(static_self_cast<Module>());

    for (const std::string& laterName : m_loadLaterModules) {
        ModulePtr later = g_modules.getModule(laterName);
        if (!later)
            g_logger.error(stdext::format("Unable to find module '%s' required by '%s'", laterName, m_name));
        else if (!later->isLoaded())
            later->load();
    }
    return true;
}

void Module::unload()
{
    if (!m_loaded)
        return;

    try {
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(m_sandboxEnv);
        runCode(m_onUnloadFunc);
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironment());
    } catch (const stdext::exception& e) {
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironment());
        g_logger.error(stdext::format("Unable to unload module '%s': %s", m_name, e.what()));
    }

    // The table stays, empty, for a later load.
    g_lua.getRef(m_sandboxEnv);
    g_lua.clearTable();
    g_lua.pop();

    setPackageLoaded(false);

    m_loaded = false;
    g_modules.updateModuleLoadOrder(static_self_cast<Module>());
}

bool Module::reload()
{
    unload();
    return load();
}

bool Module::isDependent()
{
    for (const ModulePtr& module : g_modules.getModules()) {
        if (module->isLoaded() && module->hasDependency(m_name))
            return true;
    }
    return false;
}

bool Module::hasDependency(const std::string& name, bool recursive)
{
    std::set<const Module*> visited{this};
    std::list<const Module*> pending{this};
    while (!pending.empty()) {
        const Module* module = pending.front();
        pending.pop_front();
        for (const std::string& depName : module->m_dependencies) {
            if (depName == name)
                return true;
            if (!recursive)
                continue;
            ModulePtr dep = g_modules.getModule(depName);
            if (dep && visited.insert(dep.get()).second)
                pending.push_back(dep.get());
        }
        if (!recursive)
            break;
    }
    return false;
}

int Module::getSandbox(LuaInterface* lua)
{
    lua->getRef(m_sandboxEnv);
    return 1;
}

namespace {

// A list setting: each child's value is one entry. "[ ]" reads as one empty
// item, which names no module and no script, so empty entries are dropped.
std::list<std::string> listOf(const QZMLNodePtr& node)
{
    std::list<std::string> list;
    if (!node)
        return list;
    for (const QZMLNodePtr& entry : node->children()) {
        if (!entry->value().empty())
            list.push_back(entry->value());
    }
    return list;
}

std::pair<std::string, std::string> codeOf(const QZMLNodePtr& node)
{
    if (!node)
        return {};
    return {node->value(), "@" + node->source() + ":[" + node->tag() + "]"};
}

} // namespace

void Module::discover(const QZMLNodePtr& moduleNode)
{
    m_name = moduleNode->valueAt<std::string>("name");
    m_description = moduleNode->valueAt("description", "none");
    m_author = moduleNode->valueAt("author", "none");
    m_website = moduleNode->valueAt("website", "none");
    m_version = moduleNode->valueAt("version", "none");
    m_autoLoad = moduleNode->valueAt<bool>("autoload", false);
    m_reloadable = moduleNode->valueAt<bool>("reloadable", true);
    m_sandboxed = moduleNode->valueAt<bool>("sandboxed", false);
    m_autoLoadPriority = moduleNode->valueAt<int>("autoload-priority", 9999);

    m_dependencies.splice(m_dependencies.end(), listOf(moduleNode->get("dependencies")));
    if (QZMLNodePtr node = moduleNode->get("scripts")) {
        for (const std::string& script : listOf(node))
            m_scripts.push_back(stdext::resolve_path(script, node->source()));
    }
    m_loadLaterModules.splice(m_loadLaterModules.end(), listOf(moduleNode->get("load-later")));

    m_onLoadFunc = codeOf(moduleNode->get("@onLoad"));
    m_onUnloadFunc = codeOf(moduleNode->get("@onUnload"));
}
