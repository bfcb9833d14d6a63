/*
 * Checks the string helpers in stdext against exact expected results. The table tests loop over
 * rows of input and expected output and stream the input into the assertion, so a failure names
 * its row. Helpers that change their argument in place, such as trim and replace_all, are given a
 * copy because the rows are const. The tests share no state, so their order does not matter.
 */
#include <framework/stdext/string.h>

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

using Pieces = std::vector<std::string>;

TEST(String, Split)
{
    struct Case
    {
        std::string text;
        std::string separators;
        Pieces pieces;
    };
    // Each character in separators cuts on its own, and n cuts give n + 1 pieces, so "," alone
    // yields two empty ones. With no separators the text stays whole. The last row passes explicit
    // lengths because a std::string made from a plain literal would end at the zero byte.
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"a,b;c d", ",; ", {"a", "b", "c", "d"}},
        {"a b", "", {"a b"}},
        {"one two", " ", {"one", "two"}},
        {std::string("x\0y", 3), std::string("\0", 1), {"x", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::split(c.text, c.separators), c.pieces) << c.text;
    // The parentheses around the braced list keep the preprocessor from splitting the macro's
    // arguments at its commas.
    EXPECT_EQ(stdext::split("a b c"), (Pieces{"a", "b", "c"})) << "blank by default";
}

TEST(String, TypedSplit)
{
    EXPECT_EQ(stdext::split<int>("1,-2,30", ","), (std::vector<int>{1, -2, 30}));
    EXPECT_EQ(stdext::split<int>("1,,3", ","), (std::vector<int>{1, 0, 3})) << "an empty piece reads as 0";
    EXPECT_EQ(stdext::split<std::string>("x y"), (Pieces{"x", "y"}));
    EXPECT_THROW(stdext::split<int>("1,two,3", ","), stdext::cast_exception);
    EXPECT_THROW(stdext::split<int>("1, 2", ","), stdext::cast_exception) << "blanks are not stripped";
}

TEST(String, Trim)
{
    const std::pair<std::string, std::string> cases[] = {
        {"  word  ", "word"}, {"\t\n\v\f\r x y \r\n", "x y"}, {"", ""}, {"   ", ""},
        {"a", "a"},           {"\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        stdext::trim(s);
        EXPECT_EQ(s, out) << '"' << in << '"';
    }
}

TEST(String, CaseChangesFollowLatin1Rows)
{
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<char>(b);
        // The rule is purely by row, 32 apart, with no exception for bytes that are not letters:
        // 0xC9 becomes 0xE9, and 0xD7 likewise becomes 0xF7. Bytes outside these rows must come
        // back unchanged.
        const bool upperRow = (b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xDF);
        const bool lowerRow = (b >= 0x61 && b <= 0x7A) || b >= 0xE0;
        EXPECT_EQ(static_cast<uint8>(stdext::tolower(c)), upperRow ? b + 32 : b) << b;
        EXPECT_EQ(static_cast<uint8>(stdext::toupper(c)), lowerRow ? b - 32 : b) << b;
    }
    std::string s = "\xC9T\xE9 Mix";
    stdext::tolower(s);
    EXPECT_EQ(s, "\xE9t\xE9 mix");
    stdext::toupper(s);
    EXPECT_EQ(s, "\xC9T\xC9 MIX");
}

TEST(String, Ucwords)
{
    const std::pair<std::string, std::string> cases[] = {
        {"one two three", "One Two Three"}, {"mIxEd cASE", "MIxEd CASE"},         {" lead", " Lead"}, {"a  b", "A  B"},
        {"tab\tsep", "Tab\tsep"},           {"\xE9t\xE9 d'or", "\xC9t\xE9 D'or"}, {"", ""},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        stdext::ucwords(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(String, StartsAndEndsWith)
{
    struct Case
    {
        const char* text;
        const char* affix;
        bool starts;
        bool ends;
    };
    const Case cases[] = {
        {"module.kgx", "module", true, false},
        {"module.kgx", ".kgx", false, true},
        {"abc", "", true, true},
        {"", "", true, true},
        {"ab", "abc", false, false},
        {"Abc", "abc", false, false},
        {"aXa", "a", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stdext::starts_with(c.text, c.affix), c.starts) << c.text << " / " << c.affix;
        EXPECT_EQ(stdext::ends_with(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
    }
}

TEST(String, ReplaceAll)
{
    struct Case
    {
        std::string text, search, replacement, result;
    };
    // The scan runs left to right and goes on after the text it inserted. So "aaa" with "aa" to
    // "X" gives "Xa", and "a" to "aa" doubles each letter once instead of matching its own output
    // forever. An empty search changes nothing.
    const Case cases[] = {
        {"a.b.c", ".", "/", "a/b/c"}, {"aaa", "aa", "X", "Xa"}, {"aa", "a", "aa", "aaaa"}, {"abc", "x", "y", "abc"},
        {"abc", "abc", "", ""},       {"abc", "", "z", "abc"},  {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        std::string s = c.text;
        stdext::replace_all(s, c.search, c.replacement);
        EXPECT_EQ(s, c.result) << c.text << " / " << c.search;
    }
}

TEST(String, HexToDec)
{
    // Reading stops at the first character that is not a hex digit and keeps the value so far, so
    // "10g" is 16. A leading blank or sign stops it at once, giving 0.
    const std::pair<const char*, uint64> cases[] = {
        {"ff", 255}, {"FF", 255},  {"0", 0}, {"1a2B", 0x1A2B}, {"ffffffffffffffff", 0xFFFFFFFFFFFFFFFFull},
        {"10g", 16}, {"0x1f", 31}, {"", 0},  {"zz", 0},        {" ff", 0},
        {"-1", 0},   {"+f", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(stdext::hex_to_dec(text), value) << text;
}

TEST(String, DateTimeString)
{
    auto expected = [](std::time_t t) {
        char buffer[64];
        std::tm local{};
        localtime_r(&t, &local);
        return std::string(buffer, std::strftime(buffer, sizeof(buffer), "%b %d %Y %H:%M:%S", &local));
    };
    // The clock may pass to the next second during the call, so the text may match the time taken
    // just before or just after it.
    const std::time_t before = std::time(nullptr);
    const std::string text = stdext::date_time_string();
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(text == expected(before) || text == expected(after)) << text;
    EXPECT_TRUE(std::regex_match(text, std::regex("[A-Z][a-z]{2} [0-9]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << text;
    EXPECT_LE(text.size(), 31u);
}

TEST(String, ResolvePath)
{
    struct Case
    {
        const char* file;
        const char* source;
        const char* result;
    };
    // A relative file replaces whatever follows the source's last slash, and ".." is kept as
    // written. A leading slash returns the file as is, and a leading "!" gives an empty path;
    // neither needs a slash in the source.
    const Case cases[] = {
        {"button.kdx", "/ui/style.kdx", "/ui/button.kdx"},
        {"button.kdx", "/ui/", "/ui/button.kdx"},
        {"../img/a.png", "/ui/style.kdx", "/ui/../img/a.png"},
        {"/data/x.ksx", "/ui/style.kdx", "/data/x.ksx"},
        {"/data/x.ksx", "noslash", "/data/x.ksx"},
        {"!none", "/ui/style.kdx", ""},
        {"!none.png", "noslash", ""},
        {"a", "/", "/a"},
        {"", "/ui/style.kdx", "/ui/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::resolve_path(c.file, c.source), c.result) << c.file << " from " << c.source;

    for (const char* source : {"style.kdx", ""}) {
        try {
            stdext::resolve_path("button.kdx", source);
            FAIL() << "no exception for " << source;
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("invalid source path '") + source + "', for file 'button.kdx'");
        }
    }
}
