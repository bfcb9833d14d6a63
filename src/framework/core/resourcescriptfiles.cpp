/*
 * Passes each call straight to g_resources: readScript lets its exceptions for unreadable or
 * undecipherable files through, while listing a missing directory gives an empty list.
 */
#include "resourcescriptfiles.h"
#include "resourcemanager.h"

std::string ResourceScriptFiles::readScript(const std::string& fileName)
{
    return g_resources.readCipheredFileContents(fileName);
}

std::list<std::string> ResourceScriptFiles::listDirectoryFiles(const std::string& directory)
{
    return g_resources.listDirectoryFiles(directory);
}

bool ResourceScriptFiles::directoryExists(const std::string& directory)
{
    return g_resources.directoryExists(directory);
}
