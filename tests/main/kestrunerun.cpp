#include "kestrunerun.h"

#include <support/capture.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

extern char** environ;

namespace {

std::vector<std::string> childEnvironment(const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

} // namespace

KestruneRun::KestruneRun(const std::string& folder, const std::vector<std::string>& args)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    std::vector<std::string> argv{KESTRUNE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = childEnvironment(folder);
    std::vector<char*> argvp = pointers(argv), envp = pointers(env);

    const int rc = posix_spawn(&m_pid, KESTRUNE_BINARY, &actions, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    m_outFd = out[0];
    m_errFd = err[0];
    if (rc != 0)
        throw std::runtime_error(std::string("cannot start kestrune: ") + std::strerror(rc));
}

KestruneRun::~KestruneRun()
{
    if (!m_exited && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_outFd >= 0)
        close(m_outFd);
    if (m_errFd >= 0)
        close(m_errFd);
}

bool KestruneRun::readSome()
{
    std::vector<pollfd> fds;
    for (int fd : {m_outFd, m_errFd}) {
        if (fd >= 0)
            fds.push_back({fd, POLLIN, 0});
    }
    if (fds.empty())
        return false;
    // A program that hangs fails the test instead of stalling the suite.
    if (::poll(fds.data(), fds.size(), 30000) <= 0)
        return false;
    for (const pollfd& p : fds) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const bool isOut = p.fd == m_outFd;
        char buffer[4096];
        const ssize_t n = read(p.fd, buffer, sizeof buffer);
        if (n <= 0) {
            close(p.fd);
            (isOut ? m_outFd : m_errFd) = -1;
            continue;
        }
        (isOut ? m_out : m_err).append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool KestruneRun::waitForLine(const std::string& text)
{
    while (m_out.find(text, m_scanned) == std::string::npos) {
        if (!readSome())
            return false;
    }
    m_scanned = m_out.find(text, m_scanned) + text.size();
    return true;
}

void KestruneRun::signal(int sig)
{
    kill(m_pid, sig);
}

std::string KestruneRun::mainWindow()
{
    const std::string pid = std::to_string(m_pid);
    for (int i = 0; i < 600; ++i) {
        const std::string window =
            commandOutput("xdotool search --onlyvisible --all --pid " + pid + " 2>/dev/null | head -n 1 || true");
        if (!window.empty())
            return window.substr(0, window.find('\n'));
        poll(nullptr, 0, 50);
    }
    return {};
}

std::string KestruneRun::dismissMessageBox()
{
    const std::string pid = std::to_string(m_pid);
    // Polls until the condition holds or the bound runs out.
    const auto within = [](std::chrono::seconds bound, const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            poll(nullptr, 0, 50);
        }
        return true;
    };

    // By the owner's process id: other tests show boxes on the same display.
    // A search reads every window of the display and dies of the first one
    // that another test closes meanwhile, so it is searched again. Only a
    // mapped box is taken: it was made to listen to keys before it was mapped.
    std::string window;
    within(std::chrono::seconds(30), [&] {
        window = commandOutput("xdotool search --onlyvisible --all --pid " + pid +
                               " --class MessageBox 2>/dev/null | head -n 1");
        return !window.empty();
    });
    if (window.empty())
        return {};
    const std::string id = window.substr(0, window.find('\n'));
    std::string title = commandOutput("xdotool getwindowname " + id + " 2>/dev/null || true");

    // The server hands a closed box's window id to the next window made, often
    // another test's box: a key sent to the id after our box went could close
    // that one. So one key press (no release: the box goes while the key is
    // down), and another only if the id still names a window of this program
    // long after.
    const auto ours = [&] {
        const std::string owner = commandOutput("xdotool getwindowpid " + id + " 2>/dev/null || true");
        return owner == pid + "\n";
    };
    for (int attempt = 0; attempt < 3 && ours(); ++attempt) {
        commandOutput("xdotool keydown --window " + id + " Escape 2>/dev/null || true");
        if (within(std::chrono::seconds(10), [&] { return !ours(); }))
            break;
    }
    if (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

int KestruneRun::wait()
{
    while (readSome()) {
    }
    if (!m_exited) {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_exited = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
    }
    return m_exitCode;
}

void buildDataDirectory(const std::string& source, const std::string& target)
{
    commandOutput(quoted(KESTRUNE_BUILD_DATA) + " " + quoted(source) + " " + quoted(target) + " " +
                  quoted(KESTRUNE_KEY_MATERIAL_FILE));
}

void buildFixtureData(const std::string& fixtures, const std::string& folder)
{
    const std::filesystem::path plain = std::filesystem::path(folder) / "plain";
    std::filesystem::copy(fixtures, plain, std::filesystem::copy_options::recursive);
    buildDataDirectory(plain.string(), (std::filesystem::path(folder) / "data").string());
}

std::string describeWhenWhole(const std::string& file, const std::function<std::string(const std::string&)>& describe)
{
    std::string described;
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(file)) {
            described = describe(file);
            if (described.find("Error") == std::string::npos)
                break;
        }
        poll(nullptr, 0, 10);
    }
    return described;
}

std::string decipheredFile(const std::string& file)
{
    return commandOutput("eval \"$(" + quoted(KESTRUNE_KEY_MATERIAL_TOOL) + " show " +
                         quoted(KESTRUNE_KEY_MATERIAL_FILE) +
                         ")\" && openssl enc -d -aes-256-cbc -K \"$key0\" -iv \"$iv0\" -in " + quoted(file));
}
