/*
 * Checks how addresses, folders and file choices are handed to the desktop's programs, with small
 * shell scripts in the place of xdg-open and zenity. The fixture points PATH at a temporary bin
 * folder and writes the scripts there. The opener's script reports through a FIFO, on which
 * recorded() waits, because the opener may still be running when the call returns. The dialog's
 * script writes a plain file, which is complete once openFileDialog has its answer. The address
 * rules themselves are tested on urlToOpen, without starting anything.
 */
#include "support/platform/platformtesting.h"

#include <framework/platform/platform.h>

#include <support/tempdir.h>
#include <support/capture.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platformtesting;

namespace {

// Stand-ins for the desktop's programs, first in PATH; each records the
// arguments it was given.
class OpenerTest : public testing::Test
{
protected:
    // PATH only needs the text of the path here; the bin folder itself is created in SetUp.
    OpenerTest() : m_path("PATH", (m_dir.path() / "bin").c_str()) {}

    void SetUp() override
    {
        fs::create_directory(m_dir.path() / "bin");
        makeFifo(record());
        // The shell's printf repeats its format for each argument and ends each with a zero byte,
        // so "a b" and "c" arrive as two texts and a blank inside one cannot be taken for a
        // border.
        writeScript(m_dir.file("bin/xdg-open"), "printf '%s\\0' \"$@\" > " + shellQuote(record()));
    }

    std::string record() const { return m_dir.file("record"); }
    std::vector<std::string> recorded()
    {
        // When nobody writes in time, the text below takes the place of the arguments, so the
        // comparison fails with a readable message instead of hanging.
        const std::optional<std::string> text = readFifo(record(), 10000);
        if (!text)
            return {"<nothing was started>"};
        return splitZeroTerminated(*text);
    }

    // A dialog stand-in that records its arguments, prints answer and exits with status.
    void fakeDialog(const std::string& answer, int status)
    {
        // The answer is printed with a line end, which must not become part of the file name the
        // caller gets. Each run overwrites dialog-args, so it holds the arguments of the latest
        // dialog only.
        writeScript(m_dir.file("bin/zenity"), "printf '%s\\0' \"$@\" > " + shellQuote(m_dir.file("dialog-args")) +
                                                  "; printf '%s\\n' " + shellQuote(answer) + "; exit " +
                                                  std::to_string(status));
    }
    std::vector<std::string> dialogArgs() { return splitZeroTerminated(fileContents(m_dir.file("dialog-args"))); }

    // Must stay ahead of m_path, whose value is built from it in the constructor.
    TempDir m_dir;
    ScopedEnv m_path;
};

struct UrlCase
{
    const char* given;
    const char* opened; // empty: nothing is opened
};

const UrlCase UrlCases[] = {
    {"example.com/page", "http://example.com/page"},
    {"www.example.com", "http://www.example.com"},
    {"localhost:8080/x", "http://localhost:8080/x"},
    {"//example.com", "http://example.com"},
    {"http://example.com", "http://example.com"},
    {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
    {"HTTPS://Example.com", "HTTPS://Example.com"},
    {"  http://padded.example  ", "http://padded.example"},
    // A scheme of its own is kept: no "http://https://..." and no other kinds.
    {"ftp://example.com", ""},
    {"file:///etc/passwd", ""},
    {"file:///tmp/x?http://", ""},
    {"javascript:alert(1)", ""},
    {"mailto:someone@example.com", ""},
    {"x-scheme-handler://run", ""},
    {"http://line\nbreak", ""},
    {"http://nul\x01byte", ""},
    {"", ""},
    {"   ", ""},
};

// GoogleTest finds this overload by the argument's type and uses it in messages. Going through
// std::string gives quoted, escaped text, so that a case of blanks or line ends can be seen.
void PrintTo(const UrlCase& c, std::ostream* out)
{
    *out << testing::PrintToString(std::string(c.given));
}

class UrlTest : public testing::TestWithParam<UrlCase>
{
};

} // namespace

TEST_P(UrlTest, OnlyWebAddressesAreOpened)
{
    EXPECT_EQ(Platform::urlToOpen(GetParam().given), GetParam().opened) << GetParam().given;
}

INSTANTIATE_TEST_SUITE_P(Addresses, UrlTest, testing::ValuesIn(UrlCases));

TEST_F(OpenerTest, OpenUrlHandsTheAddressOverAsOneArgument)
{
    // Shell characters reach the opener untouched, inside one argument.
    g_platform.openUrl("example.com/a b;$(id)&c='d'");
    EXPECT_EQ(recorded(), (std::vector<std::string>{"http://example.com/a b;$(id)&c='d'"}));
}

TEST_F(OpenerTest, OpenUrlStartsNothingForARefusedAddress)
{
    g_platform.openUrl("file:///etc/passwd");
    g_platform.openUrl("javascript:alert(1)");
    // An accepted address has to follow the refused ones, since recorded() needs a writer on the
    // FIFO and silence would merely use up its time limit.
    g_platform.openUrl("https://marker.example");
    // Had the refused ones been started, their records would come first.
    EXPECT_EQ(recorded(), (std::vector<std::string>{"https://marker.example"}));
}

TEST_F(OpenerTest, OpenDirOpensFoldersOnlyByTheirFullPath)
{
    // The leading dash would make a relative path look like an option to the opener.
    fs::create_directory(m_dir.path() / "-folder");
    std::ofstream(m_dir.file("file")) << "x";

    const fs::path previous = fs::current_path();
    fs::current_path(m_dir.path());
    const bool opened = g_platform.openDir("-folder");
    // Put back before the assertion, which leaves the function when it fails and would strand
    // later tests in a folder that is about to go.
    fs::current_path(previous);
    ASSERT_TRUE(opened);
    // The temporary folder may itself be reached through a symbolic link, so the expected path is
    // built from its canonical form.
    EXPECT_EQ(recorded(), (std::vector<std::string>{(fs::canonical(m_dir.path()) / "-folder").string()}));

    EXPECT_FALSE(g_platform.openDir(m_dir.file("file")));
    EXPECT_FALSE(g_platform.openDir(m_dir.file("missing")));
    EXPECT_FALSE(g_platform.openDir(""));
}

TEST_F(OpenerTest, OpenDirFailsWithoutAnOpener)
{
    fs::remove(m_dir.file("bin/xdg-open"));
    EXPECT_FALSE(g_platform.openDir(m_dir.path().string()));
}

TEST_F(OpenerTest, FileDialogGetsOneFilterPerTextAndGivesTheChosenFile)
{
    std::ofstream(m_dir.file("chosen file.png")) << "x";
    fakeDialog(m_dir.file("chosen file.png"), 0);
    // The text before the first bar is the filter's name, the part after it the patterns, with
    // semicolons turned into blanks. Without a bar the text serves as both, so "*.txt" becomes
    // "*.txt | *.txt". Whatever follows a second bar is dropped.
    EXPECT_EQ(g_platform.openFileDialog({"Images|*.png;*.bmp", "*.txt", "Scripts|*.lua|ignored"}),
              m_dir.file("chosen file.png"));
    EXPECT_EQ(dialogArgs(), (std::vector<std::string>{"--file-selection", "--file-filter=Images | *.png *.bmp",
                                                      "--file-filter=*.txt | *.txt", "--file-filter=Scripts | *.lua"}));

    fakeDialog(m_dir.file("chosen file.png"), 0);
    g_platform.openFileDialog({});
    EXPECT_EQ(dialogArgs(), (std::vector<std::string>{"--file-selection"}));
}

TEST_F(OpenerTest, FileDialogGivesNothingWhenNothingUsableWasChosen)
{
    std::ofstream(m_dir.file("chosen")) << "x";
    fs::create_directory(m_dir.path() / "folder");
    // The first two cases name a file that exists, so only the exit status can turn them down; the
    // others exit with 0 and fail by their answer.
    const struct
    {
        std::string answer;
        int status;
    } cases[] = {
        {m_dir.file("chosen"), 1},  // canceled
        {m_dir.file("chosen"), 5},  // failed
        {"", 0},                    // nothing printed
        {m_dir.file("missing"), 0}, // the file must exist
        {m_dir.file("folder"), 0},  // and be a file
    };
    for (const auto& c : cases) {
        fakeDialog(c.answer, c.status);
        EXPECT_EQ(g_platform.openFileDialog({"*.txt"}), "") << c.answer << " " << c.status;
    }
    // With no dialog program to start, the result is the same empty text as for a canceled dialog.
    fs::remove(m_dir.file("bin/zenity"));
    EXPECT_EQ(g_platform.openFileDialog({"*.txt"}), "");
}
