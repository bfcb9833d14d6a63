#include "platform.h"
#include "childprocess.h"
#include <framework/util/systeminfo.h>
#include "x11messagebox.h"
#include "x11windowfinder.h"

#include <framework/core/configmanager.h>
#include <framework/core/logger.h>
#include <framework/stdext/string.h>

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Platform g_platform;

namespace {

// A dialog prints one path; far more than that is not a path.
constexpr std::size_t MaxDialogOutput = 4 * PATH_MAX;
// The kernel bounds the command line itself; this only bounds what is kept.
constexpr std::size_t MaxCommandLine = 16 * 1024 * 1024;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64 FileTimeEpochOffset = 11644473600LL;

bool startDetached(const std::string& program, const std::vector<std::string>& args)
{
    std::optional<ChildProcess> child = ChildProcess::start(program, args);
    if (!child)
        return false;
    child->detach();
    return true;
}

bool isSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// "name:" at the start is a scheme unless a digit follows the colon, which
// makes it a host and port ("localhost:8080").
std::string schemeOf(const std::string& url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(url[i]))
            return {};
    }
    if (colon + 1 < url.size() && std::isdigit(static_cast<unsigned char>(url[colon + 1])))
        return {};
    std::string scheme = url.substr(0, colon);
    stdext::tolower(scheme);
    return scheme;
}

} // namespace

void Platform::init()
{
    g_logger.setFatalErrorHandler(
        [](const std::string& message) { g_platform.showMessageBox("FATAL ERROR", message); });
    // The corrupt-settings notice is a modal box too.
    g_configs.setMessageBoxHandler(
        [](const std::string& title, const std::string& text) { g_platform.showMessageBox(title, text); });
}

void Platform::processArgs(std::vector<std::string>& args)
{
    const std::string commandLine = SystemInfo::readFileHead("/proc/self/cmdline", MaxCommandLine);
    if (commandLine.empty())
        return;
    // Each argument ends with a zero byte.
    std::vector<std::string> split;
    std::size_t start = 0;
    while (start < commandLine.size()) {
        std::size_t end = commandLine.find('\0', start);
        if (end == std::string::npos)
            end = commandLine.size();
        split.push_back(commandLine.substr(start, end - start));
        start = end + 1;
    }
    args = std::move(split);
}

bool Platform::spawnProcess(const std::string& process, const std::vector<std::string>& args)
{
    return startDetached(process, args);
}

int Platform::getProcessId()
{
    return static_cast<int>(getpid());
}

bool Platform::isProcessRunning(const std::string& name)
{
    return !name.empty() && X11WindowFinder::findByClass(name).has_value();
}

bool Platform::killProcess(const std::string& name)
{
    if (name.empty())
        return false;
    const std::optional<X11WindowFinder::Found> found = X11WindowFinder::findByClass(name);
    if (!found || !found->pid)
        return false;
    // Ended at once, without the chance to clean up, as the task manager would.
    return kill(*found->pid, SIGKILL) == 0;
}

bool Platform::copyFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    const bool copied = std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return copied && !error;
}

bool Platform::fileExists(const std::string& file)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool Platform::removeFile(const std::string& file)
{
    // The entry itself decides: a link to a directory is a file and goes,
    // a directory (even an empty one) stays.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return false;
    return unlink(file.c_str()) == 0;
}

uint64 Platform::getFileModificationTime(const std::string& file)
{
    struct stat info
    {
    };
    if (file.empty() || stat(file.c_str(), &info) != 0)
        return 0;
    const int64 seconds = static_cast<int64>(info.st_mtim.tv_sec) + FileTimeEpochOffset;
    if (seconds < 0)
        return 0;
    return static_cast<uint64>(seconds) * 10000000ULL + static_cast<uint64>(info.st_mtim.tv_nsec) / 100;
}

std::string Platform::getTempPath()
{
    std::error_code error;
    std::string path = std::filesystem::temp_directory_path(error).string();
    if (error || path.empty())
        path = "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}

std::string Platform::getCurrentDir()
{
    std::error_code error;
    std::string path = std::filesystem::current_path(error).string();
    if (error || path.empty())
        return {};
    if (path.back() != '/')
        path += '/';
    return path;
}

bool Platform::openDir(const std::string& path)
{
    // Only folders: the opener would run a file with whatever program the
    // desktop associates with it. An absolute path cannot be taken for an option.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_directory(path, error))
        return false;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    if (error)
        return false;
    return startDetached("xdg-open", {absolute});
}

std::string Platform::urlToOpen(const std::string& url)
{
    std::string address = url;
    stdext::trim(address);
    if (address.empty())
        return {};
    for (char c : address) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return {};
    }
    const std::string scheme = schemeOf(address);
    if (scheme.empty())
        return (address.rfind("//", 0) == 0 ? "http:" : "http://") + address;
    // Addresses come from chat text: anything else (file, javascript, a
    // desktop entry, another program's handler) is not a web page.
    if (scheme != "http" && scheme != "https")
        return {};
    return address;
}

void Platform::openUrl(const std::string& url)
{
    const std::string address = urlToOpen(url);
    if (!address.empty())
        startDetached("xdg-open", {address});
}

std::string Platform::openFileDialog(const std::vector<std::string>& filters)
{
    std::vector<std::string> args = {"--file-selection"};
    for (const std::string& filter : filters) {
        const std::vector<std::string> parts = stdext::split(filter, "|");
        const std::string& name = parts[0];
        std::string pattern = parts.size() > 1 ? parts[1] : parts[0];
        // The dialog separates patterns by blanks where the filter text uses ";".
        stdext::replace_all(pattern, ";", " ");
        if (name.empty() && pattern.empty())
            continue;
        args.push_back("--file-filter=" + name + " | " + pattern);
    }

    std::optional<ChildProcess> dialog = ChildProcess::start("zenity", args, true);
    if (!dialog)
        return {};
    std::string chosen = dialog->readOutput(MaxDialogOutput);
    const int status = dialog->wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    if (!chosen.empty() && chosen.back() == '\n')
        chosen.pop_back();
    if (chosen.empty() || !fileExists(chosen))
        return {};
    return chosen;
}

std::string Platform::getCPUName()
{
    return SystemInfo::readCpuName();
}

uint64 Platform::getTotalSystemMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64>(pages) * static_cast<uint64>(pageSize);
}

std::string Platform::getOSName()
{
    return SystemInfo::readOsName();
}

std::string Platform::traceback(const std::string& where)
{
    return "\nat:\n\t[C++]: " + where;
}

void Platform::showMessageBox(const std::string& title, const std::string& text)
{
    MessageBoxHook hook;
    {
        std::lock_guard lock(m_hookMutex);
        hook = m_messageBoxHook;
    }
    if (hook) {
        hook(title, text);
        return;
    }
    if (X11MessageBox::show(title, text))
        return;
    const std::string line = title + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Platform::setMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(m_hookMutex);
    m_messageBoxHook = std::move(hook);
}
