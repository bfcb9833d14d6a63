#pragma once

#include "declarations.h"

#include <framework/stdext/fwenums.h>
#include <framework/qzml/declarations.h>
#include <framework/util/rect.h>

#include <map>
#include <string>
#include <vector>

struct FT_FaceRec_;

class TtfFont;
using TtfFontPtr = stdext::shared_object_ptr<TtfFont>;

// One rasterised glyph of a glyph set.
struct TtfGlyph
{
    int code = 0;
    Rect atlasRect;
    Size size{0, 0};
    float bearingX = 0;
    float descent = 0;
    float advance = 0;
};

// Every glyph of the face at one pixel size, in one atlas texture.
struct GlyphSet
{
    int pixelSize = 0;
    std::vector<TtfGlyph> glyphs;
    TexturePtr texture;
};

// A TrueType font rendered through FreeType: each pixel size that is asked
// for is rasterised once into one atlas; text is UTF-8 (a Latin-1 byte that
// starts no valid sequence stands for itself).
class TtfFont : public stdext::shared_object
{
public:
    // Atlases never grow past this on either side.
    static constexpr int MaxAtlasSide = 8192;

    explicit TtfFont(std::string name);
    ~TtfFont() override;
    TtfFont(const TtfFont&) = delete;
    TtfFont& operator=(const TtfFont&) = delete;

    // Failures are logged and leave the font without a face; an invalid size
    // in "glyph-spacing" throws.
    void load(const std::string& fontFile, const QZMLNodePtr& fontNode);
    void loadGlyphs(int pixelSize);

    // One position per character, in a list shared by every font and reused
    // by the next call.
    const std::vector<Point>& calculateGlyphsPositions(const std::string& text, int pixelSize,
                                                       Fw::AlignmentFlag align = Fw::AlignTopLeft,
                                                       Size* textBoxSize = nullptr);
    // Both lists get one entry per byte of the text; each visible character's
    // pair sits at the index of its last byte, every other entry is null.
    void calculateDrawTextCoords(std::vector<Rect>& destRects, std::vector<Rect>& srcRects, const std::string& text,
                                 const Rect& screenCoords, int pixelSize, Fw::AlignmentFlag align = Fw::AlignTopLeft);
    std::string wrapText(const std::string& text, int maxWidth, int pixelSize);
    Size calculateTextRectSize(const std::string& text, int pixelSize);

    // The smallest power-of-two atlas, at least as wide as high, that holds
    // every glyph in rows; 0 with the size, or -1 when none up to
    // MaxAtlasSide does.
    static int calculateAtlasSize(long long totalWidth, int widestGlyph, int tallestGlyph, int& width, int& height);

    const std::string& getName() const { return m_name; }
    bool isLoaded() const { return m_face != nullptr; }
    // The glyph set of the size, or null when it was never built.
    const GlyphSet* getGlyphSet(int pixelSize) const;
    TexturePtr getTexture(int pixelSize) const;
    float getGlyphSpacingAdjustment(int pixelSize, int code) const;

private:
    template<typename Visit> void forEachCharacter(const std::string& text, Visit&& visit) const;

    std::string m_name;
    FT_FaceRec_* m_face = nullptr;
    std::map<int, GlyphSet> m_glyphSets;
    std::map<int, std::map<int, float>> m_glyphSpacingAdjustments;
    std::string m_fontData;
};
