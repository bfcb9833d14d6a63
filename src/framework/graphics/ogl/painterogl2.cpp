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
    if (!g_graphics.isOk())
        return;
    glDisableVertexAttribArray(PainterShaderProgram::VERTEX_ATTR);
    glDisableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
    PainterShaderProgram::release();
}

void PainterOGL2::selectDrawProgram(const PainterShaderProgramPtr& builtIn)
{
    m_drawProgram = m_shaderProgram ? m_shaderProgram.get() : builtIn.get();
}

void PainterOGL2::drawCoords(CoordsBuffer& coordsBuffer, DrawMode drawMode)
{
    const int vertexCount = coordsBuffer.getVertexCount();
    if (vertexCount < 1 || !m_drawProgram)
        return;

    const bool textured = coordsBuffer.getTextureCoordCount() > 0 && m_texture;
    if (textured && m_texture->isEmpty())
        return;

    if (!m_drawProgram->bind())
        return;

    m_drawProgram->setTransformMatrix(m_transformMatrix);
    m_drawProgram->setProjectionMatrix(m_projectionMatrix);
    if (textured) {
        m_drawProgram->setTextureMatrix(m_textureMatrix);
        m_drawProgram->bindMultiTextures();
    }
    m_drawProgram->setOpacity(m_opacity);
    m_drawProgram->setColor(m_color);
    m_drawProgram->setResolution(m_resolution);
    m_drawProgram->updateTime();

    if (textured)
        glVertexAttribPointer(PainterShaderProgram::TEXCOORD_ATTR, 2, GL_FLOAT, GL_FALSE, 0,
                              coordsBuffer.getTextureCoordArray());
    else
        glDisableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);

    glVertexAttribPointer(PainterShaderProgram::VERTEX_ATTR, 2, GL_FLOAT, GL_FALSE, 0, coordsBuffer.getVertexArray());
    {
        // Mesa's software driver keeps what its generated vertex code
        // allocates on a draw of a new kind for the life of the process.
        stdext::leak_check_pause pause;
        glDrawArrays(drawMode, 0, vertexCount);
    }

    if (!textured)
        glEnableVertexAttribArray(PainterShaderProgram::TEXCOORD_ATTR);
}

void PainterOGL2::drawFillCoords(CoordsBuffer& coordsBuffer)
{
    selectDrawProgram(m_drawSolidColorProgram);
    setTexture(nullptr);
    drawCoords(coordsBuffer, Triangles);
}

void PainterOGL2::drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture)
{
    if (texture && texture->isEmpty())
        return;
    selectDrawProgram(m_drawTexturedProgram);
    setTexture(texture);
    drawCoords(coordsBuffer, Triangles);
}

void PainterOGL2::drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !texture || texture->isEmpty())
        return;
    selectDrawProgram(m_drawTexturedProgram);
    setTexture(texture);
    m_coordsBuffer.clear();
    m_coordsBuffer.addRect(dest, src);
    drawCoords(m_coordsBuffer, TriangleStrip);
}

void PainterOGL2::drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !texture || texture->isEmpty())
        return;
    selectDrawProgram(m_drawTexturedProgram);
    setTexture(texture);
    m_coordsBuffer.clear();
    m_coordsBuffer.addUpsideDownRect(dest, src);
    drawCoords(m_coordsBuffer, TriangleStrip);
}

void PainterOGL2::drawTransposedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !texture || texture->isEmpty())
        return;
    selectDrawProgram(m_drawTexturedProgram);
    setTexture(texture);
    m_coordsBuffer.clear();
    m_coordsBuffer.addTransposedRect(dest, src);
    drawCoords(m_coordsBuffer, TriangleStrip);
}

void PainterOGL2::drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !texture || texture->isEmpty())
        return;
    selectDrawProgram(m_drawTexturedProgram);
    setTexture(texture);
    m_coordsBuffer.clear();
    m_coordsBuffer.addRepeatedRects(dest, src);
    drawCoords(m_coordsBuffer, Triangles);
}

void PainterOGL2::drawFilledRect(const Rect& dest)
{
    if (!dest.isValid())
        return;
    selectDrawProgram(m_drawSolidColorProgram);
    m_coordsBuffer.clear();
    m_coordsBuffer.addRect(dest);
    drawCoords(m_coordsBuffer, Triangles);
}

void PainterOGL2::drawFilledTriangle(const Point& a, const Point& b, const Point& c)
{
    if (a == b || a == c || b == c)
        return;
    selectDrawProgram(m_drawSolidColorProgram);
    m_coordsBuffer.clear();
    m_coordsBuffer.addTriangle(a, b, c);
    drawCoords(m_coordsBuffer, Triangles);
}

void PainterOGL2::drawBoundingRect(const Rect& dest, int innerLineWidth)
{
    if (!dest.isValid() || innerLineWidth == 0)
        return;
    selectDrawProgram(m_drawSolidColorProgram);
    m_coordsBuffer.clear();
    m_coordsBuffer.addBoundingRect(dest, innerLineWidth);
    drawCoords(m_coordsBuffer, Triangles);
}
