#include "painterogl.h"
#include "paintershaderprogram.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/assert.h>

#include <framework/graphics/opengl.h>

#include <algorithm>

namespace {

// OpenGL is only touched once the graphics layer is up; state set before is
// kept and sent by bind. This also lets the state logic run without a context.
bool glReady()
{
    return g_graphics.isOk();
}

// What OpenGL draws of `count` vertices as triangles: a strip's triangle i is
// its vertices i, i + 1 and i + 2 (the winding does not matter, nothing is
// culled); a triangle list drops an incomplete last triangle.
int triangleVertexCount(int count, Painter::DrawMode drawMode)
{
    if (drawMode == Painter::TriangleStrip)
        return count >= 3 ? (count - 2) * 3 : 0;
    return count / 3 * 3;
}

void appendAsTriangles(VertexArray& to, const float* from, int count, Painter::DrawMode drawMode)
{
    if (drawMode == Painter::Triangles) {
        to.append(from, std::size_t(count / 3 * 3) * 2);
        return;
    }
    for (int i = 0; i + 2 < count; ++i)
        to.append(from + 2 * i, 6);
}

bool drawable(const TexturePtr& texture)
{
    return texture && !texture->isEmpty();
}

} // namespace

PainterOGL::PainterOGL()
{
    m_transformMatrixStack.reserve(100);
    setResolution(g_graphics.getViewportSize());
}

// A batch left at destruction is dropped: the painter no longer draws.
PainterOGL::~PainterOGL() = default;

void PainterOGL::resetState()
{
    setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    setOpacity(1.0f);
    setCompositionMode(CompositionMode_Normal);
    setBlendEquation(BlendEquation_Add);
    setClipRect(Rect());
    setShaderProgram(nullptr);
    setTexture(nullptr);
    setAlphaWriting(false);
    setTransformMatrix(Matrix3());
}

void PainterOGL::refreshState()
{
    flush();
    if (!glReady())
        return;
    updateGlViewport();
    updateGlCompositionMode();
    updateGlBlendEquation();
    updateGlClipRect();
    updateGlTexture();
    updateGlAlphaWriting();
}

void PainterOGL::saveState()
{
    // The assertion text is the expression as written.
    // clang-format off
    VALIDATE(m_oldStateIndex<10);
    // clang-format on
    PainterState& state = m_olderStates[m_oldStateIndex];
    state.resolution = m_resolution;
    state.transformMatrix = m_transformMatrix;
    state.projectionMatrix = m_projectionMatrix;
    state.textureMatrix = m_textureMatrix;
    state.color = m_color;
    state.opacity = m_opacity;
    state.compositionMode = m_compositionMode;
    state.blendEquation = m_blendEquation;
    state.clipRect = m_clipRect;
    state.texture = m_texture;
    state.shaderProgram = m_shaderProgram;
    state.alphaWriting = m_alphaWriting;
    m_oldStateIndex++;
}

void PainterOGL::saveAndResetState()
{
    saveState();
    resetState();
}

void PainterOGL::restoreSavedState()
{
    // Restoring with nothing saved is a caller's error; it changes nothing.
    if (m_oldStateIndex <= 0)
        return;
    m_oldStateIndex--;
    PainterState& state = m_olderStates[m_oldStateIndex];
    setResolution(state.resolution);
    setTransformMatrix(state.transformMatrix);
    setProjectionMatrix(state.projectionMatrix);
    setTextureMatrix(state.textureMatrix);
    setColor(state.color);
    setOpacity(state.opacity);
    setCompositionMode(state.compositionMode);
    setBlendEquation(state.blendEquation);
    setClipRect(state.clipRect);
    setShaderProgram(state.shaderProgram);
    setTexture(state.texture);
    setAlphaWriting(state.alphaWriting);
    // The record must not keep the texture or program alive.
    state.texture = nullptr;
    state.shaderProgram = nullptr;
}

void PainterOGL::clear(const Color& color)
{
    flush();
    glClearColor(color.rF(), color.gF(), color.bF(), color.aF());
    glClear(GL_COLOR_BUFFER_BIT);
}

void PainterOGL::setCompositionMode(CompositionMode compositionMode)
{
    if (m_compositionMode == compositionMode)
        return;
    flush();
    m_compositionMode = compositionMode;
    updateGlCompositionMode();
}

void PainterOGL::setBlendEquation(BlendEquation blendEquation)
{
    if (m_blendEquation == blendEquation)
        return;
    flush();
    m_blendEquation = blendEquation;
    updateGlBlendEquation();
}

void PainterOGL::setClipRect(const Rect& clipRect)
{
    if (m_clipRect == clipRect)
        return;
    flush();
    m_clipRect = clipRect;
    updateGlClipRect();
}

void PainterOGL::setTexture(const TexturePtr& texture)
{
    // The same texture object is taken as bound even when its id changed
    // meanwhile (an animated texture's frame): callers that need the new id
    // bound set the texture anew or bind it themselves.
    if (m_texture == texture)
        return;

    flush();
    m_texture = texture;
    unsigned glTextureId = 0;
    if (texture) {
        setTextureMatrix(texture->getTransformMatrix());
        glTextureId = texture->getId();
    }

    // No texture leaves the last one bound in OpenGL, so the record keeps
    // naming it: the next draw of that texture needs no bind.
    if (glTextureId != 0 && m_glTextureId != glTextureId) {
        m_glTextureId = glTextureId;
        updateGlTexture();
    }
}

void PainterOGL::setColor(const Color& color)
{
    if (m_color == color)
        return;
    flush();
    m_color = color;
    updateGlColor();
}

void PainterOGL::setOpacity(float opacity)
{
    if (m_opacity == opacity)
        return;
    flush();
    m_opacity = opacity;
    updateGlColor();
}

void PainterOGL::setShaderProgram(const PainterShaderProgramPtr& shaderProgram)
{
    if (m_shaderProgram == shaderProgram)
        return;
    flush();
    Painter::setShaderProgram(shaderProgram);
}

void PainterOGL::setTransformMatrix(const Matrix3& transformMatrix)
{
    if (m_transformMatrix == transformMatrix)
        return;
    flush();
    m_transformMatrix = transformMatrix;
}

void PainterOGL::setProjectionMatrix(const Matrix3& projectionMatrix)
{
    if (m_projectionMatrix == projectionMatrix)
        return;
    flush();
    m_projectionMatrix = projectionMatrix;
}

void PainterOGL::setTextureMatrix(const Matrix3& textureMatrix)
{
    if (m_textureMatrix == textureMatrix)
        return;
    flush();
    m_textureMatrix = textureMatrix;
}

void PainterOGL::setAlphaWriting(bool enable)
{
    if (m_alphaWriting == enable)
        return;
    flush();
    m_alphaWriting = enable;
    updateGlAlphaWriting();
}

void PainterOGL::setResolution(const Size& resolution)
{
    // Maps pixel (0, 0) to the top-left corner of clip space and
    // (width, height) to the bottom-right.
    // clang-format off
    const Matrix3 projectionMatrix(2.0f / resolution.width(), 0.0f, 0.0f,
                                   0.0f, -2.0f / resolution.height(), 0.0f,
                                   -1.0f, 1.0f, 1.0f);
    // clang-format on
    flush();
    m_resolution = resolution;
    setProjectionMatrix(projectionMatrix);
    if (g_painter == this)
        updateGlViewport();
}

void PainterOGL::scale(float x, float y)
{
    setTransformMatrix(m_transformMatrix * Matrix3::scaling(x, y));
}

void PainterOGL::translate(float x, float y)
{
    setTransformMatrix(m_transformMatrix * Matrix3::translation(x, y));
}

void PainterOGL::rotate(float angle)
{
    setTransformMatrix(m_transformMatrix * Matrix3::rotation(angle));
}

void PainterOGL::rotateAround(float x, float y, float angle)
{
    setTransformMatrix(m_transformMatrix * Matrix3::translation(-x, -y) * Matrix3::rotation(angle) *
                       Matrix3::translation(x, y));
}

void PainterOGL::pushTransformMatrix()
{
    VALIDATE(m_transformMatrixStack.size() < 100);
    m_transformMatrixStack.push_back(m_transformMatrix);
}

void PainterOGL::popTransformMatrix()
{
    // Popping an empty stack is a caller's error; it changes nothing.
    if (m_transformMatrixStack.empty())
        return;
    setTransformMatrix(m_transformMatrixStack.back());
    m_transformMatrixStack.pop_back();
}

void PainterOGL::updateGlCompositionMode()
{
    if (!glReady())
        return;
    switch (m_compositionMode) {
    case CompositionMode_Normal:
        // Separate alpha factors keep the target's alpha accumulating, which
        // the cached foreground pane needs to composite correctly.
        if (g_graphics.canUseBlendFuncSeparate())
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CompositionMode_Multiply:
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CompositionMode_Addition:
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case CompositionMode_Replace:
        glBlendFunc(GL_ONE, GL_ZERO);
        break;
    case CompositionMode_DestBlending:
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        break;
    case CompositionMode_Light:
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    }
}

void PainterOGL::updateGlBlendEquation()
{
#ifdef KESTRUNE_GLES
    // Stored only: OpenGL ES 2 itself has no maximum equation, so blending
    // always adds (lights drawn with the maximum method add instead).
#else
    if (!glReady() || !g_graphics.canUseBlendEquation())
        return;
    glBlendEquation(m_blendEquation == BlendEquation_Max ? GL_MAX : GL_FUNC_ADD);
#endif
}

void PainterOGL::updateGlClipRect()
{
    if (!glReady())
        return;
    if (!m_clipRect.isValid()) {
        // Before the first resize the resolution is -1 x -1, which OpenGL
        // refuses as a box size (GL_INVALID_VALUE).
        if (m_resolution.width() >= 0 && m_resolution.height() >= 0)
            glScissor(0, 0, m_resolution.width(), m_resolution.height());
        glDisable(GL_SCISSOR_TEST);
    } else {
        glScissor(m_clipRect.left(), m_resolution.height() - m_clipRect.bottom() - 1, m_clipRect.width(),
                  m_clipRect.height());
        glEnable(GL_SCISSOR_TEST);
    }
}

void PainterOGL::updateGlAlphaWriting()
{
    if (!glReady())
        return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, m_alphaWriting ? GL_TRUE : GL_FALSE);
}

void PainterOGL::updateGlViewport()
{
    // No size before the first resize; the resize sets the viewport.
    if (!glReady() || m_resolution.width() < 0 || m_resolution.height() < 0)
        return;
    glViewport(0, 0, m_resolution.width(), m_resolution.height());
}

void PainterOGL::updateGlTexture()
{
    // Setting no texture never unbinds: the untextured draws switch
    // texturing off instead.
    if (!glReady() || m_glTextureId == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, m_glTextureId);
}

void PainterOGL::flush()
{
    // The program's own uniform uploads during the draw ask for a flush too.
    if (m_flushing || m_batchVertices.vertexCount() == 0)
        return;
    m_flushing = true;
    if (glReady())
        drawArrays(m_batchVertices.vertices(), m_batchTextured ? m_batchTexCoords.vertices() : nullptr,
                   m_batchVertices.vertexCount(), Triangles, m_batchProgram);
    m_batchVertices.clear();
    m_batchTexCoords.clear();
    m_flushing = false;
}

void PainterOGL::submit(const CoordsBuffer& coords, DrawMode drawMode, bool textured)
{
    // Texture coordinates are read only for the vertices that have them.
    textured = textured && coords.getTextureCoordCount() > 0;
    int vertexCount = coords.getVertexCount();
    if (textured)
        vertexCount = std::min(vertexCount, coords.getTextureCoordCount());
    const int triangleVertices = triangleVertexCount(vertexCount, drawMode);
    if (triangleVertices == 0 || !glReady())
        return;

    PainterShaderProgram* const program = prepareDraw(textured);
    if (!collectsDraws()) {
        // Arrays may have been turned off with a batch still waiting.
        flush();
        drawArrays(coords.getVertexArray(), textured ? coords.getTextureCoordArray() : nullptr, vertexCount, drawMode,
                   program);
        return;
    }

    const int pending = m_batchVertices.vertexCount();
    if (pending > 0 &&
        (textured != m_batchTextured || program != m_batchProgram || pending + triangleVertices > MaxBatchVertices))
        flush();
    m_batchTextured = textured;
    m_batchProgram = program;
    appendAsTriangles(m_batchVertices, coords.getVertexArray(), vertexCount, drawMode);
    if (textured)
        appendAsTriangles(m_batchTexCoords, coords.getTextureCoordArray(), vertexCount, drawMode);
}

void PainterOGL::drawCoords(CoordsBuffer& coordsBuffer, DrawMode drawMode)
{
    const bool textured = coordsBuffer.getTextureCoordCount() > 0 && m_texture;
    if (textured && m_texture->isEmpty())
        return;
    submit(coordsBuffer, drawMode, textured);
}

// Untextured by kind: the current texture stays as it is (and bound).
void PainterOGL::drawFillCoords(CoordsBuffer& coordsBuffer)
{
    submit(coordsBuffer, Triangles, false);
}

// No texture, or an empty one, is a caller's error and draws nothing.
void PainterOGL::drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture)
{
    if (!drawable(texture))
        return;
    setTexture(texture);
    submit(coordsBuffer, Triangles, true);
}

void PainterOGL::drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    drawSourceRect(dest, texture, src, &CoordsBuffer::addRect, TriangleStrip);
}

void PainterOGL::drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    drawSourceRect(dest, texture, src, &CoordsBuffer::addUpsideDownRect, TriangleStrip);
}

void PainterOGL::drawTransposedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    drawSourceRect(dest, texture, src, &CoordsBuffer::addTransposedRect, TriangleStrip);
}

void PainterOGL::drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    drawSourceRect(dest, texture, src, &CoordsBuffer::addRepeatedRects, Triangles);
}

void PainterOGL::drawSourceRect(const Rect& dest, const TexturePtr& texture, const Rect& src, AddSourceRect add,
                                DrawMode drawMode)
{
    if (!dest.isValid() || !src.isValid() || !drawable(texture))
        return;
    setTexture(texture);
    m_coordsBuffer.clear();
    (m_coordsBuffer.*add)(dest, src);
    submit(m_coordsBuffer, drawMode, true);
}

void PainterOGL::drawFilledRect(const Rect& dest)
{
    if (!dest.isValid())
        return;
    m_coordsBuffer.clear();
    m_coordsBuffer.addRect(dest);
    submit(m_coordsBuffer, Triangles, false);
}

void PainterOGL::drawFilledTriangle(const Point& a, const Point& b, const Point& c)
{
    if (a == b || a == c || b == c)
        return;
    m_coordsBuffer.clear();
    m_coordsBuffer.addTriangle(a, b, c);
    submit(m_coordsBuffer, Triangles, false);
}

void PainterOGL::drawBoundingRect(const Rect& dest, int innerLineWidth)
{
    if (!dest.isValid() || innerLineWidth == 0)
        return;
    m_coordsBuffer.clear();
    m_coordsBuffer.addBoundingRect(dest, innerLineWidth);
    submit(m_coordsBuffer, Triangles, false);
}
