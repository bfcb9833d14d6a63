#pragma once

#include <framework/graphics/painter.h>

#include <array>
#include <vector>

// The OpenGL base of both painters: the state setters with their caching,
// the state and transform stacks, and the OpenGL state that both pipelines
// share (viewport, blending, scissor, colour mask, bound texture). Each
// implementation draws and sends colour and matrices its own way.
class PainterOGL : public Painter
{
public:
    static constexpr int MaxSavedStates = 10;

    PainterOGL();
    ~PainterOGL() override;

    void bind() override { refreshState(); }
    void unbind() override {}

    void saveState() override;
    void saveAndResetState() override;
    void restoreSavedState() override;

    void clear(const Color& color) override;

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
    virtual void setTransformMatrix(const Matrix3& transformMatrix) { m_transformMatrix = transformMatrix; }
    virtual void setProjectionMatrix(const Matrix3& projectionMatrix) { m_projectionMatrix = projectionMatrix; }
    virtual void setTextureMatrix(const Matrix3& textureMatrix) { m_textureMatrix = textureMatrix; }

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

protected:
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
};
