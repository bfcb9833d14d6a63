#pragma once

// What the bitmap and TrueType fonts share of laying text out: placing one
// glyph inside the screen rectangle, turning glyph rectangles into triangles,
// and breaking text into lines no wider than a width.

#include <framework/stdext/fwenums.h>
#include <framework/util/rect.h>

#include <functional>
#include <string>

class CoordsBuffer;

namespace textlayout {

// Moves a glyph laid out at the text box's origin into the screen rectangle:
// aligns the box inside the rectangle, cuts what lies above or left of the
// box origin and what passes the rectangle's bottom or right edge (the
// source shrinks with the destination, so a cut glyph shows its visible part
// unsqueezed), and translates it by the rectangle's corner. False when
// nothing of the glyph remains to draw.
bool placeGlyph(Rect& dest, Rect& src, const Size& textBox, const Rect& screen, Fw::AlignmentFlag align);

// One textured glyph as two triangles, so many glyphs draw in one call.
void addGlyphQuad(CoordsBuffer& buffer, const Rect& dest, const Rect& src);

// Joins the words of the text (split at blanks) into lines no wider than
// maxWidth as `measure` tells widths; a word wider than a line on its own is
// broken into pieces ending in "-". A width equal to the maximum fits.
std::string wrapText(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& measure);

} // namespace textlayout
