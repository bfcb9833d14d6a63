#include "logsink.h"

#include <atomic>
#include <iostream>

namespace stdext {

namespace {
// Constant-initialised, so a sink set from another static initialiser is never
// overwritten by this one.
std::atomic<log_sink> s_sink{nullptr};
} // namespace

log_sink set_log_sink(log_sink sink)
{
    return s_sink.exchange(sink);
}

void log_line(Fw::LogLevel level, const std::string& message)
{
    if (log_sink sink = s_sink.load()) {
        sink(level, message);
        return;
    }
    std::cerr << message << std::endl;
}

} // namespace stdext
