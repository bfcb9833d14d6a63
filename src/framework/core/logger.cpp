#include "logger.h"
#include "eventdispatcher.h"

#include <framework/stdext/format.h>
#include <framework/stdext/logsink.h>
#include <framework/util/crypt.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

Logger g_logger;

namespace {
const char* const s_logPrefixes[] = {"", "", "WARNING: ", "ERROR: ", "FATAL ERROR: "};

// Scripts can pass any number as a level. One outside the table is treated as
// an info line: it must neither index past the prefixes nor end the process.
Fw::LogLevel knownLevel(Fw::LogLevel level)
{
    return (level >= Fw::LogDebug && level <= Fw::LogFatal) ? level : Fw::LogInfo;
}

const char* serverLogWord(Fw::LogLevel level)
{
    switch (level) {
    case Fw::LogInfo:
        return "INFO";
    case Fw::LogError:
        return "ERROR";
    case Fw::LogFatal:
        return "FATAL";
    default:
        return "OTHER";
    }
}

// True on a thread while it hands lines to the listener: whatever is logged
// meanwhile (by the listener, or about the listener failing) is not handed to
// it again, so one error cannot keep feeding itself through the event list.
thread_local bool t_deliveringLog = false;

class DeliveryScope
{
public:
    DeliveryScope() : m_outer(t_deliveringLog) { t_deliveringLog = true; }
    ~DeliveryScope() { t_deliveringLog = m_outer; }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    bool m_outer;
};

void logThroughLogger(Fw::LogLevel level, const std::string& message)
{
    g_logger.log(level, message);
}
} // namespace

Logger::Logger() : m_mainThread(std::this_thread::get_id())
{
    stdext::set_log_sink(&logThroughLogger);
}

// Whatever logs during the rest of the process exit reaches the standard
// error stream instead of a destroyed logger.
Logger::~Logger()
{
    stdext::set_log_sink(nullptr);
}

void Logger::log(Fw::LogLevel level, const std::string& message)
{
    std::lock_guard lock(m_mutex);
    if (m_ignoreLogs)
        return;

    level = knownLevel(level);
    std::string line = s_logPrefixes[level] + message;
    if (level >= Fw::LogWarning) {
        const std::string stack = scriptText(m_scriptHooks.currentCallStack);
        if (!stack.empty())
            line += "\nLua Call Stack:\n" + stack;
    }

    std::cout << line << std::endl;
    if (m_outFile.is_open() && m_outFile.good())
        m_outFile << line << std::endl;

    const int32 when = static_cast<int32>(std::time(nullptr));
    m_logMessages.emplace_back(level, line, when);
    if (m_logMessages.size() > MaxLogHistory)
        m_logMessages.pop_front();
    m_serverLogs.emplace_back(level, line, when);
    m_serverLogBytes += line.size();
    trimServerLogs();

    if (m_onLog && !t_deliveringLog)
        g_dispatcher.addEvent([this, entry = LogMessage(level, line, when)] { deliver(entry); });

    if (level == Fw::LogFatal)
        endProcess(message);
}

void Logger::logFunc(Fw::LogLevel level, const std::string& message, const std::string& signature, bool withTraceback)
{
    std::lock_guard lock(m_mutex);
    // "void Widget::addChild(const WidgetPtr&)" names "Widget::addChild": the
    // return type and calling-convention words stand before the last blank.
    std::string name = signature.substr(0, signature.find('('));
    if (const std::size_t blank = name.rfind(' '); blank != std::string::npos)
        name.erase(0, blank + 1);

    std::string text = message;
    if (withTraceback) {
        bool inCppCallback = false;
        if (isMainThread() && m_scriptHooks.isInCppCallback && !m_inScriptHook) {
            m_inScriptHook = true;
            try {
                inCppCallback = m_scriptHooks.isInCppCallback();
            } catch (const std::exception&) {
            }
            m_inScriptHook = false;
        }
        if (inCppCallback)
            text += scriptText(m_scriptHooks.traceback);
        text += "\nat:\n\t[C++]: " + name;
    }
    log(level, text);
}

std::string Logger::scriptText(const std::function<std::string()>& hook)
{
    // Lua runs on the main thread only; a line from any other thread gets no
    // stack rather than a read of a state that thread does not own.
    if (!hook || !isMainThread() || m_inScriptHook)
        return {};
    m_inScriptHook = true;
    std::string text;
    try {
        text = hook();
    } catch (const std::exception&) {
    }
    m_inScriptHook = false;
    return text;
}

void Logger::deliver(const LogMessage& entry)
{
    OnLogCallback onLog;
    {
        std::lock_guard lock(m_mutex);
        onLog = m_onLog;
    }
    if (!onLog)
        return;
    DeliveryScope scope;
    callListener(onLog, entry);
}

bool Logger::callListener(const OnLogCallback& onLog, const LogMessage& entry)
{
    // Caught here, inside the delivery, so that the report of the failure is
    // not handed to the failing listener again.
    try {
        onLog(entry.level, entry.message, entry.when);
        return true;
    } catch (const std::exception& e) {
        error(stdext::format("log listener failed: %s", e.what()));
        return false;
    }
}

void Logger::endProcess(const std::string& message)
{
    // Set first: whatever the message box logs while it is up is dropped
    // instead of reaching this path again.
    m_ignoreLogs = true;
    if (m_fatalErrorHandler) {
        try {
            m_fatalErrorHandler(message);
        } catch (...) {
        }
    }
    std::cout.flush();
    if (m_outFile.is_open())
        m_outFile.flush();
    std::fflush(nullptr);
    // Other threads may still be running (a fatal line can come from a worker):
    // static destructors must not run under them, so the process ends here.
    std::_Exit(-1);
}

void Logger::fireOldMessages()
{
    OnLogCallback onLog;
    std::deque<LogMessage> messages;
    {
        std::lock_guard lock(m_mutex);
        if (!m_onLog)
            return;
        onLog = m_onLog;
        messages = m_logMessages;
    }
    DeliveryScope scope;
    for (const LogMessage& entry : messages) {
        if (!callListener(onLog, entry))
            break;
    }
}

void Logger::setLogFile(const std::string& file)
{
    std::lock_guard lock(m_mutex);
    if (m_outFile.is_open())
        m_outFile.close();
    m_outFile.clear();
    m_outFile.open(file, std::ios::out | std::ios::app);
    if (!m_outFile.is_open() || !m_outFile.good()) {
        error(stdext::format("Unable to save log to '%s'", file));
        return;
    }
    m_outFile.flush();
}

void Logger::setOnLog(OnLogCallback onLog)
{
    std::lock_guard lock(m_mutex);
    m_onLog = std::move(onLog);
}

std::string Logger::getServerLogs()
{
    std::lock_guard lock(m_mutex);
    if (m_serverLogs.empty())
        return {};
    std::string text = std::to_string(m_serverLogs.front().when) + " ";
    for (const LogMessage& entry : m_serverLogs) {
        text += serverLogWord(entry.level);
        text += ' ';
        text += entry.message;
        text += '\n';
    }
    return g_crypt.base64Encode(text);
}

void Logger::clearServerLogs()
{
    std::lock_guard lock(m_mutex);
    m_serverLogs.clear();
    m_serverLogBytes = 0;
}

void Logger::setServerLogLimit(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_serverLogLimit = bytes;
    trimServerLogs();
}

std::size_t Logger::getServerLogLimit()
{
    std::lock_guard lock(m_mutex);
    return m_serverLogLimit;
}

void Logger::trimServerLogs()
{
    while (m_serverLogBytes > m_serverLogLimit && m_serverLogs.size() > 1) {
        m_serverLogBytes -= m_serverLogs.front().message.size();
        m_serverLogs.pop_front();
    }
}

void Logger::setScriptHooks(LoggerScriptHooks hooks)
{
    std::lock_guard lock(m_mutex);
    m_scriptHooks = std::move(hooks);
}

void Logger::setFatalErrorHandler(std::function<void(const std::string&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_fatalErrorHandler = std::move(handler);
}

void Logger::setMainThread()
{
    std::lock_guard lock(m_mutex);
    m_mainThread = std::this_thread::get_id();
}
