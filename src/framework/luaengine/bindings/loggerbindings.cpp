/*
 * Exposes the native logger to scripts as the table g_logger.
 */
#include "bindings.h"

#include <framework/core/logger.h>
#include <framework/luaengine/luabindings.h>

void registerLoggerBindings()
{
    // Where a bound parameter is a std::function, the binder keeps just a weak reference to the
    // Lua function. The script must hold its own, or a later call logs an error instead of running
    // it.
    LuaSingleton("g_logger", &g_logger)
        .function("log", &Logger::log)
        .function("debug", &Logger::debug)
        .function("info", &Logger::info)
        .function("warning", &Logger::warning)
        .function("error", &Logger::error)
        .function("fatal", &Logger::fatal)
        .function("setLogFile", &Logger::setLogFile)
        .function("setOnLog", &Logger::setOnLog)
        .function("fireOldMessages", &Logger::fireOldMessages)
        .function("getServerLogs", &Logger::getServerLogs)
        .function("clearServerLogs", &Logger::clearServerLogs)
        .function("setServerLogLimit", &Logger::setServerLogLimit)
        .function("getServerLogLimit", &Logger::getServerLogLimit);
}
