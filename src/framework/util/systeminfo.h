#pragma once

#include <map>
#include <string>

// What Linux tells of the machine: pure parsers that take the text itself,
// so they can be checked against any sample and bound what they keep, and
// the readers of this machine's facts built on them (the platform's system
// names and the machine-bound key of protected texts both come from here).
namespace SystemInfo {

// The processor's name: the first "model name" of a /proc/cpuinfo text (the
// "Processor" field of older ARM kernels when there is none), trimmed, at most
// 1023 bytes; empty when the text names none.
std::string cpuName(const std::string& cpuinfo);

// The assignments of an os-release text: KEY=value lines, values unquoted
// or in shell quotes; comments, blank lines and malformed lines are skipped.
std::map<std::string, std::string> parseOsRelease(const std::string& text);

// The name of the system for diagnostics, built like "Debian GNU/Linux 12
// (bookworm) (kernel 6.1.0-18-amd64), 64-bit" from the distribution's
// os-release values and the kernel's name, release and machine (uname).
std::string osName(const std::map<std::string, std::string>& osRelease, const std::string& sysname,
                   const std::string& release, const std::string& machine);

// At most limit bytes from the start of a file; empty when it cannot be read.
std::string readFileHead(const std::string& path, std::size_t limit);

// This machine's processor name (cpuName of /proc/cpuinfo).
std::string readCpuName();
// This machine's kernel as uname tells it; empty fields when it cannot.
struct Kernel
{
    std::string name;
    std::string release;
    std::string machine;
};
Kernel readKernel();
// This system's name for diagnostics (osName of os-release and the kernel);
// empty when the kernel cannot be asked.
std::string readOsName();
// The account's home directory with "/" at the end; empty when unknown.
std::string readHomeDirectory();

} // namespace SystemInfo
