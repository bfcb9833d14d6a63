#pragma once

#include <framework/graphics/painter.h>

#include <array>
#include <vector>

// The OpenGL base of both painters: the state setters with their caching,
// the state and transform stacks, the OpenGL state that both pipelines share
// (viewport, blending, scissor, colour mask, bound texture) and the one draw
// path. Every draw operation ends in a batch: consecutive draws with the
// same texture, state and program are collected as triangles and reach
// OpenGL as one draw call when anything they share is about to change
// (every setter that changes a value flushes first) or when flush() is
// called. Each implementation chooses its program and sends colour,
// matrices and arrays its own way.
class PainterOGL : public Painter
{
public:
    static constexpr int MaxSavedStates = 10;
    // A batch is drawn once it holds this many vertices, which bounds its
    // storage whatever a frame draws.
    static constexpr int MaxBatchVertices = 1 << 16;

    PainterOGL();
    ~PainterOGL() override;

    void bind() override { refreshState(); }
    void unbind() override { flush(); }
    void flush() override;

    void saveState() override;
    void saveAndResetState() override;
    void restoreSavedState() override;

    void clear(const Color& color) override;

    void drawCoords(CoordsBuffer& coordsBuffer, DrawMode drawMode = Triangles) override;
    void drawFillCoords(CoordsBuffer& coordsBuffer) override;
    void drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture) override;
    void drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawTransposedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawFilledRect(const Rect& dest) override;
    void drawFilledTriangle(const Point& a, const Point& b, const Point& c) override;
    void drawBoundingRect(const Rect& dest, int innerLineWidth = 1) override;

    void setColor(const Color& color) override;
    void setOpacity(float opacity) override;
    void setShaderProgram(const PainterShaderProgramPtr& shaderProgram) override;
    void setTexture(const TexturePtr& texture) override;
    void setClipRect(const Rect& clipRect) override;
    void setAlphaWriting(bool enable) override;
    void setBlendEquation(BlendEquation blendEquation) override;
    void setResolution(const Size& resolution) override;
    void setCompositionMode(CompositionMode compositionMode) override;

    void scale(float x, float y) override;
    void translate(float x, float y) override;
    void rotateAround(float x, float y, float angle) override;
    void rotate(float angle) override;

    void pushTransformMatrix() override;
    void popTransformMatrix() override;

    // Re-applies everything to OpenGL regardless of caching.
    virtual void refreshState();
    virtual void setTransformMatrix(const Matrix3& transformMatrix);
    virtual void setProjectionMatrix(const Matrix3& projectionMatrix);
    virtual void setTextureMatrix(const Matrix3& textureMatrix);

    void resetState();
    void updateGlCompositionMode();
    void updateGlClipRect();

    const Matrix3& getTransformMatrix() const { return m_transformMatrix; }
    const Matrix3& getProjectionMatrix() const { return m_projectionMatrix; }
    const Matrix3& getTextureMatrix() const { return m_textureMatrix; }
    BlendEquation getBlendEquation() const { return m_blendEquation; }
    const TexturePtr& getTexture() const { return m_texture; }
    bool getAlphaWriting() const { return m_alphaWriting; }
    int getSavedStateCount() const { return m_oldStateIndex; }
    std::size_t getTransformStackSize() const { return m_transformMatrixStack.size(); }
    // The OpenGL texture name last bound through this painter; 0 = none.
    unsigned getBoundTextureId() const { return m_glTextureId; }
    // OpenGL reuses the names of deleted textures; a stale record would skip
    // the bind of a new texture that got the same name.
    void forgetBoundTexture(unsigned textureId)
    {
        if (m_glTextureId == textureId)
            m_glTextureId = 0;
    }

    using Painter::setColor;

protected:
    // The step where the painters differ: what a draw goes through. The
    // shader painter answers with the program it chose (the caller's or its
    // own textured or solid one), the fixed-function painter with none.
    virtual PainterShaderProgram* prepareDraw(bool textured) = 0;
    // Sends `vertexCount` vertices to OpenGL as one draw call with the
    // painter's current state; texCoords is null for an untextured draw.
    virtual void drawArrays(const float* vertices, const float* texCoords, int vertexCount, DrawMode drawMode,
                            PainterShaderProgram* program) = 0;
    // False where every draw must reach OpenGL at once in its own draw mode
    // (the fixed-function painter's immediate mode).
    virtual bool collectsDraws() const { return true; }
    // OpenGL hears of colour and opacity at once (fixed-function) or at the
    // next draw (shader).
    virtual void updateGlColor() {}

    void updateGlBlendEquation();
    void updateGlAlphaWriting();
    void updateGlViewport();
    void updateGlTexture();

    CoordsBuffer m_coordsBuffer;
    std::vector<Matrix3> m_transformMatrixStack;
    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    Matrix3 m_textureMatrix;
    BlendEquation m_blendEquation = BlendEquation_Add;
    TexturePtr m_texture;
    bool m_alphaWriting = false;
    std::array<PainterState, MaxSavedStates> m_olderStates;
    int m_oldStateIndex = 0;
    unsigned m_glTextureId = 0;

private:
    // The one way into the batch: vertices with, when textured, one texture
    // coordinate pair each, in the given draw mode.
    void submit(const CoordsBuffer& coords, DrawMode drawMode, bool textured);
    // The four draws of a texture's source rect, which differ only in how
    // the rect becomes coordinates.
    using AddSourceRect = void (CoordsBuffer::*)(const Rect& dest, const Rect& src);
    void drawSourceRect(const Rect& dest, const TexturePtr& texture, const Rect& src, AddSourceRect add,
                        DrawMode drawMode);

    VertexArray m_batchVertices;
    VertexArray m_batchTexCoords;
    bool m_batchTextured = false;
    PainterShaderProgram* m_batchProgram = nullptr;
    bool m_flushing = false;
};
