// A script's g_app.doScreenshot in the real program: "screenshot.png" lands in
// the working folder, as large as the window's drawing area, every pixel
// opaque, showing what the main loop drew (nothing of the user interface
// yet, so the back buffer as the loop leaves it: black). Decoded with
// Pillow, which knows nothing of our codec.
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

// "WxH mode alpha-min alpha-max colours" of a complete PNG, or Pillow's error.
std::string describePng(const fs::path& file)
{
    return commandOutput("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                         "im = Image.open(sys.argv[1]); im.load(); a = im.getchannel('A') if 'A' in im.mode else None; "
                         "lo, hi = a.getextrema() if a else (255, 255); "
                         "print('%dx%d %s %d %d %s' % (im.width, im.height, im.mode, lo, hi, "
                         "sorted(c for n, c in im.convert('RGB').getcolors(1 << 24))))\" '" +
                         file.string() + "' 2>&1");
}

TEST(ProgramScreenshot, AScriptsScreenshotIsAnOpaquePictureOfTheWholeDrawingArea)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* cached;
    };
    const std::vector<Case> cases{
        {"every pane every frame", {"--screenshot"}, "false"},
        {"the user interface from its cached pane", {"--screenshot", "--foreground-limit"}, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        buildFixtureData(Fixtures, dir.path().string());

        KestruneRun run(dir.path().string(), c.args);
        ASSERT_TRUE(run.waitForLine("probe screenshot ")) << run.out() << run.err();
        std::smatch m;
        const std::string out = run.out();
        ASSERT_TRUE(std::regex_search(out, m, std::regex("probe screenshot (\\d+)x(\\d+) cached (\\w+)"))) << out;
        EXPECT_EQ(m[3].str(), c.cached) << "the cached pane needs a visual with alpha: " << out;

        // Written by the worker thread while the loop goes on: wait until
        // the file is whole.
        const std::string described = describeWhenWhole((dir.path() / "screenshot.png").string(),
                                                        [](const std::string& f) { return describePng(f); });
        run.signal(SIGTERM);
        ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
        EXPECT_EQ(run.out().find("Can't do screenshot"), std::string::npos) << run.out();

        EXPECT_EQ(described, m[1].str() + "x" + m[2].str() + " RGBA 255 255 [(0, 0, 0)]\n");
    }
}

} // namespace
