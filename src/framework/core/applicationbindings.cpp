#include "applicationbindings.h"
#include "graphicalapplication.h"

#include <framework/luaengine/luabindings.h>

void registerApplicationBindings()
{
    LuaSingleton("g_app", &g_app)
        .function("setName", &Application::setName)
        .function("setCompactName", &Application::setCompactName)
        .function("setVersion", &Application::setVersion)
        .function("getName", &Application::getName)
        .function("getCompactName", &Application::getCompactName)
        .function("getVersion", &Application::getVersion)
        .function("isRunning", &Application::isRunning)
        .function("isStopping", &Application::isStopping)
        .function("getStartupOptions", &Application::getStartupOptions)
        .function("getBuildCompiler", &Application::getBuildCompiler)
        .function("getBuildDate", &Application::getBuildDate)
        .function("getBuildRevision", &Application::getBuildRevision)
        .function("getBuildCommit", &Application::getBuildCommit)
        .function("getBuildType", &Application::getBuildType)
        .function("getBuildArch", &Application::getBuildArch)
        .function("getOs", &Application::getOs)
        .function("isOfficial", &Application::isOfficial)
        .function("isTest", &Application::isTest)
        .function("isEncryptionEnabled", &Application::isEncryptionEnabled)
        .function("exit", [] { g_app.exit(); })
        .function("setForegroundPaneMaxFps", &GraphicalApplication::setForegroundPaneMaxFps)
        .function("setBackgroundPaneMaxFps", &GraphicalApplication::setBackgroundPaneMaxFps)
        .function("getForegroundPaneMaxFps", &GraphicalApplication::getForegroundPaneMaxFps)
        .function("getBackgroundPaneMaxFps", &GraphicalApplication::getBackgroundPaneMaxFps)
        .function("getForegroundPaneFps", &GraphicalApplication::getForegroundPaneFps)
        .function("getBackgroundPaneFps", &GraphicalApplication::getBackgroundPaneFps)
        .function("isOnInputEvent", &GraphicalApplication::isOnInputEvent)
        .function("doScreenshot", &GraphicalApplication::doScreenshot)
        .function("doMapScreenshot", &GraphicalApplication::doMapScreenshot);
}
