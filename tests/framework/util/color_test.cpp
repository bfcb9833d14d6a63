/*
 * Checks how a colour is stored, compared, read from text, written and mapped to a palette index.
 * Most tests run a table of cases through the public functions and compare the four channels as
 * 8-bit numbers, since equality works on those and not on the floats behind them. Text goes
 * through the stream operators, either directly or through the stdext casts, which add the demand
 * that the whole text is used up. The tests share no state beyond the named constants.
 */
#include <framework/stdext/cast.h>
#include <framework/util/color.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

namespace {
struct Rgba8
{
    int r, g, b, a;
};

// Uses EXPECT for each channel, so one wrong colour reports all its wrong channels at once; the
// label tells which table row they belong to.
void expectChannels(const Color& c, Rgba8 e, const std::string& what)
{
    EXPECT_EQ(c.r(), e.r) << what;
    EXPECT_EQ(c.g(), e.g) << what;
    EXPECT_EQ(c.b(), e.b) << what;
    EXPECT_EQ(c.a(), e.a) << what;
}
} // namespace

TEST(Color, DefaultIsOpaqueWhite)
{
    const Color c;
    EXPECT_EQ(c.rF(), 1.0f);
    EXPECT_EQ(c.gF(), 1.0f);
    EXPECT_EQ(c.bF(), 1.0f);
    EXPECT_EQ(c.aF(), 1.0f);
    EXPECT_EQ(c, Color::white);
}

TEST(Color, EightBitValues)
{
    // times 255, truncated toward zero, modulo 256
    struct Case
    {
        float value;
        int expected;
    };
    // Worked values: 0.5 * 255 = 127.5 gives 127, 2.0 * 255 = 510 gives 510 - 256 = 254, and -0.5
    // * 255 = -127.5 gives -127, which wraps to 129. For 1e30, NaN and infinity a plain conversion
    // from float to int is undefined in C++, so to8 must handle them itself to give 0.
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 255},
        {0.5f, 127},
        {0.501f, 127},
        {0.504f, 128},
        {2.0f, 254},
        {-0.5f, 129},
        {-0.001f, 0},
        {1e30f, 0},
        {-1e30f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Color::to8(c.value), c.expected) << c.value;

    // 0.5 and 0.501 both become 127 and are equal, while 0.504 becomes 128 and is not. The last of
    // the three comparisons shows that alpha counts too.
    EXPECT_EQ(Color(0.5f, 0.0f, 0.0f), Color(0.501f, 0.0f, 0.0f));
    EXPECT_NE(Color(0.5f, 0.0f, 0.0f), Color(0.504f, 0.0f, 0.0f));
    EXPECT_NE(Color(0.0f, 0.0f, 0.0f, 0.5f), Color(0.0f, 0.0f, 0.0f, 0.504f));

    // The 8-bit constructor keeps the low 8 bits, and every value survives
    // the trip through a float.
    expectChannels(Color(256 + 5, -1, 0x1FF, 0x100), {5, 255, 255, 0}, "low bits");
    // Because to8 truncates, a stored float just below v / 255 would come back as v - 1; the loop
    // rules that out for all 256 values.
    for (int v = 0; v < 256; ++v) {
        Color c(v, v, v, v);
        ASSERT_EQ(c.r(), v);
        ASSERT_EQ(c.a(), v);
    }
    // Red sits in the lowest byte and alpha in the highest.
    EXPECT_EQ(Color(0x11, 0x22, 0x33, 0x44).rgba(), 0x44332211u);
}

TEST(Color, Palette)
{
    struct Case
    {
        int index;
        Rgba8 expected;
    };
    // Indexes 1 to 215 split into red * 36 + green * 6 + blue, each part from 0 to 5 in steps of
    // 51: 36 is one step of red, 180 = 5 * 36 is full red. Values outside that range, such as 216
    // and -1, give opaque black.
    const Case cases[] = {
        {215, {255, 255, 255, 255}}, {0, {0, 0, 0, 255}},  {216, {0, 0, 0, 255}}, {-1, {0, 0, 0, 255}},
        {1, {0, 0, 51, 255}},        {6, {0, 51, 0, 255}}, {36, {51, 0, 0, 255}}, {180, {255, 0, 0, 255}},
    };
    for (const auto& c : cases)
        expectChannels(Color::from8bit(c.index), c.expected, std::to_string(c.index));

    // Each channel is divided by 51 and truncated: 255 gives 5, 128 gives 2 and 0 gives 0, so the
    // index is 192.
    EXPECT_EQ(Color(255, 128, 0).to8bit(), 5 * 36 + 2 * 6 + 0);
    EXPECT_EQ(Color(255, 128, 0, 0).to8bit(), 192); // alpha is ignored
    for (int i = 1; i <= 215; ++i)
        EXPECT_EQ(Color::from8bit(i).to8bit(), i);
}

TEST(Color, NamedColours)
{
    struct Case
    {
        const char* name;
        Rgba8 expected;
        const Color* constant;
    };
    const Case cases[] = {
        {"alpha", {0, 0, 0, 0}, &Color::alpha},
        {"black", {0, 0, 0, 255}, &Color::black},
        {"white", {255, 255, 255, 255}, &Color::white},
        {"red", {255, 0, 0, 255}, &Color::red},
        {"darkRed", {128, 0, 0, 255}, &Color::darkRed},
        {"green", {0, 255, 0, 255}, &Color::green},
        {"darkGreen", {0, 128, 0, 255}, &Color::darkGreen},
        {"blue", {0, 0, 255, 255}, &Color::blue},
        {"darkBlue", {0, 0, 128, 255}, &Color::darkBlue},
        {"pink", {255, 0, 255, 255}, &Color::pink},
        {"darkPink", {128, 0, 128, 255}, &Color::darkPink},
        {"yellow", {255, 255, 0, 255}, &Color::yellow},
        {"darkYellow", {128, 128, 0, 255}, &Color::darkYellow},
        {"teal", {0, 255, 255, 255}, &Color::teal},
        {"darkTeal", {0, 128, 128, 255}, &Color::darkTeal},
        {"gray", {160, 160, 160, 255}, &Color::gray},
        {"darkGray", {128, 128, 128, 255}, &Color::darkGray},
        {"lightGray", {192, 192, 192, 255}, &Color::lightGray},
        {"orange", {255, 140, 0, 255}, &Color::orange},
        {"ogl1sepia", {59, 30, 19, 204}, &Color::ogl1sepia},
    };
    for (const auto& c : cases) {
        Color parsed;
        // Must stop the test on failure, since parsed would still be the default white and the
        // checks after it would only mislead.
        ASSERT_TRUE(stdext::cast(std::string(c.name), parsed)) << c.name;
        expectChannels(parsed, c.expected, c.name);
        EXPECT_EQ(parsed, *c.constant) << c.name;
        // Stricter than the byte check: a float worth 128.9 / 255 would also truncate to 128, but
        // fails here.
        EXPECT_FLOAT_EQ(parsed.rF() * 255.0f, float(c.expected.r)) << c.name;
    }
    EXPECT_EQ(Color::ogl1sepia.aF(), 0.8f);
    EXPECT_EQ(Color::alpha.aF(), 0.0f);
}

TEST(Color, Reading)
{
    // Equals the colour each case starts with below, so a refused text that still wrote to its
    // target is noticed.
    const Rgba8 unchanged{1, 2, 3, 4};
    struct Case
    {
        const char* text;
        bool ok;
        // Checked even when ok is false: for "red " the colour has already been stored when the
        // cast finds the trailing space, so a false result does not promise an untouched target.
        Rgba8 expected;
    };
    const Case cases[] = {
        {"#ff000080", true, {255, 0, 0, 128}},
        {"#00ff00", true, {0, 255, 0, 255}},
        {"#0A0b0C0d", true, {10, 11, 12, 13}},
        {"  #102030", true, {16, 32, 48, 255}},
        {"red", true, {255, 0, 0, 255}},
        {" \tteal", true, {0, 255, 255, 255}},
        // pairs that do not start with a hex digit read as 0; the rest of a pair is ignored
        {"#gg0000", true, {0, 0, 0, 255}},
        {"#-1+1ff", true, {0, 0, 255, 255}},
        {"#1g2h3i", true, {1, 2, 3, 255}},
        {"#f00", false, unchanged},
        {"#ff00000", false, unchanged},
        {"#ff0000ff0", false, unchanged},
        {"#", false, unchanged},
        {"# ff0000", false, unchanged},
        {"Red", false, unchanged},
        {"redd", false, unchanged},
        {"red ", false, {255, 0, 0, 255}}, // read, but the cast wants the whole text
        {"#ff0000 ", false, {255, 0, 0, 255}},
        {"", false, unchanged},
        {"   ", false, unchanged},
    };
    for (const auto& c : cases) {
        Color color(1, 2, 3, 4);
        EXPECT_EQ(stdext::cast(std::string(c.text), color), c.ok) << '"' << c.text << '"';
        expectChannels(color, c.expected, c.text);
    }
}

TEST(Color, UnreadTextStaysInTheStream)
{
    // A word that is no colour is left for the next reader.
    struct Case
    {
        const char* text;
        const char* rest;
    };
    const Case cases[] = {{"Red 5", "Red"}, {"  #f00 x", "#f00"}, {"#", "#"}, {"# 12", "#"}};
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        // Blue differs from the default white, so resetting the target would show as well as
        // overwriting it.
        Color color = Color::blue;
        in >> color;
        EXPECT_EQ(color, Color::blue) << c.text;
        std::string rest;
        // Extracting a string fails if the stream has its fail or end flag set. A refused colour
        // must therefore leave both clear, even for "#", where the reader has already met the end
        // of the text.
        EXPECT_TRUE(in >> rest) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }

    std::istringstream in("red #00ff00 blue");
    Color a, b, c;
    in >> a >> b >> c;
    // The last word runs up to the end of the text, which sets the end flag but must not count as
    // a failure.
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(a, Color::red);
    EXPECT_EQ(b, Color::green);
    EXPECT_EQ(c, Color::blue);
}

TEST(Color, Writing)
{
    EXPECT_EQ(stdext::to_string(Color::red), "#ff0000ff");
    EXPECT_EQ(stdext::to_string(Color(1, 2, 254, 16)), "#0102fe10");
    EXPECT_EQ(stdext::to_string(Color::alpha), "#00000000");

    std::ostringstream out;
    // Writing a colour leaves the stream in decimal with a space as fill character. Had hex and
    // '*' survived, the number after it would read "**ff" and not " 255".
    out << std::hex << std::setfill('*') << Color::ogl1sepia << std::setw(4) << 255;
    EXPECT_EQ(out.str(), "#3b1e13cc 255");

    for (int i = 0; i < 256; i += 7) {
        // The channels get different formulas, so swapped ones are noticed: i = 7 gives 7, 248, 3,
        // 253.
        const Color c(i, 255 - i, i / 2, 255 - i / 3);
        EXPECT_EQ(stdext::from_string<Color>(stdext::to_string(c)), c) << i;
    }
}

TEST(Color, FailedCastReportsAndKeepsDefault)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::unsafe_cast<Color>(std::string("Red")), Color::white);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CAST ERROR: failed to cast value of type 'std::string' to type 'Color'\n");
    EXPECT_THROW(stdext::safe_cast<Color>(std::string("#f00")), stdext::cast_exception);
    // Fetching the captured text ended the first capture, so the second cast needs one of its own.
    // This time the default is passed in, and black comes back in place of white.
    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::unsafe_cast<Color>(std::string("#f00"), Color::black), Color::black);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}
