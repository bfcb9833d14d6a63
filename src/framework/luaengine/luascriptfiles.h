#pragma once

#include <list>
#include <memory>
#include <string>

// Where the Lua runtime reads scripts from. Names are virtual paths rooted at
// "/"; a relative name is relative to the script that is running. Until the
// resource manager takes over (setScriptFiles), scripts come from a folder of
// the plain file system, by default the process's current directory.
class LuaScriptFiles
{
public:
    virtual ~LuaScriptFiles() = default;

    // The whole (deciphered) script; throws stdext::exception when it cannot be read.
    virtual std::string readScript(const std::string& fileName) = 0;
    virtual std::list<std::string> listDirectoryFiles(const std::string& directory) = 0;
    virtual bool directoryExists(const std::string& directory) = 0;
};

// Scripts from a folder on disk.
class PlainScriptFiles : public LuaScriptFiles
{
public:
    explicit PlainScriptFiles(std::string root = ".");

    std::string readScript(const std::string& fileName) override;
    std::list<std::string> listDirectoryFiles(const std::string& directory) override;
    bool directoryExists(const std::string& directory) override;

private:
    // The disk path of a virtual name; empty for a name that climbs out of the root.
    std::string diskPath(const std::string& name);

    std::string m_root;
};

LuaScriptFiles& scriptFiles();
// Null restores the plain file system reader on the current directory.
void setScriptFiles(std::unique_ptr<LuaScriptFiles> files);
