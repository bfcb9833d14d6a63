// One frame of the map's short-lived things: 2,000 looping effects (each
// choosing its phase and pattern, drawn twice as white effects are) and 500
// texts (250 rising, 250 speech bubbles), with the clock stepped 16 ms and
// the dispatcher polled, beside their floor: the same quads drawn as one
// coordinate buffer per atlas and the same CachedText draws alone. CPU time
// per frame on Mesa's llvmpipe; glFinish ends every frame. The ratio row
// alternates the two in one run (frame / floor). Needs an X display (run
// under xvfb-run).
#include "appearancefiles.h"
#include "benchclient.h"
#include "benchgraphics.h"
#include "benchratio.h"
#include "support/graphics/recordingpainter.h"

#include <client/animatedtext.h>
#include <client/effect.h>
#include <client/spritemanager.h>
#include <client/statictext.h>
#include <client/thingtypemanager.h>
#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/machine.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/cachedtext.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>

#include <benchmark/benchmark.h>

#include <framework/graphics/opengl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

using namespace appearance;

namespace {

constexpr int Effects = 2000;
constexpr int RisingTexts = 250;
constexpr int Bubbles = 250;
constexpr uint16 EffectId = 5;
// In microseconds, the unit the clock is updated in: 16,000 is a frame of 16 ms.
constexpr ticks_t FrameMicros = 16000;
const Layout s_layout{1090, false, false, true};

// A 16 x 16 cell font from glyph 32 whose glyphs are opaque over 6 pixels.
std::string gridFontPng()
{
    // 16 columns and 14 rows of 16-pixel cells hold the 224 glyphs from 32 to 255.
    Image image(Size(256, 224));
    // Glyph 32, the space, is skipped and nothing is drawn in its cell. Glyph 65 is cell 33, so
    // column 1 and row 2, with its corner at (16, 32).
    for (int glyph = 33; glyph < 256; ++glyph) {
        const int left = ((glyph - 32) % 16) * 16, top = ((glyph - 32) / 16) * 16;
        // The 12 rows filled here match the height given in the font descriptions below.
        for (int y = top; y < top + 12; ++y)
            for (int x = left; x < left + 6; ++x) {
                uint8* p = image.getPixelData() + (std::size_t(y) * 256 + x) * 4;
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    }
    // savePNG writes to a file, so the picture goes through the disk and is read back as raw bytes
    // for enciphering.
    const std::string file = benchclient::dir() + "/grid-plain.png";
    image.savePNG(file);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds one benchmark's scene and its floor. It changes global managers, so the constructor needs
// an open window and the destructor undoes part of the setup before the session goes.
struct EffectsBench
{
    EffectsBench() : session(s_layout)
    {
        Dat dat;
        auto& effects = dat.things[ThingCategoryEffect];
        Group group;
        group.phases = 4, group.patternX = 3, group.patternY = 2;
        group.animation = Animation{true, 0, 0, std::vector<std::pair<uint32, uint32>>(4, {100, 100})};
        // The same thing is repeated EffectId times, so the list reaches as far as the id the
        // effects use.
        effects.assign(EffectId, appearance::Thing{{}, {group}});
        Spr spr;
        for (int s = 0; s < 4; ++s)
            spr.sprites.emplace_back(solidPicture(uint8(60 * s), 200, uint8(255 - 60 * s), 160));
        benchclient::writeThingFile("/bench_effects.kdpx", datFile(dat, s_layout));
        benchclient::writeThingFile("/bench_effects.kspx", sprFile(spr, s_layout));
        if (!g_things.loadDat("/bench_effects") || !g_sprites.loadSpr("/bench_effects"))
            std::abort();

        // The texts' fonts, enciphered as the program stores them.
        g_resources.addMachine(benchclient::Key, benchclient::Iv, Machine::GeneralFiles);
        // The machine and the write directory have to be in place before the enciphered writes
        // below.
        g_resources.setWriteDir(benchclient::dir());
        g_resources.makeDir("/bench_fonts");
        g_resources.writeCipheredFileContents("/bench_fonts/grid.kfx", gridFontPng());
        // Both fonts share the one grid texture, which is written before the loop because each
        // description refers to it by name.
        for (const char* name : {"verdana-11px-rounded", "custom-font-contour"}) {
            g_resources.writeCipheredFileContents(std::string("/bench_fonts/") + name + ".kkx",
                                                  std::string("Font\n  name: ") + name +
                                                      "\n  texture: grid\n  glyph-size: 16 16\n  height: 12\n");
            if (!g_fonts.importFont(std::string("/bench_fonts/") + name))
                std::abort();
        }

        // A global setting that outlives this object, so the destructor sets it back to 0.
        g_graphics.setEffectsOpacity(0.8f);
        for (int i = 0; i < Effects; ++i) {
            const EffectPtr effect(new Effect);
            effect->setId(EffectId);
            // Looping is switched on before onAppear, so the effect already loops when it appears.
            effect->setLoopAnimation(true);
            effect->onAppear();
            effects_.push_back(effect);
            // Fixed multipliers scatter the effects the same way in each run: effect 13 lands at
            // (481 % 480, 689 % 480) = (1, 209).
            effectDests.emplace_back((i * 37) % 480, (i * 53) % 480);
        }
        for (int i = 0; i < RisingTexts; ++i) {
            const AnimatedTextPtr text(new AnimatedText);
            // The number differs from text to text, from 100 up to 1843.
            text->setText(std::to_string(100 + i * 7));
            text->setColor(180);
            text->setDuration(100000000);
            text->onAppear();
            rising.push_back(text);
            // Rising texts take the first 250 places of textDests and bubbles the next 250, so a
            // bubble's place is found at RisingTexts + i. Swapping the two loops would break that.
            textDests.emplace_back((i * 41) % 440, 60 + (i * 29) % 400);
        }
        for (int i = 0; i < Bubbles; ++i) {
            const StaticTextPtr bubble(new StaticText);
            bubble->addMessage("Speaker", 1, "hello there " + std::to_string(i));
            bubbles.push_back(bubble);
            textDests.emplace_back((i * 43) % 440, 60 + (i * 31) % 400);
        }

        // The floor: what one frame draws, recorded and laid into one
        // coordinate buffer per atlas, and the texts' own CachedText draws.
        RecordingPainter recorder;
        // Drawn without a time step while the recorder is alive, so the floor is made from the
        // scene as it was just set up.
        drawFrame(false);
        for (const auto& rect : recorder.texturedRects)
            floorBuffers[rect.texture].addRect(rect.dest, rect.src);
        const Rect screen(0, 0, benchgraphics::WindowSize, benchgraphics::WindowSize);
        // The pair stores its own CachedText and a rectangle worked out once, so drawing the floor
        // leaves out the placing of texts.
        for (int i = 0; i < RisingTexts; ++i)
            floorTexts.push_back({rising[i]->getCachedText(), rising[i]->textRect(textDests[i])});
        for (int i = 0; i < Bubbles; ++i)
            floorTexts.push_back(
                {bubbles[i]->getCachedText(), bubbles[i]->textRect(textDests[RisingTexts + i], screen)});
    }
    // Texts are dropped before the fonts are cleared. The session is a member, so it ends after
    // this body has run.
    ~EffectsBench()
    {
        g_graphics.setEffectsOpacity(0.0f);
        effects_.clear();
        rising.clear();
        bubbles.clear();
        floorTexts.clear();
        g_fonts.clearFonts();
    }

    // One frame: time moves on, the due events run, everything draws.
    void drawFrame(bool step = true)
    {
        if (step) {
            // The clock moves before the poll, so events that fall due within this frame run in
            // it.
            g_clock.update(g_clock.micros() + FrameMicros);
            g_dispatcher.poll();
        }
        // The last two arguments run from -2 to 2 and from -1 to 1, giving 15 combinations over
        // the effects; effect 7 gets 0 and 0.
        for (int i = 0; i < Effects; ++i)
            effects_[i]->drawEffect(effectDests[i], 1.0f, true, i % 5 - 2, i % 3 - 1);
        const Rect screen(0, 0, benchgraphics::WindowSize, benchgraphics::WindowSize);
        for (int i = 0; i < RisingTexts; ++i)
            rising[i]->drawText(textDests[i], screen);
        for (int i = 0; i < Bubbles; ++i)
            bubbles[i]->drawText(textDests[RisingTexts + i], screen);
    }

    void drawFloor()
    {
        // One call per texture replaces the effects' separate draws. Texts follow, in the same
        // order as in drawFrame.
        for (auto& [texture, buffer] : floorBuffers)
            g_painter->drawTextureCoords(buffer, texture);
        for (auto& [text, rect] : floorTexts)
            text.draw(rect);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    benchclient::Session session;
    std::vector<EffectPtr> effects_;
    std::vector<Point> effectDests;
    std::vector<AnimatedTextPtr> rising;
    std::vector<StaticTextPtr> bubbles;
    std::vector<Point> textDests;
    std::map<TexturePtr, CoordsBuffer> floorBuffers;
    std::vector<std::pair<CachedText, Rect>> floorTexts;
};

void finish()
{
    // The painter's pending draws have to reach OpenGL before glFinish waits for completion; the
    // other way round they would fall outside this frame.
    g_painter->flush();
    glFinish();
}

void BM_Effects_Frame(benchmark::State& state)
{
    // Checked before the scene is built, since loading and drawing need the window. After the skip
    // the function returns without entering the loop.
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    EffectsBench b;
    for (auto _ : state) {
        b.drawFrame();
        finish();
    }
    // Each frame counts 2,500 things, whatever number of quads they take.
    state.SetItemsProcessed(state.iterations() * (Effects + RisingTexts + Bubbles));
}

void BM_Effects_Floor(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    EffectsBench b;
    // No time passes here: the clock and dispatcher stay still and the same recorded frame is
    // drawn each time.
    for (auto _ : state) {
        b.drawFloor();
        finish();
    }
    state.SetItemsProcessed(state.iterations() * (Effects + RisingTexts + Bubbles));
}

void BM_Effects_FrameVsFloorRatio(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    EffectsBench b;
    double frame = 0, floor = 0;
    for (auto _ : state) {
        frame += threadCpuSeconds([&] {
            b.drawFrame();
            finish();
        });
        // finish runs inside both measured parts, so work queued by one is not charged to the
        // other.
        floor += threadCpuSeconds([&] {
            b.drawFloor();
            finish();
        });
    }
    // A ratio of sums, not a mean of ratios: frames of 6 and 2 ms against floors of 1 and 3 ms
    // give 8 / 4 = 2.
    state.counters["frame/floor"] = frame / floor;
}

} // namespace

BENCHMARK(BM_Effects_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Effects_Floor)->Unit(benchmark::kMillisecond);
// The fixed count gives 50 alternating pairs to sum over.
BENCHMARK(BM_Effects_FrameVsFloorRatio)->Unit(benchmark::kMillisecond)->Iterations(50);
