/*
 * Swaps in a recording log sink and restores the previous one on destruction; the lines are
 * static, and each new instance empties them.
 */
#include "loglines.h"

LogLines::LogLines() : m_previous(stdext::set_log_sink(&LogLines::record))
{
    lines().clear();
}

LogLines::~LogLines()
{
    stdext::set_log_sink(m_previous);
}

std::vector<std::string>& LogLines::lines()
{
    static std::vector<std::string> recorded;
    return recorded;
}

void LogLines::record(Fw::LogLevel level, const std::string& message)
{
    lines().push_back((level == Fw::LogError ? "error: " : "other: ") + message);
}
