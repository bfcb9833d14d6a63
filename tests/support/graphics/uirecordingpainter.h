#pragma once

#include <framework/graphics/painter.h>

#include <string>
#include <vector>

// A painter that draws nothing and records every call, with its arguments
// and the drawing state it ran under (clip rect, opacity, colour, transform
// depth), one line each: "drawBoundingRect 0,0 10x10 clip=... opacity=1".
// Set as g_painter, it shows what a drawing pass asked of the painter.
class UiRecordingPainter : public Painter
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

    void saveState() override;
    void saveAndResetState() override;
    void restoreSavedState() override;
    void clear(const Color& color) override;
    void drawCoords(CoordsBuffer&, DrawMode) override { record("drawCoords", ""); }
    void drawFillCoords(CoordsBuffer&) override { record("drawFillCoords", ""); }
    void drawTextureCoords(CoordsBuffer&, const TexturePtr&) override { record("drawTextureCoords", ""); }
    void drawTexturedRect(const Rect& dest, const TexturePtr&, const Rect&) override;
    void drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr&, const Rect&) override;
    void drawTransposedTexturedRect(const Rect& dest, const TexturePtr&, const Rect&) override;
    void drawRepeatedTexturedRect(const Rect& dest, const TexturePtr&, const Rect&) override;
    void drawFilledRect(const Rect& dest) override;
    void drawFilledTriangle(const Point&, const Point&, const Point&) override { record("drawFilledTriangle", ""); }
    void drawBoundingRect(const Rect& dest, int innerLineWidth) override;
    void setTexture(const TexturePtr&) override {}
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
    // The calls of that name, "name arguments" each.
    std::vector<std::string> lines(const std::string& name = "") const;
    std::size_t count(const std::string& name) const;
    void reset() { m_calls.clear(); }

private:
    void record(const std::string& name, const std::string& arguments);

    struct SavedState
    {
        Rect clipRect;
        float opacity;
        Color color;
    };
    std::vector<Call> m_calls;
    std::vector<SavedState> m_savedStates;
    int m_transformDepth = 0;
};

std::string describeRect(const Rect& rect);
