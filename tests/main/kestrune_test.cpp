#include "kestrunerun.h"

#include <support/lines.h>
#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::string Fixtures = KESTRUNE_TEST_DATA "/main";

// The lines of the output that hold any of the texts, in output order.
std::vector<std::string> linesWith(const std::string& out, const std::vector<std::string>& texts)
{
    std::vector<std::string> result;
    for (const std::string& line : splitLines(out)) {
        for (const std::string& text : texts) {
            if (line.find(text) != std::string::npos) {
                result.push_back(line);
                break;
            }
        }
    }
    return result;
}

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
    void buildData(const std::function<void(const fs::path&)>& edit = {})
    {
        const fs::path plain = m_dir.path() / "plain";
        fs::copy(Fixtures, plain, fs::copy_options::recursive);
        if (edit)
            edit(plain);
        buildDataDirectory(plain.string(), m_dir.file("data"));
    }

    TempDir m_dir;
};

const std::vector<std::string> LoadOrder{"band_a", "corelib", "gamelib", "early", "band_b", "client",
                                         "probe",  "band_c",  "game_interface", "band_d"};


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
    EXPECT_EQ(linesWith(out, {"never onLoad", "deep onLoad"}), std::vector<std::string>{});

    const std::vector<std::string> lifecycle{"probe onRun", "probe onExit", "probe onTerminate"};
    EXPECT_EQ(linesWith(out, lifecycle), lifecycle) << out;
    // Whether a turn's fps refresh or its frame time comes first depends on
    // how long start-up took; both come between onRun and onExit.
    for (const char* event : {"probe onFps number", "probe onFrameTimeUpdate number"}) {
        EXPECT_LT(out.find("probe onRun"), out.find(event)) << event;
        EXPECT_LT(out.find(event), out.find("probe onExit")) << event;
    }
    EXPECT_LT(out.find("game_interface onLoad"), out.find("probe onRun"));
    EXPECT_LT(out.find("probe onTerminate"), out.find("band_d onUnload"));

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
    ASSERT_TRUE(run.waitForLine("probe onRun")) << run.out();
    run.signal(SIGINT);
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
    ASSERT_TRUE(run.waitForLine("probe vetoed")) << run.out();
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_EQ(count(run.out(), "probe onClose"), 2) << run.out();
    const std::vector<std::string> order{"probe onClose", "probe vetoed", "probe onClose", "probe onExit",
                                         "probe onTerminate"};
    EXPECT_EQ(linesWith(run.out(), order), order) << run.out();
    EXPECT_NE(decipheredFile(m_dir.file(".bryx/config.kcx")).find("probe-saved: yes"), std::string::npos);
}

TEST_F(ProgramTest, ASignalInterruptsAStartUpScriptThatNeverReturns)
{
    buildData();
    KestruneRun run(m_dir.path().string(), {"--hang-on-load"});
    ASSERT_TRUE(run.waitForLine("probe hanging")) << run.out();
    run.signal(SIGINT);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    const std::string& out = run.out();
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
        std::function<void(const fs::path&)> edit;
        bool withData;
        std::string message;
    };
    const std::vector<Case> cases{
        {"missing required module", [](const fs::path& p) { fs::remove_all(p / "game_interface"); }, true,
         "Unable to load 'game_interface' module"},
        {"failing required module",
         [](const fs::path& p) {
             std::ofstream(p / "client" / "client.ksx") << "error('client is broken')\n";
             std::ofstream(p / "client" / "client.kgx") << "Module\n  name: client\n  scripts: [ client ]\n";
         },
         true, "Unable to load 'client' module"},
        {"no data directory", {}, false, "Unable to open data directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        EXPECT_EQ(run.wait(), 255) << run.out();
        EXPECT_NE(run.out().find("FATAL ERROR: " + c.message), std::string::npos) << run.out() << run.err();
        EXPECT_EQ(run.out().find("probe onRun"), std::string::npos);
    }
}

TEST_F(ProgramTest, FailingClientScriptNamesItsError)
{
    buildData([](const fs::path& p) {
        std::ofstream(p / "client" / "client.ksx") << "error('client is broken')\n";
        std::ofstream(p / "client" / "client.kgx") << "Module\n  name: client\n  scripts: [ client ]\n";
    });
    KestruneRun run(m_dir.path().string(), {});
    ASSERT_EQ(run.dismissMessageBox(), "FATAL ERROR");
    EXPECT_EQ(run.wait(), 255);
    EXPECT_NE(run.out().find("ERROR: Unable to load module 'client': "), std::string::npos) << run.out();
    EXPECT_NE(run.out().find("client is broken"), std::string::npos) << run.out();
}

TEST_F(ProgramTest, SampleDataDirectoryStartsAndStops)
{
    fs::create_directory_symlink(KESTRUNE_SAMPLE_DATA, m_dir.path() / "data");
    KestruneRun run(m_dir.path().string(), {});
    ASSERT_TRUE(run.waitForLine("client: running")) << run.out() << run.err();
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    const std::vector<std::string> order{
        "corelib: loaded",        "gamelib: loaded",        "client: Kestrune 1.0 starting, options:",
        "client_stats: loaded",   "game_interface: loaded", "client: close requested",
        "client: exiting",        "client: terminating",    "game_interface: unloaded",
        "client_stats: unloaded", "client: stopped",        "gamelib: unloaded",
        "corelib: unloaded"};
    EXPECT_EQ(linesWith(run.out(), order), order) << run.out();
}
