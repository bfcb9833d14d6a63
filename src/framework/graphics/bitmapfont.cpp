/*
 * Cuts a glyph sheet into a grid of cells and turns strings into rectangles or textured quads.
 * Loading fills two tables indexed by character code, one of glyph sizes and one of texture
 * rectangles. Measuring walks a text over the size table to find pen positions, and the layout
 * step joins those positions with the texture rectangles for drawing or for callers that want the
 * rectangles. Positions live in a buffer common to all fonts, so the next measurement by any font
 * overwrites them.
 */
#include "bitmapfont.h"
#include "coordsbuffer.h"
#include "image.h"
#include "painter.h"
#include "textlayout.h"
#include "texture.h"
#include "texturemanager.h"

#include <framework/core/logger.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

namespace {

// Shared by every font and grown, never shrunk, so that measuring text
// allocates nothing once the longest text has been seen.
std::vector<Point> s_glyphsPositions;
// One entry per line of the measured text, filled only when the alignment or the caller's box
// needs it.
std::vector<int> s_lineWidths;

// Codes with rules of their own. Text is read one byte at a time as uint8, so a code can't index
// past the 256 entry tables.
constexpr uint8 NewLine = 10;
constexpr uint8 Space = 32;
constexpr uint8 Spacer = 127;
constexpr uint8 NoBreakSpace = 160;

} // namespace

BitmapFont::BitmapFont(std::string name) : m_name(std::move(name))
{
    // Codes below the first glyph keep these defaults after load, apart from what it sets for the
    // special codes.
    m_glyphsTextureCoords.fill(Rect());
    m_glyphsSize.fill(Size(-1, -1));
}

BitmapFont::~BitmapFont() = default;

// The order matters: the metrics are checked before they divide or index, and glyph sizes must be
// final before the texture rectangles are built from them.
void BitmapFont::load(const QZMLNodePtr& fontNode)
{
    const QZMLNodePtr textureNode = fontNode->at("texture");
    const std::string textureFile = stdext::resolve_path(textureNode->value(), textureNode->source());
    const Size glyphSize = fontNode->valueAt<Size>("glyph-size");
    m_glyphHeight = fontNode->valueAt<int>("height");
    m_yOffset = fontNode->valueAt<int>("y-offset", 0);
    m_firstGlyph = fontNode->valueAt<int>("first-glyph", 32);
    m_glyphSpacing = fontNode->valueAt<Size>("spacing", Size(0, 0));
    const int spaceWidth = fontNode->valueAt<int>("space-width", glyphSize.width());
    // A Size serves as a plain pair here: its width shifts a glyph's left edge and its height
    // shifts the right edge.
    const Size extraWidth = fontNode->valueAt<Size>("glyph-extra-width", Size(0, 0));
    m_glyphExtraWidthFirst = extraWidth.width();
    m_glyphExtraWidthSecond = extraWidth.height();
    m_spacerNoSpacing = fontNode->valueAt<bool>("spacer-no-spacing", false);

    // The grid arithmetic below divides by the cell size and indexes the
    // 256 glyph tables from the first glyph on.
    if (glyphSize.width() <= 0 || glyphSize.height() <= 0)
        stdext::throw_exception(stdext::format("font '%s' has an invalid glyph size", m_name));
    if (m_firstGlyph < 0 || m_firstGlyph > 255)
        stdext::throw_exception(stdext::format("font '%s' has an invalid first glyph %d", m_name, m_firstGlyph));

    // The texture-source node is optional. A stdext exception from its lookup or its loading falls
    // back to the file named by texture.
    try {
        const QZMLNodePtr sourceNode = fontNode->at("texture-source");
        m_texture = g_textures.getTexture(stdext::resolve_path(sourceNode->value(), sourceNode->source()));
    } catch (const stdext::exception&) {
        m_texture = g_textures.getTexture(textureFile);
    }
    if (!m_texture)
        stdext::throw_exception(stdext::format("font '%s' has no texture", m_name));

    const Size textureSize = m_texture->getSize();
    const int columns = textureSize.width() / glyphSize.width();
    if (columns < 1)
        stdext::throw_exception(stdext::format("font '%s' texture holds no glyph column", m_name));
    // A cell taller than the picture holds no glyph, and the row arithmetic
    // of the texture rectangles would overflow for absurd heights.
    if (glyphSize.height() > textureSize.height())
        stdext::throw_exception(stdext::format("font '%s' texture holds no glyph row", m_name));

    // For example, 224 glyphs of 16x16 need 57344 pixels, which a 256x224 sheet matches. A
    // mismatch only warns and loading goes on. The int64 casts keep the products from overflowing.
    if (int64(256 - m_firstGlyph) * glyphSize.width() * glyphSize.height() !=
        int64(textureSize.width()) * textureSize.height())
        g_logger.warning(stdext::format("font '%s' have wrong size", m_name));

    if (const QZMLNodePtr fixed = fontNode->get("fixed-glyph-width")) {
        const int width = fixed->value<int>();
        for (int glyph = m_firstGlyph; glyph < 256; ++glyph)
            m_glyphsSize[glyph] = Size(width, m_glyphHeight);
    } else {
        // Measures the picture named by texture even when texture-source supplied the one drawn,
        // so both need the same cell layout.
        calculateGlyphsWidthsAutomatically(Image::load(textureFile), glyphSize);
    }

    // A fully transparent cell measures as a whole cell wide, so blanks get their widths here,
    // after the measuring.
    m_glyphsSize[Space].setWidth(spaceWidth);
    m_glyphsSize[NoBreakSpace].setWidth(spaceWidth);
    m_glyphsSize[Spacer].setWidth(1);
    m_glyphsSize[NewLine] = Size(1, m_glyphHeight);

    for (int glyph = m_firstGlyph; glyph < 256; ++glyph) {
        const int k = glyph - m_firstGlyph;
        const int x1 = glyphSize.width() * (k % columns);
        const int y1 = glyphSize.height() * (k / columns);
        // The second corner is inclusive, hence the - 1. With first glyph 32, 16x16 cells and 16
        // columns, code 65 gives k = 33, column 1, row 2, so its corner is (16, 32); a width of 9
        // ends at x = 24.
        m_glyphsTextureCoords[glyph] =
            Rect(Point(x1, y1), Point(x1 + m_glyphsSize[glyph].width() - 1, y1 + m_glyphHeight - 1));
    }
}

// A glyph's width runs from its cell's left edge to the rightmost column holding a visible pixel,
// so empty columns on the left count. Without an image the size table stays as it was.
void BitmapFont::calculateGlyphsWidthsAutomatically(const ImagePtr& image, const Size& glyphSize)
{
    if (!image || glyphSize.width() <= 0 || m_firstGlyph < 0 || m_firstGlyph > 255)
        return;
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int bpp = image->getBpp();
    const std::vector<uint8>& pixels = image->getPixels();
    const int columns = imageWidth / glyphSize.width();
    // Alpha is the last byte of a 2 or 4 byte pixel, and any nonzero value counts. Points outside
    // the picture count as transparent, which covers cells past its last row.
    const auto opaque = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight)
            return false;
        const std::size_t pixel = (std::size_t(y) * std::size_t(imageWidth) + std::size_t(x)) * std::size_t(bpp);
        // Pictures without an alpha channel have no transparent pixel.
        if (bpp != 4 && bpp != 2)
            return pixel < pixels.size();
        return pixel + bpp - 1 < pixels.size() && pixels[pixel + bpp - 1] != 0;
    };

    for (int glyph = m_firstGlyph; glyph < 256; ++glyph) {
        int width = glyphSize.width();
        if (columns >= 1) {
            const int k = glyph - m_firstGlyph;
            const int left = glyphSize.width() * (k % columns);
            const int top = glyphSize.height() * (k / columns);
            int lastColumn = -1;
            for (int x = left; x < left + glyphSize.width(); ++x) {
                for (int y = top; y < top + m_glyphHeight; ++y) {
                    if (opaque(x, y)) {
                        lastColumn = x;
                        // One visible pixel settles this column; the outer loop goes on, since a
                        // later column may be the last.
                        break;
                    }
                }
            }
            // A cell starting at 16 whose last visible column is 24 gives 9. A blank cell keeps
            // the full cell width.
            if (lastColumn >= 0)
                width = lastColumn - left + 1;
        }
        m_glyphsSize[glyph] = Size(width, m_glyphHeight);
    }
}

// Only the first text.size() entries of the result belong to this text, as the buffer may be
// longer. For empty text they are leftovers and must not be read.
const std::vector<Point>& BitmapFont::calculateGlyphsPositions(const std::string& text, Fw::AlignmentFlag align,
                                                               Size* textBoxSize) const
{
    const std::size_t length = text.size();
    if (length == 0) {
        if (textBoxSize)
            *textBoxSize = Size(0, m_glyphHeight);
        return s_glyphsPositions;
    }
    if (s_glyphsPositions.size() < length)
        s_glyphsPositions.resize(length);

    int maxLineWidth = 0;
    const bool lineWidthsWanted = (align & (Fw::AlignRight | Fw::AlignHorizontalCenter)) || textBoxSize;
    if (lineWidthsWanted) {
        s_lineWidths.clear();
        s_lineWidths.push_back(0);
        for (std::size_t i = 0; i < length; ++i) {
            const uint8 glyph = uint8(text[i]);
            if (glyph == NewLine) {
                s_lineWidths.push_back(0);
                continue;
            }
            if (glyph < Space)
                continue;
            int width = m_glyphsSize[glyph].width();
            // The last glyph of a line adds no spacing: widths 5 and 7 with spacing 1 make 13.
            const bool spaced =
                i != length - 1 && uint8(text[i + 1]) != NewLine && !(glyph == Spacer && m_spacerNoSpacing);
            if (spaced)
                width += m_glyphSpacing.width();
            s_lineWidths.back() += width;
            maxLineWidth = std::max(maxLineWidth, s_lineWidths.back());
        }
    }

    Point pen(0, m_yOffset);
    std::size_t line = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const uint8 glyph = uint8(text[i]);
        if (glyph == NewLine) {
            pen.y += m_glyphHeight + m_glyphSpacing.height();
            ++line;
        }
        // A newline's own position is the start of the line it opens. With a widest line of 20, a
        // line of 13 starts at 7 when right aligned and at 3 when centred.
        if (i == 0 || glyph == NewLine) {
            if (align & Fw::AlignRight)
                pen.x = maxLineWidth - s_lineWidths[line];
            else if (align & Fw::AlignHorizontalCenter)
                pen.x = (maxLineWidth - s_lineWidths[line]) / 2;
            else
                pen.x = 0;
        }
        s_glyphsPositions[i] = pen;
        if (glyph < Space)
            continue;
        if (glyph == Spacer && m_spacerNoSpacing)
            pen.x += m_glyphsSize[glyph].width();
        else
            pen.x += m_glyphsSize[glyph].width() + m_glyphSpacing.width();
    }

    if (textBoxSize)
        *textBoxSize = Size(maxLineWidth, pen.y + m_glyphHeight);
    return s_glyphsPositions;
}

Size BitmapFont::calculateTextRectSize(const std::string& text) const
{
    Size box;
    calculateGlyphsPositions(text, Fw::AlignTopLeft, &box);
    return box;
}

// Both public layouts run through here. With decorated set, scale and extra glyph width apply;
// otherwise glyphs keep their plain size.
template<typename Emit>
void BitmapFont::layoutGlyphs(const std::string& text, const Rect& screenCoords, Fw::AlignmentFlag align,
                              bool decorated, Emit&& emit)
{
    if (!screenCoords.isValid() || !m_texture)
        return;

    Size box;
    const std::vector<Point>& positions = calculateGlyphsPositions(text, align, &box);
    const bool scaled = decorated && (m_scaleX != 1.0f || m_scaleY != 1.0f);
    // The box must scale with the glyphs, because placeGlyph aligns them against it.
    if (scaled)
        box = Size(int(float(box.width()) * m_scaleX), int(float(box.height()) * m_scaleY));

    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint8 glyph = uint8(text[i]);
        if (glyph < Space)
            continue;
        Point position = positions[i];
        Size size = m_glyphsSize[glyph];
        if (scaled) {
            // Scaling starts from each unscaled position, so truncation doesn't add up along a
            // line: x = 13 at 1.5 becomes 19.
            position = Point(int(float(position.x) * m_scaleX), int(float(position.y) * m_scaleY));
            size = Size(int(float(size.width()) * m_scaleX), int(float(size.height()) * m_scaleY));
        }
        Rect dest(position, size);
        Rect src = m_glyphsTextureCoords[glyph];
        // Both rectangles get the same shifts, applied after scaling and therefore not scaled
        // themselves.
        if (decorated) {
            dest.setLeft(dest.left() + m_glyphExtraWidthFirst);
            src.setLeft(src.left() + m_glyphExtraWidthFirst);
            dest.setRight(dest.right() + m_glyphExtraWidthSecond);
            src.setRight(src.right() + m_glyphExtraWidthSecond);
        }
        if (textlayout::placeGlyph(dest, src, box, screenCoords, align))
            emit(i, dest, src);
    }
}

void BitmapFont::calculateDrawTextCoords(CoordsBuffer& coordsBuffer, const std::string& text, const Rect& screenCoords,
                                         Fw::AlignmentFlag align)
{
    layoutGlyphs(text, screenCoords, align, true, [&](std::size_t, const Rect& dest, const Rect& src) {
        textlayout::addGlyphQuad(coordsBuffer, dest, src);
    });
}

void BitmapFont::fillTextCoords(std::vector<Rect>& destRects, std::vector<Rect>& srcRects, const std::string& text,
                                const Rect& screenCoords, Fw::AlignmentFlag align)
{
    // Clearing first makes resize default every entry. Results stay matched to the bytes of the
    // text, and control codes or glyphs that placeGlyph rejects keep a default Rect.
    destRects.clear();
    srcRects.clear();
    destRects.resize(text.size());
    srcRects.resize(text.size());
    layoutGlyphs(text, screenCoords, align, false, [&](std::size_t i, const Rect& dest, const Rect& src) {
        destRects[i] = dest;
        srcRects[i] = src;
    });
}

void BitmapFont::drawText(const std::string& text, const Rect& screenCoords, Fw::AlignmentFlag align)
{
    // One buffer serves all fonts and calls. It must be emptied here because
    // calculateDrawTextCoords doesn't clear it.
    static CoordsBuffer coordsBuffer;
    coordsBuffer.clear();
    calculateDrawTextCoords(coordsBuffer, text, screenCoords, align);
    if (g_painter && coordsBuffer.getVertexCount() > 0)
        g_painter->drawTextureCoords(coordsBuffer, m_texture);
}

std::string BitmapFont::wrapText(const std::string& text, int maxWidth) const
{
    // Pieces are measured without the font's scale, so maxWidth is in unscaled pixels. Each
    // measurement overwrites the shared positions.
    return textlayout::wrapText(text, maxWidth,
                                [this](const std::string& piece) { return calculateTextRectSize(piece).width(); });
}
