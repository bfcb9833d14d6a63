/*
 * Draws through OpenGL's fixed-function pipeline, turning the state cached by the base class into
 * the current colour, matrix stacks and texturing switches. A submitted draw reaches drawArrays as
 * part of a collected batch or, without client arrays, at once in immediate mode. Matrix loads go
 * through loadGlMatrix, which relies on the recorded matrix mode matching OpenGL's. bind must come
 * before drawing, since transform and projection matrices set while another painter is current are
 * only stored until then.
 */
#include "painterogl1.h"
#include "paintershaderprogram.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/leakcheck.h>

#include <framework/graphics/opengl.h>

// While the base constructor runs, virtual calls reach the base versions, so the projection it
// sets is stored but not loaded.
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
    // The waiting batch is drawn from client arrays, so it must go out before the vertex array is
    // disabled.
    flush();
    if (g_graphics.isOk() && useClientArrays())
        glDisableClientState(GL_VERTEX_ARRAY);
}

void PainterOGL1::refreshState()
{
    PainterOGL::refreshState();
    if (!g_graphics.isOk())
        return;
    updateGlColor();
    // loadGlMatrix skips the mode switch when the record already matches, so OpenGL is first put
    // into the recorded mode; otherwise a matrix could land on the wrong stack.
    glMatrixMode(m_matrixMode);
    updateGlTransformMatrix();
    updateGlProjectionMatrix();
    updateGlTextureMatrix();
    updateGlTextureState();
}

void PainterOGL1::drawArrays(const float* vertices, const float* texCoords, int vertexCount, DrawMode drawMode,
                             PainterShaderProgram*)
{
    const bool textured = texCoords != nullptr;
    if (textured != m_textureEnabled) {
        m_textureEnabled = textured;
        updateGlTextureState();
    }

    // Before OpenGL 1.2 some drivers lose the scissor box between draws.
    if (!GLEW_VERSION_1_2)
        updateGlClipRect();

    if (useClientArrays()) {
        if (textured)
            glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
        // OpenGL reads this memory only during glDrawArrays, so flush clears the batch after the
        // draw, not before.
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        // Mesa's software driver keeps what its generated vertex code
        // allocates on a draw of a new kind for the life of the process.
        stdext::leak_check_pause pause;
        glDrawArrays(drawMode, 0, vertexCount);
    } else {
        glBegin(drawMode);
        for (int i = 0; i < vertexCount; ++i) {
            if (textured)
                glTexCoord2f(texCoords[2 * i], texCoords[2 * i + 1]);
            glVertex2f(vertices[2 * i], vertices[2 * i + 1]);
        }
        glEnd();
    }
}

// Restoring a saved state re-installs every matrix; an unchanged one need not
// reach OpenGL again (bind loads them all anyway).
void PainterOGL1::setTransformMatrix(const Matrix3& transformMatrix)
{
    if (m_transformMatrix == transformMatrix)
        return;
    // The base flushes first, while OpenGL still holds the old matrix that the waiting vertices
    // were submitted under.
    PainterOGL::setTransformMatrix(transformMatrix);
    if (g_painter == this)
        updateGlTransformMatrix();
}

void PainterOGL1::setProjectionMatrix(const Matrix3& projectionMatrix)
{
    if (m_projectionMatrix == projectionMatrix)
        return;
    PainterOGL::setProjectionMatrix(projectionMatrix);
    if (g_painter == this)
        updateGlProjectionMatrix();
}

void PainterOGL1::setTextureMatrix(const Matrix3& textureMatrix)
{
    if (m_textureMatrix == textureMatrix)
        return;
    PainterOGL::setTextureMatrix(textureMatrix);
    updateGlTextureMatrix();
}

void PainterOGL1::updateGlColor()
{
    if (!g_graphics.isOk())
        return;
    // Opacity scales alpha only: alpha 0.5 at opacity 0.5 is sent as 0.25.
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
    // The third component becomes w and z passes through unchanged. A translation by (5, 7) has
    // m[6] = 5 and m[7] = 7, which land in elements 12 and 13, where OpenGL keeps translations.
    const float m5 = textureMatrix ? 0.0f : m[5];
    // clang-format off
    const GLfloat expanded[16] = {m[0], m[1], 0.0f, m2,
                                  m[3], m[4], 0.0f, m5,
                                  0.0f, 0.0f, 1.0f, 0.0f,
                                  m[6], m[7], 0.0f, m[8]};
    // clang-format on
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
        // Untextured draws set no coordinate pointer, so an array left enabled would make
        // glDrawArrays read through the previous one.
        glDisable(GL_TEXTURE_2D);
        if (useClientArrays())
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}
