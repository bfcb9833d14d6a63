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

    bool hasShaders() override { return false; }

    void refreshState() override;
    void setTransformMatrix(const Matrix3& transformMatrix) override;
    void setProjectionMatrix(const Matrix3& projectionMatrix) override;
    void setTextureMatrix(const Matrix3& textureMatrix) override;

protected:
    PainterShaderProgram* prepareDraw(bool) override { return nullptr; }
    void drawArrays(const float* vertices, const float* texCoords, int vertexCount, DrawMode drawMode,
                    PainterShaderProgram* program) override;
    bool collectsDraws() const override { return useClientArrays(); }
    void updateGlColor() override;

private:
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
