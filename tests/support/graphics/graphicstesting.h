#pragma once

#include <framework/graphics/declarations.h>
#include <framework/graphics/graphics.h>
#include <framework/stdext/types.h>
#include <framework/util/color.h>
#include <framework/util/size.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

// What the painter, texture and frame-buffer tests share: the program's own
// window (g_window) with its OpenGL context (Mesa under Xvfb), the graphics
// layer initialised on it, pixel read-back, and a layer that counts the
// OpenGL state calls the program makes and tells which of them changed
// nothing.
namespace graphicstesting {

// Brings up g_window and g_graphics once per process (again when another
// suite's context took its place); false with the reason when there is no
// display.
bool openGraphics(std::string& reason);
void closeGraphics();

// The target size the tests draw on: the painter's resolution is set to it
// and the window is at least this large.
constexpr int TargetWidth = 128;
constexpr int TargetHeight = 96;
// Puts g_painter in its default state, resolution TargetWidth x TargetHeight,
// and clears the back buffer to the colour.
void resetTarget(const Color& clearColor = Color(0.0f, 0.0f, 0.0f, 0.0f));

// What every drawing test starts with: graphics open, the painter engine
// selected, the target reset. Painter_OpenGL1 asks for the fixed-function
// painter where the build has one (the GLES build has only the shader
// painter); Painter_Any takes the one the graphics layer prefers. Without
// an X display the test is skipped; with one, a window or engine that cannot
// be had fails it, so a run with a display never skips its drawing tests
// unseen. False when the test must stop there (it is skipped or failed).
bool useGraphics(Graphics::PainterEngine engine = Graphics::Painter_Any);
// Hands the painter back to the graphics layer's own choice.
void releaseGraphics();

// The fixture form of useGraphics, for a suite that draws with one engine.
template<Graphics::PainterEngine Engine = Graphics::Painter_Any> class GraphicsFixture : public ::testing::Test
{
protected:
    void SetUp() override { useGraphics(Engine); }
    void TearDown() override { releaseGraphics(); }
};

// A texture whose texel (x, y) has red 40 x + 10, green 40 y + 10, blue 200
// and alpha 255 - alphaStep y (a step shows the blending of textured draws).
TexturePtr gradientTexture(int width, int height, int alphaStep = 0);

using Rgba = std::array<int, 4>;
// The pixel at (x, y) of the current read buffer, rows from the top as the
// painter counts them on a target of `height` rows.
Rgba pixelAt(int x, int y, int height = TargetHeight);
// Each channel within the tolerance of the expected value.
bool near(const Rgba& actual, const Rgba& expected, int tolerance = 2);
std::string toString(const Rgba& rgba);

// Counts the calls of OpenGL state entry points while it lives, by name, and
// the calls that set a value the driver already had ("redundant"). The core
// entry points are interposed at the symbol level; the loader's entry points
// are swapped in its function pointers.
class GlStateCounter
{
public:
    GlStateCounter();
    ~GlStateCounter();
    GlStateCounter(const GlStateCounter&) = delete;
    GlStateCounter& operator=(const GlStateCounter&) = delete;

    int count(const std::string& name) const;
    int total() const;
    int redundant() const;
    void reset();
    std::string describe() const;

    std::map<std::string, int> calls;
    std::map<std::string, int> redundantCalls;
};

} // namespace graphicstesting
