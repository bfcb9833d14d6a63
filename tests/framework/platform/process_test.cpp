/*
 * Starts real child processes and compares what they received with what was sent. Children of
 * spawnProcess report through a FIFO, because that call tells no more than whether the start
 * worked; the FIFO is made first, then the child is started, then the FIFO is read. Children of
 * ChildProcess::start report through their captured output, which is read before the child is
 * waited for. Texts travel with a zero byte after each, the one byte an argument cannot contain.
 */
#include "support/platform/platformtesting.h"

#include <framework/platform/childprocess.h>
#include <framework/platform/platform.h>

#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platformtesting;

namespace {

struct ArgumentCase
{
    // Labels the case in messages and, after some changes, in the test's name; it is not sent to
    // the child.
    const char* name;
    std::vector<std::string> args;
};

// Texts a shell would split, expand or unquote; each must arrive as it was sent.
const ArgumentCase ArgumentCases[] = {
    {"blanks", {"a", "b c"}},
    {"quotes", {"say \"hi\"", "it's", "\"\""}},
    {"empty", {"", "x", ""}},
    {"shell characters", {"$HOME", "`id`", "a;b|c&d", "*", "> out", "back\\slash"}},
    {"line ends and tabs", {"one\ntwo", "\t", "\r\n"}},
    {"option-like", {"-n", "--help", "-"}},
    {"bytes beyond ASCII", {"\xc3\xa9t\xc3\xa9", "\xe9", "\xff\xfe"}},
    {"none", {}},
};

void PrintTo(const ArgumentCase& c, std::ostream* out)
{
    *out << c.name;
}

class SpawnProcessTest : public testing::TestWithParam<ArgumentCase>
{
};

} // namespace

TEST_P(SpawnProcessTest, ChildGetsEveryArgumentExactly)
{
    TempDir dir;
    const std::string fifo = dir.file("argv");
    makeFifo(fifo);
    // The helper takes its mode and the output path from these two and does not report them, so
    // the result is compared with the case's own arguments.
    std::vector<std::string> args = {"argv", fifo};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());

    ASSERT_TRUE(g_platform.spawnProcess(helperPath(), args));
    const std::optional<std::string> received = readFifo(fifo, 10000);
    ASSERT_TRUE(received.has_value()) << "the child never wrote its arguments";
    // Zero bytes as ends keep empty arguments countable: "", "x", "" arrive as zero, x, zero, zero
    // and split into three texts, while no arguments at all give an empty text and an empty list.
    EXPECT_EQ(splitZeroTerminated(*received), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Arguments, SpawnProcessTest, testing::ValuesIn(ArgumentCases),
                         [](const testing::TestParamInfo<ArgumentCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "option-like" becomes "option_like". Two cases must not become
                             // equal through this, as test names have to be unique.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(SpawnProcess, RelativePathRunsFromTheCurrentFolderAndNamesAreSearchedInPath)
{
    TempDir dir;
    const std::string fifo = dir.file("record");
    makeFifo(fifo);
    std::filesystem::create_directory(dir.path() / "tools");
    // $0 is recorded too, to show that the program was started under the relative path as given.
    writeScript(dir.file("tools/updater"), "printf '%s\\0' \"$0\" \"$@\" > " + shellQuote(fifo));
    writeScript(dir.file("tools/onpath"), "printf '%s\\0' onpath \"$@\" > " + shellQuote(fifo));

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const bool relativeStarted = g_platform.spawnProcess("tools/updater", {"a", "b c"});
    // The folder is changed back as soon as the call returns, so the relative path must have been
    // resolved by then. This also comes before the assertion, which could leave the function.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(relativeStarted);
    std::optional<std::string> received = readFifo(fifo, 10000);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(splitZeroTerminated(*received), (std::vector<std::string>{"tools/updater", "a", "b c"}));

    // Set only now, so the first half runs with the usual PATH. The name "onpath" holds no slash
    // and is therefore searched for there.
    ScopedEnv path("PATH", (dir.path() / "tools").c_str());
    ASSERT_TRUE(g_platform.spawnProcess("onpath", {"x"}));
    received = readFifo(fifo, 10000);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(splitZeroTerminated(*received), (std::vector<std::string>{"onpath", "x"}));
}

TEST(SpawnProcess, FailsWhenNothingCanBeStarted)
{
    TempDir dir;
    // A file made this way has no execute permission, so it exists but cannot be started.
    std::ofstream(dir.file("plain")) << "not a program";
    std::filesystem::create_directory(dir.path() / "folder");
    // Bare names are now searched in a folder with known contents.
    ScopedEnv path("PATH", dir.path().c_str());

    EXPECT_FALSE(g_platform.spawnProcess(dir.file("missing"), {}));
    EXPECT_FALSE(g_platform.spawnProcess(dir.file("plain"), {}));
    EXPECT_FALSE(g_platform.spawnProcess(dir.file("folder"), {}));
    EXPECT_FALSE(g_platform.spawnProcess("missing-everywhere", {}));
    EXPECT_FALSE(g_platform.spawnProcess("", {}));
    // A zero byte would cut the argument short; the call refuses it instead.
    EXPECT_FALSE(g_platform.spawnProcess(helperPath(), {std::string("a\0b", 3)}));
}

TEST(ChildProcess, CapturedOutputIsBoundedAndTheWaitStatusIsTheChilds)
{
    TempDir dir;
    // Exit code 3 comes after the loop, so it can be seen only if all 2000 rounds were written; a
    // child stuck on a full pipe or killed by a closed one would not get there.
    writeScript(dir.file("talk"), "i=0; while [ $i -lt 2000 ]; do printf 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; "
                                  "i=$((i+1)); done; exit 3");
    std::optional<ChildProcess> child = ChildProcess::start(dir.file("talk"), {}, true);
    ASSERT_TRUE(child.has_value());
    // The child writes far more than the pipe holds: it must not block on it.
    EXPECT_EQ(child->readOutput(100), std::string(100, 'x'));
    // This is a status as waitpid gives it, not an exit code, hence the macros.
    const int status = child->wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(ChildProcess, ChildStartsWithOnlyTheStandardDescriptorsAndNothingBlocked)
{
    TempDir dir;
    // A descriptor of ours without close-on-exec must still not reach the child.
    const int leaked = fcntl(STDIN_FILENO, F_DUPFD, 200);
    // F_DUPFD gives the lowest free number from 200 up, well clear of those a shell uses itself,
    // or -1 on failure.
    ASSERT_GE(leaked, 200);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    // A signal mask is inherited through fork and exec, so without a reset the child would start
    // with SIGINT blocked.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    // $$ is the shell's own process id. The exec turns the shell into grep, which keeps the mask
    // and reads its own status.
    writeScript(dir.file("inspect"), "[ -e /proc/$$/fd/" + std::to_string(leaked) +
                                         " ] && echo leaked || echo closed; exec grep SigBlk /proc/self/status");
    std::optional<ChildProcess> child = ChildProcess::start(dir.file("inspect"), {}, true);
    // The mask and the descriptor are put back before an assertion can leave the function.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(leaked);
    ASSERT_TRUE(child.has_value());
    const std::string output = child->readOutput(4096);
    child->wait();
    // The mask has one bit per signal, counted from signal 1: a blocked SIGINT, number 2, would
    // leave ...0002 here.
    EXPECT_EQ(output, "closed\nSigBlk:\t0000000000000000\n");
}

TEST(ProcessArgs, GivesTheArgumentsTheProcessWasStartedWith)
{
    const std::vector<std::string> args = {"cmdline", "a b", "\"quoted\"", "", "\xc3\xa9"};
    std::optional<ChildProcess> child = ChildProcess::start(helperPath(), args, true);
    ASSERT_TRUE(child.has_value());
    const std::string output = child->readOutput(1 << 16);
    child->wait();
    // Unlike the argv mode, this one reports the whole command line, with the program first and
    // the mode's own name after it.
    std::vector<std::string> expected = {helperPath()};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(splitZeroTerminated(output), expected);
}

TEST(Platform, ProcessIdIsOurs)
{
    EXPECT_EQ(g_platform.getProcessId(), static_cast<int>(getpid()));
}
