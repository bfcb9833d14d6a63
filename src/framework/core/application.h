#pragma once

#include <framework/stdext/types.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

// The framework's application: start-up of the non-graphical services, the
// poll of one loop turn, the close request and the orderly shut-down. Scripts
// reach it as g_app; its Lua events are fields of that table.
class Application
{
public:
    enum { LoginClientTokenSize = 48 };

    Application();
    virtual ~Application() = default;

    // args: the argument list, program name first; replaced by the process's
    // own command line.
    virtual void init(std::vector<std::string>& args);
    virtual void deinit();
    virtual void terminate();
    virtual void run() = 0;
    virtual void poll();
    virtual void exit();
    virtual void close();

    void setName(const std::string& name);
    void setCompactName(const std::string& compactName) { m_appCompactName = compactName; }
    void setVersion(const std::string& version);

    bool isRunning() const { return m_running; }
    bool isStopping() const { return m_stopping; }
    bool isTerminated() const { return m_terminated; }
    const std::string& getName() const { return m_appName; }
    const std::string& getCompactName() const { return m_appCompactName; }
    const std::string& getVersion() const { return m_appVersion; }
    // Begins with a blank when not empty.
    const std::string& getStartupOptions() const { return m_startupOptions; }

    std::string getBuildCompiler();
    std::string getBuildDate();
    std::string getBuildRevision();
    std::string getBuildCommit();
    std::string getBuildType();
    std::string getBuildArch();
    std::string getOs();
    bool isOfficial() { return false; }
    bool isTest() { return true; }
    bool isEncryptionEnabled() { return true; }

    // The bytes the login-server request copies into its packet.
    const std::array<uint8, LoginClientTokenSize>& getLoginClientToken() const { return m_loginClientToken; }

protected:
    // Poll of the dispatcher and of the network, shared by every loop.
    void pollEventsAndNetwork();
    // The first steps of shut-down, shared with the graphical form.
    void terminateServices();

    std::string m_appName = "application";
    std::string m_appCompactName = "app";
    std::string m_appVersion = "none";
    std::string m_startupOptions;
    // Read by the signal handler's own thread.
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_terminated{false};
    std::array<uint8, LoginClientTokenSize> m_loginClientToken;
};
