// Text layout and wrapping of 16, 64 and 256-byte strings with DejaVu Sans at
// 12 pixels. The TrueType font lays text out over glyph metrics it cached when
// it built the atlas; its peer does the same work by hand: the same positions
// and box over metrics read from FreeType once, and again with FreeType's
// kerning looked up for each pair. The ratio row alternates ours and the
// peer. HarfBuzz shaping and FreeType glyph loading on every call stay as
// rows of their own: they do more work than a layout over cached metrics, so
// they are no peer. Needs an X display (the atlas is a texture): run under
// xvfb-run.

#include "benchgraphics.h"

#include <framework/core/resourcemanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/ttffont.h>

#include <benchmark/benchmark.h>

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

using benchgraphics::DejaVuSans;
constexpr int PixelSize = 12;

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

TtfFontPtr programFont()
{
    return benchgraphics::dejaVu();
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

// The peer: what a layout over cached metrics needs, read from FreeType once
// per character (rendered, as the atlas is), then positions per character in
// two passes (line widths, then pens) and the text's box, with the same
// rounding as ours. With kerning, the pen also moves by FreeType's kerning of
// each pair.
class CachedAdvancesLayout
{
public:
    explicit CachedAdvancesLayout(FreeTypeFace& face) : m_face(face.face)
    {
        for (unsigned code = 0; code < m_metrics.size(); ++code) {
            Metrics& m = m_metrics[code];
            m.index = FT_Get_Char_Index(m_face, code);
            if (FT_Load_Char(m_face, code, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = m_face->glyph;
            m.height = int(slot->bitmap.rows);
            m.bearingX = -float(slot->metrics.horiBearingX) / 64.0f;
            m.descent = float(slot->metrics.height - slot->metrics.horiBearingY) / 64.0f;
            m.advance = std::max(float(slot->bitmap.width), float(slot->metrics.horiAdvance) / 64.0f);
        }
    }

    const std::vector<Point>& layout(const std::string& text, int size, bool kerning, Size& box)
    {
        if (m_positions.size() < text.size())
            m_positions.resize(text.size());
        m_lineWidths.assign(1, 0.0f);
        float maxLineWidth = 0;
        for (const unsigned char c : text) {
            if (c == '\n')
                m_lineWidths.push_back(0.0f);
            else if (c >= 32)
                m_lineWidths.back() += m_metrics[c].advance;
            maxLineWidth = std::max(maxLineWidth, m_lineWidths.back());
        }
        int penX = 0, lineTop = 0;
        FT_UInt previous = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const Metrics& m = m_metrics[c];
            if (c == '\n') {
                lineTop += size + 2;
                penX = 0;
                previous = 0;
            }
            if (kerning && previous && m.index) {
                FT_Vector delta{};
                FT_Get_Kerning(m_face, previous, m.index, FT_KERNING_DEFAULT, &delta);
                penX += int(delta.x >> 6);
            }
            m_positions[i] = Point(penX, int(float(size - m.height) + m.descent - 1.0f + float(lineTop)));
            if (c >= 32 && c != '\n')
                penX = int(m.advance + m.bearingX + float(penX));
            previous = m.index;
        }
        box = Size(int(maxLineWidth), int(float(lineTop + size) + m_metrics['y'].descent));
        return m_positions;
    }

    bool hasKerning() const { return FT_HAS_KERNING(m_face); }

private:
    struct Metrics
    {
        FT_UInt index = 0;
        int height = 0;
        float bearingX = 0, descent = 0, advance = 0;
    };
    FT_Face m_face;
    std::array<Metrics, 256> m_metrics{};
    std::vector<Point> m_positions;
    std::vector<float> m_lineWidths;
};

CachedAdvancesLayout& peer()
{
    static CachedAdvancesLayout layout(reference());
    return layout;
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

void BM_TtfLayoutPeer_CachedAdvances(benchmark::State& state)
{
    const std::string text = sample(std::size_t(state.range(0)));
    Size box;
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer().layout(text, PixelSize, false, box).data());
        benchmark::DoNotOptimize(box);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_TtfLayoutPeer_CachedAdvancesAndKerning(benchmark::State& state)
{
    if (!peer().hasKerning())
        state.SetLabel("the face has no kerning table: no pair moves");
    const std::string text = sample(std::size_t(state.range(0)));
    Size box;
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer().layout(text, PixelSize, true, box).data());
        benchmark::DoNotOptimize(box);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Ours and the peer without kerning (the same work), alternating in one run:
// ours / peer in wall time.
void BM_TtfLayoutVsCachedAdvancesRatio(benchmark::State& state)
{
    const TtfFontPtr font = programFont();
    if (!font || !font->getGlyphSet(PixelSize)) {
        state.SkipWithError("no display or no DejaVu Sans");
        return;
    }
    const std::string text = sample(std::size_t(state.range(0)));
    const auto seconds = [](auto&& body) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i)
            body();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double ours = 0, theirs = 0;
    Size box;
    for (auto _ : state) {
        ours += seconds([&] {
            benchmark::DoNotOptimize(font->calculateGlyphsPositions(text, PixelSize, Fw::AlignTopLeft, &box).data());
        });
        theirs += seconds([&] { benchmark::DoNotOptimize(peer().layout(text, PixelSize, false, box).data()); });
    }
    state.counters["ours/peer"] = ours / theirs;
}

// Not a peer: shapes the whole text again on every call.
void BM_HarfBuzzShapeEveryCall(benchmark::State& state)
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

// Not a peer: loads every glyph from the face again on every call.
void BM_FreeTypeLoadEveryGlyphEveryCall(benchmark::State& state)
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
BENCHMARK(BM_TtfLayoutPeer_CachedAdvances)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_TtfLayoutPeer_CachedAdvancesAndKerning)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_TtfLayoutVsCachedAdvancesRatio)->Arg(16)->Arg(64)->Arg(256)->Iterations(20);
BENCHMARK(BM_HarfBuzzShapeEveryCall)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_FreeTypeLoadEveryGlyphEveryCall)->Arg(16)->Arg(64)->Arg(256);
