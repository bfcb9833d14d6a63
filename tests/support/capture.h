#pragma once

#include <filesystem>
#include <functional>
#include <string>

// What the body wrote to the standard output stream (the logger's lines).
std::string stdoutOf(const std::function<void()>& body);

// The standard output of a shell command, for checking against the system's
// own tools; a command that fails is a test failure.
std::string commandOutput(const std::string& command);

// The whole file, byte for byte; empty when it cannot be read.
std::string fileContents(const std::filesystem::path& path);
