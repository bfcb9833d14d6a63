#include "painterogl1.h"
#include "paintershaderprogram.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/leakcheck.h>

#include <framework/graphics/opengl.h>

PainterOGL1::PainterOGL1() : m_matrixMode(GL_PROJECTION)
{
    resetState();
}

PainterOGL1::~PainterOGL1() = default;

bool PainterOGL1::useClientArrays() const
{
    return g_graphics.canUseDrawArrays();
}

void PainterOGL1::bind()
{
    refreshState();
    if (g_graphics.isOk() && useClientArrays())
        glEnableClientState(GL_VERTEX_ARRAY);
}

void PainterOGL1::unbind()
{
    if (g_graphics.isOk() && useClientArrays())
        glDisableClientState(GL_VERTEX_ARRAY);
}

void PainterOGL1::refreshState()
{
    PainterOGL::refreshState();
    if (!g_graphics.isOk())
        return;
    updateGlColor();
    glMatrixMode(m_matrixMode);
    updateGlTransformMatrix();
    updateGlProjectionMatrix();
    updateGlTextureMatrix();
    updateGlTextureState();
}

void PainterOGL1::drawCoords(CoordsBuffer& coordsBuffer, DrawMode drawMode)
{
    const int vertexCount = coordsBuffer.getVertexCount();
    if (vertexCount == 0)
        return;

    const bool textured = coordsBuffer.getTextureCoordCount() > 0 && m_texture;
    if (textured && m_texture->getId() == 0)
        return;

    if (textured != m_textureEnabled) {
        m_textureEnabled = textured;
        updateGlTextureState();
    }

    // Before OpenGL 1.2 some drivers lose the scissor box between draws.
    if (!GLEW_VERSION_1_2)
        updateGlClipRect();

    if (useClientArrays()) {
        if (textured)
            glTexCoordPointer(2, GL_FLOAT, 0, coordsBuffer.getTextureCoordArray());
        glVertexPointer(2, GL_FLOAT, 0, coordsBuffer.getVertexArray());
        // Mesa's software driver keeps what its generated vertex code
        // allocates on a draw of a new kind for the life of the process.
        stdext::leak_check_pause pause;
        glDrawArrays(drawMode, 0, vertexCount);
    } else {
        const float* vertices = coordsBuffer.getVertexArray();
        const float* texCoords = coordsBuffer.getTextureCoordArray();
        glBegin(drawMode);
        for (int i = 0; i < vertexCount; ++i) {
            if (textured)
                glTexCoord2f(texCoords[2 * i], texCoords[2 * i + 1]);
            glVertex2f(vertices[2 * i], vertices[2 * i + 1]);
        }
        glEnd();
    }
}

void PainterOGL1::drawFillCoords(CoordsBuffer& coordsBuffer)
{
    setTexture(nullptr);
    drawCoords(coordsBuffer, Triangles);
}

void PainterOGL1::drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture)
{
    if (!texture || texture->isEmpty())
        return;
    setTexture(texture);
    drawCoords(coordsBuffer, Triangles);
}

void PainterOGL1::drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !texture || texture->isEmpty())
        return;
    setTexture(texture);
    m_coordsBuffer.clear();
    m_coordsBuffer.addRect(dest, src);
    drawCoords(m_coordsBuffer, TriangleStrip);
}

void PainterOGL1::drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !texture || texture->isEmpty())
        return;
    setTexture(texture);
    m_coordsBuffer.clear();
    m_coordsBuffer.addUpsideDownRect(dest, src);
    drawCoords(m_coordsBuffer, TriangleStrip);
}

void PainterOGL1::drawTransposedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !texture || texture->isEmpty())
        return;
    setTexture(texture);
    m_coordsBuffer.clear();
    m_coordsBuffer.addTransposedRect(dest, src);
    drawCoords(m_coordsBuffer, TriangleStrip);
}

void PainterOGL1::drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    if (!dest.isValid() || !src.isValid() || !texture || texture->isEmpty())
        return;
    setTexture(texture);
    m_coordsBuffer.clear();
    m_coordsBuffer.addRepeatedRects(dest, src);
    drawCoords(m_coordsBuffer, Triangles);
}

void PainterOGL1::drawFilledRect(const Rect& dest)
{
    if (!dest.isValid())
        return;
    setTexture(nullptr);
    m_coordsBuffer.clear();
    m_coordsBuffer.addRect(dest);
    drawCoords(m_coordsBuffer, Triangles);
}

void PainterOGL1::drawFilledTriangle(const Point& a, const Point& b, const Point& c)
{
    if (a == b || a == c || b == c)
        return;
    setTexture(nullptr);
    m_coordsBuffer.clear();
    m_coordsBuffer.addTriangle(a, b, c);
    drawCoords(m_coordsBuffer, Triangles);
}

void PainterOGL1::drawBoundingRect(const Rect& dest, int innerLineWidth)
{
    if (!dest.isValid() || innerLineWidth == 0)
        return;
    setTexture(nullptr);
    m_coordsBuffer.clear();
    m_coordsBuffer.addBoundingRect(dest, innerLineWidth);
    drawCoords(m_coordsBuffer, Triangles);
}

void PainterOGL1::setColor(const Color& color)
{
    if (m_color == color)
        return;
    m_color = color;
    updateGlColor();
}

void PainterOGL1::setOpacity(float opacity)
{
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    updateGlColor();
}

// Restoring a saved state re-installs every matrix; an unchanged one need not
// reach OpenGL again (bind loads them all anyway).
void PainterOGL1::setTransformMatrix(const Matrix3& transformMatrix)
{
    if (m_transformMatrix == transformMatrix)
        return;
    m_transformMatrix = transformMatrix;
    if (g_painter == this)
        updateGlTransformMatrix();
}

void PainterOGL1::setProjectionMatrix(const Matrix3& projectionMatrix)
{
    if (m_projectionMatrix == projectionMatrix)
        return;
    m_projectionMatrix = projectionMatrix;
    if (g_painter == this)
        updateGlProjectionMatrix();
}

void PainterOGL1::setTextureMatrix(const Matrix3& textureMatrix)
{
    if (m_textureMatrix == textureMatrix)
        return;
    m_textureMatrix = textureMatrix;
    updateGlTextureMatrix();
}

void PainterOGL1::updateGlColor()
{
    if (!g_graphics.isOk())
        return;
    glColor4f(m_color.rF(), m_color.gF(), m_color.bF(), m_color.aF() * m_opacity);
}

void PainterOGL1::loadGlMatrix(unsigned matrixMode, const Matrix3& m, bool textureMatrix)
{
    if (!g_graphics.isOk())
        return;
    if (m_matrixMode != matrixMode) {
        m_matrixMode = matrixMode;
        glMatrixMode(matrixMode);
    }
    // A texture matrix's third column is always (0, 0, 1).
    const float m2 = textureMatrix ? 0.0f : m[2];
    const float m5 = textureMatrix ? 0.0f : m[5];
    const GLfloat expanded[16] = {m[0], m[1], 0.0f, m2,
                                  m[3], m[4], 0.0f, m5,
                                  0.0f, 0.0f, 1.0f, 0.0f,
                                  m[6], m[7], 0.0f, m[8]};
    glLoadMatrixf(expanded);
}

void PainterOGL1::updateGlTransformMatrix()
{
    loadGlMatrix(GL_MODELVIEW, m_transformMatrix, false);
}

void PainterOGL1::updateGlProjectionMatrix()
{
    loadGlMatrix(GL_PROJECTION, m_projectionMatrix, false);
}

void PainterOGL1::updateGlTextureMatrix()
{
    loadGlMatrix(GL_TEXTURE, m_textureMatrix, true);
}

void PainterOGL1::updateGlTextureState()
{
    if (!g_graphics.isOk())
        return;
    if (m_textureEnabled) {
        glEnable(GL_TEXTURE_2D);
        if (useClientArrays())
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glDisable(GL_TEXTURE_2D);
        if (useClientArrays())
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}
