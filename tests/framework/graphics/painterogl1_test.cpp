// The fixed-function painter drawing real pixels on Mesa under Xvfb, read
// back with glReadPixels. Tolerance: 2 of 255 per channel, for the rounding
// of blending and of float colours to 8 bits.
// The GLES build has no fixed-function painter: there the same pictures are
// drawn by the shader painter, its only one, and must come out within the
// same tolerance; the cases about fixed-function state are desktop only.
#include "support/graphics/graphicstesting.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#ifdef KESTRUNE_GLES
#include <framework/graphics/ogl/painterogl.h>
#else
#include <framework/graphics/ogl/painterogl1.h>
#endif
#include <framework/graphics/texture.h>

#include <gtest/gtest.h>

#include <framework/graphics/opengl.h>

#include <algorithm>
#include <cmath>

using namespace graphicstesting;

namespace {

// Draws small shapes through the painter onto the test target and compares single pixels, read
// back with pixelAt, against colours worked out by hand. The fixture opens graphics with the
// fixed-function engine, painter() gives the current painter its concrete type, and the tests
// expect untouched pixels to be transparent black. Textured tests take their colours from texel(),
// which has to agree with the pictures gradientTexture makes. Other tests skip the pixels and ask
// OpenGL for its scissor box, bindings or matrices, or count calls with GlStateCounter.
class PainterOGL1Test : public GraphicsFixture<Graphics::Painter_OpenGL1>
{
protected:
#ifdef KESTRUNE_GLES
    // The cast is unchecked, so g_painter must really be this painter whenever a test calls it.
    PainterOGL& painter()
    {
        return *static_cast<PainterOGL*>(g_painter);
    }
#else
    // Reads g_painter anew on each call, so a test that swaps the pointer must restore it before
    // using this again.
    PainterOGL1& painter()
    {
        return *static_cast<PainterOGL1*>(g_painter);
    }
#endif
};

// The colour gradientTexture gives texel (x, y): texel (2, 1) is {90, 50, 200, 255}. Neighbours
// differ by 40, far above the tolerance, so a picture shifted by one texel fails.
Rgba texel(int x, int y)
{
    return {40 * x + 10, 40 * y + 10, 200, 255};
}

// The colour is variadic because the preprocessor would split a braced list such as {255, 0, 0,
// 255} at its commas. The do-while makes the macro one statement, so it can stand under a for or
// if without braces.
#define EXPECT_PIXEL(x, y, ...)                                                                                        \
    do {                                                                                                               \
        const Rgba expected_ = __VA_ARGS__;                                                                            \
        const Rgba actual_ = pixelAt(x, y);                                                                            \
        EXPECT_TRUE(near(actual_, expected_)) << "pixel (" << (x) << ", " << (y) << ") is " << toString(actual_)       \
                                              << ", expected " << toString(expected_);                                 \
    } while (0)

TEST_F(PainterOGL1Test, AFilledRectCoversExactlyItsPixels)
{
    // Without this the target would keep its alpha of 0 and the expected 255 would fail.
    painter().setAlphaWriting(true);
    painter().setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    // A rect made from two points includes both, so this one is 10 x 10 pixels: columns 10 to 19
    // and rows 20 to 29.
    painter().drawFilledRect(Rect(Point(10, 20), Point(19, 29)));
    EXPECT_PIXEL(10, 20, {255, 0, 0, 255});
    EXPECT_PIXEL(19, 29, {255, 0, 0, 255});
    // One probe just past each of the four edges: left, right, bottom and top.
    EXPECT_PIXEL(9, 20, {0, 0, 0, 0});
    EXPECT_PIXEL(20, 29, {0, 0, 0, 0});
    EXPECT_PIXEL(19, 30, {0, 0, 0, 0});
    EXPECT_PIXEL(10, 19, {0, 0, 0, 0});
}

TEST_F(PainterOGL1Test, WithoutAlphaWritingTheTargetKeepsItsAlpha)
{
    // Alpha writing is left off here, so green reaches the target while its alpha stays at the
    // cleared 0.
    painter().setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    painter().drawFilledRect(Rect(0, 0, 4, 4));
    EXPECT_PIXEL(1, 1, {0, 255, 0, 0});
}

TEST_F(PainterOGL1Test, InvalidRectsAndDegenerateShapesDrawNothing)
{
    painter().setAlphaWriting(true);
    painter().setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The right edge, 4, lies left of the left edge, 5, which leaves a width of 4 - 5 + 1 = 0.
    painter().drawFilledRect(Rect(Point(5, 5), Point(4, 10)));
    painter().drawBoundingRect(Rect(0, 0, 10, 10), 0);
    // Two corners coincide, so the triangle has no area.
    painter().drawFilledTriangle(Point(0, 0), Point(0, 0), Point(10, 10));
    painter().drawTexturedRect(Rect(0, 0, 10, 10), TexturePtr(new Texture), Rect(0, 0, 10, 10));
    painter().drawTexture(Rect(0, 0, 10, 10), nullptr);
    // A single vertex is too few for a triangle.
    CoordsBuffer single;
    single.addVertex(3, 3);
    painter().drawFillCoords(single);
    // These 12 x 12 pixels contain every place the shapes above could have marked. ASSERT stops at
    // the first wrong one instead of reporting up to 144.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_TRUE(near(pixelAt(x, y), {0, 0, 0, 0})) << x << "," << y;
}

// A buffer filled by hand with fewer texture coordinates than vertices: only
// the vertices that have a pair are drawn, and nothing is read past the pairs.
TEST_F(PainterOGL1Test, OnlyVerticesWithTextureCoordinatesAreDrawnTextured)
{
    // Texture pairs are given in texels, not from 0 to 1, so 4.0 below is the far edge of this 4 x
    // 4 picture.
    const TexturePtr texture = gradientTexture(4, 4);
    painter().setAlphaWriting(true);
    painter().setTexture(texture);
    CoordsBuffer coords;
    // This adds positions without texture pairs. The three pairs that follow are enough for the
    // first of the rect's two triangles.
    coords.addRect(Rect(0, 0, 8, 8));
    for (const auto& [u, v] : {std::pair{0.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, 4.0f}})
        coords.addTextureCoord(u, v);
    // Pixel (1, 1) has its centre at 1.5 of 8, which is 0.75 of 4 texels, hence texel (0, 0).
    painter().drawCoords(coords);
    // The first triangle covers the top-left half; the second was dropped.
    EXPECT_PIXEL(1, 1, texel(0, 0));
    // 6 + 6 is more than 8, so this pixel lies beyond the diagonal, in the dropped triangle.
    EXPECT_PIXEL(6, 6, {0, 0, 0, 0});
}

TEST_F(PainterOGL1Test, ATexturedRectShowsItsSourceStretched)
{
    const TexturePtr texture = gradientTexture(4, 4);
    painter().setAlphaWriting(true);
    // The whole texture at twice its size: texel (x, y) covers 2 x 2 pixels.
    painter().drawTexture(Rect(20, 10, 8, 8), texture);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The two probes are opposite corners of a texel's block: texel (3, 3) is checked at
            // (26, 16) and (27, 17).
            EXPECT_PIXEL(20 + 2 * x, 10 + 2 * y, texel(x, y));
            EXPECT_PIXEL(21 + 2 * x, 11 + 2 * y, texel(x, y));
        }
    EXPECT_PIXEL(28, 10, {0, 0, 0, 0});

    // A source rect picks part of the texture.
    painter().drawTexturedRect(Rect(40, 40, 2, 2), texture, Rect(2, 1, 2, 2));
    // The source is drawn at its own size, so one pixel further right and down is one texel
    // further: (2, 1) becomes (3, 2).
    EXPECT_PIXEL(40, 40, texel(2, 1));
    EXPECT_PIXEL(41, 41, texel(3, 2));
}

TEST_F(PainterOGL1Test, UpsideDownAndTransposedRectsFlipTheSource)
{
    // Width and height differ, so exchanging them by mistake would show.
    const TexturePtr texture = gradientTexture(2, 3);
    painter().setAlphaWriting(true);
    painter().drawUpsideDownTexturedRect(Rect(0, 0, 2, 3), texture, Rect(0, 0, 2, 3));
    // Rows are reversed and columns kept: the top row shows row 2, the bottom row shows row 0.
    EXPECT_PIXEL(0, 0, texel(0, 2));
    EXPECT_PIXEL(1, 2, texel(1, 0));

    // Transposed: x and y of the destination exchanged, so a 2 x 3 source
    // fills a 3 x 2 area turned a quarter: pixel (x, y) shows texel
    // (y - 10, 12 - x).
    painter().drawTransposedTexturedRect(Rect(10, 10, 2, 3), texture, Rect(0, 0, 2, 3));
    // By that rule pixel (10, 10) shows texel (0, 2) and pixel (12, 11) shows texel (1, 0).
    for (int y = 10; y < 12; ++y)
        for (int x = 10; x < 13; ++x)
            EXPECT_PIXEL(x, y, texel(y - 10, 12 - x));
}

TEST_F(PainterOGL1Test, TilingRepeatsTheSourceAtItsNaturalSize)
{
    const TexturePtr texture = gradientTexture(3, 2);
    painter().setAlphaWriting(true);
    // Neither side is a multiple of the tile: 8 columns take two tiles and 2 columns more, 5 rows
    // take two tiles and 1 row more. The cut tiles must not be squeezed to fit.
    painter().drawRepeatedTexturedRect(Rect(5, 5, 8, 5), texture, Rect(0, 0, 3, 2));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_PIXEL(5 + x, 5 + y, texel(x % 3, y % 2));
    // The first column and the first row past the area: 5 + 8 = 13 and 5 + 5 = 10.
    EXPECT_PIXEL(13, 5, {0, 0, 0, 0});
    EXPECT_PIXEL(5, 10, {0, 0, 0, 0});
}

TEST_F(PainterOGL1Test, TheClipRectLimitsDrawingAndClearing)
{
    painter().setAlphaWriting(true);
    // The clip rect keeps columns and rows 10 to 29 of a fill that spans the whole target.
    painter().setClipRect(Rect(10, 10, 20, 20));
    painter().setColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
    painter().drawFilledRect(Rect(0, 0, TargetWidth, TargetHeight));
    EXPECT_PIXEL(10, 10, {0, 0, 255, 255});
    EXPECT_PIXEL(29, 29, {0, 0, 255, 255});
    EXPECT_PIXEL(9, 10, {0, 0, 0, 0});
    EXPECT_PIXEL(30, 29, {0, 0, 0, 0});
    EXPECT_PIXEL(29, 30, {0, 0, 0, 0});

    // The clear uses another colour than the fill, so pixel (15, 15) proves that it ran and pixel
    // (40, 40) that it stayed inside the clip rect.
    painter().clear(Color(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_PIXEL(15, 15, {255, 255, 0, 255});
    EXPECT_PIXEL(40, 40, {0, 0, 0, 0});

    // An empty rect lifts the clip, and the scissor test has to go off with it.
    painter().setClipRect(Rect());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(PainterOGL1Test, TheScissorBoxCountsRowsFromTheBottom)
{
    // The size need not match the target, because this test draws nothing and reads back the
    // scissor box.
    painter().setResolution(Size(800, 600));
    painter().setClipRect(Rect(Point(0, 0), Point(99, 49)));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 0);
    // The rect covers the top 50 of 600 rows. Counted from the bottom its lowest row is 600 - 50 =
    // 550.
    EXPECT_EQ(box[1], 550);
    EXPECT_EQ(box[2], 100);
    EXPECT_EQ(box[3], 50);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    painter().setClipRect(Rect());
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // With the clip lifted the box spans the whole resolution again.
    EXPECT_EQ(box[2], 800);
    EXPECT_EQ(box[3], 600);
}

// Every composition mode and the max equation over a known target pixel,
// against the blend functions written out by hand.
TEST_F(PainterOGL1Test, EveryCompositionModeBlendsAsItsFactorsSay)
{
    // Target and source are whole multiples of 1/255, so storing the target in 8 bits loses
    // nothing. In each of the first three channels the two differ.
    const float d[4] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 128 / 255.0f};
    const float s[4] = {204 / 255.0f, 153 / 255.0f, 102 / 255.0f, 128 / 255.0f};
    const float sa = s[3], da = d[3];
    struct Case
    {
        const char* name;
        Painter::CompositionMode mode;
        Painter::BlendEquation equation;
        // Channels 0 to 2 are colour and 3 is alpha, which Normal blends by a rule of its own.
        std::function<float(int channel)> expected;
    };
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    // In Normal, red is 204 * 0.502 + 51 * 0.498, about 128, while alpha adds up to 256 and is
    // clamped to 255. In Multiply, red is 0.8 * 0.2 + 0.2 * 0.498, about 0.26, which is 66. The
    // lambdas refer to the arrays above, so they must not outlive this test.
    const Case cases[] = {
        {"Normal", Painter::CompositionMode_Normal, Painter::BlendEquation_Add,
         [&](int c) { return c < 3 ? s[c] * sa + d[c] * (1 - sa) : clamp(sa + da); }},
        {"Multiply", Painter::CompositionMode_Multiply, Painter::BlendEquation_Add,
         [&](int c) { return clamp(s[c] * d[c] + d[c] * (1 - sa)); }},
        {"Addition", Painter::CompositionMode_Addition, Painter::BlendEquation_Add,
         [&](int c) { return clamp(s[c] + d[c]); }},
        {"Replace", Painter::CompositionMode_Replace, Painter::BlendEquation_Add, [&](int c) { return s[c]; }},
        {"DestBlending", Painter::CompositionMode_DestBlending, Painter::BlendEquation_Add,
         [&](int c) { return clamp(s[c] * (1 - da) + d[c] * da); }},
        {"Light", Painter::CompositionMode_Light, Painter::BlendEquation_Add, [&](int c) { return d[c] * s[c]; }},
#ifdef KESTRUNE_GLES
        // The equation is kept but never sent: blending adds as in Normal.
        {"Max", Painter::CompositionMode_Normal, Painter::BlendEquation_Max,
         [&](int c) { return c < 3 ? s[c] * sa + d[c] * (1 - sa) : clamp(sa + da); }},
#else
        {"Max", Painter::CompositionMode_Normal, Painter::BlendEquation_Max,
         [&](int c) { return std::max(s[c], d[c]); }},
#endif
    };
    for (const Case& c : cases) {
        // Blending reads the target, so it is painted afresh before each case; otherwise a case
        // would blend over the result of the one before.
        resetTarget(Color(d[0], d[1], d[2], d[3]));
        painter().setAlphaWriting(true);
        // Mode and equation are both set for every case, so neither carries over into the next.
        painter().setCompositionMode(c.mode);
        painter().setBlendEquation(c.equation);
        painter().setColor(Color(s[0], s[1], s[2], s[3]));
        painter().drawFilledRect(Rect(0, 0, 4, 4));
        const Rgba expected{int(std::lround(c.expected(0) * 255)), int(std::lround(c.expected(1) * 255)),
                            int(std::lround(c.expected(2) * 255)), int(std::lround(c.expected(3) * 255))};
        const Rgba actual = pixelAt(1, 1);
        EXPECT_TRUE(near(actual, expected)) << c.name << ": " << toString(actual) << " expected " << toString(expected);
        // A pixel outside the 4 x 4 rect must still hold the target colour d.
        EXPECT_TRUE(near(pixelAt(6, 6), {51, 102, 153, 128})) << c.name << " drew outside its rect";
    }
}

TEST_F(PainterOGL1Test, TransformsMoveScaleAndRotateWhatIsDrawn)
{
    painter().setAlphaWriting(true);
    painter().setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));

    painter().pushTransformMatrix();
    // The rect's pixels 0 to 3 move to columns 10 to 13 and rows 5 to 8.
    painter().translate(10, 5);
    painter().drawFilledRect(Rect(0, 0, 4, 4));
    painter().popTransformMatrix();
    EXPECT_PIXEL(10, 5, {255, 255, 255, 255});
    EXPECT_PIXEL(13, 8, {255, 255, 255, 255});
    EXPECT_PIXEL(9, 5, {0, 0, 0, 0});
    EXPECT_PIXEL(14, 8, {0, 0, 0, 0});

    // Translation first, then scaling: (1, 1)-(2, 2) lands on (42, 42)-(45, 45).
    painter().pushTransformMatrix();
    painter().translate(20, 20);
    // The scale applies to the moved coordinates: the near edge is (1 + 20) * 2 = 42 and the far
    // edge (3 + 20) * 2 = 46, so 45 is the last pixel covered.
    painter().scale(2, 2);
    painter().drawFilledRect(Rect(1, 1, 2, 2));
    painter().popTransformMatrix();
    EXPECT_PIXEL(42, 42, {255, 255, 255, 255});
    EXPECT_PIXEL(45, 45, {255, 255, 255, 255});
    EXPECT_PIXEL(41, 42, {0, 0, 0, 0});
    EXPECT_PIXEL(46, 45, {0, 0, 0, 0});

    // A 20 x 4 bar rotated a quarter turn around its centre stands upright.
    painter().setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    painter().pushTransformMatrix();
    // The bar's columns 80 to 99 and rows 48 to 51 become columns 88 to 91 and rows 40 to 59. The
    // last two probes lie where the bar was before the turn.
    painter().rotateAround(90, 50, float(M_PI / 2));
    painter().drawFilledRect(Rect(80, 48, 20, 4));
    painter().popTransformMatrix();
    EXPECT_PIXEL(89, 41, {0, 255, 0, 255});
    EXPECT_PIXEL(89, 58, {0, 255, 0, 255});
    EXPECT_PIXEL(82, 50, {0, 0, 0, 0});
    EXPECT_PIXEL(97, 50, {0, 0, 0, 0});
    // Each push above was matched by a pop, so nothing of the three transforms remains.
    EXPECT_TRUE(painter().getTransformMatrix().isIdentity());
}

TEST_F(PainterOGL1Test, ColourAndOpacityTintAndFadeEverything)
{
    painter().setColor(Color(1.0f, 0.0f, 0.0f, 0.5f));
    painter().setOpacity(0.5f);
#ifndef KESTRUNE_GLES
    // Opacity is folded into the alpha of OpenGL's current colour: 0.5 * 0.5 = 0.25.
    GLfloat current[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], 1.0f);
    EXPECT_FLOAT_EQ(current[3], 0.25f);
#endif

    painter().drawFilledRect(Rect(0, 0, 4, 4));
    // Red over black at alpha 0.25 is 255 * 0.25 = 63.75, so 64. Alpha stays 0 because alpha
    // writing is off.
    EXPECT_PIXEL(1, 1, {64, 0, 0, 0});

    // A white texture tinted green at half opacity over black.
    ImagePtr white(new Image(Size(2, 2)));
    // This fills all four channels, so the picture is opaque white and the result depends on the
    // tint and opacity alone: 255 * 0.5 gives 128.
    std::fill(white->getPixels().begin(), white->getPixels().end(), uint8(255));
    const TexturePtr texture(new Texture(white));
    painter().setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    painter().setOpacity(0.5f);
    painter().drawTexture(Rect(10, 10, 4, 4), texture);
    EXPECT_PIXEL(11, 11, {0, 128, 0, 0});
}

TEST_F(PainterOGL1Test, BoundingRectsAndTrianglesFillTheirShapes)
{
    painter().setAlphaWriting(true);
    painter().setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    painter().drawBoundingRect(Rect(10, 10, 10, 8), 2);
    EXPECT_PIXEL(10, 10, {255, 255, 255, 255});
    EXPECT_PIXEL(11, 13, {255, 255, 255, 255});
    EXPECT_PIXEL(18, 14, {255, 255, 255, 255});
    EXPECT_PIXEL(15, 16, {255, 255, 255, 255});
    EXPECT_PIXEL(12, 12, {0, 0, 0, 0});
    EXPECT_PIXEL(17, 15, {0, 0, 0, 0});

    // The slanted side runs along x + y = 100: (42, 42) sums to 84 and is inside, (58, 58) sums to
    // 116 and is outside, though within the bounding box.
    painter().drawFilledTriangle(Point(40, 40), Point(60, 40), Point(40, 60));
    EXPECT_PIXEL(42, 42, {255, 255, 255, 255});
    EXPECT_PIXEL(58, 58, {0, 0, 0, 0});
}

#ifndef KESTRUNE_GLES
// Fixed-function state: texturing switched on and off.
TEST_F(PainterOGL1Test, TexturingIsSwitchedOnlyBetweenTexturedAndFilledDraws)
{
    const TexturePtr texture = gradientTexture(2, 2);
    painter().drawTexture(Rect(0, 0, 2, 2), texture);
    // Flushing first makes sure that the draw has reached OpenGL before its state is read.
    painter().flush();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    painter().drawFilledRect(Rect(4, 0, 2, 2));
    painter().flush();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture->getId()) << "setting no texture leaves the last one bound";
    painter().drawTexture(Rect(0, 0, 2, 2), texture);
    painter().flush();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

#endif

TEST_F(PainterOGL1Test, SettingTheSameTextureTwiceBindsOnce)
{
    const TexturePtr a = gradientTexture(2, 2);
    const TexturePtr b = gradientTexture(2, 2);
    painter().setTexture(a);
    // Counting starts once both textures exist and a is bound, as making and first binding them
    // would be counted too. The counts below add up from here.
    GlStateCounter counter;
    painter().setTexture(a);
    EXPECT_EQ(counter.count("glBindTexture"), 0);
    painter().setTexture(nullptr);
    EXPECT_EQ(counter.count("glBindTexture"), 0);
    painter().setTexture(a);
    EXPECT_EQ(counter.count("glBindTexture"), 0) << "its id is still bound";
    painter().setTexture(b);
    EXPECT_EQ(counter.count("glBindTexture"), 1);
}

TEST_F(PainterOGL1Test, ADeletedTextureNameIsNotTakenForBound)
{
    // OpenGL hands the name of a deleted texture to the next one made.
    TexturePtr first = gradientTexture(2, 2);
    painter().drawTexture(Rect(0, 0, 2, 2), first);
    // The painter lets go of the texture so that resetting first can delete it. The id is noted
    // before that, while the texture can still be asked.
    painter().setTexture(nullptr);
    const unsigned firstId = first->getId();
    first = nullptr;
    const TexturePtr second = gradientTexture(2, 2);
    painter().setAlphaWriting(true);
    painter().drawTexture(Rect(0, 0, 2, 2), second);
    // Reuse of the name is up to the driver, so the pixel is checked only when it happened.
    // Deleting a bound texture resets the binding to 0, so a painter that trusted its remembered
    // id would skip the bind and draw without the picture.
    if (second->getId() == firstId)
        EXPECT_PIXEL(1, 1, texel(1, 1));
    // This holds whether or not the name was reused.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), second->getId());
}

#ifndef KESTRUNE_GLES
// Fixed-function state: the matrix stacks.
TEST_F(PainterOGL1Test, ATransformSetOnAPainterNotInUseWaitsForItsBind)
{
    Painter* const current = g_painter;
    PainterOGL1 other;
    other.setResolution(Size(TargetWidth, TargetHeight));
    other.translate(30, 0);
    GLfloat modelview[16] = {};
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Element 12 of a column-major 4 x 4 matrix is the x translation. It must stay 0 while the
    // other painter is in use.
    EXPECT_EQ(modelview[12], 0.0f);

    // The painter in use is unbound before the pointer moves on and the other one is bound. The
    // way back below keeps the same order, and must come before other is destroyed at the end of
    // the test.
    current->unbind();
    g_painter = &other;
    other.bind();
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[12], 30.0f);
    other.unbind();
    g_painter = current;
    current->bind();
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // Binding loads the first painter's own matrix again, so the 30 is gone.
    EXPECT_EQ(modelview[12], 0.0f);
}

TEST_F(PainterOGL1Test, MatricesReachTheThreeStacksExpanded)
{
    painter().translate(3, 4);
    const TexturePtr texture = gradientTexture(4, 2);
    painter().setTexture(texture);
    GLfloat m[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 3.0f);
    EXPECT_EQ(m[13], 4.0f);
    // The z scale has no counterpart in a 2D transform and must be filled in as 1.
    EXPECT_EQ(m[10], 1.0f);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    // The divisor is the size of the texture in OpenGL, which turns texel positions into the range
    // 0 to 1.
    EXPECT_FLOAT_EQ(m[0], 1.0f / texture->getGlSize().width());
    EXPECT_FLOAT_EQ(m[5], 1.0f / texture->getGlSize().height());
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // x = 0 maps to -1 and x = TargetWidth to 2 - 1 = 1. The y scale is negative because the
    // painter counts rows from the top and OpenGL from the bottom.
    EXPECT_FLOAT_EQ(m[0], 2.0f / TargetWidth);
    EXPECT_FLOAT_EQ(m[5], -2.0f / TargetHeight);
    EXPECT_FLOAT_EQ(m[12], -1.0f);
}
#endif

} // namespace
