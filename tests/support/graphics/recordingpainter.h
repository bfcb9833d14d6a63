#pragma once

#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>

#include <vector>

// A painter that draws nothing and keeps every textured rectangle it is asked
// to draw, with the colour current at the time, for tests of what the game
// and the widgets draw and where. Installed as g_painter while it lives.
class RecordingPainter : public Painter
{
public:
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

    std::vector<TexturedRect> texturedRects;
    std::vector<Rect> filledRects;

    void saveState() override {}
    void saveAndResetState() override {}
    void restoreSavedState() override {}
    void clear(const Color&) override {}
    void drawCoords(CoordsBuffer&, DrawMode) override {}
    void drawFillCoords(CoordsBuffer&) override {}
    void drawTextureCoords(CoordsBuffer&, const TexturePtr&) override {}
    void drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override
    {
        texturedRects.push_back({dest, texture, src, m_color});
    }
    void drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override
    {
        drawTexturedRect(dest, texture, src);
    }
    void drawTransposedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override
    {
        drawTexturedRect(dest, texture, src);
    }
    void drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override
    {
        drawTexturedRect(dest, texture, src);
    }
    void drawFilledRect(const Rect& dest) override { filledRects.push_back(dest); }
    void drawFilledTriangle(const Point&, const Point&, const Point&) override {}
    void drawBoundingRect(const Rect&, int) override {}
    // Kept as the real painters keep it: a texture binding itself while it is
    // made counts on that reference.
    void setTexture(const TexturePtr& texture) override { m_texture = texture; }
    void setClipRect(const Rect& clipRect) override { m_clipRect = clipRect; }
    void setAlphaWriting(bool) override {}
    void setBlendEquation(BlendEquation) override {}
    void scale(float, float) override {}
    void translate(float, float) override {}
    void rotateAround(float, float, float) override {}
    void rotate(float) override {}
    void setCompositionMode(CompositionMode mode) override { m_compositionMode = mode; }
    void pushTransformMatrix() override {}
    void popTransformMatrix() override {}
    bool hasShaders() override { return false; }

private:
    Painter* m_previous;
    TexturePtr m_texture;
};
