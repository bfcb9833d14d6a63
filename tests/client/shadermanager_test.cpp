// The client's named programs on Mesa under Xvfb: every built-in program
// compiles and links, a script's broken program is refused with the texts
// scripts see in the log, and the time-driven programs give the formula's
// colours at a set time.
#include "support/graphics/graphicstesting.h"

#include <client/shadermanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/ogl/painterogl.h>
#include <framework/graphics/texture.h>

#include <support/capture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace graphicstesting;

namespace {

class ShaderManagerTest : public GraphicsFixture<Graphics::Painter_OpenGL2>
{
protected:
    void TearDown() override
    {
        g_shaders.terminate();
        GraphicsFixture::TearDown();
    }
};

TEST_F(ShaderManagerTest, EveryBuiltInProgramCompilesAndLinks)
{
    const std::string out = stdoutOf([] { g_shaders.init(); });
    EXPECT_EQ(out, "");
    for (int i = 0; i < ShaderManager::BuiltInCount; ++i) {
        const auto which = static_cast<ShaderManager::BuiltIn>(i);
        const PainterShaderProgramPtr& program = g_shaders.get(which);
        ASSERT_TRUE(program) << ShaderManager::builtInName(which);
        EXPECT_TRUE(program->isLinked()) << ShaderManager::builtInName(which);
        EXPECT_EQ(g_shaders.getShader(ShaderManager::builtInName(which)), program);
    }
    EXPECT_EQ(g_shaders.getDefaultItemShader(), g_shaders.get(ShaderManager::Item));
    EXPECT_EQ(g_shaders.getDefaultMapShader(), g_shaders.get(ShaderManager::Map));
    // The item program's source has no u_ItemId.
    EXPECT_EQ(g_shaders.get(ShaderManager::Item)->getUniformSlot(ShaderManager::ITEM_ID_UNIFORM), -1);
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), 0u);
    EXPECT_FALSE(g_shaders.getShader("Unknown"));
}

TEST_F(ShaderManagerTest, ABrokenScriptProgramIsLoggedAndRefused)
{
    const PainterShaderProgramPtr good =
        g_shaders.createFragmentShaderFromCode("Glow", ShaderManager::builtInSource(ShaderManager::SolidRed));
    ASSERT_TRUE(good);

    PainterShaderProgramPtr result = good;
    std::string out = stdoutOf([&] { result = g_shaders.createFragmentShaderFromCode("Glow", "void main() { x; }"); });
    EXPECT_FALSE(result);
    EXPECT_NE(out.find("ERROR: failed to compile shader: "), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR: unable to load fragment shader 'Glow'\n"), std::string::npos) << out;
    // The working program of that name stays.
    EXPECT_EQ(g_shaders.getShader("Glow"), good);

    out = stdoutOf([&] {
        result = g_shaders.createFragmentShaderFromCode(
            "Hollow", "lowp vec4 calculatePixel(); void main() { gl_FragColor = calculatePixel(); }");
    });
    EXPECT_FALSE(result);
    EXPECT_NE(out.find("ERROR: unable to link shader 'Hollow'\n"), std::string::npos) << out;
    EXPECT_FALSE(g_shaders.getShader("Hollow"));
}

#ifdef KESTRUNE_GLES
// The GLES build has no fixed-function painter: asking for it keeps the
// shader painter, and every program is made and none refused.
TEST_F(ShaderManagerTest, EveryProgramIsMadeWhateverEngineIsAskedFor)
{
    EXPECT_FALSE(g_graphics.selectPainterEngine(Graphics::Painter_OpenGL1));
    EXPECT_TRUE(g_graphics.canUseShaders());
    EXPECT_EQ(stdoutOf([] { g_shaders.init(); }), "");
    EXPECT_TRUE(g_shaders.getDefaultItemShader());
    EXPECT_TRUE(g_shaders.getShader("Sepia"));
    EXPECT_TRUE(g_shaders.getShader("OrvathFog"));
    PainterShaderProgramPtr program;
    EXPECT_EQ(stdoutOf([&] { program = g_shaders.createShader("Mine"); }), "");
    EXPECT_TRUE(program);
    EXPECT_EQ(g_shaders.getShader("Mine"), program);
}
#else
TEST_F(ShaderManagerTest, WithTheFixedFunctionPainterNoProgramIsMade)
{
    g_graphics.selectPainterEngine(Graphics::Painter_OpenGL1);
    EXPECT_EQ(stdoutOf([] { g_shaders.init(); }), "");
    EXPECT_FALSE(g_shaders.getDefaultItemShader());
    EXPECT_FALSE(g_shaders.getShader("Sepia"));
    PainterShaderProgramPtr program;
    EXPECT_EQ(stdoutOf([&] { program = g_shaders.createShader("Mine"); }),
              "ERROR: unable to create shader 'Mine', shaders are not supported\n");
    EXPECT_FALSE(program);
}
#endif

// A white texture drawn through a program with `time` set by name, read back.
Rgba drawnAtTime(const PainterShaderProgramPtr& program, float time)
{
    ImagePtr white(new Image(Size(4, 4)));
    std::fill(white->getPixels().begin(), white->getPixels().end(), uint8(255));
    const TexturePtr texture(new Texture(white));
    resetTarget();
    program->bind();
    program->setUniformValue("time", time);
    g_painter->setAlphaWriting(true);
    g_painter->setShaderProgram(program);
    g_painter->drawTexture(Rect(0, 0, 4, 4), texture);
    g_painter->setShaderProgram(nullptr);
    return pixelAt(1, 1);
}

TEST_F(ShaderManagerTest, TimeDrivenProgramsFollowTheirFormulas)
{
    g_shaders.init();
    // The fury tint: red 0.3 at 0.25 s, 0.6 at 2 s, 0.3 at 4.5 s, mixed at 0.2.
    for (const auto& [time, red] : {std::pair{0.25f, 0.3f}, {2.0f, 0.6f}, {4.5f, 0.3f}}) {
        const Rgba pixel = drawnAtTime(g_shaders.get(ShaderManager::FurySpellShader), time);
        const int r = int(std::lround((0.8f + 0.2f * red) * 255)), gb = int(std::lround(0.8f * 255));
        EXPECT_TRUE(near(pixel, {r, gb, gb, 255}, 1)) << time << ": " << toString(pixel);
    }
    // Pulsing red: r = sin(3t) / 2 + 0.5, mixed half.
    for (float time : {0.0f, 0.5f, 1.0f}) {
        const Rgba pixel = drawnAtTime(g_shaders.get(ShaderManager::PulsingRed), time);
        const float r = std::sin(3 * time) / 2 + 0.5f;
        EXPECT_TRUE(near(pixel, {int(std::lround((0.5f + 0.5f * r) * 255)), 128, 128, 255}, 1))
            << time << ": " << toString(pixel);
    }
    // Solid programs do not move with time.
    EXPECT_EQ(drawnAtTime(g_shaders.get(ShaderManager::SolidGreen), 0.0f),
              drawnAtTime(g_shaders.get(ShaderManager::SolidGreen), 7.0f));
}

} // namespace
