#pragma once

#include <framework/stdext/types.h>

#include <string>

#include <csignal>

// The crash report. A fault that nothing handles (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP) is caught on an alternate stack, so a stack overflow is
// reported too; the report (identity, build, the exception under the
// system-neutral codes and names below, the call stack) is appended to
// "crashreport.log" in the current directory and logged, the user is told
// on standard error where it is (no window is opened from inside a crashed
// process), and the process then dies by the same signal as it would have.
//
// A watchdog ends the process by that signal should the report itself hang
// (a crash inside the allocator or while the logger's lock is held elsewhere).
//
// The alternate stack belongs to the thread that installs; a stack overflow
// on another thread ends that process without a report.
class CrashHandler
{
public:
    // Codes and names of the report, by the kind of fault.
    enum : uint32 {
        GuardPage = 0x80000001,
        DatatypeMisalignment = 0x80000002,
        Breakpoint = 0x80000003,
        SingleStep = 0x80000004,
        AccessViolation = 0xC0000005,
        InPageError = 0xC0000006,
        InvalidHandle = 0xC0000008,
        IllegalInstruction = 0xC000001D,
        NoncontinuableException = 0xC0000025,
        InvalidDisposition = 0xC0000026,
        ArrayBoundsExceeded = 0xC000008C,
        FloatDenormalOperand = 0xC000008D,
        FloatDivideByZero = 0xC000008E,
        FloatInexactResult = 0xC000008F,
        FloatInvalidOperation = 0xC0000090,
        FloatOverflow = 0xC0000091,
        FloatStackCheck = 0xC0000092,
        FloatUnderflow = 0xC0000093,
        IntegerDivideByZero = 0xC0000094,
        IntegerOverflow = 0xC0000095,
        PrivilegedInstruction = 0xC0000096,
        StackOverflow = 0xC00000FD,
    };

    // watchdogSeconds: how long the report may take before the process is
    // ended anyway.
    static void install(unsigned watchdogSeconds = 10);
    static void uninstall();

    // The application's name and version as the report gives them; set again
    // whenever they change ("application" and "none" until then).
    static void setApplicationInfo(const std::string& name, const std::string& version);

    // "Unknown exception" for any code not listed above.
    static const char* exceptionName(uint32 code);
    // The code of a fault, from its signal, the signal's details and the
    // interrupted context.
    static uint32 exceptionCode(int signal, const siginfo_t& info, const void* context);

private:
    static void exceptionFilter(int signal, siginfo_t* info, void* context);
};
