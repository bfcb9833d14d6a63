/*
 * Draws each batch through a shader program. prepareDraw picks the program, then drawArrays hands
 * it the painter's matrices, colour, opacity, resolution and time, points the vertex attributes at
 * the caller's arrays and issues the draw. bind leaves both attribute arrays enabled; drawArrays
 * counts on that and restores it after a batch without texture coordinates.
 */
#include "painterogl2.h"
#include "shadersources.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/leakcheck.h>
#include <framework/stdext/assert.h>

#include <framework/graphics/opengl.h>

#include <string>

namespace {

// Compile and link failures are logged by the program itself; the painter
// goes on, and draws through a broken program draw nothing.
PainterShaderProgramPtr makeProgram(const char* vertexMain, const char* fragmentFunction)
{
    PainterShaderProgramPtr program(new PainterShaderProgram);
    program->addShaderFromSourceCode(Shader::Vertex, std::string(vertexMain) + glsl::positionFunction);
    program->addShaderFromSourceCode(Shader::Fragment, std::string(glsl::fragmentMain) + fragmentFunction);
    program->link();
    return program;
}

} // namespace

PainterOGL2::PainterOGL2()
{
    resetState();

    m_drawTexturedProgram = makeProgram(glsl::texturedVertexMain, glsl::texturedPixel);
    VALIDATE(m_drawTexturedProgram);
    m_drawSolidColorProgram = makeProgram(glsl::plainVertexMain, glsl::solidPixel);
    VALIDATE(m_drawSolidColorProgram);

    PainterShaderProgram::release();
}

PainterOGL2::~PainterOGL2() = default;

void PainterOGL2::bind()
{
    refreshState();
    if (!g_graphics.isOk())
        return;
    glEnableVertexAttribArray(PainterShaderProgram::VERTEX_ATTR);
    glEnableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
}

void PainterOGL2::unbind()
{
    // Collected batches still need the attribute arrays, so they go out before the arrays are
    // switched off.
    flush();
    if (!g_graphics.isOk())
        return;
    glDisableVertexAttribArray(PainterShaderProgram::VERTEX_ATTR);
    glDisableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
    PainterShaderProgram::release();
}

PainterShaderProgram* PainterOGL2::prepareDraw(bool textured)
{
    // A caller's program wins whatever textured says, so it must also cope with solid-colour
    // batches, for which drawArrays neither sends the texture matrix nor binds the extra textures.
    if (m_shaderProgram)
        return m_shaderProgram.get();
    return textured ? m_drawTexturedProgram.get() : m_drawSolidColorProgram.get();
}

void PainterOGL2::drawArrays(const float* vertices, const float* texCoords, int vertexCount, DrawMode drawMode,
                             PainterShaderProgram* program)
{
    // A program that cannot be bound drops the whole batch here, before any uniform or attribute
    // is touched.
    if (!program || !program->bind())
        return;

    const bool textured = texCoords != nullptr;
    program->setTransformMatrix(m_transformMatrix);
    program->setProjectionMatrix(m_projectionMatrix);
    if (textured) {
        program->setTextureMatrix(m_textureMatrix);
        program->bindMultiTextures();
    }
    program->setOpacity(m_opacity);
    program->setColor(m_color);
    program->setResolution(m_resolution);
    program->updateTime();

    // Left enabled without coordinates, this array would make OpenGL read through the pointer of
    // an earlier batch, whose memory may be gone.
    if (textured)
        glVertexAttribPointer(PainterShaderProgram::TEXCOORD_ATTR, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    else
        glDisableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);

    // A stride of 0 means tightly packed pairs: a vertexCount of 6 reads 12 floats from vertices,
    // and 12 from texCoords when textured.
    glVertexAttribPointer(PainterShaderProgram::VERTEX_ATTR, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    {
        // Mesa's software driver keeps what its generated vertex code
        // allocates on a draw of a new kind for the life of the process.
        stdext::leak_check_pause pause;
        glDrawArrays(drawMode, 0, vertexCount);
    }

    // Back to the state bind set up, which the next textured batch takes for granted.
    if (!textured)
        glEnableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
}
