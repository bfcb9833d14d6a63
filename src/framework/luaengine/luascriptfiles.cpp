/*
 * Reads scripts and lists folders on the plain file system, and holds the reader the runtime uses.
 * A name first goes through diskPath, which gives a path under the root, or an empty string that
 * the callers treat as not found. scriptFiles() creates the default reader when none is set, and
 * the reference it returns lasts until setScriptFiles replaces the reader.
 */
#include "luascriptfiles.h"
#include "luainterface.h"

#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
std::unique_ptr<LuaScriptFiles> s_scriptFiles;
}

PlainScriptFiles::PlainScriptFiles(std::string root) : m_root(std::move(root)) {}

std::string PlainScriptFiles::diskPath(const std::string& name)
{
    // Relative names follow the running script, like the resource manager's.
    std::string path = name;
    // With a script from /mods/a running, "b.ksx" becomes "//mods/a/b.ksx", and the replacement
    // below makes that "/mods/a/b.ksx".
    if (path.empty() || path[0] != '/')
        path = "/" + g_lua.getCurrentSourcePath() + "/" + path;
    stdext::replace_all(path, "//", "/");
    // Whole path parts are compared, so a file called "a..b" is still accepted.
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return {};
    return m_root + path;
}

std::string PlainScriptFiles::readScript(const std::string& fileName)
{
    const std::string path = diskPath(fileName);
    std::ifstream in(path, std::ios::binary);
    // On some platforms a directory opens as a stream without error, so it is ruled out
    // separately.
    if (path.empty() || !in || std::filesystem::is_directory(path))
        throw stdext::exception(stdext::format("unable to open file '%s': not found", fileName));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::list<std::string> PlainScriptFiles::listDirectoryFiles(const std::string& directory)
{
    std::list<std::string> names;
    const std::string path = diskPath(directory);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
        names.push_back(entry.path().filename().string());
    // The disk gives no order of its own; a sorted listing keeps runs repeatable.
    names.sort();
    return names;
}

bool PlainScriptFiles::directoryExists(const std::string& directory)
{
    // A linked directory does not count, so a link cycle cannot make a
    // recursive walk endless.
    const std::string path = diskPath(directory);
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
}

LuaScriptFiles& scriptFiles()
{
    // This also covers the state after setScriptFiles(nullptr).
    if (!s_scriptFiles)
        s_scriptFiles = std::make_unique<PlainScriptFiles>();
    return *s_scriptFiles;
}

void setScriptFiles(std::unique_ptr<LuaScriptFiles> files)
{
    s_scriptFiles = std::move(files);
}
