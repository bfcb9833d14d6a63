// Thing types drawn from atlases built of our own sprite files: the atlas
// layouts, frame boxes, placement at scale 1 and 2, lights, and the data that
// must draw nothing; checked on a recording painter and, for a few frames, in
// real pixels on Mesa under Xvfb.
#include "clienttesting.h"
#include "support/graphics/graphicstesting.h"

#include <client/lightview.h>
#include <client/spritemanager.h>
#include <client/thingtype.h>
#include <client/thingtypemanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <support/graphics/recordingpainter.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace appearance;
using graphicstesting::pixelAt;
using graphicstesting::Rgba;

namespace {

// Red pixels in the box (4, 6) to (20, 25) of a transparent picture.
std::vector<uint8> boxPicture()
{
    // 32 x 32 pixels of four bytes each. Both loop ends are included, so the box is 17 pixels wide
    // and 20 high, the size that the placement tests expect on screen.
    std::vector<uint8> rgba(4096, 0);
    for (int y = 6; y <= 25; ++y)
        for (int x = 4; x <= 20; ++x) {
            uint8* p = &rgba[(y * 32 + x) * 4];
            p[0] = 255, p[3] = 255;
        }
    return rgba;
}

// Ids count from 1 in the order of the pictures in sprites(); id 0 stands for no sprite, as the
// Empty item uses it. A picture added in front would shift these ids.
enum : uint32 { BoxSprite = 1, GreenSprite = 2, BlueSprite = 3 };

Spr sprites()
{
    return Spr{0x11, {boxPicture(), solidPicture(0, 255, 0), solidPicture(0, 0, 255)}};
}

Attr light(int intensity, int colour)
{
    return Attr{ThingAttrLight, u16(intensity) + u16(colour)};
}
Attr displacement(int x, int y)
{
    return Attr{ThingAttrDisplacement, u16(x) + u16(y)};
}

// Fills each cell of the grid with the same sprite, for one layer and one phase. A caller that
// changes the layers afterwards has to fill the sprites again, as things() does for the outfit.
Group grid(int width, int height, int patternX, uint32 sprite, int patternY = 1)
{
    Group g;
    g.width = width, g.height = height, g.patternX = patternX, g.patternY = patternY;
    g.sprites.assign(std::size_t(width) * height * patternX * patternY, sprite);
    return g;
}

// The item ids follow the order of the push_back calls in things(), starting at 100, and creatures
// start at 1. Inserting an item there means renumbering here, and moving the first id past the
// end, 108, in WhatLiesOutsideTheDataDrawsNothing.
enum : uint16 {
    Box = 100,      // 1 x 1, the box picture
    Square = 101,   // 2 x 2, 4 x patterns
    Wide = 102,     // 3 x 1, 5 x patterns
    Dark = 103,     // light intensity 0, colour 1, displacement (8, 8)
    Bright = 104,   // light intensity 3, colour 215
    Both = 105,     // light intensity 2, colour 1
    Empty = 106,    // no sprite
    TooLarge = 107, // 2 x 2 with 510 frames
    Outfit = 1      // creature: 2 layers, 8 x patterns
};

Dat things()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    items.push_back(Thing{{}, {grid(1, 1, 1, BoxSprite)}});
    items.push_back(Thing{{}, {grid(2, 2, 4, GreenSprite)}});
    items.push_back(Thing{{}, {grid(3, 1, 5, GreenSprite)}});
    items.push_back(Thing{{light(0, 1), displacement(8, 8)}, {grid(1, 1, 1, GreenSprite)}});
    items.push_back(Thing{{light(3, 215)}, {grid(1, 1, 1, GreenSprite)}});
    items.push_back(Thing{{light(2, 1)}, {grid(1, 1, 1, GreenSprite)}});
    items.push_back(Thing{{}, {grid(1, 1, 1, 0)}});
    // 2 x 2 cells x 255 x 2 patterns are 2040 sprites. That is below the 4096 a record may hold,
    // so the type loads, but above the 1024 cells of an atlas, so it fails only when it is drawn.
    items.push_back(Thing{{}, {grid(2, 2, 255, GreenSprite, 2)}});

    Group outfit = grid(1, 1, 8, GreenSprite);
    outfit.layers = 2;
    outfit.sprites.clear();
    // The layer runs faster than the x pattern in the sprite list, so the two layers of one
    // pattern stand side by side: green for layer 0, blue for layer 1.
    for (int x = 0; x < 8; ++x)
        outfit.sprites.insert(outfit.sprites.end(), {GreenSprite, BlueSprite});
    dat.things[ThingCategoryCreature].push_back(Thing{{}, {outfit}});
    return dat;
}

// The defaulted comparison lets whole call lists be compared, order included. Scales are compared
// exactly, which holds because they are passed on unchanged.
struct LightCall
{
    bool dark;
    Point center;
    float scale;
    int intensity;
    int colour;
    bool operator==(const LightCall&) const = default;
};

// Notes the calls instead of passing them to LightView, with dark and normal sources in one list
// so that their order can be checked.
class RecordingLightView : public LightView
{
public:
    void addLightSource(const Point& center, float scale, const Light& light) override
    {
        calls.push_back({false, center, scale, light.intensity, light.color});
    }
    void addDarkSource(const Point& center, float scale, const Light& light) override
    {
        calls.push_back({true, center, scale, light.intensity, light.color});
    }
    std::vector<LightCall> calls;
};

} // namespace

class ThingTypeDrawTest : public ClientThingsTest
{
protected:
    void SetUp() override
    {
        ClientThingsTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // things would be loaded although the test is skipped.
        if (IsSkipped())
            return;
        loadThings(things(), sprites());
    }

    static ThingTypePtr item(uint16 id) { return g_things.getThingType(id, ThingCategoryItem); }
    static FrameGroupPtr idle(uint16 id, ThingCategory category = ThingCategoryItem)
    {
        return g_things.getThingType(id, category)->getFrameGroup(FrameGroupIdle);
    }
};

TEST_F(ThingTypeDrawTest, AtlasesHoldEveryFrameInTheBestLayout)
{
    struct Case
    {
        uint16 id;
        ThingCategory category;
        int frames;
        Size cells;
        std::vector<std::pair<int, Rect>> cellsOfFrames;
    };
    // Frames fill the atlas row by row. Square has 4 / 2 = 2 frames a row, so frame 2 starts the
    // second row at y = 64. Outfit has 8 a row, so frame 39 stands in column 39 % 8 = 7 and row 39
    // / 8 = 4, at (224, 128).
    const Case cases[] = {
        {Box, ThingCategoryItem, 1, {1, 1}, {{0, Rect(0, 0, 32, 32)}}},
        // Two frames a row of the 4 x 4 cells.
        {Square, ThingCategoryItem, 4, {4, 4}, {{1, Rect(64, 0, 64, 64)}, {2, Rect(0, 64, 64, 64)}}},
        // 4 / 3 gives one frame a row: the frames stand in one column.
        {Wide, ThingCategoryItem, 5, {4, 8}, {{1, Rect(0, 32, 96, 32)}, {4, Rect(0, 128, 96, 32)}}},
        // Picture and four masks for each of the 8 patterns.
        {Outfit, ThingCategoryCreature, 40, {8, 8}, {{8, Rect(0, 32, 32, 32)}, {39, Rect(224, 128, 32, 32)}}},
    };
    for (const Case& c : cases) {
        const FrameGroupPtr group = idle(c.id, c.category);
        ASSERT_TRUE(group) << c.id;
        EXPECT_EQ(group->getFrameCount(), c.frames) << c.id;
        // The texture is asked for before the rects, as they describe the cells of the atlas
        // behind it.
        const TexturePtr& texture = group->getTexture(0);
        ASSERT_TRUE(texture) << c.id;
        EXPECT_EQ(texture->getSize(), Size(c.cells.width() * 32, c.cells.height() * 32)) << c.id;
        EXPECT_TRUE(texture->hasMipmaps()) << c.id;
        EXPECT_TRUE(texture->isSmooth()) << c.id;
        ASSERT_EQ(group->getCellRects(0).size(), std::size_t(c.frames)) << c.id;
        for (const auto& [frame, rect] : c.cellsOfFrames)
            EXPECT_EQ(group->getCellRects(0)[frame], rect) << c.id << " frame " << frame;
    }

    // The masks of the colour template keep the pixels of layer 1 of one
    // colour: blue shows in the layer-3 frames only.
    const FrameGroupPtr outfit = idle(Outfit, ThingCategoryCreature);
    for (int layer = 0; layer < 5; ++layer) {
        // Layer 0 is the picture and layers 1 to 4 are the masks; x pattern 5 stands for all
        // eight, since they use the same two sprites.
        const int frame = outfit->getFrameIndex(layer, 5, 0, 0);
        const bool visible = layer == 0 || layer == 3;
        EXPECT_EQ(outfit->getDrawnRects(0)[frame].isValid(), visible) << layer;
    }
    EXPECT_EQ(outfit->getExactSize(3, 5, 0, 0, 0), 32);
}

TEST_F(ThingTypeDrawTest, BestAtlasSizes)
{
    struct Case
    {
        int width, height, frames;
        Size best;
    };
    // Sides are powers of two up to 32 cells, and {0, 0} means that nothing fits. 5 frames of 3 x
    // 1 would fit 8 x 4 as well as 4 x 8, both 32 cells, and the narrower one is expected. 300
    // frames of 2 x 2 need 1200 cells, more than 32 x 32 offers.
    const Case cases[] = {
        {1, 1, 1, {1, 1}},      {2, 2, 4, {4, 4}},    {3, 1, 5, {4, 8}},   {1, 1, 40, {8, 8}},
        {1, 1, 1024, {32, 32}}, {1, 1, 1025, {0, 0}}, {2, 2, 300, {0, 0}}, {32, 32, 1, {32, 32}},
        {17, 1, 2, {32, 2}},    {33, 1, 1, {0, 0}},   {1, 1, 0, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameGroup::getBestTextureDimension(c.width, c.height, c.frames), c.best)
            << c.width << "x" << c.height << " " << c.frames;
}

TEST_F(ThingTypeDrawTest, FramesKeepTheBoxOfTheirVisiblePixels)
{
    const FrameGroupPtr box = idle(Box);
    box->getTexture(0);
    EXPECT_EQ(box->getDrawnRects(0)[0], Rect(Point(4, 6), Point(20, 25)));
    EXPECT_EQ(box->getOffsets(0)[0], Point(4, 6));
    // The size runs from the smaller offset to the end of the cell: 32 - min(4, 6) = 28. The empty
    // frame below has the offset (31, 31), which gives 32 - 31 = 1.
    EXPECT_EQ(item(Box)->getExactSize(0, 0, 0, 0, 0), 28);

    // No visible pixel: the box stays empty and the size comes from it.
    const FrameGroupPtr empty = idle(Empty);
    empty->getTexture(0);
    EXPECT_FALSE(empty->getDrawnRects(0)[0].isValid());
    EXPECT_EQ(empty->getOffsets(0)[0], Point(31, 31));
    EXPECT_EQ(item(Empty)->getExactSize(0, 0, 0, 0, 0), 1);
    // The painter is not handed to draw(): it has to exist before the call, and the drawing then
    // ends up in its lists.
    RecordingPainter painter;
    item(Empty)->draw(Point(10, 10), 1.0f, 0, 0, 0, 0, 0);
    EXPECT_TRUE(painter.texturedRects.empty());
}

TEST_F(ThingTypeDrawTest, FramesArePlacedByOffsetDisplacementAndScale)
{
    struct Case
    {
        uint16 id;
        Point dest;
        float scale;
        int x;
        Rect screen;
        Rect source;
    };
    // At scale 1 the visible box is drawn, shifted by its offset: 40 + 4 and 40 + 6. The
    // displacement is scaled and subtracted, so Dark starts at 50 - 8 = 42 or 50 - 16 = 34. Larger
    // grids extend left and up from dest: Square starts at 64 - 32 = 32, and Wide at half scale at
    // 100 - 2 * 32 * 0.5 = 68.
    const Case cases[] = {
        {Box, {40, 40}, 1.0f, 0, Rect(44, 46, 17, 20), Rect(Point(4, 6), Point(20, 25))},
        // Scaled frames draw their whole cell.
        {Box, {40, 40}, 2.0f, 0, Rect(40, 40, 64, 64), Rect(0, 0, 32, 32)},
        {Dark, {50, 50}, 1.0f, 0, Rect(42, 42, 32, 32), Rect(0, 0, 32, 32)},
        {Dark, {50, 50}, 2.0f, 0, Rect(34, 34, 64, 64), Rect(0, 0, 32, 32)},
        // The bottom-right cell covers dest.
        {Square, {64, 64}, 1.0f, 3, Rect(32, 32, 64, 64), Rect(64, 64, 64, 64)},
        {Wide, {100, 0}, 0.5f, 2, Rect(68, 0, 48, 16), Rect(0, 64, 96, 32)},
    };
    for (const Case& c : cases) {
        // A new painter for each case, so that the list starts empty and index 0 is the frame of
        // this case.
        RecordingPainter painter;
        item(c.id)->draw(c.dest, c.scale, 0, c.x, 0, 0, 0);
        ASSERT_EQ(painter.texturedRects.size(), 1u) << c.id << " " << c.scale;
        const auto& drawn = painter.texturedRects[0];
        EXPECT_EQ(drawn.dest, c.screen) << c.id << " " << c.scale;
        EXPECT_EQ(drawn.src, c.source) << c.id << " " << c.scale;
        EXPECT_EQ(drawn.texture, idle(c.id)->getTexture(0));
    }

    // The draw offset moves the frame against its direction.
    RecordingPainter painter;
    // The offsets 3 and -2 turn the start (44, 46) into (44 - 3, 46 + 2) = (41, 48).
    item(Box)->draw(Point(40, 40), 1.0f, 0, 0, 0, 0, 0, nullptr, 3, -2);
    ASSERT_EQ(painter.texturedRects.size(), 1u);
    EXPECT_EQ(painter.texturedRects[0].dest, Rect(41, 48, 17, 20));
}

TEST_F(ThingTypeDrawTest, TranslucentTypesDrawWithTheirOpacity)
{
    writeEnciphered("/things/overrides.kcx", "items\n  100\n    opacity: 0.5\n");
    ASSERT_TRUE(g_things.loadQzml("/things/overrides"));
    RecordingPainter painter;
    item(Box)->draw(Point(40, 40), 1.0f, 0, 0, 0, 0, 0);
    // Drawn after the translucent item to show that the opacity of one type does not reach the
    // next; the painter's own colour must be white again too.
    item(Dark)->draw(Point(40, 40), 1.0f, 0, 0, 0, 0, 0);
    ASSERT_EQ(painter.texturedRects.size(), 2u);
    EXPECT_EQ(painter.texturedRects[0].color, Color(1.0f, 1.0f, 1.0f, 0.5f));
    EXPECT_EQ(painter.texturedRects[1].color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(painter.getColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(ThingTypeDrawTest, LightsArePlacedAtTheFrameCentre)
{
    struct Case
    {
        uint16 id;
        float scale;
        std::vector<LightCall> calls;
    };
    // Colour 1 asks for a dark source and an intensity above 0 for a normal one, so Both gets two
    // calls, the dark one first. The centre is rounded down: (34 + 97) / 2 gives 65. Bright covers
    // 50 to 81 at scale 1 and arrives at the same point.
    const Case cases[] = {
        // Rect (34, 34) to (97, 97).
        {Dark, 2.0f, {{true, {65, 65}, 2.0f, 0, 1}}},
        {Bright, 1.0f, {{false, {65, 65}, 1.0f, 3, 215}}},
        {Both, 1.0f, {{true, {65, 65}, 1.0f, 2, 1}, {false, {65, 65}, 1.0f, 2, 1}}},
        {Box, 1.0f, {}},
    };
    for (const Case& c : cases) {
        RecordingPainter painter;
        RecordingLightView lights;
        item(c.id)->draw(Point(50, 50), c.scale, 0, 0, 0, 0, 0, &lights);
        EXPECT_EQ(lights.calls, c.calls) << c.id;
        // Without a light view no light is asked for.
        item(c.id)->draw(Point(50, 50), c.scale, 0, 0, 0, 0, 0, nullptr);
        // One frame from each of the two draws: leaving out the light view must not suppress the
        // picture.
        EXPECT_EQ(painter.texturedRects.size(), 2u);
    }
}

TEST_F(ThingTypeDrawTest, WhatLiesOutsideTheDataDrawsNothing)
{
    RecordingPainter painter;
    // Ids outside the tables, the null type, creatures without their group.
    for (uint16 id : {0, 99, 108, 5000})
        g_things.getThingType(id, ThingCategoryItem)->draw(Point(40, 40), 1.0f, 0, 0, 0, 0, 0);
    // A creature is drawn from the frame group given as the last argument, as in
    // FramesReachTheScreen; with none given, this call adds no rect.
    g_things.getThingType(Outfit, ThingCategoryCreature)->draw(Point(40, 40), 1.0f, 0, 0, 0, 0, 0);
    // Layers, patterns and phases outside the group.
    const ThingTypePtr box = item(Box);
    // The columns are layer, x, y and z pattern and phase, each one step outside a group that has
    // a single frame. Phase 1 counts as outside here, whereas getSpriteIndex wraps a phase that is
    // too large.
    const int outside[][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0},  {0, 0, 1, 0, 0},  {0, 0, 0, 1, 0},
                              {0, 0, 0, 0, 1}, {-1, 0, 0, 0, 0}, {0, -1, 0, 0, 0}, {0, 0, 0, 0, -1}};
    for (const auto& a : outside) {
        box->draw(Point(40, 40), 1.0f, a[0], a[1], a[2], a[3], a[4]);
        EXPECT_EQ(box->getExactSize(a[0], a[1], a[2], a[3], a[4]), 0);
        EXPECT_EQ(idle(Box)->getExactSize(a[0], a[1], a[2], a[3], a[4]), 0);
    }
    EXPECT_EQ(box->getExactSize(0, 0, 0, 0, 0, FrameGroupMoving), 0);
    EXPECT_EQ(g_things.getNullThingType()->getExactSize(0, 0, 0, 0, 0), 0);

    // A phase that needs more than 1024 cells is never built.
    logLines();
    // Set-up may have logged lines of its own. They are fetched and dropped here, so that the
    // count below covers only what the oversized type logs.
    m_logs.clear();
    item(TooLarge)->draw(Point(40, 40), 1.0f, 0, 0, 0, 0, 0);
    // The second draw, the texture and the size all meet the same refusal, yet one log line is
    // expected in the end: the error is reported once and not for each frame drawn.
    item(TooLarge)->draw(Point(40, 40), 1.0f, 0, 0, 0, 0, 0);
    EXPECT_FALSE(idle(TooLarge)->getTexture(0));
    EXPECT_EQ(item(TooLarge)->getExactSize(0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(painter.texturedRects.empty());
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(logLines()[0], "ERROR: thing type 107: phase 0 of 510 frames of 2x2 cells does not fit an atlas of "
                             "1024 cells, 32 a side; it is not drawn");
}

TEST_F(ThingTypeDrawTest, CustomImagesMustCoverTheirAtlas)
{
    // Makes a square picture with one opaque blue pixel at (x, y). It takes the way over a PNG on
    // disk, as the bytes of the finished file are what gets enciphered.
    const auto save = [&](const std::string& name, int size, int x, int y) {
        ImagePtr image(new Image(Size(size, size)));
        uint8* p = image->getPixelData() + (y * size + x) * 4;
        p[2] = 255, p[3] = 255;
        image->savePNG(tmp.file("picture.png"));
        std::ifstream in(tmp.file("picture.png"), std::ios::binary);
        writeEnciphered("/" + name + ".kfx", std::string(std::istreambuf_iterator<char>(in), {}));
    };
    save("small", 16, 1, 1);
    save("fits", 32, 2, 3);

    const FrameGroupPtr box = idle(Box);
    box->setImage("/fits");
    // The single pixel at (2, 3) gives 32 - 2 = 30 where the sprites would give 28, so the number
    // tells which picture the atlas was made of.
    EXPECT_EQ(box->getExactSize(0, 0, 0, 0, 0), 30);
    EXPECT_EQ(box->getDrawnRects(0)[0], Rect(Point(2, 3), Point(2, 3)));

    for (const char* refused : {"/small", "/missing"}) {
        g_sprites.loadSpr("/things/sprites"); // drops the atlas made of the image
        logLines();
        m_logs.clear();
        box->setImage(refused);
        EXPECT_EQ(box->getExactSize(0, 0, 0, 0, 0), 28) << refused;
        EXPECT_EQ(box->getDrawnRects(0)[0], Rect(Point(4, 6), Point(20, 25))) << refused;
        const auto& lines = logLines();
        // The line is searched for and not compared by position, so other messages may stand
        // around it.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            std::string("ERROR: custom image '") + refused +
                                "' of thing type 100 refused: it is missing or smaller than its 32x32 pixel "
                                "atlas; the sprites are drawn instead"),
                  lines.end())
            << refused;
    }
}

TEST_F(ThingTypeDrawTest, ANewSpriteFileMakesTheAtlasesAnew)
{
    const FrameGroupPtr box = idle(Box);
    // A copy of the pointer keeps the old texture alive. Were it freed, the new one could get the
    // same address and the comparison below would fail by chance.
    const TexturePtr before = box->getTexture(0);
    EXPECT_EQ(box->getExactSize(0, 0, 0, 0, 0), 28);

    Spr solid = sprites();
    solid.sprites[0] = solidPicture(9, 9, 9);
    writeEnciphered("/things/solid.kspx", sprFile(solid, Layout{1090, false, true}));
    ASSERT_TRUE(g_sprites.loadSpr("/things/solid"));
    EXPECT_NE(box->getTexture(0), before);
    // The solid picture has no transparent edge, so its offset is 0 and the size the full 32.
    EXPECT_EQ(box->getExactSize(0, 0, 0, 0, 0), 32);

    g_sprites.unload();
    // Without sprites the frame has no visible pixel and gets the size 1, like the Empty item.
    EXPECT_EQ(box->getExactSize(0, 0, 0, 0, 0), 1);
}

TEST_F(ThingTypeDrawTest, FramesReachTheScreen)
{
    graphicstesting::resetTarget(Color(0.0f, 0.0f, 0.0f, 1.0f));
    item(Box)->draw(Point(40, 40), 1.0f, 0, 0, 0, 0, 0);
    // The colour template's blue mask shows white.
    g_things.getThingType(Outfit, ThingCategoryCreature)
        ->draw(Point(80, 40), 1.0f, 3, 2, 0, 0, 0, nullptr, 0, 0, idle(Outfit, ThingCategoryCreature));
    // At half scale the displacement is 4 pixels and the cell 16, so the frame covers (36, 76) to
    // (51, 91).
    item(Dark)->draw(Point(40, 80), 0.5f, 0, 0, 0, 0, 0);

    struct Probe
    {
        int x, y;
        Rgba colour;
    };
    // Probes come from the corners of each frame and from the pixels just outside. The red box
    // ends at (60, 65), for example, so (61, 65) must still be black.
    const Probe probes[] = {
        {44, 46, {255, 0, 0, 255}}, {60, 65, {255, 0, 0, 255}},     {43, 46, {0, 0, 0, 255}},
        {61, 65, {0, 0, 0, 255}},   {80, 40, {255, 255, 255, 255}}, {111, 71, {255, 255, 255, 255}},
        {79, 40, {0, 0, 0, 255}},   {36, 76, {0, 255, 0, 255}},     {51, 91, {0, 255, 0, 255}},
        {52, 92, {0, 0, 0, 255}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(graphicstesting::near(pixelAt(p.x, p.y), p.colour, 8))
            << p.x << "," << p.y << ": " << graphicstesting::toString(pixelAt(p.x, p.y));
}

TEST_F(ThingTypeDrawTest, TypesDrawIntoImages)
{
    ImagePtr image(new Image(Size(64, 64)));
    item(Box)->drawToImage(Point(32, 16), 0, 0, 0, image);
    // Four bytes a pixel with alpha last, in rows of 64 pixels. The box starts at (32 + 4, 16 + 6)
    // = (36, 22) and ends at (32 + 20, 16 + 25) = (52, 41).
    const auto alphaAt = [&](int x, int y) { return image->getPixels()[(y * 64 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(36, 22), 255);
    EXPECT_EQ(alphaAt(35, 22), 0);
    EXPECT_EQ(alphaAt(52, 41), 255);

    // Cells that would start left of or above the image are left out.
    ImagePtr square(new Image(Size(64, 64)));
    // The bottom-right cell goes to (16, 32), so the right column starts at x = 16 and the left
    // one at x = -16. The left cells are dropped whole and not clipped, which is why (5, 10) stays
    // empty although such a cell would reach it.
    item(Square)->drawToImage(Point(16, 32), 0, 0, 0, square);
    EXPECT_EQ(square->getPixels()[(40 * 64 + 20) * 4 + 3], 255);
    EXPECT_EQ(square->getPixels()[(10 * 64 + 20) * 4 + 3], 255);
    EXPECT_EQ(square->getPixels()[(10 * 64 + 5) * 4 + 3], 0);
    // Patterns outside the group blit nothing.
    ImagePtr none(new Image(Size(64, 64)));
    // The x patterns run from 0 to 3, so 4 is the first one outside; each of the 64 * 64 * 4 bytes
    // must still be zero.
    item(Square)->drawToImage(Point(32, 32), 4, 0, 0, none);
    EXPECT_EQ(std::count(none->getPixels().begin(), none->getPixels().end(), 0), 64 * 64 * 4);
}
