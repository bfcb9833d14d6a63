#pragma once

// Enumerations shared by the framework's layers and its scripts; their values
// cross to Lua as plain numbers, so they never change.
namespace Fw {

// Fixed to int: scripts pass any number as a level, and the logger has to be
// able to hold and check one outside the five.
enum LogLevel : int { LogDebug = 0, LogInfo, LogWarning, LogError, LogFatal };

enum DrawPane { ForegroundPane = 1, BackgroundPane = 2, BothPanes = 3 };

} // namespace Fw
