#include "application.h"
#include "asyncdispatcher.h"
#include "buildsettings.h"
#include "frameworkbindings.h"
#include <framework/core/configmanager.h>
#include "eventdispatcher.h"
#include "logger.h"
#include "modulemanager.h"
#include "resourcemanager.h"
#include "resourcescriptfiles.h"

#include <framework/luaengine/luainterface.h>
#include <framework/luaengine/luascriptfiles.h>
#include <framework/net/connection.h>
#include <framework/net/netiocontext.h>
#include <framework/platform/buildinfo.h>
#include <framework/platform/crashhandler.h>
#include <framework/platform/platform.h>
#include <framework/platform/signalhandler.h>
#include <framework/proxy/proxymanager.h>
#include <framework/util/crypt.h>

#include <locale>

// The token is the build's, so it is there before anything could send it.
Application::Application() : m_loginClientToken(buildLoginClientToken()) {}

void Application::init(std::vector<std::string>& args)
{
    // Before any other thread starts, so that each inherits the blocked signals.
    g_signalHandler.install([this] { close(); }, [this] { return isStopping(); }, [this] { return isTerminated(); });
    CrashHandler::install();
    CrashHandler::setApplicationInfo(m_appName, m_appVersion);
    std::locale::global(std::locale());
    g_platform.init();

    g_platform.processArgs(args);
    g_asyncDispatcher.spawn_thread();

    std::string startupOptions;
    for (std::size_t i = 1; i < args.size(); ++i)
        startupOptions += " " + args[i];
    if (!startupOptions.empty())
        g_logger.info("Startup options: " + startupOptions);
    m_startupOptions = startupOptions;

    g_configs.init();

    g_resources.setPlatformHooks({[] { return g_platform.getCurrentDir(); },
                                  [](const std::string& file) { return g_platform.getFileModificationTime(file); }});
    g_resources.init(args.empty() ? nullptr : args[0].c_str());
    g_resources.addBuildMachines();
    // The machine-bound key takes the compact name and the user directory
    // along with the machine's own facts.
    g_crypt.setMachineKeyFactsSource([this] {
        MachineKeyFacts facts = Crypt::machineKeyFacts();
        facts.compactName = m_appCompactName;
        facts.userDir = g_resources.getUserDir();
        return facts;
    });
    setScriptFiles(std::make_unique<ResourceScriptFiles>());

    g_lua.init();
    registerFrameworkBindings();

    g_proxy.init();
}

void Application::deinit()
{
    g_lua.callGlobalField("g_app", "onTerminate");

    // The settings are saved by the dispatcher, after what is already queued
    // for this turn has been overtaken: it runs first at the next poll.
    g_dispatcher.addEvent([] { g_configs.terminate(); }, true);

    g_modules.unloadModules();
    g_modules.clear();

    g_proxy.terminate();

    poll();
    g_lua.collectGarbage();
    poll();

    g_asyncDispatcher.stop();
    g_asyncDispatcher.clear();

    g_dispatcher.shutdown();
}

void Application::terminate()
{
    terminateServices();
    m_terminated = true;
    g_signalHandler.restoreDefault();
}

void Application::terminateServices()
{
    g_netIoContext.stop();
    Connection::clearOutputPool();
    g_resources.terminate();
    setScriptFiles(nullptr);
    g_lua.terminate();
}

void Application::poll()
{
    pollEventsAndNetwork();
}

void Application::pollEventsAndNetwork()
{
    g_netIoContext.restart();
    g_netIoContext.poll();
    g_dispatcher.poll();
    g_netIoContext.restart();
    g_netIoContext.poll();
}

void Application::exit()
{
    g_lua.callGlobalField("g_app", "onExit");
    m_stopping = true;
}

void Application::close()
{
    if (!g_lua.callGlobalField<bool>("g_app", "onClose"))
        exit();
}

void Application::setName(const std::string& name)
{
    m_appName = name;
    CrashHandler::setApplicationInfo(m_appName, m_appVersion);
}

void Application::setVersion(const std::string& version)
{
    m_appVersion = version;
    CrashHandler::setApplicationInfo(m_appName, m_appVersion);
}

std::string Application::getBuildCompiler()
{
    return BuildInfo::compiler;
}

std::string Application::getBuildDate()
{
    return BuildInfo::date();
}

std::string Application::getBuildRevision()
{
    return BuildInfo::revision;
}

std::string Application::getBuildCommit()
{
    return BuildInfo::commit;
}

std::string Application::getBuildType()
{
    return BuildInfo::type;
}

std::string Application::getBuildArch()
{
    return BuildInfo::arch;
}

std::string Application::getOs()
{
    return BuildInfo::os;
}
