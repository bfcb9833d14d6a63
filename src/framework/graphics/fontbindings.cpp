/*
 * Exposes the global font manager to scripts as g_fonts, bound by address so that scripts and C++
 * share one set of fonts. Scripts name fonts by string; getDefaultFont is the one call here that
 * hands out a font object, and getName its one method.
 */
#include "fontbindings.h"
#include "fontmanager.h"

#include <framework/luaengine/luabindings.h>

void registerFontBindings()
{
    LuaClass<BitmapFont>().method("getName", &BitmapFont::getName);

    LuaSingleton("g_fonts", &g_fonts)
        .function("clearFonts", &FontManager::clearFonts)
        .function("importFont", &FontManager::importFont)
        .function("importTTFFont", &FontManager::importTTFFont)
        .function("fontExists", &FontManager::fontExists)
        .function("getDefaultFont", &FontManager::getDefaultFont)
        .function("setDefaultFont", &FontManager::setDefaultFont)
        .function("getDefaultFontName", &FontManager::getDefaultFontName)
        .function("getGlyphSizes", &FontManager::getGlyphSizes)
        .function("wrapText", &FontManager::wrapText)
        .function("getTextWidth", &FontManager::getTextWidth);
}
