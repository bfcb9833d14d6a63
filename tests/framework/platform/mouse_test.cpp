/*
 * Drives Mouse against a HeadlessWindow and reads the outcome from the window's record, so neither
 * a display nor an image decoder is needed. The fixture first installs a fake image loader, then
 * sets up the window, then registers three cursors, which get the ids 0, 1 and 2 in that order.
 * Tests push and pop names and compare the recorded cursor with those ids, where -1 means the
 * arrow. Refused images show up in the log text caught from stdout and in a cursor count that does
 * not grow.
 */
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/platform/headlesswindow.h>
#include <framework/platform/mouse.h>
#include <framework/qzml/qzmldocument.h>

#include <support/capture.h>
#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Stands in for the graphics layer's decoder: the file name says what the
// image is ("16" a 16 x 16 image, "rgb" one of 3 channels, "missing" none).
std::optional<WindowImage> namedImage(const std::string& file)
{
    // Tested first, so a name holding "missing" gives no image whatever else it holds.
    if (file.find("missing") != std::string::npos)
        return std::nullopt;
    WindowImage image;
    // Each name breaks one rule at most: "rgb.png" is 32 x 32 with 3 channels, "small16.png" is 16
    // x 16 with 4, and a plain name such as "hand.png" passes both checks.
    const int side = file.find("16") != std::string::npos ? 16 : 32;
    image.size = Size(side, side);
    image.bpp = file.find("rgb") != std::string::npos ? 3 : 4;
    image.pixels.assign(static_cast<std::size_t>(side) * side * image.bpp, 0);
    return image;
}

class MouseCursors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatformWindow::setImageLoader(namedImage);
        window.init();
        // The order fixes the ids the tests compare with: a is 0, b is 1, c is 2.
        for (const char* name : {"a", "b", "c"})
            mouse.addCursor(name, std::string(name) + ".png", Point(1, 2));
    }
    // The loader is set on the class, not on this window, so it would outlive the test if it
    // stayed.
    void TearDown() override { PlatformWindow::setImageLoader(nullptr); }

    HeadlessWindow window;
    // Declared after window because it takes its address; it is also destroyed first.
    Mouse mouse{&window};
};

TEST_F(MouseCursors, PopOfANameRemovesItsLastPush)
{
    for (const char* name : {"a", "b", "a"})
        ASSERT_TRUE(mouse.pushCursor(name));
    // The stack a, b, a becomes a, b, so b with id 1 shows. The next pop of a takes the one
    // underneath, which changes nothing on screen.
    mouse.popCursor("a");
    EXPECT_EQ(window.record().cursor, 1) << "b shows";
    mouse.popCursor("a");
    EXPECT_EQ(window.record().cursor, 1);
    mouse.popCursor("b");
    EXPECT_EQ(window.record().cursor, -1) << "the arrow is back";
    EXPECT_FALSE(mouse.isCursorChanged());
}

TEST_F(MouseCursors, PopsOfUnknownOrAbsentNames)
{
    EXPECT_FALSE(mouse.pushCursor("nothing"));
    mouse.popCursor("a"); // empty stack: nothing happens
    mouse.pushCursor("a");
    mouse.pushCursor("b");
    mouse.popCursor("c"); // registered, not on the stack
    EXPECT_EQ(window.record().cursor, 1);
    mouse.popCursor("never registered"); // takes the top
    EXPECT_EQ(window.record().cursor, 0);
    mouse.popCursor("");
    EXPECT_FALSE(mouse.isCursorChanged());
    EXPECT_EQ(window.record().cursor, -1);
}

TEST_F(MouseCursors, WrongImagesAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {{"missing.png", "unable to load cursor image file missing.png"},
                          {"rgb.png", "the cursor image must have 4 channels"},
                          {"16.png", "the cursor image must have 32x32 dimension"}};
    for (const Case& c : cases) {
        // One refusal logs two texts: the reason, and the name of the cursor that was not loaded.
        const std::string out = stdoutOf([&] { mouse.addCursor("bad", c.file, Point()); });
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        EXPECT_NE(out.find("unable to load cursor bad"), std::string::npos) << out;
        EXPECT_FALSE(mouse.pushCursor("bad"));
    }
    // Just the three cursors of SetUp: a refused image takes up no id.
    EXPECT_EQ(window.cursorCount(), 3);
}

TEST_F(MouseCursors, DescriptionFileRegistersEachGoodEntry)
{
    TempDir tmp;
    ASSERT_TRUE(g_resources.init(nullptr));
    g_resources.addBuildMachines();
    // The description is saved into this folder and read back from there, so it must be set before
    // the save.
    ASSERT_TRUE(g_resources.setWriteDir(tmp.path().string()));
    // "small" has a bad image and stands between two good entries, to show that the loading goes
    // on after it. "broken" has a usable image but no hot-spot, which is reported for the whole
    // file; it comes last, when the good entries are already registered.
    std::istringstream text("Cursors\n"
                            "  pointer\n"
                            "    image: pointer.png\n"
                            "    hot-spot: 3 4\n"
                            "  small\n"
                            "    image: small16.png\n"
                            "    hot-spot: 0 0\n"
                            "  hand\n"
                            "    image: hand.png\n"
                            "    hot-spot: 5 6\n"
                            "  broken\n"
                            "    image: broken.png\n");
    ASSERT_TRUE(QZMLDocument::parse(text, "set.kcx")->save("/set.kcx"));
    const std::string out = stdoutOf([&] { mouse.loadCursors("/set"); });
    EXPECT_NE(out.find("the cursor image must have 32x32 dimension"), std::string::npos) << out;
    EXPECT_NE(out.find("unable to load cursor small"), std::string::npos) << out;
    EXPECT_NE(out.find("unable to load cursors file: "), std::string::npos) << out;
    EXPECT_TRUE(mouse.pushCursor("pointer"));
    EXPECT_TRUE(mouse.pushCursor("hand"));
    EXPECT_FALSE(mouse.pushCursor("small"));
    EXPECT_FALSE(mouse.pushCursor("broken"));
    // Three from SetUp plus pointer and hand. The new ids are therefore 3 and 4, the indexes used
    // below.
    ASSERT_EQ(window.cursorCount(), 5);
    EXPECT_EQ(window.record().cursorHotSpots[3], Point(3, 4));
    EXPECT_EQ(window.record().cursorHotSpots[4], Point(5, 6));
    g_resources.terminate();
}

} // namespace
