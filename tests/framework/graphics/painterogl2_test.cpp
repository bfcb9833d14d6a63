// The shader painter on Mesa under Xvfb: the same scenes drawn by both
// painters must agree within 1 of 255 per channel, and a steady frame makes
// no program or uniform call that changes nothing.
#include "support/graphics/graphicstesting.h"
#include "support/graphics/shadertesting.h"

#include <framework/core/clock.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/ogl/painterogl1.h>
#include <framework/graphics/ogl/painterogl2.h>
#include <framework/graphics/texture.h>

#include <support/capture.h>

#include <gtest/gtest.h>

#include <framework/graphics/opengl.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <unistd.h>

using namespace graphicstesting;
using shadertesting::GlCallCounter;

namespace {

// Draws a list of scenes with the shader painter and the fixed-function painter, keeps the whole
// target after each scene, and compares the two sets byte by byte. targetPixels() flushes before
// reading and returns tightly packed RGBA rows, bottom row first, so code that looks up a pixel
// must flip y. The remaining tests look at the shader painter itself: which program a draw uses,
// which uniforms reach it, and how many OpenGL calls a frame costs. They share g_graphics,
// g_painter and g_clock. The last tests switch engines and run one check in a child process
// without shaders.
[[maybe_unused]] std::string targetPixels()
{
    std::string rgba(static_cast<std::size_t>(TargetWidth * TargetHeight * 4), '\0');
    g_painter->flush();
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, TargetWidth, TargetHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// A pixel counted from the top left, as the painters count, with the colour near() must accept
// there.
struct Probe
{
    int x, y;
    Rgba expected;
};

// One picture to be drawn by either painter. The draw function takes the base class Painter, so
// the same calls run on both engines.
struct Scene
{
    const char* name;
    // The target is reset to this colour before each draw. Scenes that blend need something other
    // than black beneath them.
    Color clearColor;
    std::function<void(Painter&)> draw;
    // Pixels that both painters' pictures must show.
    std::vector<Probe> probes = {};
};

// What the fixed-function painter's pixel tests draw, and a little more.
[[maybe_unused]] std::vector<Scene> scenes()
{
    // The third argument makes some texels translucent, so textured draws exercise blending too:
    // the last scene's probe relies on alpha 225 at texel (2, 1). The lambdas capture these
    // pointers by value, which keeps the textures alive after this function returns.
    const TexturePtr gradient = gradientTexture(4, 4, 30);
    const TexturePtr strip = gradientTexture(3, 2, 30);
    return {
        {"filled rect", Color(0.0f, 0.0f, 0.0f, 0.0f),
         [](Painter& p) {
             p.setAlphaWriting(true);
             p.setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
             p.drawFilledRect(Rect(Point(10, 20), Point(19, 29)));
         }},
        {"alpha kept without alpha writing", Color(0.0f, 0.0f, 0.0f, 0.0f),
         [](Painter& p) {
             // Alpha writing stays off in this scene, so both painters must leave alpha at 0 under
             // the green.
             p.setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
             p.drawFilledRect(Rect(0, 0, 4, 4));
         }},
        {"stretched and partial textures", Color(0.1f, 0.2f, 0.3f, 1.0f),
         [gradient](Painter& p) {
             p.setAlphaWriting(true);
             p.drawTexture(Rect(20, 10, 8, 8), gradient);
             p.drawTexturedRect(Rect(40, 40, 2, 2), gradient, Rect(2, 1, 2, 2));
             // Scaling 4 rows to 30 makes a texel 7.5 pixels high, so its border falls on the
             // centre of pixel row 17. Both painters must pick the same texel there.
             p.drawTexturedRect(Rect(60, 10, 40, 30), gradient, Rect(0, 0, 4, 4));
         }},
        {"upside down and transposed", Color(0.0f, 0.0f, 0.0f, 0.0f),
         [strip](Painter& p) {
             p.setAlphaWriting(true);
             p.drawUpsideDownTexturedRect(Rect(0, 0, 3, 2), strip, Rect(0, 0, 3, 2));
             // The 3 x 2 source fills an area 2 wide and 3 high.
             p.drawTransposedTexturedRect(Rect(10, 10, 3, 2), strip, Rect(0, 0, 3, 2));
         }},
        {"tiles", Color(0.0f, 0.0f, 0.0f, 0.0f),
         [strip](Painter& p) {
             p.setAlphaWriting(true);
             // 70 columns hold 23 whole tiles of 3 and one column more, so the cut at the right
             // edge is compared as well.
             p.drawRepeatedTexturedRect(Rect(5, 5, 70, 40), strip, Rect(0, 0, 3, 2));
         }},
        {"clip rect and clear", Color(0.0f, 0.0f, 0.0f, 0.0f),
         [](Painter& p) {
             p.setAlphaWriting(true);
             p.setClipRect(Rect(10, 10, 20, 20));
             p.setColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
             p.drawFilledRect(Rect(0, 0, TargetWidth, TargetHeight));
             // The second clip rect does not overlap the first, so the fill and the clear can be
             // told apart in the picture.
             p.setClipRect(Rect(40, 40, 10, 10));
             p.clear(Color(1.0f, 1.0f, 0.0f, 1.0f));
             // The clip is lifted, or it would limit the drawing that follows.
             p.setClipRect(Rect());
         }},
        {"composition modes and max", Color(0.2f, 0.4f, 0.6f, 0.5f),
         [gradient](Painter& p) {
             p.setAlphaWriting(true);
             const Painter::CompositionMode modes[] = {
                 Painter::CompositionMode_Normal,       Painter::CompositionMode_Multiply,
                 Painter::CompositionMode_Addition,     Painter::CompositionMode_Replace,
                 Painter::CompositionMode_DestBlending, Painter::CompositionMode_Light};
             int x = 0;
             // Each mode has a strip of its own 10 columns apart, with a filled square at the top
             // and a textured one below. The six modes end at column 57, clear of the square at
             // 70.
             for (const auto mode : modes) {
                 p.setCompositionMode(mode);
                 p.setColor(Color(0.8f, 0.6f, 0.4f, 0.5f));
                 p.drawFilledRect(Rect(x, 0, 8, 8));
                 // White leaves the picture's own colours untinted; the filled square's colour
                 // would otherwise carry over.
                 p.setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
                 p.drawTexture(Rect(x, 10, 8, 8), gradient);
                 x += 10;
             }
             p.setCompositionMode(Painter::CompositionMode_Normal);
             p.setBlendEquation(Painter::BlendEquation_Max);
             // Over the clear colour the source wins in red (0.8 against 0.2) and the target in
             // green (0.4 against 0.1) and blue (0.6 against 0.4), so a painter that ignored the
             // equation would differ.
             p.setColor(Color(0.8f, 0.1f, 0.4f, 0.5f));
             p.drawFilledRect(Rect(70, 0, 8, 8));
             // The equation is put back so that it does not outlast this scene.
             p.setBlendEquation(Painter::BlendEquation_Add);
         }},
        {"transforms", Color(0.0f, 0.0f, 0.0f, 0.0f),
         [gradient](Painter& p) {
             p.setAlphaWriting(true);
             p.setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
             p.pushTransformMatrix();
             p.translate(10, 5);
             p.drawFilledRect(Rect(0, 0, 4, 4));
             p.popTransformMatrix();
             p.pushTransformMatrix();
             p.translate(20, 20);
             p.scale(2, 2);
             p.drawFilledRect(Rect(1, 1, 2, 2));
             // Under the same transform the picture's left edge lands at (5 + 20) * 2 = 50 and its
             // right edge at (9 + 20) * 2 = 58, so textured positions are scaled as filled ones
             // are.
             p.drawTexture(Rect(5, 0, 4, 4), gradient);
             p.popTransformMatrix();
             p.setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
             p.pushTransformMatrix();
             p.rotateAround(90, 50, float(M_PI / 2));
             p.drawFilledRect(Rect(80, 48, 20, 4));
             p.popTransformMatrix();
         }},
        {"colour and opacity", Color(0.0f, 0.0f, 0.0f, 0.0f),
         [gradient](Painter& p) {
             p.setColor(Color(1.0f, 0.0f, 0.0f, 0.5f));
             // Opacity multiplies the colour's alpha: 0.5 * 0.5 = 0.25 for the rect.
             p.setOpacity(0.5f);
             p.drawFilledRect(Rect(0, 0, 4, 4));
             p.setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
             p.drawTexture(Rect(10, 10, 8, 8), gradient);
             // From here the target's alpha is written too, so the last picture compares all four
             // channels at a combined alpha of 0.8 * 0.75 = 0.6, times that of the texel.
             p.setAlphaWriting(true);
             p.setColor(Color(0.5f, 0.75f, 1.0f, 0.8f));
             p.setOpacity(0.75f);
             p.drawTexture(Rect(30, 10, 8, 8), gradient);
         }},
        {"frames, triangles and coordinate buffers", Color(0.0f, 0.0f, 0.0f, 0.0f),
         [gradient](Painter& p) {
             p.setAlphaWriting(true);
             p.setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
             p.drawBoundingRect(Rect(10, 10, 10, 8), 2);
             p.drawFilledTriangle(Point(40, 40), Point(60, 40), Point(40, 60));
             CoordsBuffer fill;
             fill.addRect(Rect(70, 10, 5, 5));
             // A rect and a triangle share one buffer, which must come out right in a single draw.
             fill.addTriangle(Point(80, 10), Point(90, 10), Point(80, 20));
             p.setColor(Color(0.2f, 0.9f, 0.5f, 1.0f));
             p.drawFillCoords(fill);
             CoordsBuffer textured;
             textured.addRect(Rect(100, 10, 8, 8), Rect(0, 0, 4, 4));
             p.setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
             p.drawTextureCoords(textured, gradient);
         }},
        // No texture given: nothing is drawn, though another one is current.
        {"texture coordinates without a texture",
         Color(0.0f, 0.0f, 0.0f, 0.0f),
         [gradient](Painter& p) {
             p.setAlphaWriting(true);
             // This makes the gradient the current texture, which a draw without one could wrongly
             // pick up.
             p.drawTexture(Rect(0, 0, 8, 8), gradient);
             CoordsBuffer textured;
             textured.addRect(Rect(20, 0, 8, 8), Rect(0, 0, 4, 4));
             p.drawTextureCoords(textured, nullptr);
         },
         {{22, 2, {0, 0, 0, 0}}, {25, 6, {0, 0, 0, 0}}}},
        // A filled draw is untextured by kind and keeps the current texture,
        // which the next coordinate draw uses.
        {"a filled draw keeps the texture",
         Color(0.0f, 0.0f, 0.0f, 0.0f),
         [strip](Painter& p) {
             p.setAlphaWriting(true);
             p.drawTexture(Rect(0, 0, 3, 2), strip);
             p.setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
             p.drawFilledRect(Rect(10, 0, 4, 4));
             // The red of the filled rect would otherwise tint the textured draw.
             p.setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
             CoordsBuffer textured;
             // Texel (2, 1) lands on pixel (22, 1). Its {90, 50, 200} at alpha 225 over black
             // gives 90 * 225 / 255 = 79, then 44 and 176, as the third probe expects.
             textured.addRect(Rect(20, 0, 3, 2), Rect(0, 0, 3, 2));
             p.drawCoords(textured, Painter::TriangleStrip);
         },
         {{11, 1, {255, 0, 0, 255}}, {20, 0, {10, 10, 200, 255}}, {22, 1, {79, 44, 176, 225}}}},
    };
}

// Starts on the shader painter. The helpers switch engines, build a program whose uniforms can be
// inspected, and read those uniforms back from OpenGL.
class PainterOGL2Test : public GraphicsFixture<Graphics::Painter_OpenGL2>
{
protected:
    // A failed ASSERT here returns from this helper but not from the test that called it. The
    // target is cleared after the switch, so the newly chosen painter starts on a blank one.
    static void select(Graphics::PainterEngine engine)
    {
        ASSERT_TRUE(g_graphics.selectPainterEngine(engine));
        resetTarget();
    }
    // Asks g_graphics and not g_painter, so the cast stays right after a test has switched to the
    // other engine.
    PainterOGL2& painter() { return *static_cast<PainterOGL2*>(g_graphics.getPainterOGL2()); }

    // A program with every painter uniform in use, so that each can be read back.
    static PainterShaderProgramPtr allUniformsProgram()
    {
        // The checks are EXPECT because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        PainterShaderProgramPtr program(new PainterShaderProgram);
        EXPECT_TRUE(program->addShaderFromSourceCode(Shader::Vertex, R"(
attribute highp vec2 a_Vertex;
attribute highp vec2 a_TexCoord;
uniform highp mat3 u_TransformMatrix;
uniform highp mat3 u_ProjectionMatrix;
uniform highp mat3 u_TextureMatrix;
varying mediump vec2 v_TexCoord;
void main()
{
    gl_Position = vec4(u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex, 1.0), 1.0);
    v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord, 1.0)).xy;
}
)"));
        // A linker may drop a uniform that does not affect the output, and then it could not be
        // read back. Time and resolution are therefore worked into the alpha, and both samplers
        // into the colour; the resulting picture does not matter.
        EXPECT_TRUE(program->addShaderFromSourceCode(Shader::Fragment, R"(
varying mediump vec2 v_TexCoord;
uniform lowp vec4 u_Color;
uniform lowp float u_Opacity;
uniform highp float u_Time;
uniform highp vec2 u_Resolution;
uniform sampler2D u_Tex0;
uniform sampler2D u_Tex1;
void main()
{
    gl_FragColor = (texture2D(u_Tex0, v_TexCoord) + texture2D(u_Tex1, v_TexCoord)) * u_Color;
    gl_FragColor.a *= u_Opacity * (u_Time + u_Resolution.x);
}
)"));
        EXPECT_TRUE(program->link());
        return program;
    }
    // Reads the value OpenGL holds, not the painter's own record. count must be the uniform's
    // number of floats (4 for a vec4, 9 for a mat3), since glGetUniformfv writes them all whatever
    // the vector's size.
    static std::vector<float> uniform(const PainterShaderProgramPtr& program, int slot, int count)
    {
        std::vector<float> values(static_cast<std::size_t>(count));
        glGetUniformfv(program->getProgramId(), program->getUniformSlot(slot), values.data());
        return values;
    }
};

// Desktop OpenGL only: the reference painter does not exist in the GLES build, whose
// shader painter draws the fixed-function pixel tests instead (painterogl1_test.cpp).
#ifndef KESTRUNE_GLES
// Every scene is drawn by both painters and compared. On Mesa's llvmpipe
// this holds only because the window keeps the driver off its linear
// rasterizer, which reads a shader's vec4 uniform from the wrong place from a
// program's second draw on (see X11Window::init).
TEST_F(PainterOGL2Test, DrawsEverySceneAsTheFixedFunctionPainterDoes)
{
    // The scenes are made once, so both painters draw from the very same textures.
    const std::vector<Scene> all = scenes();
    std::vector<std::string> drawn[2];
    // The order decides the indices below: drawn[0] holds the shader painter's pictures and
    // drawn[1] the fixed-function painter's.
    const Graphics::PainterEngine engines[2] = {Graphics::Painter_OpenGL2, Graphics::Painter_OpenGL1};
    for (int i = 0; i < 2; ++i) {
        select(engines[i]);
        for (const Scene& scene : all) {
            resetTarget(scene.clearColor);
            // g_painter is looked up for each scene because select() changes which painter it
            // points to.
            scene.draw(*g_painter);
            drawn[i].push_back(targetPixels());
        }
    }
    for (std::size_t n = 0; n < all.size(); ++n) {
        const std::string& shader = drawn[0][n];
        const std::string& fixed = drawn[1][n];
        int worst = 0, differing = 0;
        std::string first;
        for (std::size_t b = 0; b < shader.size(); ++b) {
            // char may be signed, so the bytes are made unsigned before subtracting. Otherwise 127
            // and 128 would seem 255 apart instead of 1.
            const int d = std::abs(int(uint8(fixed[b])) - int(uint8(shader[b])));
            worst = std::max(worst, d);
            // The counter is raised only when d is above 1, and the branch is taken only for the
            // first such channel, so differing counts them all while first describes one.
            if (d > 1 && differing++ == 0) {
                // Integer division rounds down to the first byte of the pixel: byte 4003 belongs
                // to the pixel that starts at 4000.
                const std::size_t at = b / 4 * 4;
                const auto rgba = [&](const std::string& px) {
                    return toString({uint8(px[at]), uint8(px[at + 1]), uint8(px[at + 2]), uint8(px[at + 3])});
                };
                // b / 4 is the pixel's index. The remainder by the width is its column, and the
                // quotient is its row from the bottom, flipped here to the painter's count from
                // the top.
                first = "(" + std::to_string(int(b / 4) % TargetWidth) + ", " +
                        std::to_string(TargetHeight - 1 - int(b / 4) / TargetWidth) + "): fixed-function " +
                        rgba(fixed) + ", shader " + rgba(shader);
            }
        }
        EXPECT_LE(worst, 1) << all[n].name << ": " << differing << " channels differ by more than 1, the first at "
                            << first;
        // The scene drew something, so the comparison means something.
        EXPECT_TRUE(shader != std::string(shader.size(), '\0')) << all[n].name << " drew nothing";
        for (const Probe& probe : all[n].probes) {
            // Both pictures are probed, because two painters that are wrong in the same way would
            // still agree with each other.
            for (const std::string* picture : {&shader, &fixed}) {
                // The flip again: row 2 from the top is row TargetHeight - 3 in the bytes, and
                // each pixel takes 4 of them.
                const std::size_t at = (std::size_t(TargetHeight - 1 - probe.y) * TargetWidth + probe.x) * 4;
                const Rgba actual{uint8((*picture)[at]), uint8((*picture)[at + 1]), uint8((*picture)[at + 2]),
                                  uint8((*picture)[at + 3])};
                EXPECT_TRUE(near(actual, probe.expected))
                    << all[n].name << ", " << (picture == &shader ? "shader" : "fixed-function") << " painter: ("
                    << probe.x << ", " << probe.y << ") is " << toString(actual) << ", expected "
                    << toString(probe.expected);
            }
        }
    }
}
#endif

TEST_F(PainterOGL2Test, FilledDrawsUseTheSolidProgramAndTexturedOnesTheTexturedUnlessOneIsSet)
{
    const TexturePtr texture = gradientTexture(2, 2, 30);
    painter().drawFilledRect(Rect(0, 0, 2, 2));
    painter().flush();
    // The program is checked after a flush, once the draw has been carried out.
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), painter().getDrawSolidColorProgram()->getProgramId());
    painter().drawTexture(Rect(0, 0, 2, 2), texture);
    painter().flush();
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), painter().getDrawTexturedProgram()->getProgramId());
    // A filled draw leaves the current texture as it was.
    EXPECT_EQ(painter().getTexture(), texture);

    const PainterShaderProgramPtr program = allUniformsProgram();
    // A program set by the caller takes the place of both built-in ones, for filled and textured
    // draws alike.
    painter().setShaderProgram(program);
    for (const auto& draw : std::initializer_list<std::function<void()>>{
             [&] { painter().drawFilledRect(Rect(0, 0, 2, 2)); },
             [&] { painter().drawTexture(Rect(0, 0, 2, 2), texture); },
             [&] { painter().drawFilledTriangle(Point(0, 0), Point(2, 0), Point(0, 2)); }}) {
        // With no program in use before the draw, finding the right id afterwards shows that this
        // draw bound it and not the one before.
        ShaderProgram::release();
        draw();
        painter().flush();
        EXPECT_EQ(ShaderProgram::getCurrentProgram(), program->getProgramId());
    }
    // Without a program of the caller's the painter goes back to its own two.
    painter().setShaderProgram(nullptr);
}

TEST_F(PainterOGL2Test, AnUntexturedDrawDisablesTheTextureCoordinateArrayOnlyForItself)
{
    const TexturePtr texture = gradientTexture(2, 2, 30);
    const PainterShaderProgramPtr program = allUniformsProgram();
    // Both draws use one program, so a change of program cannot be what switches the array.
    painter().setShaderProgram(program);
    GlCallCounter counter;
    painter().drawTexture(Rect(0, 0, 2, 2), texture);
    painter().flush();
    // A textured draw needs the array and must leave it on.
    EXPECT_EQ(counter.count("glDisableVertexAttribArray(1)"), 0);
    painter().drawFilledRect(Rect(0, 0, 2, 2));
    painter().flush();
    // The filled draw switches the array off and on again, once each, so the next textured draw
    // finds it ready.
    EXPECT_EQ(counter.count("glDisableVertexAttribArray(1)"), 1);
    EXPECT_EQ(counter.count("glEnableVertexAttribArray(1)"), 1);
    GLint enabled = 0;
    // The final state is asked of OpenGL itself, since the counts do not tell which call came
    // last.
    glGetVertexAttribiv(PainterShaderProgram::TEXCOORD_ATTR, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    painter().setShaderProgram(nullptr);
}

TEST_F(PainterOGL2Test, AFilledDrawHandsTheProgramEverythingButTheTextureMatrix)
{
    // The clock is set by hand in microseconds, before the program is made, so that the time it
    // receives is known exactly.
    g_clock.update(50'000'000);
    const PainterShaderProgramPtr program = allUniformsProgram();
    painter().setShaderProgram(program);
    painter().setColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
    painter().setOpacity(0.5f);
    painter().translate(3, 4);
    const TexturePtr texture = gradientTexture(4, 2, 30);
    painter().setTexture(texture); // sets the painter's texture matrix
    // Now 1,500,000 microseconds later, which the program must receive as 1.5 seconds, not as the
    // clock's absolute 51.5.
    g_clock.update(51'500'000);
    painter().drawFilledRect(Rect(0, 0, 2, 2));
    painter().flush();

    // These values are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(uniform(program, PainterShaderProgram::COLOR_UNIFORM, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(uniform(program, PainterShaderProgram::OPACITY_UNIFORM, 1), std::vector<float>{0.5f});
    EXPECT_EQ(uniform(program, PainterShaderProgram::RESOLUTION_UNIFORM, 2),
              (std::vector<float>{float(TargetWidth), float(TargetHeight)}));
    EXPECT_FLOAT_EQ(uniform(program, PainterShaderProgram::TIME_UNIFORM, 1)[0], 1.5f);
    const std::vector<float> transform = uniform(program, PainterShaderProgram::TRANSFORM_MATRIX_UNIFORM, 9);
    // A mat3 is read column by column, so elements 6 and 7 are the third column, the translation
    // (3, 4).
    EXPECT_EQ(transform[6], 3.0f);
    EXPECT_EQ(transform[7], 4.0f);
    const std::vector<float> projection = uniform(program, PainterShaderProgram::PROJECTION_MATRIX_UNIFORM, 9);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / TargetWidth);
    // The texture matrix is for textured draws only: still the identity.
    EXPECT_EQ(uniform(program, PainterShaderProgram::TEXTURE_MATRIX_UNIFORM, 9),
              (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    painter().drawTexture(Rect(0, 0, 2, 2), texture);
    painter().flush();
    // The first textured draw sends the matrix that was held back: 1 / 4 for a texture 4 texels
    // wide.
    EXPECT_FLOAT_EQ(uniform(program, PainterShaderProgram::TEXTURE_MATRIX_UNIFORM, 9)[0], 1.0f / 4.0f);
    painter().setShaderProgram(nullptr);
    // Updating without a given time keeps the made-up one from lasting into later tests.
    g_clock.update();
}

// As in the fixed-function painter: with no texture, or an empty one, a
// draw of texture coordinates is a caller's error and draws nothing (the
// textured program would otherwise sample whatever texture was bound last).
TEST_F(PainterOGL2Test, ADrawOfTextureCoordinatesWithoutATextureOrWithAnEmptyOneDrawsNothing)
{
    // A texture is current beforehand, so a draw that fell back on it would be caught.
    painter().setTexture(gradientTexture(2, 2, 30));
    CoordsBuffer coords;
    coords.addRect(Rect(0, 0, 4, 4), Rect(0, 0, 4, 4));
    GlStateCounter counter;
    painter().drawTextureCoords(coords, nullptr);
    painter().drawTextureCoords(coords, TexturePtr(new Texture));
    // Without this flush a draw still held back would escape the count.
    painter().flush();
    EXPECT_EQ(counter.count("glDrawArrays"), 0) << counter.describe();
}

TEST_F(PainterOGL2Test, ASteadyFrameMakesNoRedundantProgramOrUniformCall)
{
    // The clock stands still over both frames, so the time uniform has no reason to be sent again.
    g_clock.update(70'000'000);
    const TexturePtr texture = gradientTexture(4, 4, 30);
    const PainterShaderProgramPtr effect = allUniformsProgram();
    // Colours change between draws, yet each program sees the same one every time: orange for the
    // solid program, white for the textured one and the effect. Programs keep their uniform values
    // while others are in use, so nothing has to be resent.
    const auto frame = [&] {
        painter().setColor(Color(1.0f, 0.5f, 0.25f, 1.0f));
        painter().drawFilledRect(Rect(0, 0, 10, 10));
        painter().drawFilledRect(Rect(20, 0, 10, 10));
        painter().setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
        painter().drawTexture(Rect(0, 20, 8, 8), texture);
        painter().drawTexture(Rect(10, 20, 8, 8), texture);
        painter().setShaderProgram(effect);
        painter().drawTexture(Rect(30, 20, 8, 8), texture);
        painter().setShaderProgram(nullptr);
        painter().setColor(Color(1.0f, 0.5f, 0.25f, 1.0f));
        // Ending on the solid program matters: the next frame starts with it and so needs no
        // change of program there.
        painter().drawFilledRect(Rect(40, 0, 10, 10));
    };
    // The first frame gives the programs their values and is not counted.
    frame();

    GlCallCounter counter;
    frame();
    EXPECT_EQ(counter.uniformCalls(), 0);
    EXPECT_EQ(counter.count("glUseProgram(redundant)"), 0);
    // solid -> textured -> effect -> solid: the program changes three times.
    EXPECT_EQ(counter.count("glUseProgram"), 3);

    // When the clock moves on, each program hears only the time.
    g_clock.update(70'500'000);
    // The counts of the frame before are dropped, so the numbers below belong to the next one
    // alone.
    counter.reset();
    frame();
    // One call for each of the three programs, although the solid one draws three times in two
    // separate stretches.
    EXPECT_EQ(counter.uniformCalls(), 3);
    EXPECT_EQ(counter.count("glUniform1f"), 3);
    EXPECT_EQ(counter.count("glUseProgram(redundant)"), 0);
    g_clock.update();
}

// Desktop OpenGL only: the GLES build has no fixed-function painter to switch to.
#ifndef KESTRUNE_GLES
TEST_F(PainterOGL2Test, SwitchingToTheFixedFunctionPainterUnbindsTheShaderPainterFirst)
{
    EXPECT_TRUE(g_graphics.canUseShaders());
    EXPECT_TRUE(painter().hasShaders());
    painter().drawFilledRect(Rect(0, 0, 2, 2));
    painter().flush();
    // A program must be in use before the switch, or finding none afterwards would prove nothing.
    EXPECT_NE(ShaderProgram::getCurrentProgram(), 0u);

    EXPECT_TRUE(g_graphics.selectPainterEngine(Graphics::Painter_OpenGL1));
    EXPECT_EQ(g_painter, g_graphics.getPainterOGL1());
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), 0u);
    // -1 is none of the values expected below, so a query that wrote nothing would fail the test.
    GLint inUse = -1, enabled = -1;
    // ShaderProgram's own record was checked above; this asks OpenGL, as the two could disagree.
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(inUse, 0);
    glGetVertexAttribiv(PainterShaderProgram::VERTEX_ATTR, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // Unbinding also has to switch off the vertex array that the shader painter uses.
    EXPECT_EQ(enabled, 0);
    EXPECT_FALSE(g_graphics.canUseShaders());

    // Left to choose, graphics goes back to the shader painter, and binding it switches the vertex
    // array on again.
    EXPECT_TRUE(g_graphics.selectPainterEngine(Graphics::Painter_Any));
    EXPECT_EQ(g_graphics.getPainterEngine(), Graphics::Painter_OpenGL2);
    glGetVertexAttribiv(PainterShaderProgram::VERTEX_ATTR, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
}
#endif

// Desktop OpenGL only: MESA_GL_VERSION_OVERRIDE has no say over an OpenGL ES 2 context.
#ifndef KESTRUNE_GLES
// Without OpenGL 2.0 (Mesa told to offer 1.5) only the fixed-function painter
// exists, whatever is asked for. The check runs in a child process of its
// own, since the driver reads the override when the context is made.
TEST(PainterEngineWithoutShaders, OnlyTheFixedFunctionPainterExists)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // The variable tells the child from the parent. Without it the child would start a child of
    // its own, and so on without end.
    if (!std::getenv("KESTRUNE_SHADERLESS_CHILD")) {
        // /proc/<pid>/exe is this very test program. The parent's pid is written out because
        // /proc/self would mean the shell that runs the command.
        const std::string out =
            commandOutput("MESA_GL_VERSION_OVERRIDE=1.5 KESTRUNE_SHADERLESS_CHILD=1 /proc/" + std::to_string(getpid()) +
                          "/exe --gtest_filter=PainterEngineWithoutShaders.OnlyTheFixedFunctionPainterExists 2>&1");
        // A child that skips its test reports 0 passed, so this text is missing then as well and
        // the parent fails.
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return;
    }
    std::string reason;
    // Only the child gets here. This is a plain TEST without the fixture, so it opens graphics
    // itself and closes them at the end.
    ASSERT_TRUE(openGraphics(reason)) << reason;
    EXPECT_FALSE(g_graphics.isPainterEngineAvailable(Graphics::Painter_OpenGL2));
    EXPECT_TRUE(g_graphics.isPainterEngineAvailable(Graphics::Painter_OpenGL1));
    EXPECT_EQ(g_graphics.getPainterEngine(), Graphics::Painter_OpenGL1);
    // A refused choice must leave the current engine in place, as the next check shows.
    EXPECT_FALSE(g_graphics.selectPainterEngine(Graphics::Painter_OpenGL2));
    EXPECT_EQ(g_graphics.getPainterEngine(), Graphics::Painter_OpenGL1);
    EXPECT_FALSE(g_graphics.canUseShaders());
    EXPECT_FALSE(g_painter->hasShaders());
    // Any still succeeds, since the fixed-function painter satisfies it.
    EXPECT_TRUE(g_graphics.selectPainterEngine(Graphics::Painter_Any));
    closeGraphics();
}
#endif

} // namespace
