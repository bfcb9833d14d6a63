// Animated PNGs made by other tools decode frame by frame to what those
// tools' own readers give: Pillow for files Pillow writes, apngdis for files
// with semi-transparent frames blended over each other.

#include "support/graphics/pngtools.h"

#include <support/tempdir.h>

#include <framework/graphics/apngloader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

using namespace pngtest;

namespace {

// Largest channel difference between two equally sized pictures.
int maxDifference(const uint8* a, const uint8* b, std::size_t bytes)
{
    int worst = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

struct PillowCase
{
    std::string name;
    bool hidden = false;
    uint32 width = 0, height = 0;
    uint32 frames = 0;
    std::vector<uint16> durations;
};

PillowCase readCase(const std::filesystem::path& txt)
{
    PillowCase c;
    c.name = txt.stem().string();
    std::ifstream in(txt);
    std::string key;
    while (in >> key) {
        if (key == "hidden") {
            int h;
            in >> h;
            c.hidden = h != 0;
        } else if (key == "size")
            in >> c.width >> c.height;
        else if (key == "frames")
            in >> c.frames;
        else if (key == "durations") {
            std::string line;
            std::getline(in, line);
            std::istringstream ds(line);
            for (unsigned d; ds >> d;)
                c.durations.push_back(uint16(d));
        }
    }
    return c;
}

} // namespace

TEST(ApngInterop, PillowAnimationsDecodeToPillowsFrames)
{
    TempDir dir;
    ASSERT_EQ(run("/usr/bin/python3 " +
                  shellQuoted(std::filesystem::path(KESTRUNE_TEST_DATA) / "graphics/pillow_apngs.py") + " " +
                  shellQuoted(dir.path())),
              0)
        << "Pillow (python3-pil) must be installed";

    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().extension() != ".txt")
            continue;
        PillowCase c = readCase(entry.path());
        SCOPED_TRACE(c.name);
        ++cases;
        Bytes file = readFile(dir.path() / (c.name + ".png"));
        Bytes expected = readFile(dir.path() / (c.name + ".rgba"));
        PngFrames frames;
        ASSERT_EQ(load_apng(file, frames), 0);
        ASSERT_EQ(frames.width, c.width);
        ASSERT_EQ(frames.height, c.height);
        // Pillow counts the hidden default image as a frame; we keep it in slot 0.
        uint32 animated = c.hidden ? c.frames - 1 : c.frames;
        EXPECT_EQ(frames.first, c.hidden ? 0u : 1u);
        EXPECT_EQ(frames.frames, animated);
        EXPECT_EQ(frames.frameControls, animated);
        EXPECT_EQ(frames.plays, 3u);
        EXPECT_EQ(frames.delays, c.durations);
        ASSERT_EQ(frames.slotCount(), std::size_t(animated) + 1);
        ASSERT_EQ(expected.size(), std::size_t(c.frames) * frames.slotBytes());
        for (uint32 i = 0; i < c.frames; ++i) {
            std::size_t slot = c.hidden ? i : i + 1;
            EXPECT_EQ(0, std::memcmp(frames.slot(slot), expected.data() + i * frames.slotBytes(), frames.slotBytes()))
                << "Pillow frame " << i;
        }
        if (!c.hidden) {
            std::vector<uint8> transparent(frames.slotBytes(), 0);
            EXPECT_EQ(0, std::memcmp(frames.slot(0), transparent.data(), transparent.size()));
        }
    }
    EXPECT_GE(cases, 28);
}

namespace {

struct FramePlan
{
    uint32 x, y, width, height;
    uint8 dispose, blend;
};

// Random RGBA with every kind of alpha, semi-transparent most of all.
Bytes randomRgba(std::mt19937& rng, uint32 width, uint32 height)
{
    static const uint8 alphas[] = {0, 1, 64, 128, 200, 254, 255};
    Bytes rgba(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = uint8(rng());
        rgba[i + 1] = uint8(rng());
        rgba[i + 2] = uint8(rng());
        rgba[i + 3] = alphas[rng() % sizeof(alphas)];
    }
    return rgba;
}

Bytes buildAnimation(std::mt19937& rng, uint32 width, uint32 height, bool hidden, const std::vector<FramePlan>& plan)
{
    PngBuilder b;
    b.signature().ihdr(width, height, 8, 6).actl(uint32(plan.size()), 0);
    uint32 seq = 0;
    if (hidden)
        b.idat(rawRgbaRows(width, height, randomRgba(rng, width, height)));
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const FramePlan& f = plan[i];
        b.fctl(seq++, f.width, f.height, f.x, f.y, uint16(10 * (i + 1)), 100, f.dispose, f.blend);
        Bytes raw = rawRgbaRows(f.width, f.height, randomRgba(rng, f.width, f.height));
        if (i == 0 && !hidden)
            b.idat(raw);
        else
            b.fdat(seq++, raw);
    }
    b.iend();
    return b.bytes();
}

} // namespace

TEST(ApngInterop, SemiTransparentBlendsMatchApngdisWithinOne)
{
    if (run("command -v apngdis") != 0)
        GTEST_FAIL() << "apngdis must be installed";
    TempDir dir;
    std::mt19937 rng(7);
    const uint32 W = 24, H = 16;
    // Each dispose op after each blend op, on regions inside, at the edge of
    // and covering the canvas.
    const std::vector<FramePlan> plan = {
        {0, 0, W, H, 0, 0},   {3, 2, 10, 7, 0, 1}, {5, 4, 12, 9, 1, 1},  {0, 0, W, H, 2, 1},
        {14, 9, 10, 7, 2, 0}, {1, 1, 6, 5, 1, 1},  {8, 3, 16, 13, 0, 1}, {2, 6, 9, 4, 2, 1},
    };
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden default image" : "default image is the first frame");
        Bytes file = buildAnimation(rng, W, H, hidden, plan);
        std::filesystem::path png = dir.path() / (hidden ? "hidden.png" : "first.png");
        writeFile(png, file);
        std::filesystem::path prefix = dir.path() / (hidden ? "h" : "f");
        ASSERT_EQ(
            run("cd " + shellQuoted(dir.path()) + " && apngdis " + shellQuoted(png) + " " + prefix.filename().string()),
            0);

        PngFrames frames;
        ASSERT_EQ(load_apng(file, frames), 0);
        ASSERT_EQ(frames.slotCount(), plan.size() + 1);
        // apngdis numbers its pictures by our slots: 0 is the hidden default
        // image, which it writes only when there is one.
        for (std::size_t slot = hidden ? 0 : 1; slot < frames.slotCount(); ++slot) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            Reference ref = decodeWithLibpng(readFile(prefix.string() + std::to_string(slot) + ".png"));
            ASSERT_TRUE(ref.ok) << ref.error;
            ASSERT_EQ(ref.rgba.size(), frames.slotBytes());
            EXPECT_LE(maxDifference(frames.slot(slot), ref.rgba.data(), ref.rgba.size()), 1);
        }
    }
}
