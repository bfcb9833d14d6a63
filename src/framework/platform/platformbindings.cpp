#include "platformbindings.h"
#include "platform.h"

#include <framework/luaengine/luabindings.h>

void registerPlatformBindings()
{
    LuaSingleton("g_platform", &g_platform)
        .function("spawnProcess", &Platform::spawnProcess)
        .function("getProcessId", &Platform::getProcessId)
        .function("isProcessRunning", &Platform::isProcessRunning)
        .function("copyFile", &Platform::copyFile)
        .function("fileExists", &Platform::fileExists)
        .function("removeFile", &Platform::removeFile)
        .function("killProcess", &Platform::killProcess)
        .function("getTempPath", &Platform::getTempPath)
        .function("openDir", &Platform::openDir)
        .function("openUrl", &Platform::openUrl)
        .function("openFileDialog", &Platform::openFileDialog)
        .function("getCPUName", &Platform::getCPUName)
        .function("getTotalSystemMemory", &Platform::getTotalSystemMemory)
        .function("getOSName", &Platform::getOSName)
        .function("getFileModificationTime", &Platform::getFileModificationTime);
}
