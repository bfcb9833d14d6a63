#include "crashhandler.h"
#include "buildinfo.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr int FaultSignalCount = sizeof(FaultSignals) / sizeof(FaultSignals[0]);
constexpr std::size_t AlternateStackSize = 256 * 1024;
constexpr int MaxFrames = 128;
constexpr std::size_t MaxSymbolName = 254;
// A write this near the stack pointer that faults ran into the stack's guard.
constexpr uintptr_t StackOverflowReach = 64 * 1024;

struct sigaction s_previousActions[FaultSignalCount];
bool s_installed = false;
void* s_alternateStack = nullptr;

// The report is put together without the allocator where that is possible,
// since the fault may have left the allocator's locks held.
char s_appName[256] = "application";
char s_appVersion[64] = "none";
char s_exePath[PATH_MAX] = "Unknown";
char s_report[64 * 1024];

unsigned s_watchdogSeconds = 10;
std::atomic<long> s_handlingThread{0};
volatile sig_atomic_t s_faultSignal = 0;

// A report of fixed capacity; what does not fit is cut.
class ReportText
{
public:
    ReportText(char* buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) { m_buffer[0] = '\0'; }

    __attribute__((format(printf, 2, 3))) void appendf(const char* format, ...)
    {
        if (m_size + 1 >= m_capacity)
            return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(m_buffer + m_size, m_capacity - m_size, format, args);
        va_end(args);
        if (n > 0)
            m_size = std::min(m_capacity - 1, m_size + static_cast<std::size_t>(n));
    }

    const char* data() const { return m_buffer; }
    std::size_t size() const { return m_size; }

private:
    char* m_buffer;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

void copyText(char* target, std::size_t capacity, const std::string& text)
{
    const std::size_t n = std::min(capacity - 1, text.size());
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

uintptr_t programCounter(const void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

uintptr_t stackPointer(const void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
    (void)uc;
    return 0;
#endif
}

long currentThread()
{
    return static_cast<long>(syscall(SYS_gettid));
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

// Ends the process by the fault's own signal, as it would have ended
// without the report.
void dieBySignal(int signal)
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    raise(signal);
    // Inside the handler the signal is blocked; unblocking delivers it now.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

extern "C" void onWatchdog(int)
{
    dieBySignal(s_faultSignal);
}

void startWatchdog(int signal)
{
    s_faultSignal = signal;
    struct sigaction action
    {
    };
    action.sa_handler = &onWatchdog;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(s_watchdogSeconds);
}

const char* modulePath(const Dl_info& info, const link_map* map)
{
    // The loader knows the main program by an empty name.
    if (map && map->l_name && map->l_name[0] == '\0')
        return s_exePath;
    if (info.dli_fname && info.dli_fname[0] != '\0')
        return info.dli_fname;
    return "Unknown";
}

void stackTrace(const void* context, ReportText& out)
{
    void* frames[MaxFrames];
    const int count = backtrace(frames, MaxFrames);
    // The first frames are this handler's own; the walk starts where the
    // fault happened.
    const uintptr_t pc = programCounter(context);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(frames[i]) == pc) {
            first = i;
            break;
        }
    }

    static char* demangled = nullptr;
    static std::size_t demangledSize = 0;
    for (int i = first; i < count; ++i) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
        // Above the faulting frame each address is a return address, which can
        // lie past the end of its caller; the byte before it does not.
        const uintptr_t lookup = (i == first) ? address : address - 1;
        Dl_info info{};
        link_map* map = nullptr;
        const bool found =
            dladdr1(reinterpret_cast<void*>(lookup), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0;
        const char* module = found ? modulePath(info, map) : "Unknown";
        const int number = i - first;
        if (found && info.dli_sname && info.dli_saddr) {
            int status = -1;
            char* readable = abi::__cxa_demangle(info.dli_sname, demangled, &demangledSize, &status);
            const char* name = info.dli_sname;
            if (status == 0 && readable) {
                demangled = readable;
                name = readable;
            }
            const unsigned long displacement =
                static_cast<unsigned long>(address - reinterpret_cast<uintptr_t>(info.dli_saddr));
            out.appendf("    %d: %s(%.*s+%#0lx) [0x%016lX]\n", number, module, static_cast<int>(MaxSymbolName), name,
                        displacement, static_cast<unsigned long>(address));
        } else {
            out.appendf("    %d: %s [0x%016lX]\n", number, module, static_cast<unsigned long>(address));
        }
    }
}

} // namespace

void CrashHandler::install(unsigned watchdogSeconds)
{
    s_watchdogSeconds = std::max(1u, watchdogSeconds);
    if (s_installed)
        return;

    if (!s_alternateStack) {
        void* stack = mmap(nullptr, AlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack != MAP_FAILED)
            s_alternateStack = stack;
    }
    if (s_alternateStack) {
        stack_t alternate{};
        alternate.ss_sp = s_alternateStack;
        alternate.ss_size = AlternateStackSize;
        sigaltstack(&alternate, nullptr);
    }

    const ssize_t n = readlink("/proc/self/exe", s_exePath, sizeof(s_exePath) - 1);
    if (n > 0)
        s_exePath[n] = '\0';

    // The first stack walk loads the unwinder and the first local time reads
    // the zone files; both are done here rather than inside a crash.
    void* warmUp[2];
    backtrace(warmUp, 2);
    (void)stdext::date_time_string();

    struct sigaction action
    {
    };
    action.sa_sigaction = &CrashHandler::exceptionFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < FaultSignalCount; ++i)
        sigaction(FaultSignals[i], &action, &s_previousActions[i]);
    s_installed = true;
}

void CrashHandler::uninstall()
{
    if (!s_installed)
        return;
    for (int i = 0; i < FaultSignalCount; ++i)
        sigaction(FaultSignals[i], &s_previousActions[i], nullptr);
    s_installed = false;
}

void CrashHandler::setApplicationInfo(const std::string& name, const std::string& version)
{
    copyText(s_appName, sizeof(s_appName), name);
    copyText(s_appVersion, sizeof(s_appVersion), version);
}

const char* CrashHandler::exceptionName(uint32 code)
{
    switch (code) {
    case GuardPage:
        return "Guard page";
    case DatatypeMisalignment:
        return "Datatype misalignment";
    case Breakpoint:
        return "Breakpoint";
    case SingleStep:
        return "Single step";
    case AccessViolation:
        return "Access violation";
    case InPageError:
        return "In page error";
    case InvalidHandle:
        return "Invalid handle";
    case IllegalInstruction:
        return "Illegal instruction";
    case NoncontinuableException:
        return "Noncontinuable exception";
    case InvalidDisposition:
        return "Invalid disposition";
    case ArrayBoundsExceeded:
        return "Array bounds exceeded";
    case FloatDenormalOperand:
        return "Float denormal operand";
    case FloatDivideByZero:
        return "Float divide by zero";
    case FloatInexactResult:
        return "Float inexact result";
    case FloatInvalidOperation:
        return "Float invalid operation";
    case FloatOverflow:
        return "Float overflow";
    case FloatStackCheck:
        return "Float stack check";
    case FloatUnderflow:
        return "Float underflow";
    case IntegerDivideByZero:
        return "Integer divide by zero";
    case IntegerOverflow:
        return "Integer overflow";
    case PrivilegedInstruction:
        return "Privileged instruction";
    case StackOverflow:
        return "Stack overflow";
    default:
        return "Unknown exception";
    }
}

uint32 CrashHandler::exceptionCode(int signal, const siginfo_t& info, const void* context)
{
    switch (signal) {
    case SIGSEGV: {
        const uintptr_t address = reinterpret_cast<uintptr_t>(info.si_addr);
        const uintptr_t sp = context ? stackPointer(context) : 0;
        const uintptr_t distance = address > sp ? address - sp : sp - address;
        if (info.si_code > 0 && sp != 0 && distance < StackOverflowReach)
            return StackOverflow;
        return AccessViolation;
    }
    case SIGBUS:
        // A misaligned access, or a page of a mapped file that cannot be read in.
        return info.si_code == BUS_ADRALN ? DatatypeMisalignment : InPageError;
    case SIGFPE:
        switch (info.si_code) {
        case FPE_INTOVF:
            return IntegerOverflow;
        case FPE_FLTDIV:
            return FloatDivideByZero;
        case FPE_FLTOVF:
            return FloatOverflow;
        case FPE_FLTUND:
            return FloatUnderflow;
        case FPE_FLTRES:
            return FloatInexactResult;
        case FPE_FLTINV:
            return FloatInvalidOperation;
        case FPE_FLTSUB:
            return ArrayBoundsExceeded;
        default:
            return IntegerDivideByZero;
        }
    case SIGILL:
        return (info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG) ? PrivilegedInstruction : IllegalInstruction;
    case SIGTRAP:
        return info.si_code == TRAP_TRACE ? SingleStep : Breakpoint;
    default:
        return 0;
    }
}

void CrashHandler::exceptionFilter(int signal, siginfo_t* info, void* context)
{
    // One report per process. The thread that crashes inside the report dies
    // at once; other threads that crash meanwhile wait for the first to end
    // the process.
    long expected = 0;
    const long self = currentThread();
    if (!s_handlingThread.compare_exchange_strong(expected, self)) {
        if (expected == self)
            dieBySignal(signal);
        else
            for (;;)
                pause();
        return;
    }
    startWatchdog(signal);

    const uint32 code = exceptionCode(signal, *info, context);
    ReportText report(s_report, sizeof(s_report));
    report.appendf("== application crashed\n");
    report.appendf("app name: %s\n", s_appName);
    report.appendf("app version: %s\n", s_appVersion);
    report.appendf("build compiler: %s\n", BuildInfo::compiler);
    report.appendf("build date: %s\n", BuildInfo::date());
    report.appendf("build type: %s\n", BuildInfo::type);
    report.appendf("build revision: %s (%s)\n", BuildInfo::revision, BuildInfo::commit);
    report.appendf("crash date: %s\n", stdext::date_time_string().c_str());
    report.appendf("exception: %s (0x%08lx)\n", exceptionName(code), static_cast<unsigned long>(code));
    report.appendf("exception address: 0x%08lx\n", static_cast<unsigned long>(programCounter(context)));
    report.appendf("  backtrace:\n");
    stackTrace(context, report);
    report.appendf("\n");

    // The file and the user come before the logger: should the logger's lock
    // be held by the thread that crashed elsewhere, the report is safe already.
    char dir[PATH_MAX];
    char path[PATH_MAX + 32];
    if (getcwd(dir, sizeof(dir)))
        std::snprintf(path, sizeof(path), "%s/crashreport.log", dir);
    else
        std::snprintf(path, sizeof(path), "crashreport.log");
    bool saved = false;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const bool written = writeAll(fd, report.data(), report.size());
        saved = close(fd) == 0 && written;
    }

    writeText(STDERR_FILENO, "Application crashed\n");
    writeText(STDERR_FILENO, saved ? "The application has crashed.\n\nA crash report has been written to:\n"
                                   : "The application has crashed.\n\nThe crash report could not be written to:\n");
    writeText(STDERR_FILENO, path);
    writeText(STDERR_FILENO, "\n");

    g_logger.info(std::string(report.data(), report.size()));
    if (saved)
        g_logger.info(stdext::format("Crash report saved to file %s", path));
    else
        g_logger.error("Failed to save crash report!");

    dieBySignal(signal);
}
