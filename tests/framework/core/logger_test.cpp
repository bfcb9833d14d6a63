/*
 * Follows log lines from the call to each place they can end up: stdout, the log file, the
 * history, the copy for the server and a listener. Text is captured from stdout, while the
 * listener is reached later, when g_dispatcher is polled. Hooks stand in for the Lua side and
 * supply call stacks. The logger and the dispatcher are global, so hooks, listener and limits set
 * by a test are put back before the next one. Fatal errors end the process and are therefore run
 * in child processes.
 */
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/stdext/format.h>
#include <framework/util/crypt.h>

#include <gtest/gtest.h>
#include <support/capture.h>
#include <support/tempdir.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One delivery to the listener, with the thread it came on, so that tests can tell where the
// listener was run.
struct Heard
{
    Fw::LogLevel level;
    std::string message;
    int64 when;
    std::thread::id thread;
};

// Collects what the listener hears; leaves no listener and no pending
// deliveries behind for the next test.
class LoggerListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deliveries left by earlier tests are run off before this fixture listens, or they would
        // be counted as its own. The capture keeps their output away from the terminal.
        stdoutOf([] { g_dispatcher.poll(); });
        listen();
    }
    // Separate from SetUp because some tests take the listener away while they fill the log and
    // put it back afterwards.
    void listen()
    {
        g_logger.setOnLog([this](Fw::LogLevel level, const std::string& message, int64 when) {
            // The line is stored before onHeard runs, so it is counted even when onHeard throws.
            heard.push_back({level, message, when, std::this_thread::get_id()});
            if (onHeard)
                onHeard(message);
        });
    }
    void TearDown() override
    {
        // The listener holds a pointer to this fixture and must be gone before the fixture is.
        // What is still queued is then polled away without reaching it.
        g_logger.setOnLog({});
        stdoutOf([] { g_dispatcher.poll(); });
    }

    std::vector<Heard> heard;
    // Extra behaviour a test gives the listener, such as logging or throwing; empty means just
    // collect.
    std::function<void(const std::string&)> onHeard;
};

} // namespace

TEST(Logger, LinesCarryTheLevelPrefix)
{
    struct Case
    {
        int level;
        const char* line;
    };
    // Levels outside the five are written as info lines.
    const Case cases[] = {{0, "m\n"},  {1, "m\n"}, {2, "WARNING: m\n"}, {3, "ERROR: m\n"},
                          {-1, "m\n"}, {5, "m\n"}, {99, "m\n"},         {-2147483647 - 1, "m\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(stdoutOf([&] { g_logger.log(static_cast<Fw::LogLevel>(c.level), "m"); }), c.line);
    }
    EXPECT_EQ(stdoutOf([] {
                  g_logger.debug("d");
                  g_logger.info("i");
                  g_logger.warning("w");
                  g_logger.error("e");
              }),
              "d\ni\nWARNING: w\nERROR: e\n");
}

TEST(Logger, WarningsInsideLuaCarryTheCallStackOnTheMainThreadOnly)
{
    int stackCalls = 0;
    std::string stack = "  [1] a.ksx:3 -- f [Lua]\n";
    LoggerScriptHooks hooks;
    // The hook refers to the local variables, so changing stack below changes what it returns
    // without setting the hooks again.
    hooks.currentCallStack = [&] {
        ++stackCalls;
        return stack;
    };
    g_logger.setScriptHooks(hooks);

    EXPECT_EQ(stdoutOf([] { g_logger.info("plain"); }), "plain\n");
    // The blank line at the end comes from the stack's own line break followed by that of the log
    // line.
    EXPECT_EQ(stdoutOf([] { g_logger.warning("w"); }), "WARNING: w\nLua Call Stack:\n  [1] a.ksx:3 -- f [Lua]\n\n");
    EXPECT_EQ(stdoutOf([] { g_logger.error("e"); }), "ERROR: e\nLua Call Stack:\n  [1] a.ksx:3 -- f [Lua]\n\n");

    const int callsOnMain = stackCalls;
    EXPECT_EQ(stdoutOf([] { std::thread([] { g_logger.warning("worker"); }).join(); }), "WARNING: worker\n");
    // The worker's line did not just drop the stack, the hook was not called at all: Lua may be
    // touched on the main thread only.
    EXPECT_EQ(stackCalls, callsOnMain);

    // An empty stack also drops the heading, not just the lines under it.
    stack.clear(); // no Lua code running
    EXPECT_EQ(stdoutOf([] { g_logger.warning("w"); }), "WARNING: w\n");

    // A hook that logs is not asked again for its own line.
    hooks.currentCallStack = [] {
        g_logger.warning("inner");
        return std::string("S\n");
    };
    g_logger.setScriptHooks(hooks);
    // The inner line comes out first, since the stack is fetched before the outer line is written.
    EXPECT_EQ(stdoutOf([] { g_logger.warning("outer"); }), "WARNING: inner\nWARNING: outer\nLua Call Stack:\nS\n\n");

    // Another thread may be named the main one.
    hooks.currentCallStack = [] { return std::string("S\n"); };
    g_logger.setScriptHooks(hooks);
    std::string fromNewMain;
    const std::string out = stdoutOf([&] {
        std::thread([] {
            g_logger.setMainThread();
            g_logger.warning("new main");
        }).join();
        g_logger.warning("old main");
        // Gives the role back to this thread; otherwise warnings of later tests would be treated
        // as a worker's.
        g_logger.setMainThread();
    });
    EXPECT_EQ(out, "WARNING: new main\nLua Call Stack:\nS\n\nWARNING: old main\n");

    // The hooks live in the global logger and would add their stack to the warnings of later
    // tests.
    g_logger.setScriptHooks({});
}

TEST(Logger, LogFuncNamesTheNativeFunction)
{
    struct Case
    {
        const char* signature;
        const char* name;
    };
    // The name is the last word before the opening parenthesis: return type, modifiers and
    // arguments fall away. Without a parenthesis the text is kept, and an empty signature still
    // gets its "at:" lines.
    const Case cases[] = {
        {"void UIWidget::addChild(const UIWidgetPtr&)", "UIWidget::addChild"},
        {"static void __cdecl Map::clean()", "Map::clean"},
        {"int main(int, char**)", "main"},
        {"bareName", "bareName"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        EXPECT_EQ(stdoutOf([&] { g_logger.logFunc(Fw::LogWarning, "msg", c.signature); }),
                  std::string("WARNING: msg\nat:\n\t[C++]: ") + c.name + "\n");
        // The last argument turns the trace off and leaves an ordinary warning.
        EXPECT_EQ(stdoutOf([&] { g_logger.logFunc(Fw::LogWarning, "msg", c.signature, false); }), "WARNING: msg\n");
    }

    const std::string traced = stdoutOf([] { g_logger.traceError("traced"); });
    EXPECT_EQ(traced.rfind("ERROR: traced\nat:\n\t[C++]: ", 0), 0u) << traced;
    // GoogleTest puts the code of a test into a method named TestBody, so this name shows that
    // traceError reports its caller. The rest of the signature depends on the compiler and is not
    // compared.
    EXPECT_NE(traced.find("TestBody"), std::string::npos) << traced;
}

TEST(Logger, LogFuncAddsTheLuaTracebackInsideANativeCallFromLua)
{
    bool inCallback = true;
    int tracebackCalls = 0;
    LoggerScriptHooks hooks;
    hooks.isInCppCallback = [&] { return inCallback; };
    // The traceback brings its own leading line break, so it is joined straight to the message,
    // ahead of the native part.
    hooks.traceback = [&] {
        ++tracebackCalls;
        return std::string("\nstack traceback:\n\t[C]: in function 'f'");
    };
    g_logger.setScriptHooks(hooks);

    EXPECT_EQ(stdoutOf([] { g_logger.logFunc(Fw::LogError, "bad", "void f()"); }),
              "ERROR: bad\nstack traceback:\n\t[C]: in function 'f'\nat:\n\t[C++]: f\n");
    EXPECT_EQ(stdoutOf([] { std::thread([] { g_logger.logFunc(Fw::LogError, "bad", "void f()"); }).join(); }),
              "ERROR: bad\nat:\n\t[C++]: f\n");
    // Still one call, made for the first line: on a worker thread the Lua traceback is not even
    // asked for.
    EXPECT_EQ(tracebackCalls, 1);

    inCallback = false;
    EXPECT_EQ(stdoutOf([] { g_logger.logFunc(Fw::LogError, "bad", "void f()"); }), "ERROR: bad\nat:\n\t[C++]: f\n");
    // These hooks refer to local variables of this test, so they must be gone before it returns.
    g_logger.setScriptHooks({});
}

TEST_F(LoggerListenerTest, HistoryKeepsTheLastThousandLines)
{
    // Without a listener the lines are just recorded. With one, each would also be queued and be
    // heard a second time besides the replay.
    g_logger.setOnLog({});
    stdoutOf([] {
        // The loop runs one past the limit, numbers 0 to 1000, so exactly the oldest line has to
        // give way.
        for (int i = 0; i <= Logger::MaxLogHistory; ++i)
            g_logger.info("history " + std::to_string(i));
    });
    listen();
    // The replay calls the listener directly; no poll is needed before heard is full.
    g_logger.fireOldMessages();
    ASSERT_EQ(heard.size(), std::size_t(Logger::MaxLogHistory));
    EXPECT_EQ(heard.front().message, "history 1");
    EXPECT_EQ(heard.back().message, "history 1000");
    EXPECT_EQ(heard.back().thread, std::this_thread::get_id());

    // Replayed lines that the listener logs are not handed to it again.
    heard.clear();
    onHeard = [](const std::string& message) {
        if (message == "history 1000")
            g_logger.info("replay echo");
    };
    stdoutOf([] { g_logger.fireOldMessages(); });
    // If the echo had been queued for the listener, this poll would deliver it and the count would
    // be 1001.
    stdoutOf([] { g_dispatcher.poll(); });
    EXPECT_EQ(heard.size(), std::size_t(Logger::MaxLogHistory));
}

TEST_F(LoggerListenerTest, ListenerHearsLinesLaterOnTheMainThread)
{
    // The times before and after enclose the stamp, which would otherwise be hard to compare with
    // a running clock.
    const int64 before = std::time(nullptr);
    stdoutOf([] {
        g_logger.error("hello");
        std::thread([] { g_logger.warning("from a worker"); }).join();
    });
    const int64 after = std::time(nullptr);
    EXPECT_TRUE(heard.empty()); // never called inside log itself

    // Both lines arrive in the order they were logged and on the polling thread, although one came
    // from a worker. The level is passed on its own and also stands as a prefix in the message.
    stdoutOf([] { g_dispatcher.poll(); });
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].level, Fw::LogError);
    EXPECT_EQ(heard[0].message, "ERROR: hello");
    EXPECT_GE(heard[0].when, before);
    EXPECT_LE(heard[0].when, after);
    EXPECT_EQ(heard[1].level, Fw::LogWarning);
    EXPECT_EQ(heard[1].message, "WARNING: from a worker");
    for (const Heard& h : heard)
        EXPECT_EQ(h.thread, std::this_thread::get_id());
}

TEST_F(LoggerListenerTest, LinesLoggedDuringDeliveryAreNotForwardedAgain)
{
    onHeard = [](const std::string& message) { g_logger.warning("echo of " + message); };
    const std::string out = stdoutOf([] {
        g_logger.info("first");
        // One poll delivers the line. The further ones would show an endless exchange if the echo
        // were queued in turn.
        for (int i = 0; i < 4; ++i)
            g_dispatcher.poll();
    });
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, "first");
    // The echo is kept from the listener only; it is still written out.
    EXPECT_EQ(out, "first\nWARNING: echo of first\n");
}

// The exception ends inside the logger and becomes an error line. That line is not sent to the
// listener, which would throw again on it at each poll.
TEST_F(LoggerListenerTest, FailingListenerIsReportedOnce)
{
    onHeard = [](const std::string&) { throw std::runtime_error("listener broke"); };
    const std::string out = stdoutOf([] {
        g_logger.info("trigger");
        for (int i = 0; i < 4; ++i)
            g_dispatcher.poll();
    });
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(out, "trigger\nERROR: log listener failed: listener broke\n");
}

TEST_F(LoggerListenerTest, RemovedListenerHearsNothingMore)
{
    stdoutOf([] { g_logger.info("queued for the listener"); });
    // The delivery is already queued here, so the check for a listener has to happen when the line
    // is delivered, not just when it is logged.
    g_logger.setOnLog({});
    stdoutOf([] { g_dispatcher.poll(); });
    EXPECT_TRUE(heard.empty());
}

TEST_F(LoggerListenerTest, ServerLogsListEveryLineSinceTheLastClear)
{
    g_logger.setOnLog({});
    g_logger.clearServerLogs();
    EXPECT_EQ(g_logger.getServerLogs(), "");

    const int64 before = std::time(nullptr);
    stdoutOf([] {
        g_logger.info("a");
        g_logger.error("b");
        g_logger.debug("c");
        g_logger.warning("d");
        g_logger.log(static_cast<Fw::LogLevel>(9), "e");
    });
    const int64 after = std::time(nullptr);

    const std::string encoded = g_logger.getServerLogs();
    const std::string text = g_crypt.base64Decode(encoded);
    // The decoded text starts with a time in seconds, up to the first blank; the log lines follow.
    const std::size_t blank = text.find(' ');
    ASSERT_NE(blank, std::string::npos) << text;
    const int64 when = std::stoll(text.substr(0, blank));
    EXPECT_GE(when, before);
    EXPECT_LE(when, after);
    // Debug and warning are both listed as OTHER, and the unknown level 9 as INFO. The prefix of
    // the ordinary log line stays in the message, hence "ERROR ERROR: b".
    EXPECT_EQ(text.substr(blank), " INFO a\nERROR ERROR: b\nOTHER c\nOTHER WARNING: d\nINFO e\n");

    // The encoding is plain base64, as the system's own tool writes it.
    TempDir dir;
    // The stream is a temporary and closes at the end of the statement, so the whole text is in
    // the file before the tool reads it.
    std::ofstream(dir.path() / "text", std::ios::binary) << text;
    // With -w0 the tool does not wrap its output into lines, which the compared text would not
    // have.
    const std::string reference = commandOutput("base64 -w0 '" + dir.file("text") + "'");
    EXPECT_EQ(encoded, reference);

    // A second call repeats the first and adds what came meanwhile.
    stdoutOf([] { g_logger.info("f"); });
    EXPECT_EQ(g_crypt.base64Decode(g_logger.getServerLogs()), text + "INFO f\n");

    // Clearing forgets the server lines, not the history.
    g_logger.clearServerLogs();
    EXPECT_EQ(g_logger.getServerLogs(), "");
    listen();
    g_logger.fireOldMessages();
    // The history may hold lines of earlier tests as well, so positions are counted from the end:
    // the six newest are a to f.
    ASSERT_GE(heard.size(), 6u);
    EXPECT_EQ(heard[heard.size() - 6].message, "a");
    EXPECT_EQ(heard.back().message, "f");
}

// Scripts clear the copy when they send it; one that never does must not
// make it grow without end.
TEST_F(LoggerListenerTest, ServerLogsKeepTheNewestLinesWithinTheirLimit)
{
    g_logger.setOnLog({});
    g_logger.clearServerLogs();
    EXPECT_EQ(g_logger.getServerLogLimit(), Logger::DefaultServerLogLimit);
    g_logger.setServerLogLimit(50);
    stdoutOf([] {
        for (int i = 0; i < 100; ++i)
            g_logger.info(stdext::format("line %02d", i));
    });
    // Seven bytes a line: the seven newest fit in 50.
    std::string text = g_crypt.base64Decode(g_logger.getServerLogs());
    text = text.substr(text.find(' ') + 1);
    std::string expected;
    for (int i = 93; i < 100; ++i)
        expected += stdext::format("INFO line %02d\n", i);
    EXPECT_EQ(text, expected);

    // A line longer than the whole limit is kept alone.
    const std::string longLine(80, 'x');
    // At 80 bytes it exceeds the limit of 50 by itself. All older lines go, but the newest one
    // stays.
    stdoutOf([&] { g_logger.info(longLine); });
    text = g_crypt.base64Decode(g_logger.getServerLogs());
    EXPECT_EQ(text.substr(text.find(' ') + 1), "INFO " + longLine + "\n");

    // The limit belongs to the global logger and would cut the server lines of later tests.
    g_logger.setServerLogLimit(Logger::DefaultServerLogLimit);
    g_logger.clearServerLogs();
}

TEST(Logger, LogFileIsAppendedAndFlushedAtOnce)
{
    TempDir dir;
    const fs::path file = dir.path() / "log.txt";
    std::ofstream(file) << "from an earlier run\n";

    stdoutOf([&] {
        g_logger.setLogFile(file.string());
        g_logger.info("line one");
        g_logger.error("line two");
    });
    // The log file is still open in the logger at this point, so the lines can be read here only
    // because each one was flushed.
    EXPECT_EQ(fileContents(file), "from an earlier run\nline one\nERROR: line two\n");

    // The parent folder does not exist, so the file cannot be created.
    const fs::path unwritable = dir.path() / "missing" / "log.txt";
    const std::string out = stdoutOf([&] {
        g_logger.setLogFile(unwritable.string());
        g_logger.info("stdout only");
    });
    EXPECT_EQ(out, "ERROR: Unable to save log to '" + unwritable.string() + "'\nstdout only\n");
    // The failed call still let go of the earlier file: neither the error nor the line after it
    // was added there.
    EXPECT_EQ(fileContents(file), "from an earlier run\nline one\nERROR: line two\n");
}

// The dying statement runs in a fresh copy of the test program, which finds
// the scratch folder through the environment; only the parent makes and
// removes it.
TEST(LoggerDeathTest, FatalShowsTheBareMessageFlushesAndEndsTheProcess)
{
    // A fresh process per case: one of them dies on a second thread.
    const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the test program anew and runs this test from the top until
    // it reaches its statement, so the setup below runs in parent and child alike.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static constexpr const char* DirVariable = "KESTRUNE_TEST_FATAL_DIR";
    // Stays empty in the child, which therefore does not delete the folder that the parent still
    // has to read.
    std::unique_ptr<TempDir> owned;
    fs::path dir;
    // The variable is set in the parent before any child starts, and children inherit it. Finding
    // it set is how a child knows which folder to use.
    if (const char* inherited = std::getenv(DirVariable)) {
        dir = inherited;
    } else {
        owned = std::make_unique<TempDir>();
        dir = owned->path();
        ::setenv(DirVariable, dir.c_str(), 1);
    }

    struct Case
    {
        const char* name;
        std::function<void()> body;
        const char* shown; // the message box's text, as a pattern
        std::string logFile;
    };
    const Case cases[] = {
        {"main thread inside Lua",
         [] {
             g_logger.info("before the end");
             g_logger.fatal("it is over");
             g_logger.info("after the end");
         },
         "message box: \\[it is over\\]", "before the end\nFATAL ERROR: it is over\nLua Call Stack:\nS\n\n"},
        // No Lua stack: the worker does not own the Lua state.
        {"worker thread",
         [] {
             // The join does not return to the test: fatal ends the whole process from the worker,
             // so the next line must not show up in the file.
             std::thread([] { g_logger.fatal("worker gave up"); }).join();
             g_logger.info("main thread went on");
         },
         "message box: \\[worker gave up\\]", "FATAL ERROR: worker gave up\n"},
        {"inside the listener",
         [] {
             // The hooks set for all cases would add a stack to the fatal line; without them the
             // file holds just the message.
             g_logger.setScriptHooks({});
             g_logger.setOnLog(
                 [](Fw::LogLevel, const std::string& message, int64) { g_logger.fatal("listener heard: " + message); });
             g_logger.info("trigger");
             // The listener runs inside poll, so fatal is called while the logger is in the middle
             // of a delivery.
             g_dispatcher.poll();
             g_logger.info("poll returned");
         },
         "message box: \\[listener heard: trigger\\]", "trigger\nFATAL ERROR: listener heard: trigger\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file, the one trace of the child's log that outlives it.
        const fs::path file = dir / (std::string(c.name) + ".txt");
        EXPECT_EXIT(
            {
                g_logger.setLogFile(file.string());
                g_logger.setFatalErrorHandler([](const std::string& message) {
                    // EXPECT_EXIT matches its pattern against stderr, so the message goes there.
                    // The brackets show that the handler gets the bare text, without the prefix
                    // and stack that the file has.
                    std::fprintf(stderr, "message box: [%s]\n", message.c_str());
                    // This line is missing from each expected file: what is logged after the fatal
                    // line is dropped, even by the handler itself.
                    g_logger.info("logged by the message box");
                });
                LoggerScriptHooks hooks;
                hooks.currentCallStack = [] { return std::string("S\n"); };
                g_logger.setScriptHooks(hooks);
                c.body();
            },
            testing::ExitedWithCode(255), c.shown);
        // Read in the parent once the child has ended, so the fatal line must have been flushed
        // before the exit.
        EXPECT_EQ(fileContents(file), c.logFile);
    }
    // Only the process that made the folder clears the variable, so a later run of this test in
    // the same process makes a new one.
    if (owned)
        ::unsetenv(DirVariable);
}
