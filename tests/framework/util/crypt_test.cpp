#include <framework/stdext/logsink.h>
#include <framework/util/crypt.h>

#include <gtest/gtest.h>
#include <support/capture.h>
#include <support/tempdir.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Holds what the bottom layer logs while a test runs.
class LogLines
{
public:
    LogLines() : m_previous(stdext::set_log_sink(&LogLines::record)) { lines().clear(); }
    ~LogLines() { stdext::set_log_sink(m_previous); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }

private:
    static void record(Fw::LogLevel level, const std::string& message)
    {
        lines().push_back((level == Fw::LogError ? "error: " : "other: ") + message);
    }
    stdext::log_sink m_previous;
};

// The system's base64 tool over the given bytes; decode with "-d".
std::string coreutilsBase64(const std::string& input, const std::string& options)
{
    TempDir dir;
    std::ofstream(dir.path() / "input", std::ios::binary) << input;
    return commandOutput("base64 " + options + " '" + dir.file("input") + "'");
}

} // namespace

TEST(Base64, KnownValues)
{
    struct Case
    {
        std::string decoded;
        const char* encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xff\xff\xff", "////"},
        {"\xfb\xef\xbe", "++++"},
        {std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b\x71\xd7"
                     "\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3"
                     "\xdf\xbf",
                     48),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
    };
    LogLines log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(g_crypt.base64Encode(c.decoded), c.encoded);
        EXPECT_EQ(g_crypt.base64Decode(c.encoded), c.decoded);
    }
    EXPECT_TRUE(LogLines::lines().empty());
}

TEST(Base64, AgreesWithCoreutilsOnRandomBytes)
{
    std::mt19937 random(20240611);
    LogLines log;
    for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 57u, 58u, 59u, 1000u, 65537u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xFF);
        const std::string encoded = g_crypt.base64Encode(bytes);
        EXPECT_EQ(encoded, coreutilsBase64(bytes, "-w0"));
        EXPECT_EQ(g_crypt.base64Decode(encoded), bytes);
        EXPECT_EQ(coreutilsBase64(encoded, "-d"), bytes);
    }
    EXPECT_TRUE(LogLines::lines().empty());
}

TEST(Base64, MalformedText)
{
    struct Case
    {
        const char* encoded;
        std::string decoded;
        const char* logged;
    };
    const Case cases[] = {
        {"Zg", "", "error: Invalid base64 length!"},
        {"Zm9vY", "", "error: Invalid base64 length!"},
        {"Z===", "", "error: Invalid padding in base64!"},
        {"====", "", "error: Invalid padding in base64!"},
        {"Zg==Zm8=", "", "error: Invalid padding in base64!"},
        {"Zm9vZ===", "", "error: Invalid padding in base64!"},
        // Outside the alphabet counts as 0 and the group still gives its bytes.
        {"Zm9*", "fo@", "error: Invalid character in base64!"},
        {"*m9v",
         "\x02"
         "oo",
         "error: Invalid character in base64!"},
        {"Zm9v\n\n\n\n", std::string("foo\0\0\0", 6), "error: Invalid character in base64!"},
        // Padding ends the text where it stands at the end.
        {"Zm9vZg=x", "foof", nullptr},
        {"Zm=v", "f", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        LogLines log;
        EXPECT_EQ(g_crypt.base64Decode(c.encoded), c.decoded);
        if (c.logged) {
            EXPECT_EQ(LogLines::lines(), std::vector<std::string>{c.logged});
        } else {
            EXPECT_TRUE(LogLines::lines().empty());
        }
    }
}
