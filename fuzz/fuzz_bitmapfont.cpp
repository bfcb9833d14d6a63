// Feeds arbitrary text as a bitmap-font description through the font
// manager's import, then lays text out with what loaded: a bad description
// is logged and refused, never a crash, a hang or a read outside the glyph
// tables. The description's picture "grid" (16 x 14 cells of 8 pixels, each
// glyph as wide as its code's low bits say) is written once by the target;
// no graphics context is needed, the texture is only its size here.

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/graphics/apngloader.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/texturemanager.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Cell = 8;
std::string s_picture;

std::string gridPicture()
{
    const int width = 16 * Cell, height = 14 * Cell;
    std::vector<uint8> pixels(std::size_t(width) * height * 4, 0);
    for (int glyph = 0; glyph < 16 * 14; ++glyph) {
        const int x0 = glyph % 16 * Cell, y0 = glyph / 16 * Cell, wide = 1 + glyph % Cell;
        for (int y = 0; y < Cell; ++y)
            for (int x = 0; x < wide; ++x)
                pixels[((std::size_t(y0) + y) * width + x0 + x) * 4 + 3] = 255;
    }
    std::ostringstream out;
    check(save_png(out, width, height, pixels), "the grid picture is encoded");
    return out.str();
}

void layOut(const BitmapFontPtr& font, const std::string& text)
{
    Size box;
    const std::vector<Point>& positions = font->calculateGlyphsPositions(text, Fw::AlignCenter, &box);
    check(positions.size() >= text.size(), "every byte has a position");
    font->calculateTextRectSize(text);
    font->wrapText(text, 40);
    const Rect screen(5, 5, 120, 40);
    std::vector<Rect> dest, src;
    font->fillTextCoords(dest, src, text, screen, Fw::AlignBottomRight);
    CoordsBuffer coords;
    font->calculateDrawTextCoords(coords, text, screen, Fw::AlignTopLeft);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    g_textures.init();
    s_picture = gridPicture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string description(reinterpret_cast<const char*>(data), size);
    fuzzresources::writeData("/grid.kfx", s_picture);
    fuzzresources::writeData("/fuzz.kkx", description);

    if (g_fonts.importFont("/fuzz.kkx")) {
        std::string every;
        for (int c = 0; c < 256; ++c)
            every += static_cast<char>(c);
        for (const BitmapFontPtr& font : g_fonts.getFonts()) {
            layOut(font, "Kestrune\nwraps a line of words  at forty pixels\n\n");
            layOut(font, every);
            layOut(font, description.substr(0, 512));
        }
    }
    // A chain of smaller fonts may lead back to a font of its own.
    for (const BitmapFontPtr& font : g_fonts.getFonts())
        font->setSmaller(nullptr, 1);
    g_fonts.clearFonts();
    g_textures.clearCache();
    fuzzresources::endInput();
    return 0;
}
