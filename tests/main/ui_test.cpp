// The user interface in the real program on the real window: xdotool's
// pointer and keys reach the widgets' script handlers, and a change redraws
// the user interface pane at once, cached or not (read back from the
// program's own screenshot with Pillow).
#include "kestrunerun.h"

#include <support/capture.h>
#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string Fixtures = KESTRUNE_TEST_DATA "/main";

TEST(ProgramUi, ThePointerAndKeysReachTheSampleWidgets)
{
    TempDir dir;
    fs::create_directory_symlink(KESTRUNE_SAMPLE_DATA, dir.path() / "data");
    KestruneRun run(dir.path().string(), {});
    ASSERT_TRUE(run.waitForLine("game_interface: tree ready")) << run.out() << run.err();
    ASSERT_TRUE(run.waitForLine("client: running")) << run.out() << run.err();
    const std::string window = run.mainWindow();
    ASSERT_FALSE(window.empty()) << run.out();

    // Other tests' windows may cover ours on the shared display: it is raised
    // before the pointer moves, and clicks go to it by id. "ok" spans
    // (60, 180) to (179, 219) inside the panel.
    commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 100 200");
    EXPECT_TRUE(run.waitForLine("game_interface: hovering ok")) << run.out();
    commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 230 190 click --window " +
                  window + " 1");
    EXPECT_TRUE(run.waitForLine("game_interface: clicked cancel at 230,190")) << run.out();
    // The click focused "cancel": keys go down the focus chain to it.
    commandOutput("xdotool key --window " + window + " a");
    EXPECT_TRUE(run.waitForLine("game_interface: key 65 on cancel")) << run.out();

    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
    EXPECT_EQ(run.out().find("ok at"), std::string::npos) << run.out();
    EXPECT_EQ(run.out().find("was not explicitly destroyed"), std::string::npos) << run.out();
}

TEST(ProgramUi, ResizingTheWindowReflowsTheSampleTree)
{
    TempDir dir;
    fs::create_directory_symlink(KESTRUNE_SAMPLE_DATA, dir.path() / "data");
    KestruneRun run(dir.path().string(), {});
    ASSERT_TRUE(run.waitForLine("game_interface: tree ready")) << run.out() << run.err();
    ASSERT_TRUE(run.waitForLine("client: running")) << run.out() << run.err();
    const std::string window = run.mainWindow();
    ASSERT_FALSE(window.empty()) << run.out();

    // The panel keeps 40 pixels to the window's edges; the box fills the
    // column's width and the mark stays in its middle.
    const std::string expected = "0 255 0\n0 255 0\n0 255 0\n0 255 0\n0 0 0\n0 0 0\n";
    const std::string points = "(40, 40), (659, 459), (320, 74), (379, 133), (350, 100), (610, 74)";
    std::string pixels;
    // A window manager left on the shared display by another test may size
    // the window again after us: the size is asked for again until the
    // screen shows the tree laid out for it.
    for (int round = 0; round < 3 && pixels != expected; ++round) {
        commandOutput("xdotool windowraise " + window + " windowsize " + window + " 700 500");
        ASSERT_TRUE(
            run.waitForLine("game_interface: reflowed panel 40,40 620x420; box 48,48 604x112; mark 320,74 60x60"))
            << run.out();
        // What the next frames drew, read off the screen at the window's
        // place: the outlines at their new places and nothing where the mark was.
        const std::string geometry = commandOutput("xdotool getwindowgeometry --shell " + window);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(geometry, m, std::regex("X=(-?\\d+)\\s+Y=(-?\\d+)"))) << geometry;
        for (int attempt = 0; attempt < 10; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pixels = commandOutput("/usr/bin/python3 -c \"import sys; from PIL import ImageGrab; "
                                   "x, y = int(sys.argv[1]), int(sys.argv[2]); im = ImageGrab.grab().convert('RGB'); "
                                   "[print(*im.getpixel((x + p[0], y + p[1]))) for p in [" +
                                   points + "]]\" " + m[1].str() + " " + m[2].str() + " 2>&1");
            if (pixels == expected)
                break;
        }
    }
    EXPECT_EQ(pixels, expected) << run.out();

    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
}

// "r g b" of each point of a complete PNG, one a line, or Pillow's error.
std::string pixelsOf(const fs::path& file, const std::string& points)
{
    return commandOutput("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                         "im = Image.open(sys.argv[1]).convert('RGB'); "
                         "[print(*im.getpixel(p)) for p in [" +
                         points + "]]\" '" + file.string() + "' 2>&1");
}

TEST(ProgramUi, AChangeRedrawsTheUserInterfacePaneAtOnceCachedOrNot)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* cached;
    };
    const std::vector<Case> cases{
        {"both panes every frame", {"--ui-probe"}, "false"},
        {"a cached pane redrawn once a second", {"--ui-probe", "--slow-foreground"}, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        buildFixtureData(Fixtures, dir.path().string());

        KestruneRun run(dir.path().string(), c.args);
        ASSERT_TRUE(run.waitForLine(" of ")) << run.out() << run.err();
        std::smatch m;
        const std::string started = run.out();
        ASSERT_TRUE(std::regex_search(started, m, std::regex("probe ui ready (\\w+) at (\\d+) of (\\d+)"))) << started;
        EXPECT_EQ(m[1].str(), c.cached) << "the cached pane needs a visual with alpha: " << started;
        const int top = std::stoi(m[2].str());
        const std::string window = run.mainWindow();
        ASSERT_FALSE(window.empty()) << run.out();
        commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 15 " +
                      std::to_string(top + 5) + " click --window " + window + " 1");
        ASSERT_TRUE(run.waitForLine("probe ui screenshot")) << run.out();

        const std::string t = std::to_string(top), b = std::to_string(top + 19), mid = std::to_string(top + 10);
        const std::string pixels =
            describeWhenWhole((dir.path() / "screenshot.png").string(), [&](const std::string& f) {
                return pixelsOf(f, "(200, " + t + "), (219, " + b + "), (210, " + mid + "), (10, " + t + ")");
            });
        run.signal(SIGTERM);
        ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
        // The outline at the new place and nothing inside it; the cached pane
        // is cleared before it is drawn, so nothing is left at the old place
        // there (with both panes drawn together nothing clears the back
        // buffer but what the background pane draws, and it draws nothing here).
        const std::string expected = "0 255 0\n0 255 0\n0 0 0\n";
        EXPECT_EQ(pixels.substr(0, expected.size()), expected) << run.out();
        if (std::string(c.cached) == "true") {
            EXPECT_EQ(pixels.substr(expected.size()), "0 0 0\n");
        }
    }
}

} // namespace
