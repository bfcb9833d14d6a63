/*
 * Checks the integer rectangle's corner arithmetic, containment, overlap, movement, alignment and
 * text form. Corners are inclusive, so a width is right - left + 1 and an empty span ends one
 * below its start. Expectations are mostly written as stored corners, because reversed and empty
 * rectangles matter as inputs. The tests share no rectangle, so their order does not matter.
 */
#include <framework/stdext/cast.h>
#include <framework/util/rect.h>

#include <gtest/gtest.h>

#include <climits>

namespace {
// Takes corners, where the four-number constructor takes a position and a size: Rect(10, 20, 5, 5)
// equals corners(10, 20, 14, 24). Reversed and empty spans are kept as given.
Rect corners(int x1, int y1, int x2, int y2)
{
    Rect r;
    r.setCoords(x1, y1, x2, y2);
    return r;
}
} // namespace

TEST(Rect, DefaultIsNull)
{
    const Rect r;
    EXPECT_EQ(r, corners(0, 0, -1, -1));
    EXPECT_TRUE(r.isNull());
    EXPECT_FALSE(r.isValid());
    EXPECT_EQ(r.width(), 0);
    // Merely putting the corners in order would make this span -1 to 0 on both axes and take in
    // these four points, so emptiness has to be decided first.
    for (const Point& p : {Point(0, 0), Point(-1, -1), Point(0, -1), Point(-1, 0)})
        EXPECT_FALSE(r.contains(p)) << p;
    const Rect other = corners(3, 4, 10, 12);
    // A null operand makes intersection return the other rectangle, on either side, while
    // intersects still answers false.
    EXPECT_EQ(r.intersection(other), other);
    EXPECT_EQ(other.intersection(r), other);
    EXPECT_FALSE(r.intersects(other));
}

TEST(Rect, FromPointAndSize)
{
    const Rect r(Point(10, 20), Size(5, 5));
    EXPECT_EQ(r.right(), 14);
    EXPECT_EQ(r.bottom(), 24);
    EXPECT_EQ(r.size(), Size(5, 5));
    EXPECT_EQ(Rect(10, 20, 5, 5), r);
    EXPECT_TRUE(r.contains(Point(14, 24)));
    EXPECT_TRUE(r.contains(Point(10, 20)));
    EXPECT_FALSE(r.contains(Point(15, 24)));
    EXPECT_FALSE(r.contains(Point(14, 25)));
    EXPECT_FALSE(r.contains(Point(9, 20)));
}

TEST(Rect, ContainsNormalisesReversedCorners)
{
    // x2 below x1 - 1 spans from x2 to x1; x2 = x1 - 1 is an empty span.
    struct Case
    {
        Rect rect;
        Point p;
        bool inside;
    };
    // The axes are judged separately: corners(10, 0, 5, 9) is reversed in x alone and covers 5 to
    // 10, while corners(10, 0, 9, 9) has width 9 - 10 + 1 = 0 and holds no point.
    const Case cases[] = {
        {corners(10, 10, 5, 5), {7, 7}, true},   {corners(10, 10, 5, 5), {10, 5}, true},
        {corners(10, 10, 5, 5), {11, 7}, false}, {corners(10, 0, 5, 9), {7, 9}, true},
        {corners(10, 0, 9, 9), {10, 5}, false},  {corners(10, 0, 9, 9), {9, 5}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rect.contains(c.p), c.inside) << c.rect << " / " << c.p;

    const Rect outer = corners(0, 0, 99, 99);
    EXPECT_TRUE(outer.contains(corners(10, 10, 20, 20)));
    EXPECT_TRUE(outer.contains(outer));
    EXPECT_FALSE(outer.contains(corners(90, 90, 100, 99)));
    EXPECT_TRUE(outer.contains(corners(20, 20, 10, 10))); // both corners are inside
}

TEST(Rect, Intersects)
{
    struct Case
    {
        Rect a, b;
        bool expected;
    };
    const Case cases[] = {
        {corners(0, 0, 9, 9), corners(5, 5, 14, 14), true},
        {corners(0, 0, 9, 9), corners(9, 9, 14, 14), true},  // one shared tile
        {corners(0, 0, 9, 9), corners(10, 0, 14, 9), false}, // edges only touch
        {corners(0, 0, 9, 9), corners(2, 20, 4, 30), false},
        {corners(0, 0, 9, 9), corners(14, 14, 5, 5), true}, // reversed corners overlap
        {corners(0, 0, 9, 9), Rect(), false},
        {corners(5, 5, 4, 4), corners(0, 0, 9, 9), false}, // null, though inside
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(c.b.intersects(c.a), c.expected) << c.b << " / " << c.a;
    }
}

TEST(Rect, IntersectionAndUnion)
{
    struct Case
    {
        Rect a, b, intersection, united;
    };
    // An intersection orders the corners, then takes the larger near and the smaller far
    // coordinate: 9..0 becomes 0..9 and meets 5..14 in 5..9. Disjoint input gives an inverted
    // result, (20, 20) to (9, 9), not the default rectangle.
    const Case cases[] = {
        {corners(0, 0, 9, 9), corners(5, 3, 14, 7), corners(5, 3, 9, 7), corners(0, 0, 14, 9)},
        {corners(0, 0, 9, 9), corners(20, 20, 29, 29), corners(20, 20, 9, 9), corners(0, 0, 29, 29)},
        {corners(9, 9, 0, 0), corners(5, 5, 14, 14), corners(5, 5, 9, 9), corners(0, 0, 14, 14)},
        {Rect(), corners(1, 2, 3, 4), corners(1, 2, 3, 4), corners(1, 2, 3, 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.intersection) << c.a << " & " << c.b;
        EXPECT_EQ(c.a & c.b, c.intersection);
        EXPECT_EQ(c.a.united(c.b), c.united) << c.a << " | " << c.b;
        EXPECT_EQ(c.a | c.b, c.united);
    }
    EXPECT_FALSE(corners(0, 0, 9, 9).intersection(corners(20, 20, 29, 29)).isValid());
}

TEST(Rect, Bind)
{
    struct Case
    {
        Rect rect, into, expected;
    };
    // Binding keeps the size and moves the rectangle: 90..109 overruns 99 by 10 and becomes
    // 80..99. Where the width cannot fit, the left edge wins. A null rectangle or container
    // changes nothing.
    const Case cases[] = {
        {corners(90, 0, 109, 9), corners(0, 0, 99, 99), corners(80, 0, 99, 9)},
        {corners(-5, -8, 4, 1), corners(0, 0, 99, 99), corners(0, 0, 9, 9)},
        {corners(95, 95, 104, 104), corners(0, 0, 99, 99), corners(90, 90, 99, 99)},
        {corners(10, 10, 19, 19), corners(0, 0, 99, 99), corners(10, 10, 19, 19)},
        // larger than the container: ends on its top-left corner
        {corners(50, 50, 249, 149), corners(0, 0, 99, 99), corners(0, 0, 199, 99)},
        {corners(150, 150, 159, 159), Rect(), corners(150, 150, 159, 159)},
        {Rect(), corners(10, 10, 20, 20), Rect()},
    };
    for (const auto& c : cases) {
        Rect r = c.rect;
        r.bind(c.into);
        EXPECT_EQ(r, c.expected) << c.rect << " into " << c.into;
    }
}

TEST(Rect, MoveCenter)
{
    struct Case
    {
        Rect rect;
        Point center;
        Rect expected;
    };
    // The centre of an even span rounds down: 46..55 gives 101 / 2 = 50, where 45..54 would give
    // 49.
    const Case cases[] = {
        {corners(0, 0, 9, 9), {50, 50}, corners(46, 46, 55, 55)},
        {corners(0, 0, 10, 4), {0, 0}, corners(-5, -2, 5, 2)},
        {corners(3, 3, 3, 3), {7, 8}, corners(7, 8, 7, 8)},
    };
    for (const auto& c : cases) {
        Rect r = c.rect;
        r.moveCenter(c.center);
        EXPECT_EQ(r, c.expected) << c.rect << " at " << c.center;
    }
}

TEST(Rect, AlignIn)
{
    const Rect box = corners(0, 0, 99, 49);
    struct Case
    {
        int align;
        Rect expected;
    };
    // An alignment adds a horizontal bit (1 left, 2 right, 16 centred) to a vertical one (4 top, 8
    // bottom, 32 centred), so 24 is bottom centre. The values 0, 1 and 7 do not name one of each
    // and leave the rectangle unmoved.
    const Case cases[] = {
        {5, corners(0, 0, 9, 9)},         {6, corners(90, 0, 99, 9)},       {9, corners(0, 40, 9, 49)},
        {10, corners(90, 40, 99, 49)},    {20, corners(45, 0, 54, 9)},      {24, corners(45, 40, 54, 49)},
        {33, corners(0, 20, 9, 29)},      {34, corners(90, 20, 99, 29)},    {48, corners(45, 20, 54, 29)},
        {0, corners(200, 300, 209, 309)}, {1, corners(200, 300, 209, 309)}, {7, corners(200, 300, 209, 309)},
    };
    for (const auto& c : cases) {
        Rect r = corners(200, 300, 209, 309);
        r.alignIn(box, c.align);
        EXPECT_EQ(r, c.expected) << "align " << c.align;
    }
}

TEST(Rect, Edits)
{
    Rect r(10, 20, 30, 40);
    r.translate(Point(5, -5));
    EXPECT_EQ(r, Rect(15, 15, 30, 40));
    // The amounts are top, right, bottom, left: 15..44 by 15..54 grows to 11..46 by 14..57. Later
    // steps build on this result.
    r.expand(1, 2, 3, 4);
    EXPECT_EQ(r, corners(11, 14, 46, 57));
    r.moveTo(0, 0);
    EXPECT_EQ(r.size(), Size(36, 44));
    EXPECT_EQ(r.topLeft(), Point(0, 0));
    r.moveBottomRight(Point(99, 99));
    EXPECT_EQ(r, corners(64, 56, 99, 99));
    r.setWidth(1);
    EXPECT_EQ(r.right(), 64);
    EXPECT_EQ(Rect(0, 0, 10, 10).center(), Point(4, 4));
    EXPECT_EQ(RectF(0.5f, 0.5f, 2.0f, 3.0f).bottom(), 2.5f);
}

TEST(Rect, Text)
{
    struct Case
    {
        const char* text;
        bool ok;
        Rect value;
    };
    // The text holds x, y, width and height, and the far corner must fit an int: 2147483647 + 2 -
    // 1 does not, while 2147483647 + 1 - 1 does, although its partial sum is too large.
    const Case cases[] = {
        {"10 20 20 20", true, corners(10, 20, 29, 39)},
        {"-5 -5 10 10", true, corners(-5, -5, 4, 4)},
        {"1 2 0 0", true, corners(1, 2, 0, 1)},
        {"10 20 20 20 ", false, {}},
        {"10 20 20", false, {}},
        {"", false, {}},
        {"1 2 3 4 5", false, {}},
        // far corners beyond int
        {"2147483647 0 2 1", false, {}},
        {"0 -2147483648 1 -1", false, {}},
        {"2147483647 2147483647 1 1", true, corners(INT_MAX, INT_MAX, INT_MAX, INT_MAX)},
    };
    for (const auto& c : cases) {
        Rect r;
        EXPECT_EQ(stdext::cast(std::string(c.text), r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r, c.value) << c.text;
            EXPECT_EQ(stdext::from_string<Rect>(stdext::to_string(r)), r) << c.text;
        }
    }

    EXPECT_EQ(stdext::to_string(corners(10, 20, 29, 39)), "10 20 20 20");
    EXPECT_EQ(stdext::to_string(Rect()), "0 0 0 0");
    // Extents of the widest rect do not fit an int, and are written in full.
    EXPECT_EQ(stdext::to_string(corners(INT_MIN, 0, INT_MAX, 0)), "-2147483648 0 4294967296 1");

    // Capturing has to start before the cast, which reports its failure on stderr and returns a
    // default rectangle instead of throwing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::unsafe_cast<Rect>(std::string("10 20 20 20 ")), Rect());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CAST ERROR: failed to cast value of type 'std::string' to type 'TRect<int>'\n");
    EXPECT_THROW(stdext::safe_cast<Rect>(std::string("1 2")), stdext::cast_exception);
}
