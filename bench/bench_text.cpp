// Text layout and wrapping of 16, 64 and 256-byte strings with DejaVu Sans at
// 12 pixels: the TrueType font's layout and wrap beside HarfBuzz shaping and
// plain FreeType measuring of the same strings, in one run. Needs an X
// display (the atlas is a texture): run under xvfb-run.

#include <framework/core/resourcemanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texturemanager.h>
#include <framework/platform/platformwindow.h>

#include <benchmark/benchmark.h>

#include <hb-ft.h>
#include <hb.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int PixelSize = 12;

std::string fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Words of ordinary lengths, cut to the byte count.
std::string sample(std::size_t bytes)
{
    static const std::string words = "The quick brown fox jumps over the lazy dog while seven wizards quietly "
                                     "judge boxing matches and a sphinx of black quartz hears my vow. ";
    std::string text;
    while (text.size() < bytes)
        text += words;
    text.resize(bytes);
    return text;
}

// The program's font, loaded once from an enciphered copy of DejaVu Sans in a
// scratch data folder, as the program stores its fonts.
TtfFontPtr programFont()
{
    static TtfFontPtr font = [] {
        static const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("kestrune-bench-text-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        g_window.init();
        g_graphics.init();
        g_resources.init(nullptr);
        g_resources.addBuildMachines();
        g_resources.setWriteDir(dir.string());
        g_resources.writeCipheredFileContents("/dejavu.ttf", fileBytes(DejaVuSans));
        g_resources.writeCipheredFileContents("/dejavu.ttffont", "Font\n  name: dejavu\n");
        g_fonts.importTTFFont("/dejavu");
        return g_fonts.getTtfFont("dejavu");
    }();
    return font;
}

struct FreeTypeFace
{
    FreeTypeFace()
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, DejaVuSans, 0, &face);
        FT_Set_Char_Size(face, 0, PixelSize * 64, 72, 72);
        hbFont = hb_ft_font_create_referenced(face);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* hbFont = nullptr;
};

FreeTypeFace& reference()
{
    static FreeTypeFace face;
    return face;
}

void BM_TtfLayout(benchmark::State& state)
{
    const TtfFontPtr font = programFont();
    if (!font || !font->getGlyphSet(PixelSize)) {
        state.SkipWithError("no display or no DejaVu Sans");
        return;
    }
    const std::string text = sample(std::size_t(state.range(0)));
    Size box;
    for (auto _ : state) {
        benchmark::DoNotOptimize(font->calculateGlyphsPositions(text, PixelSize, Fw::AlignTopLeft, &box).data());
        benchmark::DoNotOptimize(box);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_TtfWrap(benchmark::State& state)
{
    const TtfFontPtr font = programFont();
    if (!font || !font->getGlyphSet(PixelSize)) {
        state.SkipWithError("no display or no DejaVu Sans");
        return;
    }
    const std::string text = sample(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(font->wrapText(text, 120, PixelSize));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_HarfBuzzShape(benchmark::State& state)
{
    FreeTypeFace& face = reference();
    const std::string text = sample(std::size_t(state.range(0)));
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_reset(buffer);
        hb_buffer_add_latin1(buffer, reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), 0,
                             int(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(face.hbFont, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        hb_position_t width = 0;
        for (unsigned i = 0; i < count; ++i)
            width += positions[i].x_advance;
        benchmark::DoNotOptimize(width);
    }
    hb_buffer_destroy(buffer);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_FreeTypeMeasure(benchmark::State& state)
{
    FreeTypeFace& face = reference();
    const std::string text = sample(std::size_t(state.range(0)));
    for (auto _ : state) {
        FT_Pos width = 0;
        for (unsigned char c : text) {
            if (FT_Load_Char(face.face, c, FT_LOAD_DEFAULT) == 0)
                width += face.face->glyph->advance.x;
        }
        benchmark::DoNotOptimize(width);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_TtfLayout)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_TtfWrap)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_HarfBuzzShape)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_FreeTypeMeasure)->Arg(16)->Arg(64)->Arg(256);
