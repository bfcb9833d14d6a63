#pragma once

#include "painterogl.h"
#include "paintershaderprogram.h"

// The painter of the programmable pipeline: every batch is drawn through a
// PainterShaderProgram, the caller's (setShaderProgram) or one of the
// painter's own two, one for textured and one for solid-colour drawing. The
// state reaches the program as uniforms when a batch is drawn, and the
// program sends only what changed since it last drew.
class PainterOGL2 : public PainterOGL
{
public:
    PainterOGL2();
    ~PainterOGL2() override;

    void bind() override;
    void unbind() override;

    bool hasShaders() override { return true; }

    const PainterShaderProgramPtr& getDrawTexturedProgram() const { return m_drawTexturedProgram; }
    const PainterShaderProgramPtr& getDrawSolidColorProgram() const { return m_drawSolidColorProgram; }

protected:
    // The caller's program when one is set, else the built-in one.
    PainterShaderProgram* prepareDraw(bool textured) override;
    void drawArrays(const float* vertices, const float* texCoords, int vertexCount, DrawMode drawMode,
                    PainterShaderProgram* program) override;

private:
    PainterShaderProgramPtr m_drawTexturedProgram;
    PainterShaderProgramPtr m_drawSolidColorProgram;
};
