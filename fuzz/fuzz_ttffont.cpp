// Feeds arbitrary bytes as a TrueType face through the font manager's import
// (FreeType over the bytes), then lays text out at two pixel sizes: a face
// that FreeType refuses is logged, never a crash, a hang or a write outside
// the glyph atlas. No graphics context is needed: without one the glyphs are
// laid out and not uploaded.

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/graphics/fontmanager.h>
#include <framework/graphics/ttffont.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string Description = "Font\n"
                                "  name: face\n"
                                "  glyph-spacing\n"
                                "    12\n"
                                "      A: 1.5\n"
                                "      \xc3\xa9: -1\n";

void layOut(const TtfFontPtr& font, const std::string& text, int pixelSize)
{
    Size box;
    font->calculateGlyphsPositions(text, pixelSize, Fw::AlignCenter, &box);
    std::vector<Rect> dest, src;
    font->calculateDrawTextCoords(dest, src, text, Rect(0, 0, 200, 60), pixelSize, Fw::AlignBottomRight);
    check(dest.size() == text.size() && src.size() == text.size(), "every byte has a rectangle pair");
    font->wrapText(text, 50, pixelSize);
    font->calculateTextRectSize(text, pixelSize);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzresources::writeData("/face.ttf", std::string(reinterpret_cast<const char*>(data), size));
    fuzzresources::writeData("/face.ttffont", Description);

    if (g_fonts.importTTFFont("/face.ttffont")) {
        const TtfFontPtr font = g_fonts.getTtfFont("face");
        check(font != nullptr, "an imported font is found by its name");
        if (font->isLoaded()) {
            font->loadGlyphs(7);
            for (const int pixelSize : {12, 7}) {
                layOut(font, "Kestrune AB\nwraps words at fifty pixels", pixelSize);
                layOut(font, "caf\xc3\xa9 \xe9t\xc3", pixelSize);
            }
        }
    }
    g_fonts.clearFonts();
    fuzzresources::endInput();
    return 0;
}
