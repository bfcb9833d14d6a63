/*
 * Tests Position as a map coordinate: validity, text, stepping, range checks, distance, angles,
 * directions and hashing, largely through tables measured from the shared point centre. Y grows
 * southward, so north is y - 1. Two widths meet here: coordinates are stored as int, but some
 * operations deliberately work in 16 bits, and the floor wraps at 256.
 */
#include <framework/stdext/cast.h>
#include <framework/util/position.h>

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <unordered_set>

// Positions cross to scripts as tables and live inside singletons; they must
// stay plain values with no count or script fields to carry along.
static_assert(std::is_trivially_copyable_v<Position>);

namespace {
const double pi = std::acos(-1.0);
const Position centre(100, 100, 7);
} // namespace

TEST(Position, Validity)
{
    struct Case
    {
        Position pos;
        bool valid;
    };
    // Only the combination 65535, 65535, 255 is invalid. Changing x or the floor by one already
    // makes a valid position.
    const Case cases[] = {
        {Position(), false},
        {Position(65535, 65535, 255), false},
        {Position(65535, 65535, 254), true},
        {Position(65534, 65535, 255), true},
        {Position(0, 0, 0), true},
        {Position(65535, 64 | 3, 2), true}, // a container slot
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pos.isValid(), c.valid) << c.pos;
    EXPECT_EQ(Position(), Position(65535, 65535, 255));
}

TEST(Position, Text)
{
    EXPECT_EQ(stdext::to_string(Position(1, 2, 3)), "1 2 3");
    EXPECT_EQ(stdext::to_string(Position()), "65535 65535 255");
    // Values outside 16 bits are printed as stored, neither clamped nor wrapped.
    EXPECT_EQ(stdext::to_string(Position(-4, 70000, 0)), "-4 70000 0");
}

TEST(Position, TranslatedToDirection)
{
    struct Case
    {
        Dvk::Direction direction;
        Position expected;
    };
    // A value that names no direction leaves the position where it is.
    const Case cases[] = {
        {Dvk::North, {100, 99, 7}},     {Dvk::East, {101, 100, 7}},     {Dvk::South, {100, 101, 7}},
        {Dvk::West, {99, 100, 7}},      {Dvk::NorthEast, {101, 99, 7}}, {Dvk::SouthEast, {101, 101, 7}},
        {Dvk::SouthWest, {99, 101, 7}}, {Dvk::NorthWest, {99, 99, 7}},  {Dvk::InvalidDirection, centre},
        {Dvk::Direction(42), centre},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centre.translatedToDirection(c.direction), c.expected) << int(c.direction);
        // each step agrees with the direction read back from the two positions
        if (c.direction < Dvk::InvalidDirection) {
            EXPECT_EQ(getDirectionFromPos(centre, c.expected), c.direction);
        }
    }
}

TEST(Position, TranslatedToDirections)
{
    using V = std::vector<Position>;
    EXPECT_EQ(Position().translatedToDirections({Dvk::North}), V{});
    EXPECT_EQ(centre.translatedToDirections({}), V{centre});
    // The list opens with the start and gains one entry per direction. InvalidDirection repeats
    // 101, 99, and SouthWest then leads to 100, 100.
    EXPECT_EQ(centre.translatedToDirections({Dvk::North, Dvk::East, Dvk::InvalidDirection, Dvk::SouthWest}),
              (V{centre, {100, 99, 7}, {101, 99, 7}, {101, 99, 7}, {100, 100, 7}}));
    // the list ends before a step lands on the invalid position
    EXPECT_EQ(Position(65534, 65535, 255).translatedToDirections({Dvk::East, Dvk::West}),
              V{Position(65534, 65535, 255)});
}

TEST(Position, Translated)
{
    EXPECT_EQ(centre.translated(3, -4), Position(103, 96, 7));
    EXPECT_EQ(centre.translated(0, 0, -8), Position(100, 100, 255)); // floor modulo 256
    EXPECT_EQ(Position(1, 1, 255).translated(0, 0, 1), Position(1, 1, 0));
    // The form with separate offsets keeps full int coordinates, so x goes below zero and y past
    // 65535.
    EXPECT_EQ(Position(1, 1, 1).translated(-5, 70000), Position(-4, 70001, 1));
    EXPECT_EQ(Position(0x7FFFFFFF, 0, 0).translated(1, 0).x, int(0x80000000u)); // wraps, no overflow
    // the Point form and the sum work in the map's 16 bits
    EXPECT_EQ(Position(65535, 0, 7).translated(Point(1, -1)), Position(0, 65535, 7));
    EXPECT_EQ(centre.translated(Point(-3, 2)), Position(97, 102, 7));
    // 65537 wraps to 1 in 16 bits, and floor 260 wraps to 4 in 8 bits.
    EXPECT_EQ(Position(65535, 10, 250) + Position(2, 5, 10), Position(1, 15, 4));
}

TEST(Position, IsInRange)
{
    struct Case
    {
        Position other;
        int xRange, yRange;
        bool expected;
    };
    // The first case is 8 fields east and 6 north, and both limits are inclusive. A different
    // floor fails whatever the ranges are.
    const Case cases[] = {
        {{108, 94, 7}, 8, 6, true},
        {{108, 94, 7}, 7, 6, false},
        {{108, 94, 6}, 8, 6, false},
        {{92, 106, 7}, 8, 6, true},
        {{92, 106, 7}, 8, 5, false},
        {centre, 0, 0, true},
        // ranges are unsigned 16-bit: -1 is 65535, 65536 is 0
        {{60000, 100, 7}, -1, 0, true},
        {{101, 100, 7}, 65536, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(centre.isInRange(c.other, c.xRange, c.yRange), c.expected) << c.other;
}

TEST(Position, IsInRangeBetweenBounds)
{
    struct Case
    {
        Position other;
        int left, right, top, bottom;
        bool expected;
    };
    // Each side has its own limit: left 5 admits x down to 95 but nothing to the right of 100. As
    // above, -1 stands for 65535, so four of them admit a wide area.
    const Case cases[] = {
        {{95, 100, 7}, 5, 0, 0, 0, true},          {{94, 100, 7}, 5, 0, 0, 0, false},
        {{105, 100, 7}, 5, 0, 0, 0, false},        {{105, 100, 7}, 0, 5, 0, 0, true},
        {{100, 90, 7}, 0, 0, 10, 0, true},         {{100, 110, 7}, 0, 0, 10, 0, false},
        {{100, 110, 7}, 0, 0, 0, 10, true},        {{100, 110, 6}, 0, 0, 0, 10, false},
        {{100, 100, 7}, -1, -1, -1, -1, true},     {{0, 0, 7}, 65536 + 100, 0, 100, 0, true}, // 65636 is 100 in 16 bits
        {{0, 0, 7}, 65536 + 99, 0, 100, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(centre.isInRange(c.other, c.left, c.right, c.top, c.bottom), c.expected) << c.other;
}

TEST(Position, Distance)
{
    // The floors differ by 7 and do not count: this is the plain 3-4-5 triangle.
    EXPECT_FLOAT_EQ(Position(0, 0, 7).distance(Position(3, 4, 0)), 5.0f);
    EXPECT_FLOAT_EQ(centre.distance(centre), 0.0f);
    // squares of map-wide differences do not fit an int
    EXPECT_FLOAT_EQ(Position(0, 0, 7).distance(Position(65535, 65535, 7)), float(65535 * std::sqrt(2.0)));
}

TEST(Position, GetAngleInDegrees)
{
    struct Case
    {
        Position other;
        double degrees;
    };
    // Signed degrees with y pointing down, so south is +90 and north -90. The opposite sense to
    // getAngleFromPos below.
    const Case cases[] = {
        {{101, 100, 7}, 0.0},  {{100, 101, 7}, 90.0}, {{99, 100, 7}, 180.0},
        {{100, 99, 7}, -90.0}, {{101, 101, 7}, 45.0}, {centre, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(centre.getAngle(c.other), c.degrees, 1e-9) << c.other;
}

TEST(Position, AngleFromPos)
{
    struct Case
    {
        Position to;
        double radians;
    };
    // Radians counterclockwise from east, in the range 0 to 2 pi, so north is pi / 2. -1 means
    // that x and y are equal, with or without a change of floor; otherwise the floor is ignored.
    const Case cases[] = {
        {{101, 100, 7}, 0.0},  {{100, 99, 7}, pi / 2}, {{99, 100, 7}, pi},     {{100, 101, 7}, 3 * pi / 2},
        {{100, 100, 6}, -1.0}, {centre, -1.0},         {{101, 99, 0}, pi / 4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(getAngleFromPos(centre, c.to), c.radians, 1e-6) << c.to;
    // single-precision results, always below the float 2 pi
    const double a = getAngleFromPos(centre, Position(65535, 101, 7));
    // Equal only if the returned double carries no more than float precision.
    EXPECT_EQ(a, double(float(a)));
    EXPECT_LT(a, double(6.2831855f));
    EXPECT_GT(a, 6.28);
}

TEST(Position, DirectionFromPos)
{
    struct Case
    {
        Position to;
        Dvk::Direction expected;
    };
    // Each direction covers 45 degrees centred on its axis, so the border between East and
    // NorthEast is at 22.5. Equal x and y give East, although the angle is then -1.
    const Case cases[] = {
        {{102, 99, 7}, Dvk::NorthEast}, // about 26.6 degrees
        {{103, 99, 7}, Dvk::East},      // about 18.4 degrees
        {centre, Dvk::East},
        {{100, 100, 3}, Dvk::East},
        {{98, 101, 7}, Dvk::SouthWest}, // about 206.6 degrees
        {{101, 103, 7}, Dvk::South},    // about 288.4 degrees
        {{103, 101, 7}, Dvk::East},     // about 341.6 degrees
        {{102, 101, 7}, Dvk::SouthEast},
        {{99, 97, 7}, Dvk::North},
        {{97, 99, 7}, Dvk::West},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getDirectionFromPos(centre, c.to), c.expected) << c.to;
}

TEST(Position, DirectionFromPos16)
{
    struct Case
    {
        Position to;
        int expected;
    };
    // Sixteen sectors of 22.5 degrees, counted counterclockwise from 0 at east. 110, 104 lies at
    // about 338.2 degrees, nearest to 15 * 22.5 = 337.5. Equal coordinates give -2, unlike the
    // eight-way function, which answers East.
    const Case cases[] = {
        {{100, 99, 7}, 4},   {{101, 100, 7}, 0},  {{110, 101, 7}, 0}, // about 354.3 degrees
        {{99, 100, 7}, 8},   {{100, 101, 7}, 12}, {{101, 99, 7}, 2},  {{110, 99, 7}, 0},
        {{110, 104, 7}, 15}, {{110, 96, 7}, 1},   {centre, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getDirectionFromPos16(centre, c.to), c.expected) << c.to;
}

TEST(Position, Hash)
{
    std::unordered_set<Position> seen;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            for (int z = 0; z < 3; ++z)
                seen.insert(Position(x, y, uint8(z)));
    // 1200 distinct positions stay distinct, so equality takes x, y and the floor into account.
    EXPECT_EQ(seen.size(), 20u * 20u * 3u);
    EXPECT_EQ(seen.count(Position(19, 19, 2)), 1u);
    EXPECT_EQ(seen.count(Position(19, 19, 3)), 0u);
    // Equal positions must hash alike, or lookups in an unordered_set would miss them.
    EXPECT_EQ(std::hash<Position>{}(centre), std::hash<Position>{}(Position(100, 100, 7)));
}
