// Missiles over missile types of our own data file on a test clock: flight
// times, directions and their patterns, self-removal, ids and the floors the
// map refuses; then where they are drawn along the flight.
#include "effecttesting.h"
#include "support/graphics/recordingpainter.h"

#include <client/missile.h>
#include <client/thingtype.h>
#include <client/thingtypemanager.h>

using namespace effecttesting;

namespace {

bool flying(const MissilePtr& missile, int z)
{
    const auto& missiles = g_map.getFloorMissiles(z);
    return std::find(missiles.begin(), missiles.end(), missile) != missiles.end();
}

} // namespace

TEST_F(EffectTest, MissilesFlyByTheRootOfTheirDistance)
{
    struct Case
    {
        const char* name;
        Position to;
        int perTile;
        float total;
        Dvk::Direction direction;
        Point path;
    };
    const Position from(100, 100, 7);
    const Case cases[] = {
        {"4 tiles east", Position(104, 100, 7), 0, 300.0f, Dvk::East, Point(128, 0)},
        {"3 across and 4 down", Position(103, 104, 7), 0, 335.41f, Dvk::SouthEast, Point(96, 128)},
        {"one tile north-west", Position(99, 99, 7), 0, 178.38f, Dvk::NorthWest, Point(-32, -32)},
        {"4 tiles north at 100 ms a tile", Position(100, 96, 7), 100, 200.0f, Dvk::North, Point(0, -128)},
        {"2 tiles south-west", Position(98, 102, 7), 0, 252.27f, Dvk::SouthWest, Point(-64, 64)},
        // No path: the missile leaves as soon as the dispatcher lets it.
        {"source and destination on one spot", from, 0, 0.0f, Dvk::East, Point(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stepTo(0);
        const MissilePtr missile(new Missile);
        missile->setId(Arrow);
        missile->setPerTileDuration(c.perTile);
        missile->setPath(from, c.to);
        EXPECT_NEAR(missile->getTotalDuration(), c.total, 0.01f);
        EXPECT_EQ(missile->getPerTileDuration(), c.perTile ? c.perTile : 150);
        EXPECT_EQ(missile->getDirection(), c.direction);
        EXPECT_EQ(missile->getPath(), c.path);
        EXPECT_EQ(missile->getPosition(), from);
        g_map.addThing(missile, from);
        ASSERT_TRUE(flying(missile, 7));

        const ticks_t due = std::max<ticks_t>(ticks_t(c.total), 10);
        stepTo(due - 1);
        EXPECT_TRUE(flying(missile, 7));
        stepTo(due);
        EXPECT_FALSE(flying(missile, 7));
        m_start += 10000;
    }
}

TEST_F(EffectTest, MissileDirectionsPickTheirPatterns)
{
    const std::pair<int, std::pair<int, int>> cases[] = {
        {Dvk::NorthWest, {0, 0}},
        {Dvk::North, {1, 0}},
        {Dvk::NorthEast, {2, 0}},
        {Dvk::East, {2, 1}},
        {Dvk::SouthEast, {2, 2}},
        {Dvk::South, {1, 2}},
        {Dvk::SouthWest, {0, 2}},
        {Dvk::West, {0, 1}},
        {Dvk::InvalidDirection, {1, 1}},
        {-1, {1, 1}},
        {200, {1, 1}},
    };
    for (const auto& [direction, patterns] : cases)
        EXPECT_EQ(Missile::patternsOf(Dvk::Direction(direction)), patterns) << direction;
}

TEST_F(EffectTest, MissileIdsOutsideTheTypesBecomeZero)
{
    Missile missile;
    for (const uint32 id : {0u, uint32(MissileCount + 1), uint32(0x10000 + Arrow)}) {
        missile.setId(Arrow);
        missile.setId(id);
        EXPECT_EQ(missile.getId(), 0u) << id;
    }
    missile.setId(MissileCount);
    EXPECT_EQ(missile.getId(), uint32(MissileCount));
}

TEST_F(EffectTest, TheMapRefusesMissilesBelowTheLastFloor)
{
    const MissilePtr missile(new Missile);
    missile->setId(Arrow);
    missile->setPath(Position(10, 10, 16), Position(12, 10, 16));
    g_map.addThing(missile, Position(10, 10, 16));
    for (int z = 0; z <= 15; ++z)
        EXPECT_FALSE(flying(missile, z)) << z;
    ASSERT_FALSE(logLines().empty());
    EXPECT_EQ(logLines().back(), "ERROR: missile on invalid floor 16 refused");
}

TEST_F(EffectTest, ScriptsMakeMissiles)
{
    runLua("m = Missile.create() m:setId(2)");
    EXPECT_EQ(evalLua("m:getId()"), "2");
    EXPECT_EQ(evalLua("tostring(m:isMissile())"), "true");
    runLua("m = nil");
}

TEST_F(EffectDrawTest, MissilesAreDrawnAlongTheirFlight)
{
    struct Case
    {
        const char* name;
        bool path;
        Position to;
        ticks_t t;
        float scale;
        Point offset;
        Point patterns;
    };
    const Position from(10, 10, 7);
    const Case cases[] = {
        {"at the start", true, Position(14, 10, 7), 0, 1.0f, {0, 0}, {2, 1}},
        {"halfway", true, Position(14, 10, 7), 150, 1.0f, {64, 0}, {2, 1}},
        {"halfway at scale 2", true, Position(14, 10, 7), 150, 2.0f, {128, 0}, {2, 1}},
        // The flight is not cut at its end.
        {"past the end", true, Position(14, 10, 7), 600, 1.0f, {256, 0}, {2, 1}},
        {"north-west, a third", true, Position(9, 9, 7), 59, 1.0f, {-10, -10}, {0, 0}},
        // Direction 0 until a path is set: north.
        {"no path set", false, from, 100, 1.0f, {0, 0}, {1, 0}},
        {"source and destination on one spot", true, from, 100, 1.0f, {0, 0}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stepTo(0);
        const MissilePtr missile(new Missile);
        missile->setId(Arrow);
        if (c.path)
            missile->setPath(from, c.to);
        stepTo(c.t);
        RecordingPainter painter;
        missile->draw(Point(32, 32), c.scale, false);
        RecordingPainter expected;
        g_things.rawGetThingType(Arrow, ThingCategoryMissile)
            ->draw(Point(32, 32) + c.offset, c.scale, 0, c.patterns.x, c.patterns.y, 0, 0);
        ASSERT_EQ(painter.texturedRects.size(), 1u);
        ASSERT_EQ(expected.texturedRects.size(), 1u);
        EXPECT_EQ(painter.texturedRects[0].dest, expected.texturedRects[0].dest);
        EXPECT_EQ(painter.texturedRects[0].src, expected.texturedRects[0].src);
        m_start += 10000;
    }
}

TEST_F(EffectDrawTest, MissilePhasesAdvanceWhenAnimated)
{
    // Three phases of 50 ms; a phase changes once more than 50 ms passed.
    const MissilePtr missile(new Missile);
    missile->setId(SpinningArrow);
    missile->setPath(Position(10, 10, 7), Position(10, 14, 7));
    const std::pair<ticks_t, int> steps[] = {{0, 0}, {50, 0}, {51, 1}, {102, 2}, {153, 0}, {160, 0}};
    for (const auto& [t, phase] : steps) {
        stepTo(t);
        RecordingPainter painter;
        missile->draw(Point(0, 0), 1.0f, true);
        RecordingPainter expected;
        g_things.rawGetThingType(SpinningArrow, ThingCategoryMissile)
            ->draw(Point(0, int(128 * (t / missile->getTotalDuration()))), 1.0f, 0, 1, 2, 0, phase);
        ASSERT_EQ(painter.texturedRects.size(), 1u) << t;
        EXPECT_EQ(painter.texturedRects[0].src, expected.texturedRects[0].src) << t;
        EXPECT_EQ(painter.texturedRects[0].texture, expected.texturedRects[0].texture) << t;
    }
}
