#include "systeminfo.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace SystemInfo {

namespace {

// Far more than any of the system texts read here.
constexpr std::size_t MaxSystemFile = 256 * 1024;

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The value of the first "key : value" line of a cpuinfo text whose key is name.
std::string cpuinfoField(const std::string& cpuinfo, const std::string& name)
{
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != name)
            continue;
        return trimmed(line.substr(colon + 1));
    }
    return {};
}

bool isKeyChar(char c)
{
    return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
}

// A shell-quoted or bare value; false when a quote is left open.
bool unquote(const std::string& raw, std::string& value)
{
    value.clear();
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                value += c;
        } else if (c == '\\' && i + 1 < raw.size() &&
                   (quote == 0 || std::string("\"\\$`").find(raw[i + 1]) != std::string::npos)) {
            value += raw[++i];
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                value += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
            break; // a trailing comment
        } else {
            value += c;
        }
    }
    if (quote != 0)
        return false;
    value = trimmed(value);
    return true;
}

} // namespace

std::string cpuName(const std::string& cpuinfo)
{
    std::string name = cpuinfoField(cpuinfo, "model name");
    if (name.empty())
        name = cpuinfoField(cpuinfo, "Processor");
    if (name.size() > 1023)
        name.resize(1023);
    return name;
}

std::map<std::string, std::string> parseOsRelease(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == 0 || equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        bool keyOk = !std::isdigit(static_cast<unsigned char>(key[0]));
        for (char c : key)
            keyOk = keyOk && isKeyChar(c);
        std::string value;
        if (keyOk && unquote(line.substr(equals + 1), value))
            values[key] = value;
    }
    return values;
}

std::string osName(const std::map<std::string, std::string>& osRelease, const std::string& sysname,
                   const std::string& release, const std::string& machine)
{
    auto value = [&osRelease](const char* key) {
        const auto it = osRelease.find(key);
        return it == osRelease.end() ? std::string() : it->second;
    };

    std::string name = value("PRETTY_NAME");
    if (name.empty()) {
        name = value("NAME");
        const std::string version = value("VERSION");
        if (!name.empty() && !version.empty())
            name += " " + version;
    }
    if (name.empty())
        name = sysname;
    if (name.empty())
        return {};

    if (!release.empty())
        name += " (kernel " + release + ")";
    const bool x86 = machine.size() == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6' &&
                     machine.compare(2, 2, "86") == 0;
    if (machine.find("64") != std::string::npos)
        name += ", 64-bit";
    else if (x86 || machine.rfind("arm", 0) == 0)
        name += ", 32-bit";
    return name;
}

std::string readFileHead(const std::string& path, std::size_t limit)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    // Read in steps: files under /proc tell no size, and most are far below the limit.
    std::string text;
    char buffer[16 * 1024];
    while (text.size() < limit && file) {
        file.read(buffer, static_cast<std::streamsize>(std::min(sizeof(buffer), limit - text.size())));
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
    }
    return text;
}

std::string readCpuName()
{
    return cpuName(readFileHead("/proc/cpuinfo", MaxSystemFile));
}

Kernel readKernel()
{
    utsname system{};
    if (uname(&system) != 0)
        return {};
    return {system.sysname, system.release, system.machine};
}

std::string readOsName()
{
    const Kernel kernel = readKernel();
    if (kernel.name.empty())
        return {};
    std::string osRelease = readFileHead("/etc/os-release", MaxSystemFile);
    if (osRelease.empty())
        osRelease = readFileHead("/usr/lib/os-release", MaxSystemFile);
    return osName(parseOsRelease(osRelease), kernel.name, kernel.release, kernel.machine);
}

std::string readHomeDirectory()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    std::string dir = found->pw_dir;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace SystemInfo
