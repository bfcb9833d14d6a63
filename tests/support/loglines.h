#pragma once

#include <framework/stdext/logsink.h>

#include <string>
#include <vector>

// Holds what the bottom layer logs (stdext::log_line) while it lives, as
// "error: <message>" for errors and "other: <message>" for the other levels.
class LogLines
{
public:
    LogLines();
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    static std::vector<std::string>& lines();

private:
    static void record(Fw::LogLevel level, const std::string& message);
    stdext::log_sink m_previous;
};
