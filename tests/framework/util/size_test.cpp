/*
 * Checks the width and height pair: its validity states, scaling to a target, text form and
 * arithmetic. An unset size is -1 by -1, which keeps it apart from the valid size 0 by 0, and a
 * failed unsafe_cast returns that same value. Tables drive the cases with many edge values, and
 * the tests share no state.
 */
#include <framework/stdext/cast.h>
#include <framework/util/size.h>

#include <gtest/gtest.h>

TEST(Size, DefaultIsInvalid)
{
    const Size s;
    EXPECT_EQ(s, Size(-1, -1));
    EXPECT_FALSE(s.isValid());
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.isNull());
}

TEST(Size, States)
{
    struct Case
    {
        Size size;
        bool valid, empty, null;
    };
    // Valid needs both sides at 0 or more, empty needs one side below 1, and null needs both at
    // exactly 0. So 0 by 5 is valid and empty but not null.
    const Case cases[] = {
        {{0, 0}, true, true, true},   {{0, 5}, true, true, false},   {{5, 0}, true, true, false},
        {{1, 1}, true, false, false}, {{-1, 5}, false, true, false}, {{5, -1}, false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.size.isValid(), c.valid) << c.size;
        EXPECT_EQ(c.size.isEmpty(), c.empty) << c.size;
        EXPECT_EQ(c.size.isNull(), c.null) << c.size;
    }
}

TEST(Size, ScaleKeepsAspectRatio)
{
    struct Case
    {
        Size size, fit, expected;
    };
    // The result touches the target on one side and stays within it on the other: 200 by 100 into
    // 50 by 50 gets the height 50 * 100 / 200 = 25.
    const Case cases[] = {
        {{200, 100}, {50, 50}, {50, 25}},
        {{100, 200}, {50, 50}, {25, 50}},
        {{0, 100}, {50, 50}, {50, 50}}, // no area: take the target as it is
        {{100, 0}, {30, 60}, {30, 60}},
        {{100, 100}, {30, 60}, {30, 30}},
        {{3, 2}, {10, 10}, {10, 6}},                      // integer division truncates
        {{60000, 50000}, {40000, 60000}, {40000, 33333}}, // products beyond int
    };
    for (const auto& c : cases) {
        Size s = c.size;
        s.scale(c.fit);
        EXPECT_EQ(s, c.expected) << c.size << " into " << c.fit;
    }
    SizeF f(3.0f, 2.0f);
    f.scale(SizeF(10.0f, 10.0f));
    EXPECT_FLOAT_EQ(f.width(), 10.0f);
    EXPECT_FLOAT_EQ(f.height(), 20.0f / 3.0f);
}

TEST(Size, Text)
{
    struct Case
    {
        const char* text;
        bool ok;
        Size value;
    };
    const Case cases[] = {
        {"10 20", true, {10, 20}}, {"0 -1", true, {0, -1}}, {"10", false, {}},
        {"10 20 ", false, {}},     {"", false, {}},         {"10 x", false, {}},
    };
    for (const auto& c : cases) {
        Size s;
        EXPECT_EQ(stdext::cast(std::string(c.text), s), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(s, c.value) << c.text;
        }
    }
    EXPECT_EQ(stdext::to_string(Size(640, 480)), "640 480");

    SizeF f;
    // Stops the test on failure, since the comparison below needs a parsed value. Both numbers are
    // exact in binary, so plain equality holds.
    ASSERT_TRUE(stdext::cast(std::string("1.5 2.25"), f));
    EXPECT_EQ(f, SizeF(1.5f, 2.25f));

    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::unsafe_cast<Size>(std::string("10")), Size(-1, -1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CAST ERROR: failed to cast value of type 'std::string' to type 'TSize<int>'\n");
}

TEST(Size, Arithmetic)
{
    const Size a(10, 20), b(3, 4);
    EXPECT_EQ(a + b, Size(13, 24));
    EXPECT_EQ(a - b, Size(7, 16));
    EXPECT_EQ(a * 2, Size(20, 40));
    EXPECT_EQ(a / 3, Size(3, 6));
    EXPECT_EQ(a.area(), 200);
    EXPECT_FLOAT_EQ(a.ratio(), 0.5f);
    // Each axis is chosen by itself: the larger of 10 and 15, then the larger of 20 and 5.
    EXPECT_EQ(a.expandedTo(Size(15, 5)), Size(15, 20));
    EXPECT_EQ(a.boundedTo(Size(15, 5)), Size(10, 5));
    EXPECT_EQ(a.toPoint(), Point(10, 20));
}
