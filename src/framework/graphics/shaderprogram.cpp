/*
 * Builds OpenGL programs out of compiled shaders, switches between them and uploads their
 * uniforms. The order of use is to attach shaders, bind attribute locations, link, and only then
 * resolve uniform names into slots. The id of the program in use is shared by all instances, which
 * lets bind() skip a switch to the same program. Switches and uploads flush the painter first, so
 * draws already collected keep the state they were made under.
 */
#include "shaderprogram.h"
#include "graphics.h"
#include "matrix.h"
#include "painter.h"

#include <framework/core/logger.h>
#include <framework/stdext/assert.h>

#include <framework/graphics/opengl.h>

#include <algorithm>

namespace {

// A change of program or uniform must not reach the painter's collected
// draws, which were made under the old one.
void flushPainter()
{
    if (g_painter)
        g_painter->flush();
}

} // namespace

// This record is true only while programs are switched through bind() and release(). A direct
// glUseProgram elsewhere would leave it stale, and bind() could then skip a switch that is needed.
uint ShaderProgram::s_currentProgram = 0;

ShaderProgram::ShaderProgram()
{
    // 0 is a valid uniform location, so empty slots are marked with -1.
    m_uniformLocations.fill(-1);
    m_programId = glCreateProgram();
    if (!m_programId)
        g_logger.fatal("Unable to create GL shader program");
}

ShaderProgram::~ShaderProgram()
{
    if (g_graphics.isApplicationTerminated())
        stdext::assert_failed("!g_app.isTerminated()", __FILE__, __LINE__);
    if (!g_graphics.isOk() || !m_programId)
        return;
    // A deleted program stays in use until another replaces it; the record
    // must not name an id OpenGL may hand out again.
    if (s_currentProgram == m_programId)
        release();
    glDeleteProgram(m_programId);
}

bool ShaderProgram::addShader(const ShaderPtr& shader)
{
    glAttachShader(m_programId, shader->getShaderId());
    // Attaching changes nothing in the executable until the next link, and clearing the flag keeps
    // link() from returning early. A new link may move uniform locations, so slots are to be bound
    // again after it.
    m_linked = false;
    m_shaders.push_back(shader);
    return true;
}

bool ShaderProgram::addShaderFromSourceCode(Shader::ShaderType shaderType, const std::string& sourceCode)
{
    const ShaderPtr shader(new Shader(shaderType));
    if (!shader->compileSourceCode(sourceCode)) {
        g_logger.error("failed to compile shader: " + shader->log());
        return false;
    }
    return addShader(shader);
}

bool ShaderProgram::addShaderFromSourceFile(Shader::ShaderType shaderType, const std::string& sourceFile)
{
    const ShaderPtr shader(new Shader(shaderType));
    if (!shader->compileSourceFile(sourceFile)) {
        g_logger.error("failed to compile shader: " + shader->log());
        return false;
    }
    return addShader(shader);
}

void ShaderProgram::removeShader(const ShaderPtr& shader)
{
    const auto it = std::find(m_shaders.begin(), m_shaders.end(), shader);
    if (it == m_shaders.end())
        return;
    // The argument may refer to an element of m_shaders, as it does when removeAllShaders() passes
    // front(). It must therefore not be used after the erase.
    glDetachShader(m_programId, shader->getShaderId());
    m_shaders.erase(it);
    m_linked = false;
}

void ShaderProgram::removeAllShaders()
{
    while (!m_shaders.empty())
        removeShader(m_shaders.front());
}

bool ShaderProgram::link()
{
    if (m_linked)
        return true;

    glLinkProgram(m_programId);
    GLint status = 0;
    glGetProgramiv(m_programId, GL_LINK_STATUS, &status);
    m_linked = status != 0;
    if (!m_linked)
        g_logger.traceWarning(log());
    return m_linked;
}

bool ShaderProgram::bind()
{
    if (s_currentProgram == m_programId)
        return true;
    // A program is linked at the latest on its first bind. If that fails, the program in use
    // before and its record both stay as they were.
    if (!m_linked && !link())
        return false;
    flushPainter();
    glUseProgram(m_programId);
    s_currentProgram = m_programId;
    return true;
}

void ShaderProgram::release()
{
    if (s_currentProgram == 0)
        return;
    flushPainter();
    glUseProgram(0);
    s_currentProgram = 0;
}

std::string ShaderProgram::log()
{
    GLint length = 0;
    glGetProgramiv(m_programId, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(length));
    glGetProgramInfoLog(m_programId, length, nullptr, buffer.data());
    return std::string(buffer.data());
}

void ShaderProgram::bindAttributeLocation(int location, const char* name)
{
    glBindAttribLocation(m_programId, static_cast<GLuint>(location), name);
}

int ShaderProgram::getUniformLocation(const char* name)
{
    VALIDATE(m_linked);
    return glGetUniformLocation(m_programId, name);
}

void ShaderProgram::bindUniformLocation(int slot, const char* name)
{
    VALIDATE(slot >= 0 && slot < MAX_UNIFORM_LOCATIONS);
    // A name without an active uniform stores -1, which turns later uploads through this slot into
    // no-ops.
    m_uniformLocations[static_cast<std::size_t>(slot)] = getUniformLocation(name);
}

int ShaderProgram::getUniformSlot(int slot) const
{
    // Slots run from 0 to 29; slot 30 gives -1, the same as an empty slot, so uploads through it
    // are ignored as well.
    if (slot < 0 || slot >= MAX_UNIFORM_LOCATIONS)
        return -1;
    return m_uniformLocations[static_cast<std::size_t>(slot)];
}

void ShaderProgram::setUniformValue(int slot, float value)
{
    flushPainter();
    // The location comes from this program's table, but glUniform writes to whichever program is
    // in use, so bind() has to come first. The same goes for the other overloads.
    glUniform1f(getUniformSlot(slot), value);
}

void ShaderProgram::setUniformValue(int slot, float x, float y)
{
    flushPainter();
    glUniform2f(getUniformSlot(slot), x, y);
}

void ShaderProgram::setUniformValue(int slot, float x, float y, float z, float w)
{
    flushPainter();
    glUniform4f(getUniformSlot(slot), x, y, z, w);
}

void ShaderProgram::setUniformValue(int slot, int value)
{
    flushPainter();
    // Sampler uniforms are set through this overload too, the value then being the texture unit.
    glUniform1i(getUniformSlot(slot), value);
}

void ShaderProgram::setUniformValue(int slot, const Matrix3& matrix)
{
    flushPainter();
    // GL_FALSE passes the nine floats on untransposed, and OpenGL takes them column by column.
    // OpenGL ES 2 accepts no other value here.
    glUniformMatrix3fv(getUniformSlot(slot), 1, GL_FALSE, matrix.data());
}

void ShaderProgram::setUniformValue(const char* name, float value)
{
    flushPainter();
    // The overloads by name ask OpenGL directly, so m_linked is not checked as in
    // getUniformLocation(). An unknown name gives -1 and the upload is ignored.
    glUniform1f(glGetUniformLocation(m_programId, name), value);
}

void ShaderProgram::setUniformValue(const char* name, float x, float y)
{
    flushPainter();
    glUniform2f(glGetUniformLocation(m_programId, name), x, y);
}

void ShaderProgram::setUniformValue(const char* name, float x, float y, float z, float w)
{
    flushPainter();
    glUniform4f(glGetUniformLocation(m_programId, name), x, y, z, w);
}

void ShaderProgram::setUniformValue(const char* name, int value)
{
    flushPainter();
    glUniform1i(glGetUniformLocation(m_programId, name), value);
}
