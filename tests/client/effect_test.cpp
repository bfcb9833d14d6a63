// Effects over effect types of our own data file on a test clock: lifetime
// and self-removal, phases, pacing, effect 33, the opaque ids, pattern
// offsets and the effects the map keeps beside the tiles; then what they
// draw, on a recording painter.
#include "effecttesting.h"
#include "support/graphics/graphicstesting.h"
#include "support/graphics/recordingpainter.h"

#include <client/effect.h>
#include <client/thingtype.h>
#include <client/thingtypemanager.h>
#include <client/tile.h>
#include <framework/graphics/graphics.h>

using namespace effecttesting;
using graphicstesting::pixelAt;
using graphicstesting::Rgba;

namespace {

const Position Here(100, 100, 7);

// False both when the effect is absent and when no tile exists at pos, so it can be asked after
// the last thing has left. Attached effects are kept beside the tiles and give false too.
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
    // A duration above 0 is the lifetime outright; otherwise it is phases x pace x repeats. Repeat
    // 0 counts as one run, or as endless when looping. Range 2 to 5 is 4 phases, so 4 x 100 x 3 =
    // 1200, but with a first phase of 0 the range is ignored and all 6 play, 600. A pace of 500 ms
    // is replaced by 75, giving 3 x 75 = 225, and 0 by 1.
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

        // Waiting 10000000 ms shows that no removal was due. The effect is then taken off by hand
        // so that it does not stay on the tile the next cases share.
        if (c.lifetime < 0) {
            stepTo(10000000);
            EXPECT_TRUE(onTile(effect));
            g_map.removeThing(effect);
        } else {
            // The dispatcher waits 10 ms at least.
            const ticks_t due = std::max<ticks_t>(c.lifetime, 10);
            // Both sides of the moment are checked: a lifetime of 400 is still there at 399 and
            // gone at 400, while the 4 ms one lasts until 10.
            stepTo(due - 1);
            EXPECT_TRUE(onTile(effect));
            stepTo(due);
            EXPECT_FALSE(onTile(effect));
        }
        // The endless cases run the clock 10000000 ms on. Moving the base twice as far puts the
        // next stepTo(0) beyond the times used so far, so the clock does not run backwards.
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
    // Without looping the last phase holds, as at 5000 ms. When looping, range 2 to 5 shows 5 at
    // 300 and starts over, so 350 is 50 ms into a new run and shows 2, and 450 shows 3.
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
        // Starts the effect's clock without putting it on the map, so it can be asked for its
        // phase at 5000 ms though its lifetime is 400.
        effect->onAppear();
        // currentPhase can itself restart a looping effect, so the samples must be in rising
        // order, and adding or dropping one may change those that follow it.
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
    // The type's phases last 100 ms, so this id already runs 4 times slower once set; entering a
    // tile multiplies by 4 again, to 1600.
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
    // Setting the id it already has undoes the slowdown from the tile, and changing to another
    // type leaves no trace of either factor: 100 ms again.
    EXPECT_EQ(effect->getTicksPerFrame(), 400);
    effect->setId(FourPhases);
    EXPECT_EQ(effect->getTicksPerFrame(), 100);
}

TEST_F(EffectTest, IdsOutsideTheTypesBecomeZero)
{
    const EffectPtr effect(new Effect);
    // One past the last type, a number whose low 16 bits are the valid id Still, and the largest
    // uint32. The second would pass as Still if the id were cut to 16 bits before the range check.
    for (const uint32 id : {uint32(EffectCount + 1), uint32(0x10000 + Still), uint32(0xFFFFFFFF)}) {
        // A valid id goes first, so the 0 that follows must come from the rejected call and cannot
        // be left over from construction or the round before.
        effect->setId(Still);
        effect->setId(id);
        EXPECT_EQ(effect->getId(), 0u) << id;
    }
    effect->setId(EffectCount);
    EXPECT_EQ(effect->getId(), uint32(EffectCount));
}

TEST_F(EffectTest, OpaqueIdsDrawAtFullOpacity)
{
    // The ids sit on both sides of range ends, such as 4 opaque and 5 not. The count below covers
    // what these samples miss: one more or one fewer opaque id under 2000 moves the total from
    // 186.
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
    // Having an attached id is what sends the effect to the map's own list instead of to a tile.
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
    // The id is the same as the aura's, so removal has to go by the effect itself: at 1000400, 4 x
    // 100 ms after it was added, the burst goes and the aura stays.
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

namespace {

// What the type itself draws at those patterns and that phase.
std::vector<RecordingPainter::TexturedRect> typeDraws(uint16 id, ThingCategory category, const Point& dest,
                                                      int xPattern, int yPattern, int phase = 0, float scale = 1.0f)
{
    RecordingPainter painter;
    g_things.rawGetThingType(id, category)->draw(dest, scale, 0, xPattern, yPattern, 0, phase);
    return painter.texturedRects;
}

bool sameDraws(const std::vector<RecordingPainter::TexturedRect>& a,
               const std::vector<RecordingPainter::TexturedRect>& b)
{
    // Sizes are compared first because std::equal with three iterators would read past the end of
    // a shorter b. Rectangles must match in order, by destination, source and texture.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.dest == y.dest && x.src == y.src && x.texture == y.texture;
           });
}

} // namespace

TEST_F(EffectDrawTest, ColourDecidesWhetherTheFrameIsDrawnTwice)
{
    struct Case
    {
        const char* name;
        uint16 id;
        Color color;
        std::vector<std::pair<Color, float>> draws; // painter colour and opacity of each draw
    };
    const Color gray(0.5f, 0.5f, 0.5f, 1.0f);
    const Case cases[] = {
        {"no colour: once", FourPhases, Color(0.0f, 0.0f, 0.0f, 0.0f), {{gray, 0.25f}}},
        {"white: twice", FourPhases, Color::white, {{gray, 0.25f}, {Color::white, 0.25f}}},
        {"red: twice, tinted the second time", FourPhases, Color::red, {{gray, 0.25f}, {Color::red, 0.25f}}},
        // Black with some alpha is a colour too.
        {"translucent black: twice",
         FourPhases,
         Color(0.0f, 0.0f, 0.0f, 0.5f),
         {{gray, 0.25f}, {Color(0.0f, 0.0f, 0.0f, 0.5f), 0.25f}}},
        {"an opaque id ignores the effects opacity", Opaque, Color::white, {{gray, 1.0f}, {Color::white, 1.0f}}},
        {"id 0 draws nothing", 0, Color::white, {}},
    };
    g_graphics.setEffectsOpacity(0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EffectPtr effect(new Effect);
        effect->setId(c.id);
        effect->setColor(c.color);
        RecordingPainter painter;
        // Gray stands for a colour set by the caller: the first draw must use it as it is, and the
        // effect's own colour appears in the second.
        painter.setColor(gray);
        effect->drawEffect(Point(40, 40), 1.0f, false);
        const auto draws = painter.calls();
        std::vector<std::pair<Color, float>> seen;
        for (const auto& call : draws)
            if (call.name == "drawTexturedRect")
                seen.emplace_back(call.color, call.opacity);
        EXPECT_EQ(seen, c.draws);
        EXPECT_EQ(painter.getOpacity(), 1.0f);
        // A second draw leaves the painter white, not back at gray, so code drawing after it has
        // to set its own colour. With one draw or none the colour stays as it was.
        EXPECT_EQ(painter.getColor(), c.draws.size() > 1 ? Color::white : gray);
    }
    g_graphics.setEffectsOpacity(0.0f);
}

TEST_F(EffectDrawTest, PatternOffsetsWrapAroundThePatternCounts)
{
    // FourPhases has 3 x patterns and 2 y patterns.
    const std::pair<Point, Point> cases[] = {
        {{0, 0}, {0, 0}}, {{-1, 0}, {2, 0}}, {{3, 1}, {0, 1}}, {{-4, -1}, {2, 1}}, {{5, -3}, {2, 1}}, {{7, 2}, {1, 0}},
    };
    const EffectPtr effect(new Effect);
    effect->setId(FourPhases);
    // A fully zero colour keeps the frame to one draw; white would give two and could not match
    // the single draw of typeDraws.
    effect->setColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
    for (const auto& [offset, patterns] : cases) {
        RecordingPainter painter;
        // Offsets are reduced to 0..count-1 also when negative: -4 with 3 patterns gives 2 and -3
        // with 2 gives 1, where the plain % of C++ would give -1 for both.
        effect->drawEffect(Point(64, 32), 1.0f, false, offset.x, offset.y);
        EXPECT_TRUE(sameDraws(painter.texturedRects,
                              typeDraws(FourPhases, ThingCategoryEffect, Point(64, 32), patterns.x, patterns.y)))
            << offset.x << "," << offset.y;
    }

    // The displacement moves the drawing point; animating shows the phase.
    effect->setDrawOffset(Point(5, -3));
    effect->onAppear();
    // At 250 ms with 100 ms phases, phase 2 shows. The displacement is added unscaled: 64 + 5 and
    // 32 - 3 give (69, 29) although the scale is 2.
    stepTo(250);
    RecordingPainter painter;
    effect->drawEffect(Point(64, 32), 2.0f, true);
    EXPECT_TRUE(
        sameDraws(painter.texturedRects, typeDraws(FourPhases, ThingCategoryEffect, Point(69, 29), 0, 0, 2, 2.0f)));
}

TEST_F(EffectDrawTest, AnEffectMissileAndBothTextsReachTheScreen)
{
    loadTextFiles();
    graphicstesting::resetTarget(Color(0.0f, 0.0f, 0.0f, 1.0f));
    g_graphics.setEffectsOpacity(1.0f);

    // The effect's first pattern is red; it draws twice, the second time in
    // white, which leaves it red.
    const EffectPtr effect(new Effect);
    effect->setId(FourPhases);
    effect->drawEffect(Point(0, 0), 1.0f, false);

    // Flying east: pattern (2, 1), green; halfway along 2 tiles.
    const MissilePtr missile(new Missile);
    missile->setId(Arrow);
    missile->setPath(Position(10, 10, 7), Position(12, 10, 7));
    // Half the duration covers 1 of the 2 tiles, 32 pixels, so the missile drawn from (0, 48) has
    // its middle at (48, 64), while its source stays black.
    stepTo(int(missile->getTotalDuration() / 2));
    missile->draw(Point(0, 48), 1.0f, true);

    const AnimatedTextPtr rising(new AnimatedText);
    rising->setColor(215); // white
    rising->setText("II");
    rising->onAppear();
    rising->drawText(Point(60, 0), Rect(0, 0, 128, 96));

    const StaticTextPtr bubble(new StaticText);
    bubble->addMessage("A", Dvk::MessageWhisper, "hi");
    bubble->drawText(Point(80, 90), Rect(0, 0, 128, 96));
    g_painter->resetColor();
    g_graphics.setEffectsOpacity(0.0f);

    struct Probe
    {
        const char* what;
        int x, y;
        Rgba colour;
    };
    const Probe probes[] = {
        {"effect", 16, 16, {255, 0, 0, 255}},
        {"beside the effect", 40, 16, {0, 0, 0, 255}},
        {"missile halfway", 48, 64, {0, 255, 0, 255}},
        {"missile's source", 16, 64, {0, 0, 0, 255}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(graphicstesting::near(pixelAt(p.x, p.y), p.colour, 8))
            << p.what << " at " << p.x << "," << p.y << ": " << graphicstesting::toString(pixelAt(p.x, p.y));

    // The texts: some pixel of each rectangle in its colour.
    auto lit = [](const Rect& rect, const Rgba& colour) {
        // A text may reach beyond the 128 x 96 area, so the search is clamped to 0..127 and 0..95.
        // One pixel near the colour is enough, as glyph shapes are not checked.
        for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), 95); ++y)
            for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), 127); ++x)
                if (graphicstesting::near(pixelAt(x, y), colour, 8))
                    return true;
        return false;
    };
    EXPECT_TRUE(lit(rising->textRect(Point(60, 0)), {255, 255, 255, 255}));
    EXPECT_TRUE(lit(bubble->textRect(Point(80, 90), Rect(0, 0, 128, 96)), {255, 255, 0, 255}));
}
