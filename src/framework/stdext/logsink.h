#pragma once

#include <framework/stdext/fwenums.h>

#include <string>

// Where the bottom layer sends its diagnostics. The logger sits in a higher
// layer and plugs itself in when it is constructed; until then (or in a
// program without it) lines go to the standard error stream.
namespace stdext {

typedef void (*log_sink)(Fw::LogLevel level, const std::string& message);

// nullptr restores the standard error stream. Returns the sink it replaced.
log_sink set_log_sink(log_sink sink);
void log_line(Fw::LogLevel level, const std::string& message);

} // namespace stdext
