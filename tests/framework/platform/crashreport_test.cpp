/*
 * Crashes a helper program on purpose and checks what it leaves behind: the signal it dies by, the
 * text in crashreport.log and what it prints. The crash() helper runs it as a child process, so
 * the fault cannot take the test runner down, and returns the wait status with the output. The
 * tests then read the report back from their own temporary folder and match it line by line. A
 * table of faults drives the parameterized test; the tests after it cover frame naming, repeated
 * crashes, a report that cannot be saved and one that hangs.
 */
#include "support/platform/platformtesting.h"

#include <framework/platform/childprocess.h>

#include <support/tempdir.h>
#include <support/capture.h>
#include <support/lines.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace platformtesting;

namespace {

struct Crash
{
    // A raw wait status, to be read with WIFSIGNALED and WTERMSIG and not as an exit code. The 0
    // left when the helper does not start reads as a normal exit, so the signal checks fail then
    // too.
    int status = 0;
    std::string output; // what it printed and logged
};

// Runs the helper until it crashes the way asked, in the given folder.
Crash crash(const std::string& kind, const fs::path& folder, const std::string& how = "")
{
    // Under the sanitizers, the faults must reach our handler, not theirs.
    ScopedEnv asan("ASAN_OPTIONS", "handle_segv=0:handle_sigfpe=0:handle_sigbus=0:handle_sigill=0:detect_leaks=0");
    std::optional<ChildProcess> child = ChildProcess::start(helperPath(), {"crash", kind, folder.string(), how}, true);
    if (!child)
        return {};
    Crash result;
    result.output = child->readOutput(1 << 20);
    result.status = child->wait();
    return result;
}

std::string readReport(const fs::path& folder)
{
    return fileContents(folder / "crashreport.log");
}

// Only a line equal to the heading counts, so the same words inside a longer line add nothing.
int countReports(const std::string& text)
{
    int count = 0;
    for (const std::string& line : splitLines(text))
        count += line == "== application crashed";
    return count;
}

// "    N: module [0xADDRESS]" or "    N: module(symbol+0xdisplacement) [0xADDRESS]".
const std::regex FrameLine(R"(    (\d+): \S.*( \[0x[0-9A-F]{16}\]|\(.+\+(0x[0-9a-f]+|0)\) \[0x[0-9A-F]{16}\]))");

// Checks one whole report: its fixed lines in order, then frames, then the empty line.
void expectReport(const std::vector<std::string>& report, const std::string& exceptionLine)
{
    // The smallest report is 11 fixed lines, one frame and the closing empty line. This check must
    // come first because the loops below index the lines directly; when it fails it leaves only
    // this function, and the calling test goes on.
    ASSERT_GE(report.size(), 13u);
    const std::regex heading[] = {
        std::regex("== application crashed"),
        std::regex("app name: Kestrune"),
        std::regex("app version: 1\\.0"),
        std::regex("build compiler: msvc12"),
        std::regex("build date: [A-Z][a-z]{2} [ 123][0-9] [0-9]{4}"),
        std::regex("build type: RelWithDebInfo"),
#ifdef KESTRUNE_GLES
        std::regex("build revision: 0 \\(master\\)"),
#else
        std::regex("build revision: 0 \\(develop\\)"),
#endif
        std::regex("crash date: [A-Z][a-z]{2} [0-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]"),
        std::regex(std::regex_replace(exceptionLine, std::regex(R"([()])"), R"(\$&)")),
        std::regex("exception address: 0x[0-9a-f]{8,16}"),
        std::regex("  backtrace:"),
    };
    // regex_match needs the whole line to fit, so extra text at either end fails. The exception
    // line is given as plain text, which is why its brackets are escaped above: "(0xc0000005)"
    // becomes "\(0xc0000005\)".
    for (std::size_t i = 0; i < std::size(heading); ++i)
        EXPECT_TRUE(std::regex_match(report[i], heading[i])) << "line " << i + 1 << ": " << report[i];
    std::size_t frames = 0;
    // Stops one short of the end, because the last element is the empty line checked after the
    // loop.
    for (std::size_t i = std::size(heading); i + 1 < report.size(); ++i) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(report[i], match, FrameLine)) << report[i];
        EXPECT_EQ(match[1].str(), std::to_string(frames)) << "frames are numbered from 0: " << report[i];
        ++frames;
    }
    EXPECT_GE(frames, 1u);
    EXPECT_EQ(report.back(), "");
}

// One way to crash, with the signal the process must die by and the exception line its report must
// hold.
struct CrashCase
{
    const char* kind;
    int signal;
    const char* exceptionLine;
};

// The exception lines use Windows names and codes, although the process dies by a POSIX signal.
// The signal alone does not settle the line: "null" and "stack" both end in SIGSEGV, and "divide"
// and "float" both in SIGFPE, yet each needs its own text.
const CrashCase CrashCases[] = {
    {"divide", SIGFPE, "exception: Integer divide by zero (0xc0000094)"},
    {"float", SIGFPE, "exception: Float divide by zero (0xc000008e)"},
    {"null", SIGSEGV, "exception: Access violation (0xc0000005)"},
    {"stack", SIGSEGV, "exception: Stack overflow (0xc00000fd)"},
    {"illegal", SIGILL, "exception: Illegal instruction (0xc000001d)"},
    {"breakpoint", SIGTRAP, "exception: Breakpoint (0x80000003)"},
    {"bus", SIGBUS, "exception: In page error (0xc0000006)"},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of CrashCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const CrashCase& c, std::ostream* out)
{
    *out << c.kind;
}

class CrashReportTest : public testing::TestWithParam<CrashCase>
{
};

} // namespace

TEST_P(CrashReportTest, FaultLeavesAReportAndDiesByItsSignal)
{
    TempDir dir;
    const Crash result = crash(GetParam().kind, dir.path());
    // WTERMSIG means something only when WIFSIGNALED is true, hence the order. A handler that
    // ended the process with a plain exit would fail here.
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == GetParam().signal)
        << "status " << result.status << "\n"
        << result.output;

    const std::string report = readReport(dir.path());
    EXPECT_EQ(countReports(report), 1);
    expectReport(splitLines(report), GetParam().exceptionLine);

    const std::string path = (dir.path() / "crashreport.log").string();
    EXPECT_NE(result.output.find("The application has crashed.\n\nA crash report has been written to:\n" + path + "\n"),
              std::string::npos)
        << result.output;
    // The log has the report and where it went.
    EXPECT_NE(result.output.find(report.substr(0, report.size() - 1)), std::string::npos);
    EXPECT_NE(result.output.find("Crash report saved to file " + path + "\n"), std::string::npos);
}

// The kind becomes the end of the test's name, as in
// Faults/CrashReportTest.FaultLeavesAReportAndDiesByItsSignal/divide, so kinds must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Faults, CrashReportTest, testing::ValuesIn(CrashCases),
                         [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.kind); });

TEST(CrashReport, FramesStartAtTheFaultAndNameWhatHasASymbol)
{
    TempDir dir;
    crash("null", dir.path());
    const std::vector<std::string> report = splitLines(readReport(dir.path()));
    // One line more than the general minimum, since two frames are read here: report[9] is the
    // exception address, and report[11] and report[12] are frames 0 and 1.
    ASSERT_GE(report.size(), 14u);
    const std::string address = report[9].substr(std::string("exception address: 0x").size());

    // The faulting function is not exported: module and address only, and
    // the address is where the fault happened, not inside the handler.
    const std::regex bare("    0: " + helperPath() + R"( \[0x0*([0-9A-F]+)\])");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(report[11], match, bare)) << report[11];
    std::string upper = address;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The exception address is in lower case and may be shorter, while a frame shows 16 upper-case
    // digits. Both sides are brought to upper case without leading zeros, so 0x00401a2b and
    // 0x0000000000401A2B both compare as 401A2B.
    EXPECT_EQ(match[1].str(), upper.substr(upper.find_first_not_of('0')));

    // Its exported caller is named, demangled, with its displacement.
    const std::regex named("    1: " + helperPath() + R"(\(helperEnterFault\(int\)\+0x[0-9a-f]+\) \[0x[0-9A-F]{16}\])");
    EXPECT_TRUE(std::regex_match(report[12], named)) << report[12];
}

TEST(CrashReport, LaterCrashesAppendTheirReports)
{
    TempDir dir;
    crash("divide", dir.path());
    crash("null", dir.path());
    const std::string text = readReport(dir.path());
    EXPECT_EQ(countReports(text), 2);
    // The search starts at 1 to step over the first report's heading at position 0. Cutting the
    // text there leaves two parts that must each pass as a whole report, closing empty line
    // included.
    const std::size_t second = text.find("== application crashed", 1);
    ASSERT_NE(second, std::string::npos);
    expectReport(splitLines(text.substr(0, second)), "exception: Integer divide by zero (0xc0000094)");
    expectReport(splitLines(text.substr(second)), "exception: Access violation (0xc0000005)");
}

TEST(CrashReport, AReportThatCannotBeSavedIsSaidToBeLost)
{
    TempDir dir;
    // Nothing can be appended to a folder.
    fs::create_directory(dir.path() / "crashreport.log");
    const Crash result = crash("null", dir.path());
    // Failing to save must not change how the process dies.
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGSEGV);
    EXPECT_NE(result.output.find("ERROR: Failed to save crash report!"), std::string::npos) << result.output;
    EXPECT_NE(
        result.output.find("The crash report could not be written to:\n" + (dir.path() / "crashreport.log").string()),
        std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("has been written"), std::string::npos);
    // The report still reached the log.
    EXPECT_NE(result.output.find("exception: Access violation (0xc0000005)"), std::string::npos);
}

TEST(CrashReport, AReportThatHangsStillEndsTheProcessByItsSignal)
{
    TempDir dir;
    // The logger's lock stays with another thread, so logging the report
    // never returns; the watchdog ends the process after its second.
    const Crash result = crash("null", dir.path(), "logger-held");
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGSEGV) << result.status;
    // The file holds its report even though logging never returns, so saving cannot depend on the
    // log. The message below must get out as well.
    EXPECT_EQ(countReports(readReport(dir.path())), 1);
    EXPECT_NE(result.output.find("A crash report has been written to:"), std::string::npos) << result.output;
}
