#pragma once

#include "painterogl.h"
#include "paintershaderprogram.h"

// The painter of the programmable pipeline: every batch is drawn through a
// PainterShaderProgram, the caller's (setShaderProgram) or one of the
// painter's own two, one for textured and one for solid-colour drawing. The
// state reaches the program as uniforms at each draw, and the program sends
// only what changed since it last drew.
class PainterOGL2 : public PainterOGL
{
public:
    PainterOGL2();
    ~PainterOGL2() override;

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

    bool hasShaders() override { return true; }

    const PainterShaderProgramPtr& getDrawTexturedProgram() const { return m_drawTexturedProgram; }
    const PainterShaderProgramPtr& getDrawSolidColorProgram() const { return m_drawSolidColorProgram; }

private:
    // The caller's program when one is set, else the built-in one.
    void selectDrawProgram(const PainterShaderProgramPtr& builtIn);

    PainterShaderProgram* m_drawProgram = nullptr;
    PainterShaderProgramPtr m_drawTexturedProgram;
    PainterShaderProgramPtr m_drawSolidColorProgram;
};
