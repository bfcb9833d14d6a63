// A child program for the platform tests. It does, on request, what a test
// cannot do inside its own process: crash, own a window until it is killed,
// or report how it was started.
//
//   platform_helper crash <divide|float|null|illegal|breakpoint|stack|bus> <folder> [logger-held]
//   platform_helper window <class> <mapped|hidden> <pid|nopid|remote>
//   platform_helper argv <output file> [arguments...]
//   platform_helper cmdline [arguments...]

#include <framework/core/logger.h>
#include <framework/platform/crashhandler.h>
#include <framework/platform/platform.h>

#include <cfenv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <climits>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int* volatile s_nowhere = nullptr;
// Both volatile: the compiler may neither fold the division nor know its divisor.
volatile int s_zero = 0;
volatile int s_hundred = 100;

// Kept out of the dynamic symbol table on purpose: the frame of the fault
// must show the form without a symbol.
__attribute__((noinline)) int fault(const std::string& kind)
{
    if (kind == "divide")
        return s_hundred / s_zero;
    if (kind == "float") {
        feenableexcept(FE_DIVBYZERO);
        volatile double zero = s_zero;
        return static_cast<int>(1.0 / zero);
    }
    if (kind == "null") {
        *s_nowhere = 42;
        return 0;
    }
    if (kind == "illegal")
        __builtin_trap();
    if (kind == "breakpoint") {
#if defined(__x86_64__) || defined(__i386__)
        __asm__ volatile("int3");
#elif defined(__aarch64__)
        __asm__ volatile("brk #0");
#endif
        return 0;
    }
    if (kind == "bus") {
        // A mapped page past the end of an empty file cannot be read in.
        const int fd = memfd_create("empty", 0);
        auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        return page[0];
    }
    return -1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

int windowMode(const std::string& windowClass, bool mapped, const std::string& owner)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    XClassHint hint{const_cast<char*>(windowClass.c_str()), const_cast<char*>(windowClass.c_str())};
    XSetClassHint(display, window, &hint);

    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof(host) - 1);
    std::string machine = owner == "remote" ? std::string("elsewhere.invalid") : std::string(host);
    char* machineText = machine.data();
    XTextProperty machineProperty{};
    XStringListToTextProperty(&machineText, 1, &machineProperty);
    XSetWMClientMachine(display, window, &machineProperty);
    XFree(machineProperty.value);
    if (owner != "nopid") {
        const long pid = getpid();
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    if (mapped)
        XMapWindow(display, window);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    // Lives until it is killed.
    for (;;)
        pause();
}

// Another thread keeps the logger's lock for good (it is showing the box of
// a fatal line that nobody closes), so the report's own log line hangs.
void holdTheLogger()
{
    CrashHandler::install(1);
    g_platform.init();
    std::promise<void> entered;
    g_platform.setMessageBoxHook([&entered](const std::string&, const std::string&) {
        entered.set_value();
        for (;;)
            pause();
    });
    std::thread([] { g_logger.fatal("holding the logger"); }).detach();
    entered.get_future().wait();
}

} // namespace

// In the dynamic symbol table: the frame above the fault shows its name.
__attribute__((noinline)) int helperEnterFault(int kind);

std::vector<std::string> s_kinds;

int helperEnterFault(int kind)
{
    if (s_kinds[kind] == "stack")
        return recurse(0);
    return fault(s_kinds[kind]) + 1;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    if (mode == "crash" && argc >= 4) {
        // The report goes to the current folder; what the crash prints goes
        // to standard output with the rest, where the test reads it.
        if (chdir(argv[3]) != 0)
            return 2;
        dup2(STDOUT_FILENO, STDERR_FILENO);
        // A dying test child must not leave core files behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        CrashHandler::setApplicationInfo("Kestrune", "1.0");
        if (argc >= 5 && std::string(argv[4]) == "logger-held")
            holdTheLogger();
        else
            CrashHandler::install();
        s_kinds.push_back(argv[2]);
        return helperEnterFault(0);
    }
    if (mode == "window" && argc >= 5)
        return windowMode(argv[2], std::string(argv[3]) == "mapped", argv[4]);
    if (mode == "argv" && argc >= 3) {
        std::ofstream out(argv[2], std::ios::binary);
        for (int i = 3; i < argc; ++i)
            out << argv[i] << '\0';
        return out ? 0 : 1;
    }
    if (mode == "cmdline") {
        std::vector<std::string> args = {"unchanged"};
        g_platform.processArgs(args);
        for (const std::string& arg : args)
            std::fwrite(arg.c_str(), 1, arg.size() + 1, stdout);
        return 0;
    }
    return 2;
}
