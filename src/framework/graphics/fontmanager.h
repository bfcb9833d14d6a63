#pragma once

#include "bitmapfont.h"
#include "ttffont.h"

#include <string>
#include <vector>

// Every font of the program by name: bitmap fonts, TrueType fonts and the
// default font that text falls back to. Holds the FreeType library the
// TrueType faces are made with.
class FontManager
{
public:
    // FreeType starts here, before main: without it no TrueType font loads.
    FontManager();
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    void terminate();
    void clearFonts();

    bool importFont(const std::string& file);
    bool importTTFFont(const std::string& file);

    bool fontExists(const std::string& name) const;
    BitmapFontPtr getFont(const std::string& name) const;
    TtfFontPtr getTtfFont(const std::string& name) const;

    const BitmapFontPtr& getDefaultFont() const { return m_defaultFont; }
    void setDefaultFont(const std::string& name) { m_defaultFont = getFont(name); }
    std::string getDefaultFontName() const { return m_defaultFont ? m_defaultFont->getName() : ""; }

    // The 256 glyph sizes of the font followed by its glyph spacing.
    std::vector<Size> getGlyphSizes(const std::string& fontName) const;
    std::string wrapText(const std::string& fontName, const std::string& text, int width) const;
    int getTextWidth(const std::string& fontName, const std::string& text) const;

    // The FT_Library, opaque here so that users of fonts need no FreeType headers.
    // Started again when a TrueType font is loaded after terminate.
    void* getFreeTypeLibrary();

    const std::vector<BitmapFontPtr>& getFonts() const { return m_fonts; }
    const std::vector<TtfFontPtr>& getTtfFonts() const { return m_ttfFonts; }

    // The font file a TrueType description names: "x.ttffont" names "x.ttf";
    // any other path is cut just after the first "ttf" of its file name.
    // Folder names are left alone.
    static std::string ttfFontFilePath(const std::string& descriptionFile);

private:
    bool loadFont(const std::string& file, const std::string& path);

    std::vector<BitmapFontPtr> m_fonts;
    std::vector<TtfFontPtr> m_ttfFonts;
    BitmapFontPtr m_defaultFont;
    void* m_freeType = nullptr;
    // The description files whose import is under way, outermost first: a
    // chain of smaller fonts that leads back into it is a loop.
    std::vector<std::string> m_importing;
};

extern FontManager g_fonts;
