#pragma once

#include <framework/luaengine/luascriptfiles.h>

// Scripts read through g_resources: found along its search path and
// deciphered like every other data file.
class ResourceScriptFiles : public LuaScriptFiles
{
public:
    std::string readScript(const std::string& fileName) override;
    std::list<std::string> listDirectoryFiles(const std::string& directory) override;
    bool directoryExists(const std::string& directory) override;
};
