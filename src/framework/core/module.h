#pragma once

#include <framework/luaengine/luaobject.h>
#include <framework/qzml/declarations.h>

#include <list>
#include <string>
#include <utility>

class Module;
typedef stdext::shared_object_ptr<Module> ModulePtr;

// One module of the data directory: its descriptor's settings, its scripts
// and its load and unload code, run through the Lua runtime, optionally with
// a sandbox of its own as global environment.
class Module : public LuaObject
{
public:
    explicit Module(const std::string& name);
    ~Module() override;

    bool load();
    void unload();
    bool reload();

    bool canUnload() { return m_loaded && m_reloadable && !isDependent(); }
    bool canReload() { return m_reloadable && !isDependent(); }

    bool isLoaded() const { return m_loaded; }
    bool isAutoLoad() const { return m_autoLoad; }
    bool isSandboxed() const { return m_sandboxed; }
    bool isReloadable() const { return m_reloadable; }
    // Whether a loaded module lists this one among its direct dependencies.
    bool isDependent();
    // Whether name is a dependency; when recursive, also through the
    // dependencies the manager knows, each visited at most once.
    bool hasDependency(const std::string& name, bool recursive = false);

    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    const std::string& getAuthor() const { return m_author; }
    const std::string& getWebsite() const { return m_website; }
    const std::string& getVersion() const { return m_version; }
    int getAutoLoadPriority() const { return m_autoLoadPriority; }
    // The descriptor the module was discovered from (the manager sets it).
    const std::string& getDescriptorFile() const { return m_descriptorFile; }
    // Why the last load failed; empty after a load that succeeded.
    const std::string& getLoadError() const { return m_loadError; }
    // Pushes the sandbox table.
    int getSandbox(LuaInterface* lua);

protected:
    // Reads the descriptor's "Module" node into the object.
    void discover(const QZMLNodePtr& moduleNode);
    friend class ModuleManager;

private:
    // Runs code under its chunk name, inside the sandbox when sandboxed.
    void runCode(const std::pair<std::string, std::string>& code);
    void setPackageLoaded(bool loaded);

    bool m_loaded = false;
    bool m_autoLoad = false;
    bool m_reloadable = true;
    bool m_sandboxed = false;
    int m_autoLoadPriority = 9999;
    int m_sandboxEnv;
    // The Lua state the sandbox reference belongs to.
    int m_sandboxState;
    std::pair<std::string, std::string> m_onLoadFunc;
    std::pair<std::string, std::string> m_onUnloadFunc;
    std::string m_name;
    std::string m_description;
    std::string m_author;
    std::string m_website;
    std::string m_version;
    std::list<std::string> m_dependencies;
    std::list<std::string> m_scripts;
    std::list<std::string> m_loadLaterModules;
    std::string m_descriptorFile;
    std::string m_loadError;
};
