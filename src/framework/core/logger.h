#pragma once

#include <framework/stdext/fwenums.h>
#include <framework/stdext/types.h>

#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

// Where a traced line was logged: the calling function's signature text.
// Standard libraries whose compiler lacks the source-location builtin (clang
// over this libstdc++) get the bare function name instead.
#if defined(__cpp_lib_source_location)
typedef std::source_location LogCaller;
inline const char* callerSignature(const LogCaller& caller)
{
    return caller.function_name();
}
#else
struct LogCaller
{
    static LogCaller current(const char* function = __builtin_FUNCTION()) { return {function}; }
    const char* function;
};
inline const char* callerSignature(const LogCaller& caller)
{
    return caller.function;
}
#endif

struct LogMessage
{
    LogMessage(Fw::LogLevel level, std::string message, int32 when)
        : level(level), message(std::move(message)), when(when)
    {
    }

    Fw::LogLevel level;
    std::string message; // the whole line: prefix and call stack included
    int32 when;          // seconds since 1970
};

// What the logger asks of the Lua runtime. An unset hook means that no Lua
// code is running.
struct LoggerScriptHooks
{
    std::function<std::string()> currentCallStack;
    std::function<std::string()> traceback;
    std::function<bool()> isInCppCallback;
};

// The one sink of every diagnostic, callable from any thread. Lines go to
// standard output and the log file, flushed at once; the listener set by
// setOnLog hears them later on the main thread, through the dispatcher.
class Logger
{
public:
    typedef std::function<void(Fw::LogLevel, const std::string&, int64)> OnLogCallback;

    enum { MaxLogHistory = 1000 };
    // What the server-log copy keeps by default: its lines' text, in bytes.
    static constexpr std::size_t DefaultServerLogLimit = std::size_t(16) << 20;

    Logger();
    ~Logger();

    void log(Fw::LogLevel level, const std::string& message);
    // signature: the calling function's signature text; with withTraceback the
    // line names that function and, inside a native call from Lua, the Lua
    // traceback.
    void logFunc(Fw::LogLevel level, const std::string& message, const std::string& signature,
                 bool withTraceback = true);

    void debug(const std::string& what) { log(Fw::LogDebug, what); }
    void info(const std::string& what) { log(Fw::LogInfo, what); }
    void warning(const std::string& what) { log(Fw::LogWarning, what); }
    void error(const std::string& what) { log(Fw::LogError, what); }
    void fatal(const std::string& what) { log(Fw::LogFatal, what); }

    // The traced forms: the caller's signature comes along by itself.
    void traceDebug(const std::string& what, const LogCaller& caller = LogCaller::current())
    {
        logFunc(Fw::LogDebug, what, callerSignature(caller));
    }
    void traceInfo(const std::string& what, const LogCaller& caller = LogCaller::current())
    {
        logFunc(Fw::LogInfo, what, callerSignature(caller));
    }
    void traceWarning(const std::string& what, const LogCaller& caller = LogCaller::current())
    {
        logFunc(Fw::LogWarning, what, callerSignature(caller));
    }
    void traceError(const std::string& what, const LogCaller& caller = LogCaller::current())
    {
        logFunc(Fw::LogError, what, callerSignature(caller));
    }

    void fireOldMessages();
    void setLogFile(const std::string& file);
    // An empty callback removes the listener.
    void setOnLog(OnLogCallback onLog);

    // The base64 of the entries since the last clearServerLogs, one line each.
    std::string getServerLogs();
    void clearServerLogs();
    // Bounds the text the server-log copy keeps (its lines' bytes); the
    // oldest lines go first, and the newest line always stays.
    void setServerLogLimit(std::size_t bytes);
    std::size_t getServerLogLimit();

    void setScriptHooks(LoggerScriptHooks hooks);
    // Shows the bare message of a fatal line to the user (a message box)
    // before the process ends.
    void setFatalErrorHandler(std::function<void(const std::string&)> handler);
    // The thread that may run Lua; the constructing thread until set.
    void setMainThread();

private:
    bool isMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    std::string scriptText(const std::function<std::string()>& hook);
    void deliver(const LogMessage& entry);
    bool callListener(const OnLogCallback& onLog, const LogMessage& entry);
    [[noreturn]] void endProcess(const std::string& message);

    std::deque<LogMessage> m_logMessages;
    void trimServerLogs();

    std::deque<LogMessage> m_serverLogs;
    std::size_t m_serverLogBytes = 0;
    std::size_t m_serverLogLimit = DefaultServerLogLimit;
    OnLogCallback m_onLog;
    LoggerScriptHooks m_scriptHooks;
    std::function<void(const std::string&)> m_fatalErrorHandler;
    std::ofstream m_outFile;
    std::thread::id m_mainThread;
    // Set while a script hook runs, so a hook that logs does not recurse.
    bool m_inScriptHook = false;
    bool m_ignoreLogs = false;
    std::recursive_mutex m_mutex;
};

extern Logger g_logger;
