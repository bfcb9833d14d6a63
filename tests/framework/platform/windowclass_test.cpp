// GoogleTest comes before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "support/platform/platformtesting.h"
#include "support/platform/x11testing.h"

#include <framework/platform/childprocess.h>
#include <framework/platform/platform.h>

#include <chrono>
#include <csignal>
#include <optional>

#include <X11/Xutil.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platformtesting;

namespace {

// Another program's window: the helper owns it until it is killed.
class WindowOwner
{
public:
    // The child's output is captured because it is the only sign that the window exists.
    WindowOwner(const std::string& windowClass, const char* visibility, const char* owner)
        : m_child(ChildProcess::start(helperPath(), {"window", windowClass, visibility, owner}, true))
    {
        if (!m_child)
            return;
        // It says "ready" once the window is on the server.
        pollfd entry{m_child->outputFd(), POLLIN, 0};
        // The word and its line end are six bytes without a terminator, hence the explicit length.
        // If the child dies early, poll wakes up, read gives 0 and m_ready stays false.
        char line[6] = {};
        m_ready =
            poll(&entry, 1, 10000) == 1 && read(m_child->outputFd(), line, 6) == 6 && std::string(line, 6) == "ready\n";
    }
    ~WindowOwner()
    {
        // Once the child has been waited for, its number may belong to another process, so it must
        // not be signalled again.
        if (m_child && !m_status) {
            kill(m_child->pid(), SIGKILL);
            m_child->wait();
        }
    }

    bool ready() const { return m_ready; }
    // With WNOHANG, waitpid returns 0 at once while the child is still running.
    bool running() { return m_child && !m_status && waitpid(m_child->pid(), nullptr, WNOHANG) == 0; }
    int waitStatus()
    {
        // A child can be waited for only once, so the status is kept for later calls.
        if (!m_status)
            m_status = m_child->wait();
        return *m_status;
    }

private:
    std::optional<ChildProcess> m_child;
    std::optional<int> m_status;
    bool m_ready = false;
};

std::string uniqueClass(const char* what)
{
    // The process id keeps test runs on the same display apart: "hidden" in process 123 ends in
    // "-hidden-123".
    return std::string("kestrune-") + what + "-" + std::to_string(getpid());
}

Window findTopLevel(Display* display, const std::string& windowClass)
{
    // Only direct children of the root window are searched, and the first match ends the search.
    // The result is 0, which is no valid window, when none matches.
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        XClassHint hint{};
        // A window without a class gives 0 here and is passed over. On success both strings belong
        // to the caller, so they are freed whether or not the class matched.
        if (XGetClassHint(display, children[i], &hint)) {
            if (windowClass == hint.res_class)
                found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (children)
        XFree(children);
    return found;
}

class WindowClassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests can use the display
        // without asking again.
        if (!std::getenv("DISPLAY") || !m_watcher.ok())
            GTEST_SKIP() << "needs a display";
    }

    XWatcher m_watcher;
};

} // namespace

TEST_F(WindowClassTest, KillProcessEndsTheOwnerOfAMappedOrHiddenWindow)
{
    for (const char* visibility : {"mapped", "hidden"}) {
        const std::string windowClass = uniqueClass(visibility);
        WindowOwner owner(windowClass, visibility, "pid");
        ASSERT_TRUE(owner.ready()) << visibility;
        // Taken while the window exists, since it can no longer be looked up by class after the
        // kill.
        const Window window = findTopLevel(m_watcher.display(), windowClass);
        ASSERT_NE(window, 0u);

        EXPECT_TRUE(g_platform.isProcessRunning(windowClass)) << visibility;
        EXPECT_TRUE(g_platform.killProcess(windowClass)) << visibility;
        // Waits for the end of the owner and shows that SIGKILL ended it, rather than an exit of
        // its own.
        const int status = owner.waitStatus();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << visibility;
        // Once the server has let the window go, nothing is found any more.
        ASSERT_TRUE(m_watcher.waitForDestroyed(window, 10000));
        EXPECT_FALSE(g_platform.isProcessRunning(windowClass)) << visibility;
        EXPECT_FALSE(g_platform.killProcess(windowClass)) << visibility;
    }
}

TEST_F(WindowClassTest, AnOwnerThatCannotBeToldIsLeftAlone)
{
    // Without _NET_WM_PID the owner is unknown; on another host its number
    // would name some unrelated local process.
    for (const char* how : {"nopid", "remote"}) {
        const std::string windowClass = uniqueClass(how);
        WindowOwner owner(windowClass, "mapped", how);
        ASSERT_TRUE(owner.ready()) << how;
        // Being found takes just a window of that class; being killed also takes an owner that can
        // be named, so the two answers differ here.
        EXPECT_TRUE(g_platform.isProcessRunning(windowClass)) << how;
        EXPECT_FALSE(g_platform.killProcess(windowClass)) << how;
        EXPECT_TRUE(owner.running()) << how;
    }
}

TEST_F(WindowClassTest, AClassNoWindowHasFindsNothing)
{
    // An open window gives the search something to turn down.
    WindowOwner owner(uniqueClass("other"), "mapped", "pid");
    ASSERT_TRUE(owner.ready());
    // "othe" differs from the open window's class by one letter, so a near match would show up.
    for (const std::string& name : {uniqueClass("absent"), uniqueClass("othe"), std::string()}) {
        EXPECT_FALSE(g_platform.isProcessRunning(name)) << name;
        EXPECT_FALSE(g_platform.killProcess(name)) << name;
    }
    EXPECT_TRUE(owner.running());
}

TEST(WindowClass, WithoutADisplayNothingIsFound)
{
    // A plain test without the fixture, which would skip it on a machine that has no display.
    ScopedEnv display("DISPLAY", nullptr);
    EXPECT_FALSE(g_platform.isProcessRunning("anything"));
    EXPECT_FALSE(g_platform.killProcess("anything"));
}
