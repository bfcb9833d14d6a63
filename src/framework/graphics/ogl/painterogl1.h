#pragma once

#include "painterogl.h"

// The painter of the OpenGL fixed-function pipeline: colour through the
// current OpenGL colour, matrices through the three matrix stacks, texturing
// switched with GL_TEXTURE_2D, geometry as client-side vertex arrays or, on
// OpenGL 1.0 or when arrays are turned off, in immediate mode. It has no
// shader programs: a program set on it is stored and ignored.
class PainterOGL1 : public PainterOGL
{
public:
    PainterOGL1();
    ~PainterOGL1() override;

    void bind() override;
    void unbind() override;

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
    bool hasShaders() override { return false; }

    void refreshState() override;
    void setTransformMatrix(const Matrix3& transformMatrix) override;
    void setProjectionMatrix(const Matrix3& projectionMatrix) override;
    void setTextureMatrix(const Matrix3& textureMatrix) override;

    using Painter::setColor;

private:
    void updateGlColor();
    void updateGlTransformMatrix();
    void updateGlProjectionMatrix();
    void updateGlTextureMatrix();
    void updateGlTextureState();
    // Loads the 4x4 expansion of a 3x3 matrix into the given stack.
    void loadGlMatrix(unsigned matrixMode, const Matrix3& matrix, bool textureMatrix);
    bool useClientArrays() const;

    unsigned m_matrixMode; // GL_PROJECTION at start
    bool m_textureEnabled = false;
};
