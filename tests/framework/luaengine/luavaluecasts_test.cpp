#include "support/luaengine/luatest.h"

#include <framework/luaengine/luabindings.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class LuaValueCastsTest : public LuaTest
{
protected:
    // Casts the value of the expression; returns whether the cast succeeded.
    template<typename T> bool cast(const std::string& expression, T& value)
    {
        g_lua.evaluateExpression(expression);
        const bool ok = luavalue_cast(-1, value);
        g_lua.pop();
        EXPECT_EQ(g_lua.stackSize(), 0) << expression;
        return ok;
    }
    // Pushes the value and reads the expression, with the value as `v`.
    template<typename T> std::string pushed(const T& value, const std::string& expression)
    {
        EXPECT_EQ(push_luavalue(value), 1);
        g_lua.setGlobal("v");
        return eval<std::string>(expression);
    }
};

TEST_F(LuaValueCastsTest, Integers)
{
    struct Case
    {
        const char* expression;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"42", true, 42},   {"'17'", true, 17}, {"'0x10'", true, 16}, {"3.9", true, 3},
        {"-3.9", true, -3}, {"nil", true, 0},   {"0", true, 0},       {"'abc'", false, 0},
        {"true", false, 0}, {"{}", false, 0},   {"'0'", true, 0},     {"2^40", true, 1LL << 40},
    };
    for (const Case& c : cases) {
        long long value = -1;
        EXPECT_EQ(cast(c.expression, value), c.ok) << c.expression;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.expression;
        }
    }
    // narrower types keep the low bits
    uint8 byte = 0;
    EXPECT_TRUE(cast("300", byte));
    EXPECT_EQ(byte, 44);
    int16 word = 0;
    EXPECT_TRUE(cast("-1", word));
    EXPECT_EQ(word, -1);
}

TEST_F(LuaValueCastsTest, NumbersBooleansAndStrings)
{
    double d = -1;
    EXPECT_TRUE(cast("'2.5'", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(cast("nil", d));
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(cast("'x'", d));
    EXPECT_FALSE(cast("false", d));

    struct Truth
    {
        const char* expression;
        bool value;
    };
    const Truth truths[] = {{"nil", false}, {"false", false}, {"0", true}, {"''", true}, {"{}", true}};
    for (const Truth& t : truths) {
        bool b = !t.value;
        EXPECT_TRUE(cast(t.expression, b));
        EXPECT_EQ(b, t.value) << t.expression;
    }

    struct Text
    {
        const char* expression;
        std::string value;
    };
    const Text texts[] = {{"'abc'", "abc"},
                          {"12", "12"},
                          {"1.5", "1.5"},
                          {"nil", ""},
                          {"true", ""},
                          {"{}", ""},
                          {"'a\\0b'", std::string("a\0b", 3)}};
    for (const Text& t : texts) {
        std::string s = "unset";
        EXPECT_TRUE(cast(t.expression, s));
        EXPECT_EQ(s, t.value) << t.expression;
    }
    EXPECT_EQ(pushed(std::string("a\0b", 3), "#v"), "3");
    EXPECT_EQ(pushed(int64(1) << 53, "string.format('%.0f', v)"), "9007199254740992");
}

TEST_F(LuaValueCastsTest, ColorTables)
{
    EXPECT_EQ(pushed(Color(1.0f, 0.5f, 0.0f, 1.0f), "v.r .. ' ' .. v.g .. ' ' .. v.b .. ' ' .. v.a"), "255 127 0 255");

    Color color;
    EXPECT_TRUE(cast("{r = 255, g = 128, b = 0}", color));
    EXPECT_EQ(color, Color(255, 128, 0, 0)); // no alpha: fully transparent
    EXPECT_TRUE(cast("{r = 256 + 1, g = 'x'}", color));
    EXPECT_EQ(color, Color(1, 0, 0, 0));
    EXPECT_TRUE(cast("'#ff000080'", color));
    EXPECT_EQ(color, Color(255, 0, 0, 128));
    EXPECT_FALSE(cast("'not a colour'", color));
    EXPECT_TRUE(cast("nil", color));
    EXPECT_EQ(color, Color());
    EXPECT_FALSE(cast("true", color));
}

TEST_F(LuaValueCastsTest, RectPointAndSizeTables)
{
    EXPECT_EQ(pushed(Rect(10, 20, 20, 20), "v.x .. ' ' .. v.y .. ' ' .. v.width .. ' ' .. v.height"), "10 20 20 20");
    EXPECT_EQ(pushed(Point(-3, 4), "v.x .. ' ' .. v.y"), "-3 4");
    EXPECT_EQ(pushed(Size(5, 6), "v.width .. ' ' .. v.height"), "5 6");
    EXPECT_EQ(pushed(SizeF(1.5f, 2.25f), "v.width .. ' ' .. v.height"), "1.5 2.25");

    Rect rect;
    EXPECT_TRUE(cast("{x = 1, y = 2, width = 0, height = 4}", rect));
    EXPECT_EQ(rect.right(), 0); // width 0: a null rect
    EXPECT_EQ(rect.bottom(), 5);
    EXPECT_TRUE(cast("'1 2 3 4'", rect));
    EXPECT_EQ(rect, Rect(1, 2, 3, 4));
    EXPECT_FALSE(cast("'1 2 3 4 '", rect));
    EXPECT_TRUE(cast("nil", rect));
    EXPECT_TRUE(rect.isNull());
    EXPECT_FALSE(cast("false", rect));
    // extents no coordinate can hold wrap instead of overflowing
    EXPECT_TRUE(cast("{x = 2^31 - 1, y = 0, width = 2^31 - 1, height = 1}", rect));

    Point point(9, 9);
    EXPECT_TRUE(cast("{x = 3.9}", point));
    EXPECT_EQ(point, Point(3, 0));
    EXPECT_TRUE(cast("'5 6'", point));
    EXPECT_EQ(point, Point(5, 6));
    EXPECT_FALSE(cast("''", point));
    EXPECT_TRUE(cast("nil", point));
    EXPECT_EQ(point, Point(0, 0));

    Size size;
    EXPECT_FALSE(cast("'7'", size));
    EXPECT_TRUE(cast("nil", size));
    EXPECT_EQ(size, Size(-1, -1));
    SizeF sizef;
    EXPECT_TRUE(cast("{width = 0.5, height = 1}", sizef));
    EXPECT_EQ(sizef, SizeF(0.5f, 1.0f));
    EXPECT_TRUE(cast("nil", sizef));
    EXPECT_EQ(sizef, SizeF(-1, -1));
}

TEST_F(LuaValueCastsTest, PositionsAreTablesAndTheInvalidOneIsNil)
{
    EXPECT_EQ(pushed(Position(100, 200, 7), "v.x .. ' ' .. v.y .. ' ' .. v.z"), "100 200 7");
    EXPECT_EQ(pushed(Position(), "tostring(v)"), "nil");
    EXPECT_EQ(pushed(Position(65535, 65535, 254), "v.z"), "254");

    Position pos;
    EXPECT_TRUE(cast("{x = 1, y = 2, z = 3}", pos));
    EXPECT_EQ(pos, Position(1, 2, 3));
    EXPECT_TRUE(cast("{x = 1}", pos));
    EXPECT_EQ(pos, Position(1, 0, 0));
    EXPECT_TRUE(cast("{x = '7', y = 8.9, z = 263}", pos));
    EXPECT_EQ(pos, Position(7, 8, 7));
    // only a table converts: the nil of the invalid position handed back is an error
    for (const char* value : {"nil", "'1 2 3'", "5", "true"})
        EXPECT_FALSE(cast(value, pos)) << value;

    LuaGlobals().function("floorOf", [](const Position& p) { return static_cast<int>(p.z); });
    EXPECT_EQ(eval<int>("floorOf({x = 1, y = 2, z = 9})"), 9);
    const std::pair<const char*, const char*> refused[] = {{"nil", "nil"}, {"3", "number"}, {"'a'", "string"}};
    for (const auto& [value, type] : refused) {
        const std::string error = errorOf(std::string("floorOf(") + value + ")");
        EXPECT_NE(error.find(std::string("attempt to cast a '") + type + "' lua value to 'Position'"),
                  std::string::npos)
            << error;
    }
}

TEST_F(LuaValueCastsTest, Containers)
{
    std::vector<int> ints;
    EXPECT_TRUE(cast("{1, 'not a number', 3}", ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 3}));
    EXPECT_FALSE(cast("nil", ints));
    EXPECT_FALSE(cast("'1 2'", ints));

    std::vector<std::string> texts;
    EXPECT_TRUE(cast("{10, 20, 30}", texts));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"10", "20", "30"}));

    // number keys read as strings must not disturb the traversal
    std::map<std::string, int> byName;
    EXPECT_TRUE(cast("{[1] = 5, [2] = 6, x = 7, y = 'bad'}", byName));
    EXPECT_EQ(byName, (std::map<std::string, int>{{"1", 5}, {"2", 6}, {"x", 7}}));

    std::vector<Position> path;
    EXPECT_TRUE(cast("{{x = 1, y = 1, z = 7}, {x = 2, y = 1, z = 7}}", path));
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[1], Position(2, 1, 7));

    EXPECT_EQ(pushed(std::vector<Point>{{1, 2}, {3, 4}}, "#v .. ' ' .. v[2].y"), "2 4");
    EXPECT_EQ(pushed(std::vector<int>{}, "tostring(next(v))"), "nil");
}

} // namespace
