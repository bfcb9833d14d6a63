#include "support/luaengine/luatest.h"
#include "support/lines.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Expressions whose results must match the Lua 5.2 interpreter's exactly:
// negative and fractional operands, numbers past 32 bits, shifts of 32 and
// more, negative shifts, and the field functions at their limits.
const char* const expressions[] = {
    "bit32.band()",
    "bit32.bor()",
    "bit32.bxor()",
    "bit32.band(-1)",
    "bit32.band(-1, 0xff)",
    "bit32.band(0xF0F0, 0xFF00, 0x3000)",
    "bit32.bor(1, 2, 4, 8)",
    "bit32.bxor(-1, 1)",
    "bit32.bnot(0)",
    "bit32.bnot(-1)",
    "bit32.bnot(2^32)",
    "bit32.band(2^32 + 5, 7)",
    "bit32.band(2^40 + 3)",
    "bit32.band(-2^31)",
    "bit32.band(1.5)",
    "bit32.band(2.5)",
    "bit32.band(-0.5)",
    "bit32.bor(-1.5)",
    "bit32.band(3.7)",
    "bit32.btest(1, 2)",
    "bit32.btest(3, 2)",
    "bit32.btest()",
    "bit32.btest(-1, 2^31)",
    "bit32.lshift(1, 31)",
    "bit32.lshift(1, 32)",
    "bit32.lshift(1, 33)",
    "bit32.lshift(-1, 4)",
    "bit32.lshift(0xFF, -4)",
    "bit32.rshift(-1, 0)",
    "bit32.rshift(-1, 31)",
    "bit32.rshift(-1, 32)",
    "bit32.rshift(0x80000000, -1)",
    "bit32.rshift(5, -40)",
    "bit32.arshift(-256, 4)",
    "bit32.arshift(-1, 32)",
    "bit32.arshift(-1, 40)",
    "bit32.arshift(0x7FFFFFFF, 40)",
    "bit32.arshift(-256, -4)",
    "bit32.arshift(2^31, 1)",
    "bit32.lrotate(1, 1)",
    "bit32.lrotate(0x80000000, 1)",
    "bit32.lrotate(0x12345678, 36)",
    "bit32.lrotate(0x12345678, -4)",
    "bit32.rrotate(1, 1)",
    "bit32.rrotate(0x12345678, 64)",
    "bit32.rrotate(-2, -1)",
    "bit32.extract(0xF0, 4, 4)",
    "bit32.extract(-1, 31)",
    "bit32.extract(-1, 0, 32)",
    "bit32.extract(0x12345678, 8)",
    "bit32.extract(0x12345678, 28, 4)",
    "bit32.extract(1, 32)",
    "bit32.extract(1, -1)",
    "bit32.extract(1, 0, 0)",
    "bit32.extract(1, 30, 3)",
    "bit32.replace(0, 1, 0)",
    "bit32.replace(0, 0xF, 28, 4)",
    "bit32.replace(-1, 0, 8, 8)",
    "bit32.replace(0, -1, 0, 32)",
    "bit32.replace(0x12345678, 0xAB, 4, 8)",
    "bit32.replace(0, 1, 32)",
    "bit32.replace(0)",
    "bit32.band('12', '10')",
    "bit32.band({})",
    "bit32.band(nil)",
    "bit32.lshift(1)",
};

// One result per line: the value's text, or "error" when the call fails.
std::string script()
{
    std::string text = "local function show(f) local ok, v = pcall(f) print(ok and tostring(v) or 'error') end\n";
    for (const char* e : expressions)
        text += std::string("show(function() return ") + e + " end)\n";
    return text;
}

class Bit32Test : public LuaTest
{
};

TEST_F(Bit32Test, MatchesTheLua52Interpreter)
{
    const std::string path = testing::TempDir() + "bit32_cases.lua";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    const std::string text = script();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    // the reference interpreter comes from scripts/install-deps
    const std::string reference = commandOutput("lua5.2 " + path + " 2>&1");
    ASSERT_FALSE(reference.empty());

    run("output = {} print = function(s) output[#output + 1] = s end");
    run(text);
    run("output = table.concat(output, '\\n') .. '\\n'");
    const std::vector<std::string> expected = splitLines(reference);
    const std::vector<std::string> actual = splitLines(eval<std::string>("output"));
    ASSERT_EQ(actual.size(), std::size(expressions));
    ASSERT_EQ(expected.size(), std::size(expressions));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << expressions[i];
}

} // namespace
