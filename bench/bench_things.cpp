// 10,000 items a frame drawn through g_painter, each item choosing its
// pattern and frame and drawing one textured rectangle of its type's atlas,
// beside the same rectangles of the same atlas drawn as one coordinate
// buffer: what drawing things costs over the least a frame of them needs.
// CPU time per frame on Mesa's llvmpipe; glFinish ends every frame. The
// ratio row alternates the two in one run (items / buffer). Needs an X
// display (run under xvfb-run).
#include "appearancefiles.h"
#include "benchclient.h"
#include "benchgraphics.h"
#include "benchratio.h"

#include <client/item.h>
#include <client/spritemanager.h>
#include <client/thingtype.h>
#include <client/thingtypemanager.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/platform/platformwindow.h>

#include <benchmark/benchmark.h>

#include <framework/graphics/opengl.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using namespace appearance;

namespace {

constexpr int Items = 10000;
constexpr uint16 ItemId = 100;
const Layout s_layout{1090, false, true};

struct ThingsBench
{
    // Made for one benchmark: its session goes with it.
    ThingsBench() : session(s_layout)
    {
        // One type of 4 x 4 patterns, each frame a disc of its own size.
        Dat dat;
        Group group;
        group.patternX = 4, group.patternY = 4;
        dat.things[ThingCategoryItem].push_back(appearance::Thing{{}, {group}});
        Spr spr;
        for (int p = 0; p < 16; ++p) {
            std::vector<uint8> rgba(4096, 0);
            const int radius = 6 + p;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < radius * radius) {
                        uint8* px = &rgba[(y * 32 + x) * 4];
                        px[0] = uint8(p * 16), px[1] = uint8(x * 8), px[2] = uint8(y * 8), px[3] = 255;
                    }
            spr.sprites.emplace_back(std::move(rgba));
        }
        benchclient::writeThingFile("/bench_things.kdpx", datFile(dat, s_layout));
        benchclient::writeThingFile("/bench_things.kspx", sprFile(spr, s_layout));
        if (!g_things.loadDat("/bench_things") || !g_sprites.loadSpr("/bench_things"))
            std::abort();

        const ThingTypePtr& type = g_things.getThingType(ItemId, ThingCategoryItem);
        const FrameGroupPtr group0 = type->getFrameGroup(FrameGroupIdle);
        atlas = group0->getTexture(0);
        for (int i = 0; i < Items; ++i) {
            const ItemPtr item = Item::create(ItemId);
            item->setPosition(Position(i, i / 4, 7));
            items.push_back(item);
            dests.emplace_back((i * 37) % 480, (i * 53) % 480);
            // The rectangle the item draws: its frame's visible box at its offset.
            const int frame = group0->getFrameIndex(0, i % 4, (i / 4) % 4, 0);
            const Rect& src = group0->getDrawnRects(0)[frame];
            sources.push_back(src);
            rects.emplace_back(dests.back() + group0->getOffsets(0)[frame], src.width(), src.height());
        }
    }

    benchclient::Session session;
    TexturePtr atlas;
    std::vector<ItemPtr> items;
    std::vector<Point> dests;
    std::vector<Rect> sources;
    std::vector<Rect> rects;
};

void drawItems(ThingsBench& b)
{
    for (int i = 0; i < Items; ++i)
        b.items[i]->draw(b.dests[i], 1.0f, true);
    g_painter->flush();
    glFinish();
}

void drawBuffer(ThingsBench& b, CoordsBuffer& buffer)
{
    buffer.clear();
    for (int i = 0; i < Items; ++i)
        buffer.addRect(b.rects[i], b.sources[i]);
    g_painter->drawTextureCoords(buffer, b.atlas);
    g_painter->flush();
    glFinish();
}

void BM_Things_DrawItems(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    ThingsBench b;
    for (auto _ : state)
        drawItems(b);
    state.SetItemsProcessed(state.iterations() * Items);
}

void BM_Things_DrawOneCoordsBuffer(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    ThingsBench b;
    CoordsBuffer buffer;
    for (auto _ : state)
        drawBuffer(b, buffer);
    state.SetItemsProcessed(state.iterations() * Items);
}

void BM_Things_ItemsVsCoordsBufferRatio(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    ThingsBench b;
    CoordsBuffer buffer;
    double items = 0, peer = 0;
    for (auto _ : state) {
        items += threadCpuSeconds([&] { drawItems(b); });
        peer += threadCpuSeconds([&] { drawBuffer(b, buffer); });
    }
    state.counters["items/buffer"] = items / peer;
}

} // namespace

BENCHMARK(BM_Things_DrawItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Things_DrawOneCoordsBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Things_ItemsVsCoordsBufferRatio)->Unit(benchmark::kMillisecond)->Iterations(50);
