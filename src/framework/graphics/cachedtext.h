#pragma once

#include "bitmapfont.h"
#include "coordsbuffer.h"

#include <string>

// A string drawn with a bitmap font that keeps its measured size and its
// glyph quads for the last rectangle, so that drawing it again every frame
// (names and texts on the map) costs no layout.
class CachedText
{
public:
    CachedText();

    void draw(const Rect& rect);
    // Breaks the text into lines no wider than a name plate.
    void wrapText();
    void setFont(const BitmapFontPtr& font);
    void setText(const std::string& text);
    // Where the glyphs sit in the rectangle draw is given; centred by default.
    void setAlign(Fw::AlignmentFlag align)
    {
        m_align = align;
        m_textMustRecache = true;
    }

    const BitmapFontPtr& getFont() const { return m_font; }
    const std::string& getText() const { return m_text; }
    const Size& getTextSize() const { return m_textSize; }
    Fw::AlignmentFlag getAlign() const { return m_align; }

private:
    void update();

    std::string m_text;
    Size m_textSize{-1, -1};
    bool m_textMustRecache = true;
    CoordsBuffer m_textCoordsBuffer;
    Rect m_textCachedScreenCoords;
    BitmapFontPtr m_font;
    Fw::AlignmentFlag m_align = Fw::AlignCenter;
};
