// Effects over effect types of our own data file on a test clock: lifetime
// and self-removal, phases, pacing, effect 33, the opaque ids, pattern
// offsets and the effects the map keeps beside the tiles; then what they
// draw, on a recording painter.
#include "effecttesting.h"
#include "support/graphics/recordingpainter.h"

#include <client/effect.h>
#include <client/thingtype.h>
#include <client/thingtypemanager.h>
#include <client/tile.h>
#include <framework/graphics/graphics.h>

using namespace effecttesting;

namespace {

const Position Here(100, 100, 7);

bool onTile(const EffectPtr& effect, const Position& pos = Here)
{
    const TilePtr& tile = g_map.getTile(pos);
    if (!tile)
        return false;
    const auto& effects = tile->getEffects();
    return std::find(effects.begin(), effects.end(), effect) != effects.end();
}

} // namespace

TEST_F(EffectTest, LiveTheirAnimationOrDurationThenLeaveTheTile)
{
    struct Case
    {
        const char* name;
        uint16 id;
        uint8 first, end, repeat;
        uint16 duration;
        bool loop;
        int64 lifetime; // -1: stays
    };
    const Case cases[] = {
        {"one phase at the default pace", Still, 0, 0, 0, 0, false, 75},
        {"four phases of 100 ms", FourPhases, 0, 0, 0, 0, false, 400},
        {"four phases, three times", FourPhases, 0, 0, 3, 0, false, 1200},
        {"a duration wins over the animation", FourPhases, 0, 0, 3, 250, false, 250},
        {"phase range 2 to 5", SixPhases, 2, 5, 0, 0, false, 400},
        {"phase range 2 to 5, three times", SixPhases, 2, 5, 3, 0, false, 1200},
        {"a range needs both ends", SixPhases, 0, 5, 0, 0, false, 600},
        {"500 ms phases play at 75 ms", SlowPhases, 0, 0, 0, 0, false, 225},
        {"0 ms phases play at 1 ms", ZeroPhases, 0, 0, 0, 0, false, 4},
        {"looping with neither duration nor repeat stays", FourPhases, 0, 0, 0, 0, true, -1},
        {"looping twice", FourPhases, 0, 0, 2, 0, true, 800},
        {"looping for a duration", FourPhases, 0, 0, 0, 300, true, 300},
        {"looping range without repeat stays", SixPhases, 2, 5, 0, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stepTo(0);
        const EffectPtr effect(new Effect);
        effect->setId(c.id);
        effect->setPhaseRange(c.first, c.end);
        effect->setRepeatCount(c.repeat);
        effect->setDuration(c.duration);
        effect->setLoopAnimation(c.loop);
        EXPECT_EQ(effect->getLifetime(), c.lifetime);
        g_map.addThing(effect, Here);
        ASSERT_TRUE(onTile(effect));

        if (c.lifetime < 0) {
            stepTo(10000000);
            EXPECT_TRUE(onTile(effect));
            g_map.removeThing(effect);
        } else {
            // The dispatcher waits 10 ms at least.
            const ticks_t due = std::max<ticks_t>(c.lifetime, 10);
            stepTo(due - 1);
            EXPECT_TRUE(onTile(effect));
            stepTo(due);
            EXPECT_FALSE(onTile(effect));
        }
        m_start += 20000000;
    }
}

TEST_F(EffectTest, PhasesFollowTheClockAndTheRange)
{
    struct Case
    {
        const char* name;
        uint16 id;
        uint8 first, end;
        bool loop;
        std::vector<std::pair<ticks_t, int>> phases; // elapsed ms, phase shown
    };
    const Case cases[] = {
        {"whole animation", FourPhases, 0, 0, false, {{0, 0}, {99, 0}, {100, 1}, {399, 3}, {5000, 3}}},
        {"range 2 to 5 stops at 5", SixPhases, 2, 5, false, {{0, 2}, {100, 3}, {200, 4}, {300, 5}, {900, 5}}},
        // Reaching the end restarts the clock: the next frame begins again.
        {"range 2 to 5 looping", SixPhases, 2, 5, true, {{0, 2}, {250, 4}, {300, 5}, {350, 2}, {450, 3}}},
        {"whole animation looping", FourPhases, 0, 0, true, {{300, 3}, {301, 0}, {401, 1}}},
        {"500 ms phases at 75 ms", SlowPhases, 0, 0, false, {{74, 0}, {75, 1}, {150, 2}}},
        {"0 ms phases at 1 ms", ZeroPhases, 0, 0, false, {{0, 0}, {1, 1}, {2, 2}, {1000, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stepTo(0);
        const EffectPtr effect(new Effect);
        effect->setId(c.id);
        effect->setPhaseRange(c.first, c.end);
        effect->setLoopAnimation(c.loop);
        effect->onAppear();
        for (const auto& [elapsed, phase] : c.phases) {
            stepTo(elapsed);
            EXPECT_EQ(effect->currentPhase(), phase) << "at " << elapsed << " ms";
        }
        m_start += 100000;
    }
}

TEST_F(EffectTest, EffectThirtyThreeSlowsOnceOnItsFirstTile)
{
    const EffectPtr effect(new Effect);
    effect->setId(Slowed);
    EXPECT_EQ(effect->getTicksPerFrame(), 400);
    g_map.addThing(effect, Here);
    EXPECT_EQ(effect->getTicksPerFrame(), 1600);
    EXPECT_EQ(effect->getLifetime(), 4 * 1600);

    // Added again, it keeps its pace: the factor never compounds.
    g_map.removeThing(effect);
    g_map.addThing(effect, Here);
    g_map.removeThing(effect);
    g_map.addThing(effect, Here);
    EXPECT_EQ(effect->getTicksPerFrame(), 1600);
    stepTo(4 * 1600);
    EXPECT_FALSE(onTile(effect));

    // A new id takes its pace from the type again.
    effect->setId(Slowed);
    EXPECT_EQ(effect->getTicksPerFrame(), 400);
    effect->setId(FourPhases);
    EXPECT_EQ(effect->getTicksPerFrame(), 100);
}

TEST_F(EffectTest, IdsOutsideTheTypesBecomeZero)
{
    const EffectPtr effect(new Effect);
    for (const uint32 id : {uint32(EffectCount + 1), uint32(0x10000 + Still), uint32(0xFFFFFFFF)}) {
        effect->setId(Still);
        effect->setId(id);
        EXPECT_EQ(effect->getId(), 0u) << id;
    }
    effect->setId(EffectCount);
    EXPECT_EQ(effect->getId(), uint32(EffectCount));
}

TEST_F(EffectTest, OpaqueIdsDrawAtFullOpacity)
{
    const std::pair<uint32, bool> cases[] = {{0, false},    {1, true},    {4, true},     {5, false},   {45, true},
                                             {46, false},   {71, true},   {74, true},    {75, false},  {204, true},
                                             {205, false},  {906, false}, {1004, true},  {1042, true}, {1043, false},
                                             {1261, false}, {1273, true}, {1274, false}, {5000, false}};
    int opaque = 0;
    for (uint32 id = 0; id < 2000; ++id)
        opaque += Effect::isOpaqueId(id);
    EXPECT_EQ(opaque, 186);
    for (const auto& [id, isOpaque] : cases)
        EXPECT_EQ(Effect::isOpaqueId(id), isOpaque) << id;

    Effect effect;
    effect.setId(Opaque);
    EXPECT_FALSE(effect.isTranslucentEffect());
    effect.setId(FourPhases);
    EXPECT_TRUE(effect.isTranslucentEffect());
}

TEST_F(EffectTest, AttachedEffectsStayBesideTheTiles)
{
    const EffectPtr aura(new Effect);
    aura->setId(FourPhases);
    aura->setAttachedId(0x10000001);
    aura->setOffset(1, -1);
    aura->setLoopAnimation(true);
    g_map.addThing(aura, Here);
    EXPECT_EQ(g_map.getAttachedEffects(), std::vector<EffectPtr>{aura});
    EXPECT_FALSE(onTile(aura));
    EXPECT_EQ(aura->getTileOffsetX(), 1);
    EXPECT_EQ(aura->getTileOffsetY(), -1);
    stepTo(1000000);
    EXPECT_EQ(g_map.getAttachedEffects().size(), 1u);

    // One that plays out removes itself from the list.
    const EffectPtr burst(new Effect);
    burst->setId(FourPhases);
    burst->setAttachedId(0x10000001);
    g_map.addThing(burst, Here);
    EXPECT_EQ(g_map.getAttachedEffects().size(), 2u);
    stepTo(1000000 + 400);
    EXPECT_EQ(g_map.getAttachedEffects(), std::vector<EffectPtr>{aura});
}

TEST_F(EffectTest, ScriptsMakeAndSetEffects)
{
    runLua("e = Effect.create() e:setId(5) e:setAttachedId(7) e:setOffset(2, 3) e:setLoopAnimation(true)");
    EXPECT_EQ(evalLua("e:getId()"), "5");
    EXPECT_EQ(evalLua("tostring(e:isEffect())"), "true");
    runLua("g_map.addThing(e, {x = 10, y = 10, z = 7}, -1)");
    ASSERT_EQ(g_map.getAttachedEffects().size(), 1u);
    const EffectPtr& effect = g_map.getAttachedEffects()[0];
    EXPECT_EQ(effect->getCreatureId(), 7u);
    EXPECT_EQ(effect->getTileOffsetX(), 2);
    EXPECT_TRUE(effect->isLoopAnimation());
    runLua("e = nil");
}
