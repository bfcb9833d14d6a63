#pragma once

#include <optional>
#include <string>
#include <vector>

// What the platform tests share: the child program, stand-in programs written
// as shell scripts, and a named pipe through which those report to the test.
namespace platformtesting {

std::string helperPath();

// Sets (or, with nullptr, removes) an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// The text in single quotes for /bin/sh, whatever it holds.
std::string shellQuote(const std::string& text);
// Writes an executable /bin/sh script with that body.
void writeScript(const std::string& path, const std::string& body);

// Creates a named pipe.
void makeFifo(const std::string& path);
// Everything written into the pipe by its writers until they close it;
// empty when no writer came within timeoutMs.
std::optional<std::string> readFifo(const std::string& path, int timeoutMs);

// The pieces of a text of zero-terminated strings.
std::vector<std::string> splitZeroTerminated(const std::string& text);

} // namespace platformtesting
