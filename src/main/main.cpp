#include <client/client.h>
#include <framework/core/configmanager.h>
#include <framework/core/graphicalapplication.h>
#include <framework/core/logger.h>
#include <framework/core/modulemanager.h>
#include <framework/core/resourcemanager.h>
#include <framework/platform/platformwindow.h>
#include <framework/stdext/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

void loadModules()
{
    g_modules.discoverModules();
    g_modules.autoLoadModules(99);
    g_modules.ensureModuleLoaded("corelib");
    g_modules.ensureModuleLoaded("gamelib");
    g_modules.autoLoadModules(499);
    g_modules.ensureModuleLoaded("client");
    g_modules.autoLoadModules(999);
    g_modules.ensureModuleLoaded("game_interface");
    g_modules.autoLoadModules(9999);
}

} // namespace

int main(int argc, const char* argv[])
{
    std::vector<std::string> args(argv, argv + argc);

    g_app.setName("Kestrune");
    g_app.setCompactName("bryx");
    g_app.setVersion("1.0");
    g_app.init(args);

    initClient();

    // The write directory lives in the user's home folder, hidden, named by
    // the compact name: a drive letter has no meaning here.
    g_resources.setWriteDir(g_resources.getDefaultWriteDir(g_app.getCompactName()));

    g_logger.setLogFile("log.txt");

    if (!g_resources.discoverWorkDir("data"))
        g_logger.fatal(stdext::format("Unable to open data directory. There is no 'data' in '%s'.",
                                      std::filesystem::current_path().generic_string()));
    const std::string dataDir = g_resources.getWorkDir() + "data";
    if (!g_resources.addSearchPath(dataDir, true))
        g_logger.fatal(stdext::format("Unable to open data directory. '%s' cannot be read as a directory.", dataDir));

    g_configs.loadSettings("/config.kcx");

    loadModules();

    g_app.run();

    g_window.hide();
    g_app.deinit();

    terminateClient();

    g_app.terminate();
    return 0;
}
