/*
 * Pins down which texts convert to which values, how values turn back into text, and how a failed
 * conversion is reported. The text rules are tables run through expect_text_rule, which calls
 * stdext::cast and looks at its boolean result. The later tests cover the layers that throw a
 * cast_exception or print the failure and return a fallback. The type names in those messages are
 * checked on their own at the end, together with the framework's base exception.
 */
#include <framework/stdext/cast.h>
#include <framework/stdext/types.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

template<typename T> struct TextCase
{
    const char* text;
    bool ok;
    // Compared only when ok is true; for refused texts it is a filler.
    T value;
};

template<typename T> void expect_text_rule(const std::vector<TextCase<T>>& cases)
{
    for (const auto& c : cases) {
        // Starts fresh for every case, so a value from the case before can't pass for a result.
        T v{};
        EXPECT_EQ(stdext::cast(std::string(c.text), v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

} // namespace

TEST(Cast, IntRule)
{
    // An empty text and a lone minus both count as 0, so success does not prove that a digit was
    // there. A plus sign, blanks, a hex prefix and an exponent are refused, and leading zeros do
    // not mean octal. The lowest int is written as -2147483647 - 1 because the literal 2147483648
    // does not fit an int.
    expect_text_rule<int>({
        {"-12", true, -12},
        {"0", true, 0},
        {"007", true, 7},
        {"", true, 0},
        {"-", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"1-2", false, 0},
        {"+5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
    });
}

// Text whose number does not fit the target type is refused rather than
// wrapped into some other value.
TEST(Cast, SignedOverflowIsRefused)
{
    expect_text_rule<int>({{"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0}});
    // Each pair sits on both sides of a limit: 32767 fits 16 bits and 32768 does not, and the
    // negative side reaches one further.
    expect_text_rule<int16>(
        {{"32767", true, 32767}, {"32768", false, 0}, {"-32768", true, -32768}, {"-32769", false, 0}});
    expect_text_rule<int8>({{"127", true, 127}, {"128", false, 0}, {"-128", true, -128}, {"-129", false, 0}});
    expect_text_rule<long long>({{"9223372036854775807", true, std::numeric_limits<long long>::max()},
                                 {"-9223372036854775808", true, std::numeric_limits<long long>::min()},
                                 {"9223372036854775808", false, 0},
                                 {"-9223372036854775809", false, 0}});
    // The width of long depends on the platform, so its limits are not among the cases.
    expect_text_rule<long>({{"-40", true, -40}, {"4 0", false, 0}});
}

TEST(Cast, DoubleRule)
{
    // The grammar is narrower than that of strtod: no exponent, no plus sign, no inf or nan. A
    // point needs a digit after it, and also one before it unless a minus sign leads, so "-.5" is
    // accepted while ".5" is not.
    expect_text_rule<double>({
        {"-0.25", true, -0.25},
        {"3", true, 3},
        {"10.5", true, 10.5},
        {"-.5", true, -0.5},
        {"", true, 0},
        {".5", false, 0},
        {"5.", false, 0},
        {"1.2.3", false, 0},
        {"1..2", false, 0},
        {"2-1", false, 0},
        {"1e5", false, 0},
        {" 1.5", false, 0},
        {"1.5 ", false, 0},
        {"+1", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
    });

    // Beyond double's range there is no value; below it the value is zero.
    double v = 1;
    EXPECT_FALSE(stdext::cast("1" + std::string(400, '0'), v));
    // The text stands for about -1e-401, far below the smallest double, near 4.9e-324. It becomes
    // negative zero, which compares equal to 0.0, so only signbit shows that the sign was kept.
    EXPECT_TRUE(stdext::cast("-0." + std::string(400, '0') + "1", v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(std::signbit(v));

    float f = 0;
    EXPECT_TRUE(stdext::cast(std::string("0.125"), f));
    EXPECT_EQ(f, 0.125f);
    // 1e39 exceeds the largest float, about 3.4e38, but is well within double, which is why the
    // same text succeeds with v.
    EXPECT_FALSE(stdext::cast("1" + std::string(39, '0'), f)) << "past float's range";
    EXPECT_TRUE(stdext::cast("1" + std::string(39, '0'), v));
}

TEST(Cast, BoolRule)
{
    // Only the two exact lowercase words count. Digits are refused, and so is the empty text,
    // which int and double take as zero.
    expect_text_rule<bool>({{"true", true, true},
                            {"false", true, false},
                            {"True", false, false},
                            {"FALSE", false, false},
                            {"1", false, false},
                            {"0", false, false},
                            {"", false, false},
                            {"true ", false, false},
                            {" false", false, false}});
}

// Unsigned and other stream-read types: the stream skips leading blanks but
// must reach the end of the text.
TEST(Cast, StreamReadTypes)
{
    // Unlike int, these types refuse an empty text, and a trailing blank fails because the read
    // stops before the end.
    expect_text_rule<unsigned int>(
        {{"42", true, 42}, {" 42", true, 42}, {"42 ", false, 0}, {"", false, 0}, {"4x", false, 0}, {"x", false, 0}});
    expect_text_rule<uint16>({{"65535", true, 65535}, {"65536", false, 0}, {"12 ", false, 0}});
    // Byte-sized numbers are numbers, not characters.
    expect_text_rule<uint8>({{"7", true, 7}, {"255", true, 255}, {"256", false, 0}});
}

TEST(Cast, ValueToText)
{
    EXPECT_EQ(stdext::to_string(-12), "-12");
    // Lies above the largest int, so a detour through a signed type would print a negative number.
    EXPECT_EQ(stdext::to_string(4000000000u), "4000000000");
    EXPECT_EQ(stdext::to_string(true), "true");
    EXPECT_EQ(stdext::to_string(false), "false");
    EXPECT_EQ(stdext::to_string(uint16(65535)), "65535");
    // Streamed directly, a byte-sized integer would come out as a character.
    EXPECT_EQ(stdext::to_string(uint8(200)), "200");
    EXPECT_EQ(stdext::to_string(0.5), "0.5");
    EXPECT_EQ(stdext::to_string(std::string("as is")), "as is");
}

TEST(Cast, SafeCastThrowsNamingBothTypes)
{
    try {
        stdext::safe_cast<int>(std::string("twelve"));
        // Reached only if the cast did not throw. An exception of another type is not caught here
        // and fails the test too.
        FAIL() << "no exception";
    } catch (const stdext::cast_exception& e) {
        EXPECT_STREQ(e.what(), "failed to cast value of type 'std::string' to type 'int'");
    }
    // The right words for a bool are true and false, so "yes" fails like any other text.
    EXPECT_THROW(stdext::from_string<bool>("yes"), stdext::cast_exception);
    EXPECT_EQ(stdext::from_string<int>("-7"), -7);
    EXPECT_EQ(stdext::safe_cast<unsigned int>("15"), 15u) << "C text converts like a string";

    // A cast failure is one of the framework's errors.
    EXPECT_THROW(stdext::from_string<double>("x"), stdext::exception);
}

TEST(Cast, CastExceptionMessage)
{
    // The source type comes first and the target second, the order in which the message names
    // them.
    const stdext::cast_exception e = stdext::cast_exception::of<std::string, unsigned int>();
    EXPECT_STREQ(e.what(), "failed to cast value of type 'std::string' to type 'unsigned int'");
    const stdext::cast_exception copy = e;
    EXPECT_STREQ(copy.what(), e.what());
}

TEST(Cast, UnsafeCastReportsOnStandardError)
{
    struct Case
    {
        const char* text;
        int fallback;
        int expected;
        const char* stderrText;
    };
    // The fallback 5 differs from what the text would give, so the returned value tells which path
    // was taken. In the last row fallback and expected are both 0, and only the printed line
    // reveals the failure.
    const Case cases[] = {
        {"12", 5, 12, ""},
        {"1 2", 5, 5, "CAST ERROR: failed to cast value of type 'std::string' to type 'int'\n"},
        {"abc", 0, 0, "CAST ERROR: failed to cast value of type 'std::string' to type 'int'\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int v = stdext::unsafe_cast<int>(std::string(c.text), c.fallback);
        // Capturing must end before the next round starts a new one.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
    }

    testing::internal::CaptureStderr();
    // Without a fallback argument the result is a zero value.
    EXPECT_EQ(stdext::unsafe_cast<unsigned int>(std::string("-x")), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CAST ERROR: failed to cast value of type 'std::string' to type 'unsigned int'\n");

    testing::internal::CaptureStderr();
    // The conversion succeeds, so neither the fallback nor any output may appear.
    EXPECT_EQ(stdext::unsafe_cast<std::string>(true, std::string("unused")), "true");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {
struct Throwing
{
};
// Throws straight out of the operator instead of setting a fail state on the stream, so
// unsafe_cast meets an exception that does not stand for a failed conversion and must let it pass.
std::istream& operator>>(std::istream&, Throwing&)
{
    throw std::runtime_error("not a cast failure");
}
} // namespace

TEST(Cast, UnsafeCastPassesOtherExceptionsThrough)
{
    EXPECT_THROW(stdext::unsafe_cast<Throwing>(std::string("x")), std::runtime_error);
}

// A class of the global namespace, as the script-visible classes are.
class DemangleProbe
{
};

namespace demangle_probe {
class Widget
{
public:
    // A virtual function is what makes typeid on a reference look up the object's real class.
    // Without it the last check of the Demangle test would give Widget, the declared type.
    virtual ~Widget() = default;
};
class Button : public Widget
{
};
template<typename T> class Box
{
};
} // namespace demangle_probe

TEST(Demangle, TypeAndClassNames)
{
    EXPECT_EQ(stdext::demangle_class<DemangleProbe>(), "DemangleProbe");
    EXPECT_EQ(stdext::demangle_class<stdext::cast_exception>(), "stdext::cast_exception");
    EXPECT_EQ(stdext::demangle_class<demangle_probe::Box<int>>(), "demangle_probe::Box<int>");
    EXPECT_EQ(stdext::demangle_type<int>(), "int");
    EXPECT_EQ(stdext::demangle_type<unsigned int>(), "unsigned int");
    EXPECT_EQ(stdext::demangle_type<std::string>(), "std::string");

    // The dynamic class of an object, as LuaObject::getClassName needs it.
    const demangle_probe::Button button;
    const demangle_probe::Widget& widget = button;
    EXPECT_EQ(stdext::demangle_class_name(typeid(widget)), "demangle_probe::Button");
}

TEST(Exception, CarriesItsMessage)
{
    try {
        // Caught below as std::exception, so handlers that know only the standard base class can
        // read the message.
        stdext::throw_exception("disk on fire");
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "disk on fire");
    }
    const stdext::exception original("kept");
    const stdext::exception copy = original;
    EXPECT_STREQ(copy.what(), "kept");
}
