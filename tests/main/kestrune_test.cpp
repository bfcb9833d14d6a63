/*
 * Runs the built program as a child process and judges it by its output, exit code, windows and
 * saved files. Fixture modules are copied to "plain", changed where a test needs it and built into
 * "data", and the program starts in the folder that holds both. A test that sends a signal first
 * waits for a line that shows how far the program has come. Calling wait reads the remaining
 * output, so checks on the complete output come after it. Where a message box is expected, it has
 * to be dismissed before wait, as the process stays until the box is closed.
 */
#include "kestrunerun.h"

#include <support/capture.h>
#include <support/lines.h>
#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

const std::string Fixtures = KESTRUNE_TEST_DATA "/main";

// The lines of the output that hold any of the texts, in output order.
std::vector<std::string> linesWith(const std::string& out, const std::vector<std::string>& texts)
{
    // Whole lines are returned in output order, so comparing the result with the texts themselves
    // checks presence, order, repeats and stray words around a text at once.
    std::vector<std::string> result;
    for (const std::string& line : splitLines(out)) {
        for (const std::string& text : texts) {
            if (line.find(text) != std::string::npos) {
                result.push_back(line);
                // A line that holds two of the texts is still taken once.
                break;
            }
        }
    }
    return result;
}

// Counts occurrences, not lines: two in one line count as two. The search goes on one character
// after each hit, so overlapping hits count too.
int count(const std::string& out, const std::string& text)
{
    int n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        ++n;
    return n;
}

// A folder with "data" built from the fixtures; edit changes the plain copy first.
class ProgramTest : public ::testing::Test
{
protected:
    // Call it once in a test: a second copy into the same "plain" would throw on the files already
    // there. The edit has to come before the build, which reads the plain copy.
    void buildData(const std::function<void(const fs::path&)>& edit = {})
    {
        const fs::path plain = m_dir.path() / "plain";
        fs::copy(Fixtures, plain, fs::copy_options::recursive);
        // Calling an empty std::function would throw, and the default argument is one.
        if (edit)
            edit(plain);
        buildDataDirectory(plain.string(), m_dir.file("data"));
    }

    // Both the working directory and the HOME of the program, so logs and saved settings land
    // here. Two runs in one test share it, which lets the second see what the first saved.
    TempDir m_dir;
};

// The order in which the modules are expected to load; unloading is expected in exactly the
// reverse order.
const std::vector<std::string> LoadOrder{"band_a", "corelib", "gamelib", "early",          "band_b",
                                         "client", "probe",   "band_c",  "game_interface", "band_d"};

} // namespace

TEST_F(ProgramTest, StartsInBandsRunsAndShutsDownInOrder)
{
    buildData();
    KestruneRun run(m_dir.path().string(), {"--exit-on-fps", "second"});
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    const std::string& out = run.out();

    EXPECT_NE(out.find("Startup options:  --exit-on-fps second\n"), std::string::npos) << out;
    EXPECT_NE(out.find("probe maxFps 1000 0"), std::string::npos);

    std::vector<std::string> loads, unloads;
    for (const std::string& name : LoadOrder) {
        loads.push_back(name + " onLoad");
        unloads.push_back(name + " onUnload");
    }
    EXPECT_EQ(linesWith(out, loads), loads) << out;
    // These two fixture modules must stay unloaded, so not one line may match.
    EXPECT_EQ(linesWith(out, {"never onLoad", "deep onLoad"}), std::vector<std::string>{});

    const std::vector<std::string> lifecycle{"probe onRun", "probe onExit", "probe onTerminate"};
    EXPECT_EQ(linesWith(out, lifecycle), lifecycle) << out;
    // Whether a turn's fps refresh or its frame time comes first depends on
    // how long start-up took; both come between onRun and onExit.
    for (const char* event : {"probe onFps number", "probe onFrameTimeUpdate number"}) {
        // A missing event gives npos, the largest value: it would pass this check but fail the
        // next one, so the pair also proves that the event happened.
        EXPECT_LT(out.find("probe onRun"), out.find(event)) << event;
        EXPECT_LT(out.find(event), out.find("probe onExit")) << event;
    }
    EXPECT_LT(out.find("game_interface onLoad"), out.find("probe onRun"));
    EXPECT_LT(out.find("probe onTerminate"), out.find("band_d onUnload"));

    // The last module loaded goes first: band_d, game_interface, band_c and so on down to band_a.
    std::vector<std::string> reversed(unloads.rbegin(), unloads.rend());
    EXPECT_EQ(linesWith(out, unloads), reversed) << out;

    // Saved through the dispatcher at shut-down, enciphered, in the write directory.
    const std::string saved = decipheredFile(m_dir.file(".bryx/config.kcx"));
    EXPECT_NE(saved.find("probe-saved: yes"), std::string::npos) << saved;
    EXPECT_NE(saved.find("probe-setting: from-data"), std::string::npos) << saved;
    EXPECT_TRUE(fs::exists(m_dir.file("log.txt")));
}

TEST_F(ProgramTest, SigintClosesOnceAndExitsCleanly)
{
    buildData();
    KestruneRun run(m_dir.path().string(), {});
    // Without this wait the signal could arrive while modules are still loading, which is a
    // different case with its own test below.
    ASSERT_TRUE(run.waitForLine("probe onRun")) << run.out();
    run.signal(SIGINT);
    // The second signal may merge with the first while that is pending, or arrive during the
    // close. Either way a single onClose is expected.
    run.signal(SIGINT);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_EQ(count(run.out(), "probe onClose"), 1) << run.out();
    const std::vector<std::string> order{"probe onClose", "probe onExit", "probe onTerminate", "corelib onUnload"};
    EXPECT_EQ(linesWith(run.out(), order), order);
}

TEST_F(ProgramTest, OnCloseReturningTrueKeepsRunning)
{
    buildData();
    KestruneRun run(m_dir.path().string(), {"--keep-open"});
    ASSERT_TRUE(run.waitForLine("probe onRun")) << run.out();
    run.signal(SIGINT);
    // No second signal is sent, so the program has to end by itself after the refused close.
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    const std::vector<std::string> order{"probe onClose", "probe still running", "probe onExit"};
    EXPECT_EQ(linesWith(run.out(), order), order) << run.out();
    EXPECT_EQ(count(run.out(), "probe onClose"), 1);
}

TEST_F(ProgramTest, AfterAVetoedCloseTheNextSignalIsANewCloseAndTheSettingsAreSaved)
{
    buildData();
    KestruneRun run(m_dir.path().string(), {"--veto-first-close"});
    ASSERT_TRUE(run.waitForLine("probe onRun")) << run.out();
    run.signal(SIGINT);
    // The veto has to be over before the next signal: one that arrives during a close does not
    // start another, as the test with two SIGINTs shows.
    ASSERT_TRUE(run.waitForLine("probe vetoed")) << run.out();
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_EQ(count(run.out(), "probe onClose"), 2) << run.out();
    const std::vector<std::string> order{"probe onClose", "probe vetoed", "probe onClose", "probe onExit",
                                         "probe onTerminate"};
    EXPECT_EQ(linesWith(run.out(), order), order) << run.out();
    // A close that was refused earlier must not keep the later one from saving.
    EXPECT_NE(decipheredFile(m_dir.file(".bryx/config.kcx")).find("probe-saved: yes"), std::string::npos);
}

TEST_F(ProgramTest, ASignalInterruptsAStartUpScriptThatNeverReturns)
{
    buildData();
    KestruneRun run(m_dir.path().string(), {"--hang-on-load"});
    // Makes sure that the signal meets the script while it hangs, not before it runs.
    ASSERT_TRUE(run.waitForLine("probe hanging")) << run.out();
    run.signal(SIGINT);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    const std::string& out = run.out();
    // The interrupted module counts as failed to load, but the start goes on without it and the
    // exit code is still 0.
    EXPECT_NE(out.find("Unable to load module 'probe'"), std::string::npos) << out;
    EXPECT_NE(out.find("script interrupted by a close request"), std::string::npos) << out;
    // the rest starts, and the close waiting since the signal ends the program in order
    const std::vector<std::string> order{"game_interface onLoad", "band_d onLoad", "corelib onUnload"};
    EXPECT_EQ(linesWith(out, order), order) << out;
}

TEST_F(ProgramTest, FatalStartsEndWithTheMessageAndExitCode)
{
    struct Case
    {
        const char* name;
        // Left empty in the case without data, where it is not called.
        std::function<void(const fs::path&)> edit;
        bool withData;
        // Has to follow "FATAL ERROR: " directly in the output.
        std::string message;
        // What the fatal line gives as the reason.
        std::string reason;
    };
    const std::vector<Case> cases{
        {"missing required module", [](const fs::path& p) { fs::remove_all(p / "game_interface"); }, true,
         "Unable to load 'game_interface' module: ", "no module of that name is among the"},
        {"unreadable required module",
         [](const fs::path& p) { std::ofstream(p / "gamelib" / "gamelib.kgx") << "Module\n  author: nobody\n"; }, true,
         "Unable to load 'gamelib' module: ", "descriptor '/gamelib/gamelib.kgx' was refused: "},
        {"failing required module",
         [](const fs::path& p) {
             // Opening the stream empties the fixture's file, so script and descriptor are
             // replaced as a pair: the new descriptor names the script that raises the error.
             std::ofstream(p / "client" / "client.ksx") << "error('client is broken')\n";
             std::ofstream(p / "client" / "client.kgx") << "Module\n  name: client\n  scripts: [ client ]\n";
         },
         true, "Unable to load 'client' module: ", "client is broken"},
        {"empty data directory",
         [](const fs::path& p) {
             // Removing everything takes the folder itself too, so it is made again: "data" is
             // then built from an empty source, unlike the last case, which has none.
             fs::remove_all(p);
             fs::create_directory(p);
         },
         true, "Unable to load 'corelib' module: ",
         "no module descriptor ('.kgx' file one directory below the top) was found in '"},
        {"no data directory", {}, false, "Unable to open data directory.", " There is no 'data' in '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a folder of its own instead of m_dir, as its edit breaks the copy and a
        // second copy into the same place would throw.
        TempDir dir;
        if (c.withData) {
            const fs::path plain = dir.path() / "plain";
            fs::copy(Fixtures, plain, fs::copy_options::recursive);
            c.edit(plain);
            buildDataDirectory(plain.string(), dir.file("data"));
        }
        KestruneRun run(dir.path().string(), {});
        // The process ends only once the message box is closed: without a
        // box to close, waiting for it would hang.
        ASSERT_EQ(run.dismissMessageBox(), "FATAL ERROR");
        // A program killed by a signal would give -1000 minus the signal number, such as -1011 for
        // signal 11, so 255 also shows that the process exited by itself.
        EXPECT_EQ(run.wait(), 255) << run.out();
        const std::size_t fatal = run.out().find("FATAL ERROR: " + c.message);
        ASSERT_NE(fatal, std::string::npos) << run.out() << run.err();
        // The search starts at the fatal line, so the same words logged earlier do not count.
        EXPECT_NE(run.out().find(c.reason, fatal), std::string::npos) << run.out().substr(fatal);
        EXPECT_EQ(run.out().find("probe onRun"), std::string::npos);
    }
}

TEST_F(ProgramTest, SavedSettingsAreReadAtTheNextStart)
{
    buildData();
    {
        // This run prints an empty probe-saved, because the value is first written when it shuts
        // down. The second run uses the same folder and must print "yes".
        KestruneRun first(m_dir.path().string(), {"--exit-on-run"});
        ASSERT_EQ(first.wait(), 0) << first.out() << first.err();
        EXPECT_NE(first.out().find("probe settings: probe-setting=from-data probe-saved=\n"), std::string::npos)
            << first.out();
    }
    // The data directory's file holds the defaults; what was saved wins.
    KestruneRun second(m_dir.path().string(), {"--exit-on-run"});
    ASSERT_EQ(second.wait(), 0) << second.out() << second.err();
    EXPECT_NE(second.out().find("probe settings: probe-setting=from-data probe-saved=yes\n"), std::string::npos)
        << second.out();
}

TEST_F(ProgramTest, UnreadableSavedSettingsAreKeptBesideOlderCopies)
{
    buildData();
    const fs::path writeDir = m_dir.path() / ".bryx";
    // The program has not run in this folder yet, so the test makes the write directory itself.
    fs::create_directory(writeDir);
    std::ofstream(writeDir / "config.kcx") << "not enciphered at all";
    // Takes the first backup name, so the unreadable file has to move on to ".bak.1" and this copy
    // must stay as it is.
    std::ofstream(writeDir / "config.kcx.bak") << "an older copy";

    KestruneRun run(m_dir.path().string(), {"--exit-on-run"});
    // The title is "Error", not "FATAL ERROR": once the box is closed the program carries on and
    // exits with 0.
    ASSERT_EQ(run.dismissMessageBox(), "Error") << run.out();
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();

    // A missing file reads as an empty string, so the comparisons below fail for it as well.
    const auto contents = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contents(writeDir / "config.kcx.bak"), "an older copy");
    EXPECT_EQ(contents(writeDir / "config.kcx.bak.1"), "not enciphered at all");
    // The defaults stand in for the unreadable file and are saved in its place.
    EXPECT_NE(run.out().find("probe settings: probe-setting=from-data probe-saved=\n"), std::string::npos) << run.out();
    const std::string saved = decipheredFile((writeDir / "config.kcx").string());
    EXPECT_NE(saved.find("probe-setting: from-data"), std::string::npos) << saved;
    EXPECT_NE(saved.find("probe-saved: yes"), std::string::npos) << saved;
}

TEST_F(ProgramTest, ASecondDescriptorOfAModuleNameIsRefusedNamingBothFiles)
{
    buildData([](const fs::path& p) {
        fs::create_directory(p / "zcopy");
        // The folder and file are called zcopy but the module name inside is corelib, so the clash
        // is in the name and not in the path. Its onLoad line would show if it were loaded after
        // all.
        std::ofstream(p / "zcopy" / "zcopy.kgx")
            << "Module\n  name: corelib\n  @onLoad: |\n    g_logger.info(\"zcopy onLoad\")\n";
    });
    KestruneRun run(m_dir.path().string(), {"--exit-on-run"});
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_NE(run.out().find("ERROR: Unable to discover module from file '/zcopy/zcopy.kgx': a module named "
                             "'corelib' is already described by '/corelib/corelib.kgx'"),
              std::string::npos)
        << run.out();
    // The refusal must leave the first module working: it loads once, and the program still exits
    // with 0.
    EXPECT_EQ(count(run.out(), "corelib onLoad"), 1) << run.out();
    EXPECT_EQ(count(run.out(), "zcopy onLoad"), 0);
}

TEST_F(ProgramTest, FailingClientScriptNamesItsError)
{
    buildData([](const fs::path& p) {
        // The same breakage as in the fatal cases above; here the error line of the module itself
        // is checked, not the fatal line.
        std::ofstream(p / "client" / "client.ksx") << "error('client is broken')\n";
        std::ofstream(p / "client" / "client.kgx") << "Module\n  name: client\n  scripts: [ client ]\n";
    });
    KestruneRun run(m_dir.path().string(), {});
    ASSERT_EQ(run.dismissMessageBox(), "FATAL ERROR");
    EXPECT_EQ(run.wait(), 255);
    EXPECT_NE(run.out().find("ERROR: Unable to load module 'client': "), std::string::npos) << run.out();
    EXPECT_NE(run.out().find("client is broken"), std::string::npos) << run.out();
}

TEST_F(ProgramTest, SampleClientNamesItsWindowAndLimitsItsFrames)
{
    // The sample data with one module of the test's own, loaded last.
    const fs::path plain = m_dir.path() / "plain";
    fs::create_directories(plain / "sample_probe");
    std::ofstream(plain / "sample_probe" / "sample_probe.kgx")
        << "Module\n  name: sample_probe\n  autoload: true\n  autoload-priority: 9999\n  @onLoad: |\n"
           "    g_logger.info(\"sample maxFps \" .. g_app.getForegroundPaneMaxFps() .. \" \" .. "
           "g_app.getBackgroundPaneMaxFps())\n";
    // Built under another name, because "data" is to hold the sample data and the next two copies
    // merge both trees. A file at the same path in both would make the second copy throw.
    buildDataDirectory(plain.string(), m_dir.file("probe"));
    fs::copy(KESTRUNE_SAMPLE_DATA, m_dir.path() / "data", fs::copy_options::recursive);
    fs::copy(m_dir.path() / "probe", m_dir.path() / "data", fs::copy_options::recursive);

    KestruneRun run(m_dir.path().string(), {});
    ASSERT_TRUE(run.waitForLine("client: running")) << run.out() << run.err();
    // The foreground limit comes first: 0 there and 60 in the background.
    EXPECT_NE(run.out().find("sample maxFps 0 60\n"), std::string::npos) << run.out();
    const std::string titles = commandOutput("xdotool search --all --pid " + std::to_string(run.pid()) +
                                             " --class bryx getwindowname %@ 2>/dev/null");
    // Without this check an empty search result would pass, as the loop below would have no title
    // to compare.
    EXPECT_NE(splitLines(titles), std::vector<std::string>{}) << titles;
    for (const std::string& title : splitLines(titles))
        EXPECT_EQ(title, "Kestrune");
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
}

TEST_F(ProgramTest, SampleDataDirectoryStartsAndStops)
{
    // The link lets the program read the sample data in place, without a build or a copy.
    fs::create_directory_symlink(KESTRUNE_SAMPLE_DATA, m_dir.path() / "data");
    KestruneRun run(m_dir.path().string(), {});
    ASSERT_TRUE(run.waitForLine("client: running")) << run.out() << run.err();
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    // Five modules load as corelib, gamelib, client, client_stats, game_interface and unload in
    // reverse. Lines are compared whole, so nothing may follow "options:" in a run without
    // arguments. The "client: running" line matches none of these texts and is left out.
    const std::vector<std::string> order{
        "corelib: loaded",        "gamelib: loaded",        "client: Kestrune 1.0 starting, options:",
        "client_stats: loaded",   "game_interface: loaded", "client: close requested",
        "client: exiting",        "client: terminating",    "game_interface: unloaded",
        "client_stats: unloaded", "client: stopped",        "gamelib: unloaded",
        "corelib: unloaded"};
    EXPECT_EQ(linesWith(run.out(), order), order) << run.out();
}

// What a module sees of the client layer once it is up, and a session left
// logging at exit is let go with the rest.
TEST_F(ProgramTest, ModulesFindTheClientLayerStartedAndOffline)
{
    // The script logs the state before any login, then starts one and logs again at once. The
    // program later exits with that login begun, and exit code 0 shows that it shut down in order.
    buildData([](const fs::path& plain) {
        fs::create_directories(plain / "session_probe");
        std::ofstream(plain / "session_probe" / "session_probe.kgx")
            << "Module\n  name: session_probe\n  autoload: true\n  autoload-priority: 9999\n"
               "  dependencies: [ client ]\n  @onLoad: |\n"
               "    local range = g_map.getAwareRange()\n"
               "    g_logger.info(string.format('session range %d %d %d %d animations %s things %s online %s logging "
               "%s',\n"
               "      range.top, range.right, range.bottom, range.left, tostring(g_map.isShowingAnimations()),\n"
               "      type(g_things.getThingType(0, 0)), tostring(g_game.isOnline()), tostring(g_game.isLogging())))\n"
               "    g_game.setProtocolVersion(1090)\n"
               "    g_game.loginWorld('acc', 'pw', 'World', '127.0.0.1', 9, 'Knight', '', '', 0)\n"
               "    g_logger.info('session logging ' .. tostring(g_game.isLogging()))\n";
    });
    KestruneRun run(m_dir.path().string(), {"--exit-on-fps", "second"});
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    const std::vector<std::string> order{
        "session range 10 13 11 12 animations true things userdata online false logging false", "session logging true",
        "probe onTerminate"};
    // The space after "session" keeps out lines that only mention session_probe.
    EXPECT_EQ(linesWith(run.out(), {"session ", "probe onTerminate"}), order) << run.out();
}
