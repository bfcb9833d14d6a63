#pragma once

#include "coordsbuffer.h"
#include "declarations.h"
#include "matrix.h"

#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

// The one 2D drawing interface of the program. Everything that reaches the
// screen goes through g_painter, the painter in use. A painter keeps a small
// drawing state that it applies to OpenGL only when a value changes, a stack
// of saved states for nested drawing (frame buffers, light map, minimap) and a
// transform stack. Two implementations exist: the fixed-function painter and
// the shader painter; the graphics layer picks one.
class Painter
{
public:
    enum CompositionMode {
        CompositionMode_Normal = 0,
        CompositionMode_Multiply = 1,
        CompositionMode_Addition = 2,
        CompositionMode_Replace = 3,
        CompositionMode_DestBlending = 4,
        CompositionMode_Light = 5,
    };
    enum BlendEquation {
        BlendEquation_Add = 0,
        BlendEquation_Max = 1,
    };
    // The OpenGL primitive codes themselves; nothing else is ever drawn.
    enum DrawMode {
        Triangles = 4,     // GL_TRIANGLES
        TriangleStrip = 5, // GL_TRIANGLE_STRIP
    };

    Painter();
    virtual ~Painter();

    // Called when the painter becomes current (re-applies its whole state)
    // and on the one that stops being current.
    virtual void bind() {}
    virtual void unbind() {}

    virtual void saveState() = 0;
    virtual void saveAndResetState() = 0;
    virtual void restoreSavedState() = 0;

    // Sends the draws collected so far to OpenGL. The painter flushes by
    // itself before each change of its own state; whoever touches OpenGL
    // directly (frame-buffer binds, read-back, swap, texture uploads,
    // programs and uniforms) flushes first.
    virtual void flush() {}

    // Fills the target (limited by the clip rect while clipping is on).
    virtual void clear(const Color& color) = 0;
    virtual void drawCoords(CoordsBuffer& coordsBuffer, DrawMode drawMode = Triangles) = 0;
    virtual void drawFillCoords(CoordsBuffer& coordsBuffer) = 0;
    virtual void drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture) = 0;
    virtual void drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) = 0;
    virtual void drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) = 0;
    virtual void drawTransposedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) = 0;
    virtual void drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) = 0;
    virtual void drawFilledRect(const Rect& dest) = 0;
    virtual void drawFilledTriangle(const Point& a, const Point& b, const Point& c) = 0;
    virtual void drawBoundingRect(const Rect& dest, int innerLineWidth = 1) = 0;

    virtual void setTexture(const TexturePtr& texture) = 0;
    virtual void setClipRect(const Rect& clipRect) = 0;
    virtual void setColor(const Color& color) { m_color = color; }
    virtual void setAlphaWriting(bool enable) = 0;
    virtual void setBlendEquation(BlendEquation blendEquation) = 0;
    // None selects the painter's own default program.
    virtual void setShaderProgram(const PainterShaderProgramPtr& shaderProgram);

    virtual void scale(float x, float y) = 0;
    virtual void translate(float x, float y) = 0;
    // Angles in radians.
    virtual void rotateAround(float x, float y, float angle) = 0;
    virtual void rotate(float angle) = 0;

    virtual void setOpacity(float opacity) { m_opacity = opacity; }
    virtual void setResolution(const Size& resolution) { m_resolution = resolution; }

    // Hooks around the user interface's drawing of a pane.
    virtual void beginUiDraw() {}
    virtual void endUiDraw() {}

    virtual void setCompositionMode(CompositionMode compositionMode) = 0;

    virtual void pushTransformMatrix() = 0;
    virtual void popTransformMatrix() = 0;

    // Whether shader effects (the map shader, creature shaders) can be applied.
    virtual bool hasShaders() = 0;

    // The whole texture into the destination.
    void drawTexture(const Rect& dest, const TexturePtr& texture);

    void setColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { setColor(Color(int(r), int(g), int(b), int(a))); }
    void resetColor() { setColor(Color(1.0f, 1.0f, 1.0f, 1.0f)); }
    void resetOpacity() { setOpacity(1.0f); }
    void resetClipRect() { setClipRect(Rect()); }
    void resetCompositionMode() { setCompositionMode(CompositionMode_Normal); }
    void resetBlendEquation() { setBlendEquation(BlendEquation_Add); }
    void resetShaderProgram();
    void resetTexture();
    void resetAlphaWriting() { setAlphaWriting(false); }

    // Stored by the graphics layer; no drawing operation reads it.
    void setViewportRect(const Rect& rect) { m_viewportRect = rect; }

    const PainterShaderProgramPtr& getShaderProgram() const { return m_shaderProgram; }
    CompositionMode getCompositionMode() const { return m_compositionMode; }
    const Color& getColor() const { return m_color; }
    const Size& getResolution() const { return m_resolution; }
    const Rect& getViewportRect() const { return m_viewportRect; }
    float getOpacity() const { return m_opacity; }
    const Rect& getClipRect() const { return m_clipRect; }

protected:
    PainterShaderProgramPtr m_shaderProgram;
    CompositionMode m_compositionMode = CompositionMode_Normal;
    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    Size m_resolution{-1, -1};
    Rect m_viewportRect;
    float m_opacity = 1.0f;
    Rect m_clipRect;
};

// One saved drawing state, in the order saveState copies it.
struct PainterState
{
    Size resolution{-1, -1};
    Matrix3 transformMatrix;
    Matrix3 projectionMatrix;
    Matrix3 textureMatrix;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity = 1.0f;
    Painter::CompositionMode compositionMode = Painter::CompositionMode_Normal;
    Painter::BlendEquation blendEquation = Painter::BlendEquation_Add;
    Rect clipRect;
    TexturePtr texture;
    PainterShaderProgramPtr shaderProgram;
    bool alphaWriting = false;
};

// The painter in use; none before graphics start and after they end.
extern Painter* g_painter;
