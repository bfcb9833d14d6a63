/*
 * Wraps one OpenGL shader object from creation to deletion. Source text, given directly or read
 * from a file, is prefixed for the platform and compiled, and the outcome comes back as a bool.
 * The compiler's message stays in the OpenGL object until log() fetches it, so fetch it before the
 * next compile replaces it.
 */
#include "shader.h"
#include "graphics.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/assert.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <framework/graphics/opengl.h>

#include <vector>

Shader::Shader(ShaderType shaderType) : m_shaderType(shaderType)
{
    m_shaderId = glCreateShader(shaderType == Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (!m_shaderId)
        g_logger.fatal("Unable to create GL shader");
}

Shader::~Shader()
{
    if (g_graphics.isApplicationTerminated())
        stdext::assert_failed("!g_app.isTerminated()", __FILE__, __LINE__);
    if (g_graphics.isOk() && m_shaderId)
        glDeleteShader(m_shaderId);
}

const char* Shader::sourcePrefix()
{
#ifdef KESTRUNE_GLES
    // OpenGL ES fragment shaders have no default float precision, and highp
    // is optional there: where it is missing it falls back to mediump.
    return "#ifndef GL_FRAGMENT_PRECISION_HIGH\n"
           "#define highp mediump\n"
           "#endif\n"
           "precision highp float;\n";
#else
    // Desktop GLSL 1.10 knows no precision qualifiers.
    return "#define lowp\n"
           "#define mediump\n"
           "#define highp\n";
#endif
}

bool Shader::compileSourceCode(const std::string& sourceCode)
{
    const std::string text = std::string(sourcePrefix()) + sourceCode;
    const char* c_source = text.c_str();
    glShaderSource(m_shaderId, 1, &c_source, nullptr);
    glCompileShader(m_shaderId);

    GLint status = GL_FALSE;
    glGetShaderiv(m_shaderId, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool Shader::compileSourceFile(const std::string& sourceFile)
{
    std::string sourceCode;
    try {
        sourceCode = g_resources.readFileContents(sourceFile);
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("unable to load shader source form file '%s': %s", sourceFile, e.what()));
        return false;
    }
    return compileSourceCode(sourceCode);
}

std::string Shader::log()
{
    GLint length = 0;
    glGetShaderiv(m_shaderId, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating null, so 1 means an empty log.
    if (length <= 1)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(length));
    glGetShaderInfoLog(m_shaderId, length, nullptr, buffer.data());
    // Building from the pointer stops at the null, which keeps it out of the returned string.
    return std::string(buffer.data());
}
