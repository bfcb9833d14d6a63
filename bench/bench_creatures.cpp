// 1,000 creatures walking at once on a map of grounds, moved a tile by the
// map whenever their step ends (as the server's move messages do), their
// steps updated by the dispatcher and all of them drawn every frame of
// 16 ms of a stepped clock; beside the same frames (body and four colour
// masks of the same phase) drawn straight through ThingType::draw, the least
// the drawing itself costs. CPU time of the calling thread per frame on
// Mesa's llvmpipe; glFinish ends every frame. The ratio row alternates the
// two in one run (creatures / floor). Needs an X display (run under xvfb-run).
#include "appearancefiles.h"
#include "benchclient.h"
#include "benchgraphics.h"
#include "benchratio.h"

#include <client/creature.h>
#include <client/item.h>
#include <client/map.h>
#include <client/spritemanager.h>
#include <client/thingtype.h>
#include <client/thingtypemanager.h>
#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/graphics/painter.h>
#include <framework/luaengine/luabindings.h>

#include <benchmark/benchmark.h>

#include <framework/graphics/opengl.h>

#include <cstdlib>
#include <vector>

using namespace appearance;

namespace {

constexpr int Creatures = 1000;
constexpr int Columns = 40;
constexpr ticks_t FrameMs = 16;
constexpr uint16 GroundId = 100;
constexpr uint16 OutfitId = 1;
const Layout s_layout{1090, false, true, false, true};

// Counts the step updates the dispatcher runs.
class BenchWalker : public Creature
{
public:
    static inline int64 updates = 0;

protected:
    void nextWalkUpdate() override
    {
        ++updates;
        Creature::nextWalkUpdate();
    }
};

Group outfitGroup(int type, int phases)
{
    Group g;
    g.type = type;
    g.patternX = 4, g.layers = 2, g.phases = phases;
    for (int i = 0; i < 4 * phases; ++i)
        g.sprites.insert(g.sprites.end(), {1, 2});
    return g;
}

struct CreaturesBench
{
    // Made for one benchmark: its session, map and clock go with it.
    CreaturesBench() : session(s_layout)
    {
        Dat dat;
        dat.things[ThingCategoryItem].push_back(appearance::Thing{{Attr{ThingAttrGround, u16(150)}}});
        dat.things[ThingCategoryCreature].push_back(appearance::Thing{{}, {outfitGroup(0, 1), outfitGroup(1, 3)}});
        Spr spr;
        spr.sprites.push_back(solidPicture(200, 180, 160));
        std::vector<uint8> mask(4096);
        for (int i = 0; i < 1024; ++i)
            mask[i * 4 + (i / 256) % 3] = 255, mask[i * 4 + 3] = 255;
        spr.sprites.emplace_back(std::move(mask));
        benchclient::writeThingFile("/bench_creatures.kdpx", datFile(dat, s_layout));
        benchclient::writeThingFile("/bench_creatures.kspx", sprFile(spr, s_layout));
        if (!g_things.loadDat("/bench_creatures") || !g_sprites.loadSpr("/bench_creatures"))
            std::abort();
        LuaClass<BenchWalker, Creature>();

        clock = 1000;
        g_clock.update(clock * 1000);
        for (int y = 0; y < Creatures / Columns; ++y)
            for (int x = 0; x <= Columns * 2; ++x)
                g_map.addThing(Item::create(GroundId), Position(100 + x, 100 + y, 7));

        Outfit outfit;
        outfit.setId(OutfitId);
        outfit.setHead(10), outfit.setBody(40), outfit.setLegs(70), outfit.setFeet(100);
        for (int i = 0; i < Creatures; ++i) {
            const CreaturePtr creature(new BenchWalker);
            creature->setId(uint32(i + 1));
            creature->setOutfit(outfit);
            // Steps of 300 to 750 ms, so they end on different frames.
            creature->setSpeedFormula(0, 0, 200 + (i % 10) * 30);
            g_map.addCreature(creature);
            g_map.addThing(creature, Position(100 + (i % Columns) * 2, 100 + i / Columns, 7));
            creatures.push_back(creature);
        }
        type = g_things.getThingType(OutfitId, ThingCategoryCreature);
        moving = type->getFrameGroup(FrameGroupMoving);
    }
    ~CreaturesBench()
    {
        g_map.clean();
        g_dispatcher.poll();
    }

    static Point screenPoint(const Position& pos) { return Point((pos.x - 100) * 12 % 480, (pos.y - 100) * 19 % 480); }

    // One frame of the world: the clock moves on, due updates run, creatures
    // whose step has ended take the next one back and forth along their row.
    void update()
    {
        clock += FrameMs;
        g_clock.update(clock * 1000);
        g_dispatcher.poll();
        for (const CreaturePtr& creature : creatures) {
            if (creature->isWalking())
                continue;
            const Position at = creature->getPosition();
            const int dx = creature->getDirection() == Dvk::East ? 1 : -1;
            Position next = at.translated(dx, 0);
            if (!g_map.getTile(next))
                next = at.translated(-dx, 0);
            g_map.addThing(creature, next);
            ++steps;
        }
    }
    void drawCreatures()
    {
        for (const CreaturePtr& creature : creatures)
            creature->draw(screenPoint(creature->getPosition()), 1.0f, true);
        g_painter->flush();
        glFinish();
    }
    // The same frames, placed and coloured the same, without a creature.
    void drawFloor()
    {
        for (const CreaturePtr& creature : creatures) {
            const Point dest = screenPoint(creature->getPosition()) + creature->getWalkOffset();
            const int x = creature->getDirection();
            const int phase = std::min(2, creature->getWalkAnimationPhase());
            const Outfit& outfit = creature->getOutfit();
            type->draw(dest, 1.0f, 0, x, 0, 0, phase, nullptr, 0, 0, moving);
            g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
            const std::pair<int, Color> masks[] = {{4, outfit.getHeadColor()},
                                                   {1, outfit.getBodyColor()},
                                                   {2, outfit.getLegsColor()},
                                                   {3, outfit.getFeetColor()}};
            for (const auto& [layer, colour] : masks) {
                g_painter->setColor(colour);
                type->draw(dest, 1.0f, layer, x, 0, 0, phase, nullptr, 0, 0, moving);
            }
            g_painter->setColor(Color());
            g_painter->setCompositionMode(Painter::CompositionMode_Normal);
        }
        g_painter->flush();
        glFinish();
    }

    benchclient::Session session;
    ticks_t clock = 0;
    std::vector<CreaturePtr> creatures;
    ThingTypePtr type;
    FrameGroupPtr moving;
    int64 steps = 0;
};

void BM_Creatures_WalkAndDraw(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    CreaturesBench b;
    // Every creature under way before the measured frames.
    for (int i = 0; i < 60; ++i)
        b.update();
    BenchWalker::updates = 0;
    b.steps = 0;
    double cpu = 0;
    for (auto _ : state)
        cpu += threadCpuSeconds([&] {
            b.update();
            b.drawCreatures();
        });
    state.counters["cpu_ms/frame"] = cpu * 1000 / double(state.iterations());
    state.counters["events/step"] = b.steps ? double(BenchWalker::updates) / double(b.steps) : 0;
}

void BM_Creatures_DrawFloor(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    CreaturesBench b;
    for (int i = 0; i < 60; ++i)
        b.update();
    double cpu = 0;
    for (auto _ : state)
        cpu += threadCpuSeconds([&] { b.drawFloor(); });
    state.counters["cpu_ms/frame"] = cpu * 1000 / double(state.iterations());
}

void BM_Creatures_WalkAndDrawVsFloorRatio(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    CreaturesBench b;
    for (int i = 0; i < 60; ++i)
        b.update();
    double ours = 0, floor = 0;
    for (auto _ : state) {
        ours += threadCpuSeconds([&] {
            b.update();
            b.drawCreatures();
        });
        floor += threadCpuSeconds([&] { b.drawFloor(); });
    }
    state.counters["creatures/floor"] = ours / floor;
}

} // namespace

BENCHMARK(BM_Creatures_WalkAndDraw)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Creatures_DrawFloor)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Creatures_WalkAndDrawVsFloorRatio)->Unit(benchmark::kMillisecond)->Iterations(300);
