#pragma once

#include "declarations.h"

#include <framework/stdext/fwenums.h>
#include <framework/luaengine/luaobject.h>
#include <framework/qzml/declarations.h>
#include <framework/util/rect.h>

#include <array>
#include <string>
#include <vector>

class BitmapFont;
using BitmapFontPtr = stdext::shared_object_ptr<BitmapFont>;

// 8-bit text (one byte, one glyph; the program's text is Latin-1) drawn from
// a texture holding the glyphs in a grid. Layout works in the text box's own
// frame; drawing aligns the box inside a screen rectangle and cuts glyphs at
// its edges. Script-visible as what g_fonts.getDefaultFont returns.
class BitmapFont : public LuaObject
{
public:
    explicit BitmapFont(std::string name);
    ~BitmapFont() override;

    // Reads the "Font" node of a description file; a missing or bad value
    // throws stdext::exception.
    void load(const QZMLNodePtr& fontNode);

    // One position per byte. The list is shared by every font and reused by
    // the next call, and may be longer than the text.
    const std::vector<Point>& calculateGlyphsPositions(const std::string& text,
                                                       Fw::AlignmentFlag align = Fw::AlignTopLeft,
                                                       Size* textBoxSize = nullptr) const;
    // The text box of the text with top-left alignment.
    Size calculateTextRectSize(const std::string& text) const;

    // Appends one textured quad per visible glyph.
    void calculateDrawTextCoords(CoordsBuffer& coordsBuffer, const std::string& text, const Rect& screenCoords,
                                 Fw::AlignmentFlag align = Fw::AlignTopLeft);
    // The same layout without scale and extra width, one rectangle pair per
    // byte (null rectangles for bytes that draw nothing): the widgets colour
    // parts of a text differently.
    void fillTextCoords(std::vector<Rect>& destRects, std::vector<Rect>& srcRects, const std::string& text,
                        const Rect& screenCoords, Fw::AlignmentFlag align = Fw::AlignTopLeft);
    void drawText(const std::string& text, const Rect& screenCoords, Fw::AlignmentFlag align = Fw::AlignTopLeft);

    std::string wrapText(const std::string& text, int maxWidth) const;

    // Each glyph's width from the last column of its cell holding a pixel
    // that is not fully transparent; an empty cell keeps the cell's width.
    void calculateGlyphsWidthsAutomatically(const ImagePtr& image, const Size& glyphSize);

    const std::string& getName() const { return m_name; }
    int getGlyphHeight() const { return m_glyphHeight; }
    const Size& getGlyphSpacing() const { return m_glyphSpacing; }
    int getYOffset() const { return m_yOffset; }
    int getFirstGlyph() const { return m_firstGlyph; }
    const TexturePtr& getTexture() const { return m_texture; }
    const std::array<Size, 256>& getGlyphsSize() const { return m_glyphsSize; }
    const std::array<Rect, 256>& getGlyphsTextureCoords() const { return m_glyphsTextureCoords; }
    const BitmapFontPtr& getSmallerFont() const { return m_smallerFont; }
    int getSmallerBy() const { return m_smallerBy; }

    void setSmaller(const BitmapFontPtr& font, int smallerBy)
    {
        m_smallerFont = font;
        m_smallerBy = smallerBy;
    }
    void setScale(float x, float y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    void resetScale() { setScale(1.0f, 1.0f); }

private:
    // Lays the glyphs out and hands each visible one, with its byte index, to
    // `emit`; `decorated` applies scale and extra width.
    template<typename Emit>
    void layoutGlyphs(const std::string& text, const Rect& screenCoords, Fw::AlignmentFlag align, bool decorated,
                      Emit&& emit);
    int advanceAfter(const std::string& text, std::size_t i) const;

    std::string m_name;
    int m_glyphHeight = 0;
    int m_firstGlyph = 0;
    int m_yOffset = 0;
    Size m_glyphSpacing{-1, -1};
    TexturePtr m_texture;
    std::array<Rect, 256> m_glyphsTextureCoords{};
    std::array<Size, 256> m_glyphsSize{};
    int m_glyphExtraWidthFirst = -1;
    int m_glyphExtraWidthSecond = -1;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_spacerNoSpacing = false;
    BitmapFontPtr m_smallerFont;
    int m_smallerBy = 1;
};
