/*
 * Covers Point's text form, the fallback for text that does not parse, and its arithmetic. Parsing
 * is strict: cast reports failure through its result, while unsafe_cast prints a message and
 * yields a default point.
 */
#include <framework/stdext/cast.h>
#include <framework/util/point.h>

#include <gtest/gtest.h>

TEST(Point, TextRoundTrip)
{
    struct Case
    {
        const char* text;
        bool ok;
        Point value;
    };
    // 2147483648 is one more than an int can hold, so the field fails and does not wrap.
    const Case cases[] = {
        {"1 2", true, {1, 2}}, {"-5 7", true, {-5, 7}}, {"  3 4", true, {3, 4}}, // leading white space is skipped
        {"3 4 ", false, {}},                                                     // anything after the last field fails
        {"1 2 3", false, {}},  {"1", false, {}},        {"", false, {}},
        {"1.5 2", false, {}},  {"a b", false, {}},      {"2147483648 0", false, {}},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_EQ(stdext::cast(std::string(c.text), p), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(p, c.value) << c.text;
            EXPECT_EQ(stdext::from_string<Point>(stdext::to_string(p)), p) << c.text;
        }
    }
    EXPECT_EQ(stdext::to_string(Point(-3, 40)), "-3 40");
    EXPECT_EQ(stdext::to_string(PointF(1.5f, -0.25f)), "1.5 -0.25");
}

TEST(Point, EmptyTextFallsBackToOrigin)
{
    // The message goes to stderr, so capture has to start before the cast.
    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::unsafe_cast<Point>(std::string("")), Point(0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CAST ERROR: failed to cast value of type 'std::string' to type 'TPoint<int>'\n");
}

TEST(Point, Arithmetic)
{
    const Point a(3, -4), b(1, 2);
    EXPECT_TRUE(Point().isNull());
    EXPECT_EQ(a + b, Point(4, -2));
    EXPECT_EQ(a - b, Point(2, -6));
    EXPECT_EQ(-a, Point(-3, 4));
    EXPECT_EQ(a * 2, Point(6, -8));
    // Division works field by field: 3 / 1 and -4 / 2.
    EXPECT_EQ(a / b, Point(3, -2));
    EXPECT_FLOAT_EQ(a.length(), 5.0f);
    EXPECT_EQ(a.manhattanLength(), 7);
    EXPECT_FLOAT_EQ(a.distanceFrom(b), std::sqrt(4.0f + 36.0f));
    Point c = a;
    c += b;
    c *= 3;
    EXPECT_EQ(c, Point(12, -6));
    EXPECT_EQ(PointF(Point(7, 8)), PointF(7.0f, 8.0f));
    // Conversion truncates toward zero: -8.9 becomes -8, where rounding down would give -9.
    EXPECT_EQ(Point(PointF(7.9f, -8.9f)), Point(7, -8));
}
