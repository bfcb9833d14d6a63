#include <gtest/gtest.h>

#include "support/graphics/graphicstesting.h"
#include "support/graphics/shadertesting.h"

#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/ogl/paintershaderprogram.h>
#include <framework/graphics/shader.h>
#include <framework/graphics/shaderprogram.h>

#include <support/capture.h>
#include <support/tempdir.h>

#include <framework/graphics/opengl.h>

#include <fstream>

using namespace shadertesting;
using graphicstesting::openGraphics;

namespace {

const char* const vertexSource = R"(
attribute highp vec2 a_Vertex;
void main() { gl_Position = vec4(a_Vertex, 0.0, 1.0); }
)";
const char* const fragmentSource = R"(
uniform lowp vec4 u_Color;
uniform lowp float u_Opacity;
void main() { gl_FragColor = vec4(u_Color.rgb, u_Color.a * u_Opacity); }
)";

class ShaderProgramTest : public graphicstesting::GraphicsFixture<>
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ShaderProgram::release();
    }

    // A program of the test's two shaders, not yet linked.
    static PainterShaderProgramPtr makeProgram(const char* fragment = fragmentSource)
    {
        PainterShaderProgramPtr program(new PainterShaderProgram);
        EXPECT_TRUE(program->addShaderFromSourceCode(Shader::Vertex, vertexSource));
        EXPECT_TRUE(program->addShaderFromSourceCode(Shader::Fragment, fragment));
        return program;
    }
};

// Desktop OpenGL compiles the precision qualifiers away; OpenGL ES gets a
// default float precision, highp falling back to mediump where the fragment
// side lacks it. Either way sources with and without qualifiers compile.
#ifdef KESTRUNE_GLES
TEST_F(ShaderProgramTest, SourcesGetTheOpenGLESPrecisionPrefix)
{
    EXPECT_STREQ(Shader::sourcePrefix(),
                 "#ifndef GL_FRAGMENT_PRECISION_HIGH\n#define highp mediump\n#endif\nprecision highp float;\n");
#else
TEST_F(ShaderProgramTest, PrecisionQualifiersCompileAwayOnDesktopOpenGL)
{
    EXPECT_STREQ(Shader::sourcePrefix(), "#define lowp\n#define mediump\n#define highp\n");
#endif
    const struct
    {
        Shader::ShaderType type;
        const char* source;
    } cases[] = {
        {Shader::Vertex, vertexSource},
        {Shader::Vertex, "attribute vec2 a_Vertex; void main() { gl_Position = vec4(a_Vertex, 0.0, 1.0); }"},
        {Shader::Fragment, fragmentSource},
        {Shader::Fragment, "uniform vec4 u_Color; void main() { gl_FragColor = u_Color; }"},
    };
    for (const auto& c : cases) {
        const ShaderPtr shader(new Shader(c.type));
        EXPECT_TRUE(shader->compileSourceCode(c.source)) << c.source << shader->log();
        EXPECT_NE(shader->getShaderId(), 0u);
        GLint type = 0;
        glGetShaderiv(shader->getShaderId(), GL_SHADER_TYPE, &type);
        EXPECT_EQ(type, c.type == Shader::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    }
}

TEST_F(ShaderProgramTest, ASourceThatDoesNotCompileIsLoggedAndLeavesTheProgramAsItWas)
{
    const ShaderProgramPtr program(new ShaderProgram);
    ASSERT_TRUE(program->addShaderFromSourceCode(Shader::Vertex, vertexSource));
    bool added = true;
    const std::string out =
        stdoutOf([&] { added = program->addShaderFromSourceCode(Shader::Fragment, "void main() { nonsense; }"); });
    EXPECT_FALSE(added);
    EXPECT_EQ(out.rfind("ERROR: failed to compile shader: ", 0), 0u) << out;
    // Mesa says what was wrong.
    EXPECT_GT(out.size(), std::string("ERROR: failed to compile shader: \n").size()) << out;
    EXPECT_EQ(program->getShaders().size(), 1u);
}

TEST_F(ShaderProgramTest, AShaderFileIsReadPlainAndAMissingOneIsLogged)
{
    TempDir dir;
    ASSERT_TRUE(g_resources.init(nullptr));
    ASSERT_TRUE(g_resources.addSearchPath(dir.path().string(), false));
    std::ofstream(dir.file("glow.frag")) << fragmentSource;

    const ShaderPtr shader(new Shader(Shader::Fragment));
    EXPECT_TRUE(shader->compileSourceFile("/glow.frag"));

    bool compiled = true;
    const std::string out = stdoutOf([&] { compiled = shader->compileSourceFile("/missing.frag"); });
    EXPECT_FALSE(compiled);
    EXPECT_EQ(out.rfind("ERROR: unable to load shader source form file '/missing.frag': ", 0), 0u) << out;

    const ShaderProgramPtr program(new ShaderProgram);
    EXPECT_FALSE(
        stdoutOf([&] { EXPECT_FALSE(program->addShaderFromSourceFile(Shader::Fragment, "/missing.frag")); }).empty());
    EXPECT_TRUE(program->getShaders().empty());
    g_resources.terminate();
}

TEST_F(ShaderProgramTest, ALinkFailureIsATracedWarningAndTheProgramCannotBeBound)
{
    // The fragment shader calls a function nobody defines: it compiles, and
    // the link fails.
    const PainterShaderProgramPtr program = makeProgram(R"(
lowp vec4 calculatePixel();
void main() { gl_FragColor = calculatePixel(); }
)");
    bool linked = true;
    const std::string out = stdoutOf([&] { linked = program->link(); });
    EXPECT_FALSE(linked);
    EXPECT_FALSE(program->isLinked());
    EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
    EXPECT_NE(out.find("\nat:\n\t[C++]: ShaderProgram::link"), std::string::npos) << out;

    bool bound = true;
    stdoutOf([&] { bound = program->bind(); });
    EXPECT_FALSE(bound);
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), 0u);
}

TEST_F(ShaderProgramTest, LinkingTwiceLinksOnceAndAnAddedShaderLinksAgainAtTheNextBind)
{
    const PainterShaderProgramPtr program = makeProgram();
    GlCallCounter counter;
    EXPECT_TRUE(program->link());
    EXPECT_TRUE(program->link());
    EXPECT_EQ(counter.count("glLinkProgram"), 1);

    // A second fragment shader holding only a helper function.
    EXPECT_TRUE(program->addShaderFromSourceCode(Shader::Fragment, "lowp float unused() { return 1.0; }"));
    EXPECT_FALSE(program->isLinked());
    EXPECT_TRUE(program->bind());
    EXPECT_TRUE(program->isLinked());
    EXPECT_EQ(counter.count("glLinkProgram"), 2);
    // The painter program's link leaves no program in use; bind puts it in use.
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), program->getProgramId());
    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(static_cast<uint>(inUse), program->getProgramId());

    ShaderProgram::release();
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), 0u);
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(inUse, 0);
}

TEST_F(ShaderProgramTest, PainterUniformsSitInTheirSlotsAndMissingOnesAreMinusOne)
{
    const PainterShaderProgramPtr program = makeProgram();
    ASSERT_TRUE(program->link());
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), 0u);
    EXPECT_EQ(program->getUniformSlot(PainterShaderProgram::COLOR_UNIFORM), program->getUniformLocation("u_Color"));
    EXPECT_EQ(program->getUniformSlot(PainterShaderProgram::OPACITY_UNIFORM), program->getUniformLocation("u_Opacity"));
    EXPECT_NE(program->getUniformSlot(PainterShaderProgram::COLOR_UNIFORM), -1);
    for (int slot : std::initializer_list<int>{
             PainterShaderProgram::PROJECTION_MATRIX_UNIFORM, PainterShaderProgram::TEXTURE_MATRIX_UNIFORM,
             PainterShaderProgram::TIME_UNIFORM, PainterShaderProgram::TEX0_UNIFORM,
             PainterShaderProgram::RESOLUTION_UNIFORM, PainterShaderProgram::TRANSFORM_MATRIX_UNIFORM,
             PainterShaderProgram::FIRST_FREE_UNIFORM, ShaderProgram::MAX_UNIFORM_LOCATIONS - 1})
        EXPECT_EQ(program->getUniformSlot(slot), -1) << slot;
    EXPECT_EQ(program->getUniformSlot(-1), -1);
    EXPECT_EQ(program->getUniformSlot(ShaderProgram::MAX_UNIFORM_LOCATIONS), -1);

    // The cached values reached the program at the link.
    GLfloat color[4] = {};
    glGetUniformfv(program->getProgramId(), program->getUniformSlot(PainterShaderProgram::COLOR_UNIFORM), color);
    EXPECT_EQ(color[0], 1.0f);
    EXPECT_EQ(color[3], 1.0f);
    GLint attribute = -1;
    attribute = glGetAttribLocation(program->getProgramId(), "a_Vertex");
    EXPECT_EQ(attribute, PainterShaderProgram::VERTEX_ATTR);
}

TEST_F(ShaderProgramTest, TimeStartsAtTheLinkAndGrowsWithTheClockEvenWithoutATimeUniform)
{
    g_clock.update(10'000'000);
    const PainterShaderProgramPtr program = makeProgram();
    ASSERT_TRUE(program->link());
    program->updateTime();
    EXPECT_EQ(program->getTime(), 0.0f);
    g_clock.update(12'500'000);
    while (glGetError() != GL_NO_ERROR) {
    }
    GlCallCounter counter;
    program->updateTime();
    EXPECT_FLOAT_EQ(program->getTime(), 2.5f);
    // No u_Time here: the upload goes to -1, which OpenGL ignores.
    EXPECT_EQ(counter.count("glUniform1f"), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    program->updateTime();
    EXPECT_EQ(counter.count("glUniform1f"), 1);
    g_clock.update();
}

TEST_F(ShaderProgramTest, UniformsAreSentOnlyWhenTheirValueChanges)
{
    const PainterShaderProgramPtr program = makeProgram();
    ASSERT_TRUE(program->link());
    GlCallCounter counter;

    program->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f)); // the cached default
    program->setOpacity(1.0f);
    program->setTransformMatrix(Matrix3());
    program->setResolution(Size(-1, -1));
    EXPECT_EQ(counter.uniformCalls(), 0);
    EXPECT_EQ(counter.count("glUseProgram"), 0);

    // A change binds the program for the upload.
    program->setColor(Color(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(counter.count("glUniform4f"), 1);
    EXPECT_EQ(counter.count("glUseProgram"), 1);
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), program->getProgramId());
    // Colours that agree in every 8-bit channel are the same colour.
    program->setColor(Color(0.5f + 0.001f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(counter.count("glUniform4f"), 1);

    program->setOpacity(0.5f);
    program->setOpacity(0.5f);
    EXPECT_EQ(counter.count("glUniform1f"), 1);

    const Matrix3 shifted = Matrix3::translation(1.0f, 0.0f);
    program->setTransformMatrix(shifted);
    program->setTransformMatrix(shifted);
    program->setProjectionMatrix(shifted);
    program->setTextureMatrix(Matrix3::scaling(0.5f, 0.5f));
    EXPECT_EQ(counter.count("glUniformMatrix3fv"), 3);

    program->setResolution(Size(800, 600));
    program->setResolution(Size(800, 600));
    EXPECT_EQ(counter.count("glUniform2f"), 1);
    EXPECT_EQ(counter.count("glUseProgram"), 1);

    GLfloat color[4] = {};
    glGetUniformfv(program->getProgramId(), program->getUniformSlot(PainterShaderProgram::COLOR_UNIFORM), color);
    EXPECT_FLOAT_EQ(color[0], 0.5f);
    EXPECT_FLOAT_EQ(color[1], 0.25f);
}

TEST_F(ShaderProgramTest, AProgramLinkedAgainGetsItsCachedValuesBack)
{
    const PainterShaderProgramPtr program = makeProgram();
    ASSERT_TRUE(program->link());
    program->setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(program->addShaderFromSourceCode(Shader::Fragment, "lowp float unused() { return 1.0; }"));
    ASSERT_TRUE(program->link());
    GLfloat color[4] = {};
    glGetUniformfv(program->getProgramId(), program->getUniformSlot(PainterShaderProgram::COLOR_UNIFORM), color);
    EXPECT_EQ(color[0], 0.0f);
    EXPECT_EQ(color[1], 1.0f);
}

TEST_F(ShaderProgramTest, LookingUpAUniformOfAnUnlinkedProgramIsAProgrammingError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const ShaderProgramPtr program(new ShaderProgram);
            program->getUniformLocation("u_Color");
        },
        "m_linked");
}

} // namespace
