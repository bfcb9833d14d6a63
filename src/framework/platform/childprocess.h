#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A program started with an argument vector, never through a shell, so every
// argument reaches it byte for byte whatever blanks, quotes or shell
// characters it holds. The child starts with default signal handling, nothing
// blocked, and none of this process's descriptors beyond the standard three.
class ChildProcess
{
public:
    // program: a path when it contains "/", otherwise a name looked up in PATH.
    // args follow the program name. Fails when the program cannot be run or an
    // argument holds a zero byte (it could not be passed whole).
    static std::optional<ChildProcess> start(const std::string& program, const std::vector<std::string>& args,
                                             bool captureOutput = false);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child nobody waited for is reaped in the background: no zombie stays.
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    // The read end of the child's standard output; -1 unless captured.
    int outputFd() const { return m_output; }
    // Reads the captured output until the child closes it. At most limit bytes
    // are kept; the rest is read and dropped, so the child never blocks on a
    // full pipe.
    std::string readOutput(std::size_t limit);
    // Waits for the child to end and returns its wait status (as waitpid gives it).
    int wait();
    // Lets the child run on its own; it is reaped in the background when it ends.
    void detach();

private:
    ChildProcess(pid_t pid, int output) : m_pid(pid), m_output(output) {}
    void closeOutput();

    pid_t m_pid = -1;
    int m_output = -1;
};
