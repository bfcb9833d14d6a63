#include <framework/stdext/cast.h>
#include <framework/stdext/format.h>
#include <framework/stdext/shared_object.h>

#include <gtest/gtest.h>

TEST(Cast, IntRule)
{
    struct Case { const char* text; bool ok; int value; };
    const Case cases[] = {
        {"-12", true, -12}, {"0", true, 0}, {"", true, 0}, {"-", true, 0}, {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1}, {"2147483648", false, 0}, {"1-2", false, 0}, {"+5", false, 0},
        {" 5", false, 0}, {"5 ", false, 0}, {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        int v = 0;
        EXPECT_EQ(stdext::cast(std::string(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
