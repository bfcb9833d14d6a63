/*
 * Keeps the registries of bitmap and TrueType fonts, fills them from description files and answers
 * lookups and text measurements by font name. An import parses the description, drops the entry of
 * the same name, loads the new font and registers it; a stdext::exception on the way is logged and
 * becomes a false result. A bitmap font may name a smaller one, which is imported recursively.
 * Lookups fall back to the default font for bitmap fonts and to null for TrueType fonts.
 */
#include "fontmanager.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

FontManager g_fonts;

namespace {

// Removing the first match is enough: both imports call this before adding a font, so a name
// occurs at most once in a list.
template<typename List> void removeFirstNamed(List& fonts, const std::string& name)
{
    const auto it = std::find_if(fonts.begin(), fonts.end(), [&](const auto& font) { return font->getName() == name; });
    if (it != fonts.end())
        fonts.erase(it);
}

template<typename List> typename List::value_type findFirstNamed(const List& fonts, const std::string& name)
{
    const auto it = std::find_if(fonts.begin(), fonts.end(), [&](const auto& font) { return font->getName() == name; });
    return it != fonts.end() ? *it : nullptr;
}

} // namespace

FontManager::FontManager() : m_defaultFont(new BitmapFont("emptyfont"))
{
    getFreeTypeLibrary();
}

void* FontManager::getFreeTypeLibrary()
{
    if (!m_freeType) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            g_logger.fatal("Error while loading FreeType Library");
        m_freeType = library;
    }
    return m_freeType;
}

FontManager::~FontManager()
{
    terminate();
}

void FontManager::terminate()
{
    // Fonts are let go before the library, because FT_Done_FreeType also destroys the faces made
    // with it, and a face must not be released after that. The destructor runs this again after an
    // explicit terminate; the lists are then empty and the pointer null, so nothing happens twice.
    m_fonts.clear();
    m_ttfFonts.clear();
    m_defaultFont = nullptr;
    if (m_freeType) {
        FT_Done_FreeType(static_cast<FT_Library>(m_freeType));
        m_freeType = nullptr;
    }
}

void FontManager::clearFonts()
{
    m_fonts.clear();
    m_ttfFonts.clear();
    // Unlike terminate, this leaves an empty font as the default, so text objects created before
    // the next import still get a font.
    m_defaultFont = BitmapFontPtr(new BitmapFont("emptyfont"));
}

bool FontManager::importFont(const std::string& file)
{
    const std::string path = g_resources.guessFilePath(file, "kkx");
    // The resolved path is compared, not the name as written, so two spellings that resolve to one
    // file count as the same. A path still in the list means this import was reached from itself,
    // and going on would recurse without end.
    if (std::find(m_importing.begin(), m_importing.end(), path) != m_importing.end()) {
        g_logger.error(stdext::format("The smaller font of '%s' leads back to '%s': a loop of smaller fonts",
                                      m_importing.back(), path));
        return false;
    }
    m_importing.push_back(path);
    // loadFont may call importFont for the smaller font, so the list grows by one entry per level.
    // It turns a stdext::exception into false, so the pop below also runs for a bad description.
    const bool loaded = loadFont(file, path);
    m_importing.pop_back();
    return loaded;
}

bool FontManager::loadFont(const std::string& file, const std::string& path)
{
    try {
        const QZMLDocumentPtr doc = QZMLDocument::parse(path);
        const QZMLNodePtr fontNode = doc->at("Font");
        const std::string name = fontNode->valueAt("name");

        // Only the list entry is replaced. Whoever holds the old font, such as a CachedText,
        // another font's smaller link or the default font, keeps it until given the new one.
        removeFirstNamed(m_fonts, name);
        const BitmapFontPtr font(new BitmapFont(name));
        font->load(fontNode);
        m_fonts.push_back(font);

        // The default is null only after terminate. At start and after clearFonts the empty font
        // occupies it, so an imported font then takes over only if its description sets "default"
        // or a script calls setDefaultFont.
        if (!m_defaultFont || fontNode->valueAt<bool>("default", false))
            m_defaultFont = font;

        const std::string smaller = fontNode->valueAt("smaller", "");
        const int smallerBy = fontNode->valueAt<int>("smaller-by", 1);
        if (!smaller.empty()) {
            // The value is tried as a registered font name first and as a file second. After the
            // import it is looked up as a name again, so the file has to register its font under
            // that same string; otherwise getFont supplies the default font. A smaller font that
            // fails to load is logged, and this font stays registered without one.
            if (const BitmapFontPtr registered = findFirstNamed(m_fonts, smaller))
                font->setSmaller(registered, smallerBy);
            else if (importFont(smaller))
                font->setSmaller(getFont(smaller), smallerBy);
            else
                g_logger.error(stdext::format("Unable to load smaller font from file '%s': %s", name, smaller));
        }
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("Unable to load font from file '%s': %s", file, e.what()));
        return false;
    }
}

std::string FontManager::ttfFontFilePath(const std::string& descriptionFile)
{
    static const std::string descriptionExtension = "ttffont";
    if (stdext::ends_with(descriptionFile, descriptionExtension))
        return descriptionFile.substr(0, descriptionFile.size() - descriptionExtension.size() + 3);
    // Searching the whole path would cut inside a folder such as "/ttfonts/".
    const std::size_t nameStart = descriptionFile.find_last_of('/');
    const std::size_t from = nameStart == std::string::npos ? 0 : nameStart + 1;
    // For "/ttfonts/a.ttfx" the search starts at index 9 and finds "ttf" at 11, so the result is
    // "/ttfonts/a.ttf". A file name without "ttf" is returned unchanged.
    const std::size_t at = descriptionFile.find("ttf", from);
    if (at == std::string::npos)
        return descriptionFile;
    return descriptionFile.substr(0, at + 3);
}

bool FontManager::importTTFFont(const std::string& file)
{
    try {
        const std::string path = g_resources.guessFilePath(file, "ttffont");
        const QZMLDocumentPtr doc = QZMLDocument::parse(path);
        const QZMLNodePtr fontNode = doc->at("Font");
        const std::string name = fontNode->valueAt("name");

        removeFirstNamed(m_ttfFonts, name);
        const TtfFontPtr font(new TtfFont(name));
        font->load(ttfFontFilePath(path), fontNode);
        m_ttfFonts.push_back(font);
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("Unable to load font from file '%s': %s", file, e.what()));
        return false;
    }
}

bool FontManager::fontExists(const std::string& name) const
{
    return findFirstNamed(m_fonts, name) != nullptr;
}

BitmapFontPtr FontManager::getFont(const std::string& name) const
{
    if (BitmapFontPtr font = findFirstNamed(m_fonts, name))
        return font;
    g_logger.error(stdext::format("Bitmap Font '%s' not found", name));
    return m_defaultFont;
}

TtfFontPtr FontManager::getTtfFont(const std::string& name) const
{
    if (TtfFontPtr font = findFirstNamed(m_ttfFonts, name))
        return font;
    g_logger.error(stdext::format("True Type Font '%s' not found", name));
    // There is no default TrueType font to stand in, so callers have to check for null.
    return nullptr;
}

std::vector<Size> FontManager::getGlyphSizes(const std::string& fontName) const
{
    const BitmapFontPtr font = getFont(fontName);
    std::vector<Size> sizes(font->getGlyphsSize().begin(), font->getGlyphsSize().end());
    sizes.push_back(font->getGlyphSpacing());
    return sizes;
}

std::string FontManager::wrapText(const std::string& fontName, const std::string& text, int width) const
{
    return getFont(fontName)->wrapText(text, width);
}

int FontManager::getTextWidth(const std::string& fontName, const std::string& text) const
{
    return getFont(fontName)->calculateTextRectSize(text).width();
}
