// The map view's visible-tiles rebuild for a near, a far and a huge view over
// a floor of grounds, beside a loop doing only the tile lookups over the same
// cells and floors (the floor of what a rebuild can cost), alternated in one
// run with the ratio reported (rebuild / lookups; aim: within 3x).
#include "appearancefiles.h"
#include "benchclient.h"
#include "benchratio.h"

#include <client/item.h>
#include <client/map.h>
#include <client/mapview.h>
#include <client/thingtypemanager.h>
#include <framework/graphics/graphics.h>

#include <benchmark/benchmark.h>

using namespace appearance;

namespace {

const Layout s_layout{1090};
const Position s_camera(1000, 1000, 7);

void visibleTilesRebuild(benchmark::State& state)
{
    benchclient::Session session(s_layout);
    Dat dat;
    dat.things[ThingCategoryItem].push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
    benchclient::writeThingFile("/bench_mapview.kdpx", datFile(dat, s_layout));
    if (!g_things.loadDat("/bench_mapview"))
        std::abort();
    g_map.setAwareRange(AwareRange{10, 13, 11, 12});
    g_graphics.setMaxTextureSize(4096);

    const MapViewPtr view(new MapView);
    const int side = int(state.range(0));
    view->updateGeometry(Size(side, side * 4 / 5 | 1), Size(800, 600));
    const Size draw = view->getDrawDimension();
    const Point centre = view->getVirtualCenterOffset();
    const ItemPtr ground = Item::create(100);
    for (int y = 0; y < draw.height(); ++y)
        for (int x = 0; x < draw.width(); ++x)
            g_map.createTile(s_camera.translated(x - centre.x, y - centre.y))->addThing(ground);
    view->setCameraPosition(s_camera);

    int listed = 0;
    std::size_t found = 0;
    ratioRow(
        state,
        [&] {
            view->updateVisibleTilesCache(0);
            listed = int(view->getCachedVisibleTiles().size());
            while (view->getUpdateResumeIndex() > 0) {
                view->updateVisibleTilesCache(view->getUpdateResumeIndex());
                listed += int(view->getCachedVisibleTiles().size());
            }
        },
        [&] {
            const int first = view->getCachedFirstVisibleFloor(), last = view->getCachedLastVisibleFloor();
            for (int z = last; z >= first; --z) {
                const int n = s_camera.z - z;
                for (int y = 0; y < draw.height(); ++y)
                    for (int x = 0; x < draw.width(); ++x)
                        found += bool(g_map.getTile(
                            Position(s_camera.x + x - centre.x + n, s_camera.y + y - centre.y + n, uint8(z))));
            }
            benchmark::DoNotOptimize(found);
        });
    state.counters["tiles"] = listed;
    state.counters["mode"] = int(view->getViewMode());
    g_map.clean();
}

} // namespace

// 23 x 19 near, 101 x 81 far, 201 x 161 huge (listed over several frames).
BENCHMARK(visibleTilesRebuild)->Arg(23)->Arg(101)->Arg(201)->Unit(benchmark::kMicrosecond);
