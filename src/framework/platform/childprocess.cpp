#include "childprocess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawnattr_init(&m_attr);
        posix_spawn_file_actions_init(&m_actions);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool prepare(int outputWriteEnd)
    {
        // This process blocks or catches signals for its own reasons (the
        // interrupt receiver, the crash report); a child must not inherit that.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (posix_spawnattr_setflags(&m_attr, flags) != 0 || posix_spawnattr_setsigmask(&m_attr, &none) != 0 ||
            posix_spawnattr_setsigdefault(&m_attr, &all) != 0)
            return false;
        if (outputWriteEnd >= 0 && posix_spawn_file_actions_adddup2(&m_actions, outputWriteEnd, STDOUT_FILENO) != 0)
            return false;
        // Sockets, the log file and the display connection stay with us.
        return posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1) == 0;
    }

    const posix_spawnattr_t* attr() const { return &m_attr; }
    const posix_spawn_file_actions_t* actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attr;
    posix_spawn_file_actions_t m_actions;
};

void reapInBackground(pid_t pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until this process ends;
        // that costs a process-table entry, not correctness.
    }
}

} // namespace

std::optional<ChildProcess> ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                                                bool captureOutput)
{
    if (program.empty() || program.find('\0') != std::string::npos)
        return std::nullopt;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        if (arg.find('\0') != std::string::npos)
            return std::nullopt;
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;

    SpawnSetup setup;
    pid_t pid = -1;
    int result = EINVAL;
    if (setup.prepare(pipeFds[1])) {
        const bool searchPath = program.find('/') == std::string::npos;
        result = searchPath ? posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ)
                            : posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
    }
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (result != 0) {
        if (pipeFds[0] >= 0)
            close(pipeFds[0]);
        return std::nullopt;
    }
    return ChildProcess(pid, pipeFds[0]);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid), m_output(other.m_output)
{
    other.m_pid = -1;
    other.m_output = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        detach();
        closeOutput();
        m_pid = other.m_pid;
        m_output = other.m_output;
        other.m_pid = -1;
        other.m_output = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    closeOutput();
    detach();
}

std::string ChildProcess::readOutput(std::size_t limit)
{
    std::string output;
    if (m_output < 0)
        return output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(m_output, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const std::size_t room = limit - output.size();
        output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
    closeOutput();
    return output;
}

int ChildProcess::wait()
{
    int status = 0;
    if (m_pid <= 0)
        return status;
    while (waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = 0;
            break;
        }
    }
    m_pid = -1;
    return status;
}

void ChildProcess::detach()
{
    if (m_pid > 0)
        reapInBackground(m_pid);
    m_pid = -1;
}

void ChildProcess::closeOutput()
{
    if (m_output >= 0)
        close(m_output);
    m_output = -1;
}
