// Engine selection and capabilities on the OpenGL versions Mesa can be made
// to report. Each case runs this test program again as a child with
// MESA_GL_VERSION_OVERRIDE (or hidden extensions) set, since a process picks
// its driver's answers once.
// Desktop OpenGL only: MESA_GL_VERSION_OVERRIDE and hidden extensions have no
// say over an OpenGL ES 2 context, and the GLES build decides by its settings.
#ifndef KESTRUNE_GLES
#include "support/graphics/graphicstesting.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/platform/childprocess.h>

#include <gtest/gtest.h>

#include <framework/graphics/opengl.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace graphicstesting;

namespace {

// The link names the running binary whatever the working directory is. readlink writes no
// terminating zero, so the string is built from the returned length; a failure gives an empty
// path.
std::string selfPath()
{
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

// The status is the raw value from wait, not an exit code, so it has to go through WIFEXITED and
// WEXITSTATUS. It stays -1 when the child could not be started.
struct ChildResult
{
    int status = -1;
    std::string output;
};

// Runs the test program on a filter with extra environment variables.
ChildResult runChild(const std::string& filter, const std::map<std::string, std::string>& env)
{
    // The variables are set in this process because the child inherits its environment at start.
    // They are removed right afterwards so that the next child does not run under the same
    // overrides.
    for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    auto child = ChildProcess::start(selfPath(), {"--gtest_filter=" + filter}, true);
    for (const auto& [name, value] : env)
        unsetenv(name.c_str());
    ChildResult result;
    if (!child)
        return result;
    // Output is read before waiting: a child blocked on writing its output would never exit, and
    // both processes would hang.
    result.output = child->readOutput(1 << 20);
    result.status = child->wait();
    return result;
}

// Runs the Report test in a child and turns its "probe name=value" lines into a map. Other output,
// such as the test framework's own, is ignored. The exit status is not looked at, so callers first
// assert that the map is not empty; a missing name reads as an empty string and matches no
// expected value.
std::map<std::string, std::string> probe(const std::map<std::string, std::string>& env)
{
    auto withProbe = env;
    withProbe["KESTRUNE_GRAPHICS_PROBE"] = "1";
    const ChildResult result = runChild("GraphicsProbe.Report", withProbe);
    std::map<std::string, std::string> values;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("probe ", 0) == 0) {
            // The prefix is six characters long. In "probe engine=2" the sign is at 12, so the
            // name is the 6 characters from 6, "engine", and the value is "2".
            const std::size_t eq = line.find('=');
            values[line.substr(6, eq - 6)] = line.substr(eq + 1);
        }
    return values;
}

// The child's half: initialise graphics and print what it found.
TEST(GraphicsProbe, Report)
{
    // In an ordinary run of the whole program the variable is absent and this test steps aside;
    // only probe sets it.
    if (!std::getenv("KESTRUNE_GRAPHICS_PROBE"))
        GTEST_SKIP() << "the child of the engine tests";
    if (!useGraphics())
        return;
    // Booleans print as 1 or 0, which is what the parent compares with. std::endl flushes each
    // line, so values already reported survive if a later call ends the child.
    auto say = [](const char* name, auto value) { std::cout << "probe " << name << "=" << value << std::endl; };
    say("version", g_graphics.getVersion());
    say("engine", int(g_graphics.getPainterEngine()));
    say("ogl1", g_graphics.isPainterEngineAvailable(Graphics::Painter_OpenGL1));
    say("ogl2", g_graphics.isPainterEngineAvailable(Graphics::Painter_OpenGL2));
    say("any", g_graphics.isPainterEngineAvailable(Graphics::Painter_Any));
    // The capabilities are reported before any selection below, because canUseShaders depends on
    // the engine in use and is reported again under another name after the switch.
    say("canUseShaders", g_graphics.canUseShaders());
    say("canCacheBackbuffer", g_graphics.canCacheBackbuffer());
    say("canUseFBO", g_graphics.canUseFBO());
    say("canUseBlendEquation", g_graphics.canUseBlendEquation());
    say("alphaBits", g_graphics.getAlphaBits());
    say("npot", g_graphics.canUseNonPowerOfTwoTextures());
    say("select1", g_graphics.selectPainterEngine(Graphics::Painter_OpenGL1));
    say("after1", int(g_graphics.getPainterEngine()));
    say("canUseShadersOn1", g_graphics.canUseShaders());
    say("select2", g_graphics.selectPainterEngine(Graphics::Painter_OpenGL2));
    say("after2", int(g_graphics.getPainterEngine()));
    say("select0", g_graphics.selectPainterEngine(Graphics::Painter_Any));
    say("after0", int(g_graphics.getPainterEngine()));
    g_graphics.setViewportRect(10, 20, 100, 50);
    // Packs two coordinates into one number: right is 10 + 100 - 1 = 109 and bottom is 20 + 50 - 1
    // = 69, giving 109069.
    say("viewportRect", g_painter->getViewportRect().right() * 1000 + g_painter->getViewportRect().bottom());
}

TEST(GraphicsEngine, OpenGL15OffersOnlyTheFixedFunctionPainter)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    auto v = probe({{"MESA_GL_VERSION_OVERRIDE", "1.5"}});
    ASSERT_FALSE(v.empty()) << "the child printed nothing";
    // Engines are reported as the integers of their enumerators: 1 is the fixed-function painter
    // and 2 the shader painter.
    EXPECT_EQ(v["engine"], "1");
    EXPECT_EQ(v["ogl1"], "1");
    EXPECT_EQ(v["ogl2"], "0");
    EXPECT_EQ(v["any"], "0");
    EXPECT_EQ(v["canUseShaders"], "0");
    EXPECT_EQ(v["canCacheBackbuffer"], "1") << "alpha bits and OpenGL 1.4 are present";
    EXPECT_EQ(v["select1"], "1");
    EXPECT_EQ(v["select2"], "0") << "a request for the shader painter falls back";
    // The refused request still leaves a working painter: the answer is 0 while the engine in use
    // stays 1.
    EXPECT_EQ(v["after2"], "1");
    EXPECT_EQ(v["select0"], "1");
    EXPECT_EQ(v["viewportRect"], "109069") << "10, 20, 100, 50 is stored as 10, 20, 109, 69";
}

TEST(GraphicsEngine, OpenGL13CannotCacheTheBackBuffer)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // 1.3 is just below the 1.4 that caching the back buffer needs, so this case and the 1.5 one
    // enclose the limit.
    auto v = probe({{"MESA_GL_VERSION_OVERRIDE", "1.3"}});
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v["engine"], "1");
    EXPECT_EQ(v["canCacheBackbuffer"], "0");
    EXPECT_EQ(v["canUseBlendEquation"], "0");
}

TEST(GraphicsEngine, OpenGL21PrefersTheShaderPainterWhenOneExists)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    auto v = probe({{"MESA_GL_VERSION_OVERRIDE", "2.1"}});
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v["ogl1"], "1") << "the fixed-function painter always exists";
    EXPECT_EQ(v["select1"], "1");
    EXPECT_EQ(v["after1"], "1");
    EXPECT_EQ(v["canUseShadersOn1"], "0") << "no shaders while the fixed-function painter is selected";
    // Whether a shader painter exists depends on the driver, so both outcomes are accepted, but
    // each must be consistent: engine and answers have to agree with the reported availability.
    if (v["ogl2"] == "1") {
        EXPECT_EQ(v["engine"], "2") << "preference 0 selects the shader painter";
        EXPECT_EQ(v["canUseShaders"], "1");
        EXPECT_EQ(v["select2"], "1");
        EXPECT_EQ(v["after2"], "2");
        EXPECT_EQ(v["after0"], "2");
    } else {
        EXPECT_EQ(v["engine"], "1");
        EXPECT_EQ(v["select2"], "0");
    }
}

TEST(GraphicsEngine, WithOneFrameBufferExtensionMissingFrameBuffersUseTheBackBuffer)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // A leading minus makes Mesa hide the extension.
    const std::map<std::string, std::string> env{{"MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object"}};
    auto v = probe(env);
    ASSERT_FALSE(v.empty());
    // Confirms that the override works before the second child runs, since the test started there
    // skips itself when frame-buffer objects are usable.
    EXPECT_EQ(v["canUseFBO"], "0");
    const ChildResult result = runChild("FrameBufferTest.TheBackBufferPathDrawsCopiesAndRestores", env);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << result.output;
    // A skipped test also exits with 0. Only the count of one passed test proves that the
    // back-buffer path was really exercised.
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

TEST(GraphicsEngine, WithoutNonPowerOfTwoTexturesStorageIsRoundedUp)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // The second variable wakes the child's test, which otherwise skips itself.
    const std::map<std::string, std::string> env{{"MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_non_power_of_two"},
                                                 {"KESTRUNE_EXPECT_POT", "1"}};
    const ChildResult result = runChild("TexturePowerOfTwo.*", env);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

TEST(GraphicsEngine, ThePixelTestsPassOnOpenGL15)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // The colon joins two filters. The number of tests is not fixed here, so the output is
    // searched for a failure instead of a count.
    const ChildResult result = runChild("PainterOGL1Test.*:PainterStateCache.*", {{"MESA_GL_VERSION_OVERRIDE", "1.5"}});
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << result.output;
    EXPECT_EQ(result.output.find("FAILED"), std::string::npos) << result.output;
}

// The child's half of the power-of-two case.
TEST(TexturePowerOfTwo, AHundredByThirtyPictureGets128By32)
{
    if (!std::getenv("KESTRUNE_EXPECT_POT"))
        GTEST_SKIP() << "the child of the power-of-two test";
    if (!useGraphics())
        return;
    // Stops at once if the extension is still visible, because the rounded sizes below would then
    // mean nothing.
    ASSERT_FALSE(g_graphics.canUseNonPowerOfTwoTextures());
    ImagePtr image(new Image(Size(100, 30)));
    for (std::size_t i = 0; i < image->getPixels().size(); i += 4) {
        image->getPixels()[i] = 255;
        image->getPixels()[i + 3] = 255;
    }
    const TexturePtr texture(new Texture(image));
    EXPECT_EQ(texture->getGlSize(), Size(128, 32));
    float u = 0, v = 0;
    texture->getTransformMatrix().map(100, 30, u, v);
    // The matrix maps picture pixels to texture coordinates in the larger storage: 100 / 128 =
    // 0.78125 and 30 / 32 = 0.9375.
    EXPECT_FLOAT_EQ(u, 0.78125f);
    EXPECT_FLOAT_EQ(v, 0.9375f);
    // Only the picture's part of the storage is drawn.
    g_painter->setAlphaWriting(true);
    g_painter->drawTexture(Rect(0, 0, 100, 30), texture);
    // The picture's last pixel must be red and the next column untouched, which fails if the
    // unused part of the storage is stretched into the rectangle.
    EXPECT_TRUE(near(pixelAt(99, 29), {255, 0, 0, 255})) << toString(pixelAt(99, 29));
    EXPECT_TRUE(near(pixelAt(100, 29), {0, 0, 0, 0}));
}

} // namespace

#endif
