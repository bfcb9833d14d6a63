/*
 * Gives scripts the file and path functions through the table g_resources. Every entry pairs a
 * member pointer with the address of the global manager, so scripts and native code act on the
 * same object, and registering again for a new Lua state reaches that object too.
 */
#include "bindings.h"

#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luabindings.h>

void registerResourceBindings()
{
    // Default arguments of a C++ declaration do not travel with a member pointer: a trailing
    // argument the script leaves out is converted from nil. Conversion starts at the last
    // parameter, so of two bad arguments the later one is reported.
    LuaSingleton("g_resources", &g_resources)
        .function("setupUserWriteDir", &ResourceManager::setupUserWriteDir)
        .function("setWriteDir", &ResourceManager::setWriteDir)
        .function("addSearchPath", &ResourceManager::addSearchPath)
        .function("removeSearchPath", &ResourceManager::removeSearchPath)
        .function("searchAndAddPackages", &ResourceManager::searchAndAddPackages)
        .function("fileExists", &ResourceManager::fileExists)
        .function("directoryExists", &ResourceManager::directoryExists)
        .function("readFileContents", &ResourceManager::readFileContents)
        .function("writeFileContents", &ResourceManager::writeFileContents)
        .function("deleteFile", &ResourceManager::deleteFile)
        .function("makeDir", &ResourceManager::makeDir)
        .function("listDirectoryFiles", &ResourceManager::listDirectoryFiles)
        .function("getDirectoryFiles", &ResourceManager::getDirectoryFiles)
        .function("resolvePath", &ResourceManager::resolvePath)
        .function("getRealDir", &ResourceManager::getRealDir)
        .function("getRealPath", &ResourceManager::getRealPath)
        .function("getWorkDir", &ResourceManager::getWorkDir)
        .function("getWriteDir", &ResourceManager::getWriteDir)
        .function("getUserDir", &ResourceManager::getUserDir)
        .function("getSearchPaths", &ResourceManager::getSearchPaths)
        .function("guessFilePath", &ResourceManager::guessFilePath)
        .function("isFileType", &ResourceManager::isFileType)
        .function("getFileTime", &ResourceManager::getFileTime)
        .function("addMachineFromMsg", &ResourceManager::addMachineFromMsg);
}
