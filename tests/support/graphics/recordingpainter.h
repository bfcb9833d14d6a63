#pragma once

#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>

#include <string>
#include <vector>

// A painter that draws nothing and records what it is asked to draw, for
// tests of what the game and the widgets draw and where. Installed as
// g_painter while it lives.
//
// Every call goes into one log with its arguments and the drawing state it
// ran under (clip rect, opacity, colour, transform depth), one line each:
// "drawBoundingRect 0,0 10x10 width=1". Textured and filled rectangles are
// also kept as values, with the texture and the colour current at the time.
class RecordingPainter : public Painter
{
public:
    struct Call
    {
        std::string name;
        std::string arguments;
        Rect clipRect;
        float opacity = 1.0f;
        Color color;
        int transformDepth = 0;
    };
    struct TexturedRect
    {
        Rect dest;
        TexturePtr texture;
        Rect src;
        Color color;
    };

    RecordingPainter();
    ~RecordingPainter() override;
    RecordingPainter(const RecordingPainter&) = delete;
    RecordingPainter& operator=(const RecordingPainter&) = delete;

    // The painter g_painter gets back at the end; a test that opens the
    // graphics meanwhile hands over the real one.
    Painter* previous() const { return m_previous; }
    void setPrevious(Painter* painter) { m_previous = painter; }

    std::vector<TexturedRect> texturedRects;
    std::vector<Rect> filledRects;

    void saveState() override;
    void saveAndResetState() override;
    void restoreSavedState() override;
    void clear(const Color& color) override { record("clear", ""); }
    void drawCoords(CoordsBuffer&, DrawMode) override { record("drawCoords", ""); }
    void drawFillCoords(CoordsBuffer&) override { record("drawFillCoords", ""); }
    void drawTextureCoords(CoordsBuffer&, const TexturePtr&) override { record("drawTextureCoords", ""); }
    void drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawTransposedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawFilledRect(const Rect& dest) override;
    void drawFilledTriangle(const Point&, const Point&, const Point&) override { record("drawFilledTriangle", ""); }
    void drawBoundingRect(const Rect& dest, int innerLineWidth) override;
    // Kept as the real painters keep it: a texture binding itself while it is
    // made counts on that reference.
    void setTexture(const TexturePtr& texture) override { m_texture = texture; }
    void setClipRect(const Rect& clipRect) override;
    void setAlphaWriting(bool) override {}
    void setBlendEquation(BlendEquation) override {}
    void scale(float x, float y) override;
    void translate(float x, float y) override;
    void rotateAround(float x, float y, float angle) override;
    void rotate(float angle) override;
    void setCompositionMode(CompositionMode compositionMode) override { m_compositionMode = compositionMode; }
    void pushTransformMatrix() override;
    void popTransformMatrix() override;
    bool hasShaders() override { return false; }

    const std::vector<Call>& calls() const { return m_calls; }
    // The calls of that name (all calls when empty), "name arguments" each.
    std::vector<std::string> lines(const std::string& name = "") const;
    std::size_t count(const std::string& name) const;
    // Forgets everything recorded so far.
    void reset();

private:
    void record(const std::string& name, const std::string& arguments);
    void recordTextured(const char* name, const Rect& dest, const TexturePtr& texture, const Rect& src);

    struct SavedState
    {
        Rect clipRect;
        float opacity;
        Color color;
    };
    Painter* m_previous;
    TexturePtr m_texture;
    std::vector<Call> m_calls;
    std::vector<SavedState> m_savedStates;
    int m_transformDepth = 0;
};

std::string describeRect(const Rect& rect);
