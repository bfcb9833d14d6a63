/*
 * Rasterises a font file through FreeType and lays out text with the result. load opens the face,
 * builds the glyph set for size 12 and reads the spacing adjustments; any other size needs its own
 * loadGlyphs call before text of that size can be measured or drawn. Measuring, wrapping and
 * drawing all rest on calculateGlyphsPositions, which looks glyphs up by character code. Its
 * working lists are shared by every font, so each layout overwrites the one before, and two
 * threads must not lay out text at the same time.
 */
#include "ttffont.h"
#include "fontmanager.h"
#include "graphics.h"
#include "textlayout.h"
#include "texture.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// This list grows to the longest text seen and is never shrunk, so entries past the current text's
// characters are leftovers from earlier calls.
std::vector<Point> s_ttfGlyphsPositions;
std::vector<float> s_ttfLineWidths;

constexpr int NewLine = 10;
constexpr int FirstPrintable = 32;
constexpr int LetterY = 121;

// One character of the text at i, i moving past it. A byte of 192 or more
// starts a two-byte UTF-8 sequence only when a continuation byte follows
// inside the text; otherwise, as every byte below 192, it is a Latin-1
// character of its own, so program text with accents still draws.
int nextCharacter(const std::string& text, std::size_t& i)
{
    // The caller must make sure that i is inside the text. The bytes C3 A9 give (0xC3 << 6) &
    // 0x7FF = 0xC0, joined with 0x29 to 0xE9, and i moves by two; a lone E9 at the end of the text
    // gives the same 0xE9 and moves i by one.
    const uint8 first = uint8(text[i++]);
    if (first >= 192 && i < text.size() && (uint8(text[i]) & 0xC0) == 0x80) {
        const uint8 next = uint8(text[i++]);
        return ((first << 6) & 0x7FF) | (next & 0x3F);
    }
    return first;
}

int ceilPixels(FT_Pos value)
{
    // FreeType measures in 1/64 pixel, so this rounds a size up to whole pixels: 64 gives 1, 65
    // gives 2 and 0 stays 0.
    return int((value + 63) / 64);
}

const char* freeTypeErrorText(FT_Error error)
{
#undef FTERRORS_H_
// These macros turn FreeType's error list into the cases of a switch. The header is included a
// second time for this, which is why its include guard is undefined first.
#define FT_ERRORDEF(e, v, s)                                                                                           \
    case v:                                                                                                            \
        return s;
#define FT_ERROR_START_LIST switch (error) {
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
    return "unknown error";
}

// Reads up to four bytes, most significant first: 00 01 00 00 gives 0x00010000. There is no bounds
// check, so callers compare against the data's size beforehand.
uint32 bigEndian(const std::string& data, std::size_t at, int bytes)
{
    uint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | uint8(data[at + i]);
    return value;
}

// A TrueType or OpenType file whose table directory points past its end was
// cut short; FreeType, having no driver left to try, calls that an unknown
// format. Empty when the directory is whole or the file is no such font.
std::string truncation(const std::string& data)
{
    if (data.size() < 4)
        return {};
    const uint32 version = bigEndian(data, 0, 4);
    if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4F54544F /* OTTO */)
        return {};
    // The table count sits in bytes 4 and 5. A file too short to hold it counts as zero tables and
    // is then caught by the 12 byte header check.
    const std::size_t tables = data.size() < 6 ? 0 : bigEndian(data, 4, 2);
    // The header takes 12 bytes and each table record 16, so ten tables need 172 bytes. Past this
    // check every record can be read without leaving the data.
    if (data.size() < 12 + 16 * tables)
        return stdext::format("cut short inside its table directory, after %d bytes", data.size());
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        // A record holds its table's offset at byte 8 and its length at byte 12. The sum is made
        // in 64 bits, since two large 32-bit values would wrap round to a small end and hide the
        // cut.
        const uint64 end = uint64(bigEndian(data, record + 8, 4)) + bigEndian(data, record + 12, 4);
        if (end > data.size())
            return stdext::format("cut short: its table '%s' ends at byte %d, the file has %d", data.substr(record, 4),
                                  end, data.size());
    }
    return {};
}

} // namespace

TtfFont::TtfFont(std::string name) : m_name(std::move(name)) {}

TtfFont::~TtfFont()
{
    // The destructor's body runs before the members are destroyed, so m_fontData still exists
    // while FreeType closes the face. The font must also go before the FreeType library that
    // opened it.
    if (m_face)
        FT_Done_Face(m_face);
}

void TtfFont::load(const std::string& fontFile, const QZMLNodePtr& fontNode)
{
    // The face reads from these bytes for as long as it lives; FreeType wants
    // nothing past the end, the zero is only kept as the format has it.
    m_fontData = g_resources.readCipheredFileContents(fontFile);
    m_fontData.push_back('\0');

    FT_Face face = nullptr;
    const FT_Error error = FT_New_Memory_Face(static_cast<FT_Library>(g_fonts.getFreeTypeLibrary()),
                                              reinterpret_cast<const FT_Byte*>(m_fontData.data()),
                                              FT_Long(m_fontData.size() - 1), 0, &face);
    if (error) {
        // The added zero is taken off again, so that the sizes in the message match those of the
        // file.
        const std::string bytes = m_fontData.substr(0, m_fontData.size() - 1);
        std::string reason = truncation(bytes);
        if (error == FT_Err_Unknown_File_Format)
            g_logger.error("Unable to load font from file: " + fontFile + " wrong format" +
                           (reason.empty() ? std::string() : ": " + reason));
        else
            g_logger.error("Unable to load font " + m_name + " from file " + fontFile + ": " +
                           (reason.empty() ? std::string(freeTypeErrorText(error)) : reason));
        return;
    }
    // Set only once FreeType has accepted the data, so isLoaded stays false after a failure and
    // loadGlyphs then returns at once.
    m_face = face;

    loadGlyphs(12);

    // The node tree goes from "glyph-spacing" to a size to a character: a node "A" with value -1
    // under "12" stores -1 at [12][65]. If a character is listed twice for one size, the later
    // value wins.
    for (const QZMLNodePtr& spacing : fontNode->children()) {
        if (spacing->tag() != "glyph-spacing")
            continue;
        for (const QZMLNodePtr& sizeNode : spacing->children()) {
            const int size = stdext::safe_cast<int>(sizeNode->tag());
            for (const QZMLNodePtr& charNode : sizeNode->children()) {
                const std::string& tag = charNode->tag();
                if (tag.empty())
                    continue;
                std::size_t at = 0;
                // Only the tag's first character is used, so "AV" would set the adjustment of A.
                const int code = nextCharacter(tag, at);
                if (code >= FirstPrintable)
                    m_glyphSpacingAdjustments[size][code] = charNode->value<float>();
            }
        }
    }
}

void TtfFont::loadGlyphs(int pixelSize)
{
    // A size is built once; asking again costs only the lookup.
    if (!m_face || pixelSize <= 0 || m_glyphSets.count(pixelSize))
        return;
    // Sizes are given in 1/64 point, and at 72 dpi a point is a pixel, so 12 is passed as 768. The
    // width of 0 means the same as the height.
    if (FT_Set_Char_Size(m_face, 0, FT_F26Dot6(pixelSize) * 64, 72, 72) != 0) {
        g_logger.error(stdext::format("Unable to set size %d of font %s", pixelSize, m_name));
        return;
    }

    const std::string styleName = m_face->style_name ? m_face->style_name : "";
    const int glyphCount = int(m_face->num_glyphs);
    long long totalWidth = 0;
    int widest = 0;
    int tallest = 0;
    // The first pass only measures, because the atlas must have its size before any bitmap can be
    // placed. A code that the font doesn't map loads its missing-glyph picture, which takes up
    // room like any other.
    for (int code = 0; code < glyphCount; ++code) {
        if (FT_Load_Char(m_face, FT_ULong(code), FT_LOAD_DEFAULT) != 0) {
            std::cout << "failed to load char in font " << styleName << std::endl;
            continue;
        }
        const FT_Glyph_Metrics& metrics = m_face->glyph->metrics;
        const int width = ceilPixels(metrics.width);
        totalWidth += width;
        widest = std::max(widest, width);
        tallest = std::max(tallest, ceilPixels(metrics.height));
    }

    int atlasWidth = 0;
    int atlasHeight = 0;
    // When no atlas fits, no set is stored: getGlyphSet keeps returning null for this size, and a
    // later call measures everything again.
    if (calculateAtlasSize(totalWidth, widest, tallest, atlasWidth, atlasHeight) != 0)
        return;

    GlyphSet glyphSet;
    glyphSet.pixelSize = pixelSize;
    // The index in this list is the character code. A code that fails to load keeps its place with
    // an empty size and no advance, so the codes after it don't shift.
    glyphSet.glyphs.resize(std::size_t(glyphCount));
    std::vector<uint8> coverage(std::size_t(atlasWidth) * std::size_t(atlasHeight), 0);
    int penX = 0;
    int rowY = 0;
    for (int code = 0; code < glyphCount; ++code) {
        TtfGlyph& glyph = glyphSet.glyphs[std::size_t(code)];
        glyph.code = code;
        if (FT_Load_Char(m_face, FT_ULong(code), FT_LOAD_RENDER) != 0) {
            g_logger.info(stdext::format("failed to load char in font %s", styleName));
            continue;
        }
        // FreeType reuses this slot for the next character, so whatever is needed from it is
        // copied before the loop goes round.
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int width = int(bitmap.width);
        const int height = int(bitmap.rows);
        // A glyph that doesn't fit in the rest of the row starts a new one: with an atlas 256 wide
        // and the pen at 250, a width of 10 gives 246 < 250. All rows are as high as the tallest
        // glyph measured.
        if (atlasWidth - width < penX) {
            rowY += tallest;
            penX = 0;
        }
        // The first pass measured the outlines; a bitmap that comes out
        // larger is cut at the atlas' edges instead of written past them.
        const int copyWidth = std::max(0, std::min(width, atlasWidth - penX));
        const int copyHeight = std::max(0, std::min(height, atlasHeight - rowY));
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer) {
            for (int row = 0; row < copyHeight; ++row) {
                // With a negative pitch the rows are stored bottom first, so the top row is the
                // last one in the buffer.
                const uint8* from = bitmap.pitch >= 0
                                        ? bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch
                                        : bitmap.buffer + std::ptrdiff_t(height - 1 - row) * -bitmap.pitch;
                std::copy(from, from + copyWidth, coverage.begin() + std::ptrdiff_t(rowY + row) * atlasWidth + penX);
            }
        }
        glyph.atlasRect = Rect(penX, rowY, copyWidth, copyHeight);
        glyph.size = Size(copyWidth, copyHeight);
        // The sign is flipped, so adding bearingX to the pen takes the left bearing away.
        glyph.bearingX = -float(slot->metrics.horiBearingX) / 64.0f;
        // This is the part below the baseline, in pixels: a height of 640 with a bearing of 448
        // leaves 192 / 64 = 3.
        glyph.descent = float(slot->metrics.height - slot->metrics.horiBearingY) / 64.0f;
        // The advance is never less than the bitmap's width, even where the font asks for less.
        glyph.advance = std::max(float(width), float(slot->metrics.horiAdvance) / 64.0f);
        penX += width;
    }

    // Without a graphics context the glyphs are laid out but not uploaded.
    if (!g_graphics.isOk()) {
        // The set is stored with a null texture, so text can be measured while getTexture returns
        // null.
        m_glyphSets.emplace(pixelSize, std::move(glyphSet));
        return;
    }
    std::vector<uint8> rgba(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        rgba[i * 4 + 0] = 255;
        rgba[i * 4 + 1] = 255;
        rgba[i * 4 + 2] = 255;
        // Colour is white throughout and only alpha carries the glyph's shape.
        rgba[i * 4 + 3] = coverage[i];
    }
    glyphSet.texture = TexturePtr(new Texture(Size(atlasWidth, atlasHeight), rgba.data()));
    glyphSet.texture->setSmooth(true);
    m_glyphSets.emplace(pixelSize, std::move(glyphSet));
}

int TtfFont::calculateAtlasSize(long long totalWidth, int widestGlyph, int tallestGlyph, int& width, int& height)
{
    if (widestGlyph > MaxAtlasSide)
        return -1;
    for (long long w = 2; w <= MaxAtlasSide; w *= 2) {
        const long long perRow = totalWidth / w;
        // Besides the rows for the summed widths, this allows for the unused end of each row,
        // which is narrower than the widest glyph. For a total of 1000, widest 20 and tallest 16,
        // w = 128 gives 7 + 2 + 1 = 10 rows, 160 pixels, so h = 256 and the atlas would be higher
        // than wide; w = 256 gives 3 + 1 + 1 = 5 rows, 80 pixels, and the result is 256 x 128.
        const long long rows = perRow + (widestGlyph * (perRow + 1) + w - 1) / w + 1;
        const long long needed = tallestGlyph * rows;
        // Zero height means there is nothing to draw at any width, so the loop runs out and
        // returns -1.
        if (needed == 0 || needed - 1 > MaxAtlasSide - 1)
            continue;
        long long h = 1;
        while (h < needed)
            h *= 2;
        if (w >= h) {
            width = int(w);
            height = int(h);
            return 0;
        }
    }
    return -1;
}

const GlyphSet* TtfFont::getGlyphSet(int pixelSize) const
{
    const auto it = m_glyphSets.find(pixelSize);
    // The map never moves its elements, so this pointer stays good while further sizes are added.
    return it == m_glyphSets.end() ? nullptr : &it->second;
}

TexturePtr TtfFont::getTexture(int pixelSize) const
{
    const GlyphSet* glyphSet = getGlyphSet(pixelSize);
    return glyphSet ? glyphSet->texture : nullptr;
}

float TtfFont::getGlyphSpacingAdjustment(int pixelSize, int code) const
{
    const auto size = m_glyphSpacingAdjustments.find(pixelSize);
    if (size == m_glyphSpacingAdjustments.end())
        return 0.0f;
    const auto adjustment = size->second.find(code);
    return adjustment == size->second.end() ? 0.0f : adjustment->second;
}

template<typename Visit> void TtfFont::forEachCharacter(const std::string& text, Visit&& visit) const
{
    std::size_t character = 0;
    for (std::size_t i = 0; i < text.size(); ++character) {
        const int code = nextCharacter(text, i);
        // i has already moved on, so i - 1 is the character's last byte. The bytes C3 A9 21 give
        // (0, 1, 233) and then (1, 2, 33).
        visit(character, i - 1, code);
    }
}

const std::vector<Point>& TtfFont::calculateGlyphsPositions(const std::string& text, int pixelSize,
                                                            Fw::AlignmentFlag align, Size* textBoxSize)
{
    if (textBoxSize)
        *textBoxSize = Size(0, pixelSize);
    const GlyphSet* glyphSet = getGlyphSet(pixelSize);
    if (text.empty() || !glyphSet)
        return s_ttfGlyphsPositions;
    const std::vector<TtfGlyph>& glyphs = glyphSet->glyphs;
    const auto glyphOf = [&](int code) -> const TtfGlyph* {
        return code >= 0 && std::size_t(code) < glyphs.size() ? &glyphs[std::size_t(code)] : nullptr;
    };

    // Every character takes at least one byte.
    if (s_ttfGlyphsPositions.size() < text.size())
        s_ttfGlyphsPositions.resize(text.size());

    float maxLineWidth = 0;
    // Right and centred lines need the widest line before the first glyph is placed, so the widths
    // are summed in a pass of their own. Left-aligned text without a box skips it.
    if ((align & (Fw::AlignRight | Fw::AlignHorizontalCenter)) || textBoxSize) {
        s_ttfLineWidths.clear();
        s_ttfLineWidths.push_back(0);
        forEachCharacter(text, [&](std::size_t, std::size_t, int code) {
            if (code == NewLine) {
                s_ttfLineWidths.push_back(0);
            } else if (code >= FirstPrintable) {
                if (const TtfGlyph* glyph = glyphOf(code))
                    s_ttfLineWidths.back() += glyph->advance;
            }
            maxLineWidth = std::max(maxLineWidth, s_ttfLineWidths.back());
        });
    }

    int penX = 0;
    int lineTop = 0;
    std::size_t line = 0;
    forEachCharacter(text, [&](std::size_t character, std::size_t, int code) {
        const TtfGlyph* glyph = glyphOf(code);
        if (code == NewLine) {
            lineTop += pixelSize + 2;
            ++line;
        }
        // The line has already moved down here, so a newline's own position is the start of the
        // line it opens.
        if (character == 0 || code == NewLine) {
            // With a widest line of 100, a line of 40 starts at 60 when right-aligned and at 30
            // when centred.
            if (align & Fw::AlignRight)
                penX = int(maxLineWidth - s_ttfLineWidths[line]);
            else if (align & Fw::AlignHorizontalCenter)
                penX = int(maxLineWidth - s_ttfLineWidths[line]) / 2;
            else
                penX = 0;
        }
        if (!glyph) {
            // Characters without a glyph still get a position, so no leftover from an earlier text
            // shows through, and they don't move the pen.
            s_ttfGlyphsPositions[character] = Point(penX, lineTop);
            return;
        }
        // Glyphs are lined up on a common baseline. At size 12, a glyph 9 high with a descent of 2
        // starts at 12 - 9 + 2 - 1 = 4 on the first line.
        s_ttfGlyphsPositions[character] =
            Point(penX, int(float(pixelSize - glyph->size.height()) + glyph->descent - 1.0f + float(lineTop)));
        if (code >= FirstPrintable) {
            penX = int(glyph->advance + glyph->bearingX + float(penX));
            if (const float adjustment = getGlyphSpacingAdjustment(pixelSize, code); adjustment != 0.0f)
                penX = int(float(penX) + adjustment);
        }
    });

    if (textBoxSize) {
        // The box leaves room for the tail of a y below the last line whether or not the text has
        // one, so its height depends on the number of lines and not on the letters. Two lines at
        // size 12 with a descent of 3 give 14 + 12 + 3 = 29.
        const TtfGlyph* letterY = glyphOf(LetterY);
        const float descent = letterY ? letterY->descent : 0.0f;
        *textBoxSize = Size(int(maxLineWidth), int(float(lineTop + pixelSize) + descent));
    }
    return s_ttfGlyphsPositions;
}

Size TtfFont::calculateTextRectSize(const std::string& text, int pixelSize)
{
    Size box;
    // This also overwrites the shared position list, so positions fetched earlier must be used
    // before measuring another text.
    calculateGlyphsPositions(text, pixelSize, Fw::AlignTopLeft, &box);
    return box;
}

void TtfFont::calculateDrawTextCoords(std::vector<Rect>& destRects, std::vector<Rect>& srcRects,
                                      const std::string& text, const Rect& screenCoords, int pixelSize,
                                      Fw::AlignmentFlag align)
{
    destRects.clear();
    srcRects.clear();
    // Sizing the lists first means that they match the text even on the early return, and that
    // skipped characters keep a null rectangle.
    destRects.resize(text.size());
    srcRects.resize(text.size());
    const GlyphSet* glyphSet = getGlyphSet(pixelSize);
    if (!screenCoords.isValid() || !glyphSet)
        return;

    Size box;
    // positions refers to the shared list, so nothing in the loop below may lay out another text.
    const std::vector<Point>& positions = calculateGlyphsPositions(text, pixelSize, align, &box);
    const std::vector<TtfGlyph>& glyphs = glyphSet->glyphs;
    forEachCharacter(text, [&](std::size_t character, std::size_t lastByte, int code) {
        if (code < FirstPrintable || std::size_t(code) >= glyphs.size())
            return;
        const TtfGlyph& glyph = glyphs[std::size_t(code)];
        Rect dest(positions[character], glyph.size);
        Rect src = glyph.atlasRect;
        if (textlayout::placeGlyph(dest, src, box, screenCoords, align)) {
            destRects[lastByte] = dest;
            srcRects[lastByte] = src;
        }
    });
}

std::string TtfFont::wrapText(const std::string& text, int maxWidth, int pixelSize)
{
    // Each piece is measured as if it stood alone. Without a glyph set for pixelSize every piece
    // measures 0 wide, so loadGlyphs has to come first.
    return textlayout::wrapText(
        text, maxWidth, [&](const std::string& piece) { return calculateTextRectSize(piece, pixelSize).width(); });
}
