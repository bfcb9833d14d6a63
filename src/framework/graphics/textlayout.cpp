/*
 * Does the geometry and line breaking of text without drawing anything itself. A glyph's
 * rectangles are aligned and clipped in place, and those that survive are added to a coordinate
 * buffer as triangles. Wrapping works on whole strings beforehand and knows fonts only through the
 * measuring callback.
 */
#include "textlayout.h"
#include "coordsbuffer.h"

#include <framework/stdext/string.h>

#include <vector>

namespace textlayout {

bool placeGlyph(Rect& dest, Rect& src, const Size& textBox, const Rect& screen, Fw::AlignmentFlag align)
{
    if (!dest.isValid() || !src.isValid())
        return false;

    // In a rectangle 100 wide, a box 40 wide moves right by 60, or by 30 when centred. A box
    // larger than the rectangle gets a negative offset, and the cuts below deal with the overhang.
    if (align & Fw::AlignBottom) {
        dest.translate(0, screen.height() - textBox.height());
    } else if (align & Fw::AlignVerticalCenter) {
        dest.translate(0, (screen.height() - textBox.height()) / 2);
    }
    if (align & Fw::AlignRight) {
        dest.translate(screen.width() - textBox.width(), 0);
    } else if (align & Fw::AlignHorizontalCenter) {
        dest.translate((screen.width() - textBox.width()) / 2, 0);
    }

    // Coordinates are still relative to the rectangle here, so 0 is its edge. These tests must
    // come before the translation to its corner.
    if (dest.bottom() < 0 || dest.right() < 0)
        return false;
    if (dest.top() < 0) {
        // Source and destination are cut by the same number of pixels, which presumes unscaled
        // glyphs. With dest.top() at -6, the source top moves down by 6 and the destination top
        // becomes 0.
        src.setTop(src.top() - dest.top());
        dest.setTop(0);
    }
    if (dest.left() < 0) {
        src.setLeft(src.left() - dest.left());
        dest.setLeft(0);
    }

    dest.translate(screen.topLeft());
    if (!screen.intersects(dest))
        return false;
    if (dest.bottom() > screen.bottom()) {
        src.setBottom(src.bottom() - (dest.bottom() - screen.bottom()));
        dest.setBottom(screen.bottom());
    }
    if (dest.right() > screen.right()) {
        src.setRight(src.right() - (dest.right() - screen.right()));
        dest.setRight(screen.right());
    }
    return dest.isValid() && src.isValid();
}

void addGlyphQuad(CoordsBuffer& buffer, const Rect& dest, const Rect& src)
{
    // Painter::drawTextureCoords draws triangles, so each glyph is two of
    // them, in the vertex order of a filled rect.
    buffer.addRectTriangles(dest, src);
}

std::string wrapText(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& measure)
{
    std::vector<std::string> words;
    for (const std::string& word : stdext::split(text, " ")) {
        if (measure(word) <= maxWidth) {
            words.push_back(word);
            continue;
        }
        std::string piece;
        for (std::size_t i = 0; i < word.size(); ++i) {
            std::string candidate = piece + word[i];
            // A piece is measured with the hyphen it would need if cut here; the last letter needs
            // none. At one unit per character and a maximum of 4, "abcdefg" becomes "abc-" and
            // "defg".
            if (i != word.size() - 1)
                candidate += '-';
            if (measure(candidate) > maxWidth) {
                piece += '-';
                words.push_back(piece);
                piece.clear();
            }
            piece += word[i];
        }
        words.push_back(piece);
    }

    std::string result;
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty() && measure(line + word) > maxWidth) {
            // A line that is not empty ends in the blank added after its last word, and that blank
            // is left out before the break.
            result.append(line, 0, line.size() - 1);
            result += '\n';
            line.clear();
        }
        line += word;
        line += ' ';
    }
    result += line;
    result.pop_back();
    return result;
}

} // namespace textlayout
