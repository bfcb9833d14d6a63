/*
 * Checks how processor and system names are extracted from text. Most inputs are recorded files
 * read through readFileHead, so the results do not depend on the machine running the tests. The
 * parsers take plain strings, and osName works on the map that parseOsRelease returns. Absent
 * information is expected to give an empty string or a shorter name, not an error.
 */
#include <framework/util/systeminfo.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The limit of 1 << 20 bytes (1 MiB) leaves ample room for a small text file. A path that cannot
// be read gives an empty string.
std::string fixture(const std::string& name)
{
    return SystemInfo::readFileHead(std::string(KESTRUNE_TEST_DATA) + "/util/" + name, 1 << 20);
}

} // namespace

TEST(SystemInfo, CpuNameIsTheFirstModelName)
{
    const struct
    {
        const char* file;
        const char* name;
    } cases[] = {
        {"cpuinfo-x86_64", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
        {"cpuinfo-armv7", "ARMv7 Processor rev 4 (v7l)"},
        {"cpuinfo-aarch64", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemInfo::cpuName(fixture(c.file)), c.name) << c.file;
    EXPECT_EQ(SystemInfo::cpuName(""), "");
    EXPECT_EQ(SystemInfo::cpuName("model name"), "");
    // A name is cut to 1023 characters, however long its line is.
    EXPECT_EQ(SystemInfo::cpuName("model name\t: " + std::string(5000, 'x')).size(), 1023u);
}

TEST(SystemInfo, OsReleaseValuesAreUnquotedAndBadLinesSkipped)
{
    const auto values = SystemInfo::parseOsRelease(fixture("os-release-quoting"));
    // The whole map is compared, so a bad line that slipped in as an extra key fails too. Escapes
    // are resolved, but $Name stays literal and is not expanded.
    const std::map<std::string, std::string> expected = {
        {"NAME", "Single Quoted Linux"},
        {"VERSION", "1.0 \"Quoted $Name\" \\ `x`"},
        {"ID", "quoting"},
    };
    EXPECT_EQ(values, expected);
    EXPECT_EQ(SystemInfo::parseOsRelease(fixture("os-release-debian")).at("PRETTY_NAME"),
              "Debian GNU/Linux 12 (bookworm)");
}

TEST(SystemInfo, OsNameTellsDistributionKernelAndWordSize)
{
    const auto debian = SystemInfo::parseOsRelease(fixture("os-release-debian"));
    const auto bare = SystemInfo::parseOsRelease(fixture("os-release-noprettyname"));
    const std::map<std::string, std::string> none;
    const struct
    {
        // Refers to the maps above without copying them, so they have to outlive the table.
        const std::map<std::string, std::string>& release;
        const char* machine;
        const char* name;
    } cases[] = {
        {debian, "x86_64", "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit"},
        {debian, "aarch64", "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit"},
        {debian, "i686", "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 32-bit"},
        {debian, "armv7l", "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 32-bit"},
        {debian, "mips", "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)"},
        {bare, "x86_64", "Bare 7 (kernel 6.1.0-18-amd64), 64-bit"},
        {none, "x86_64", "Linux (kernel 6.1.0-18-amd64), 64-bit"},
    };
    // Without a pretty name the name and version are joined, and an empty map falls back to the
    // kernel name. An unrecognised machine drops the word size.
    for (const auto& c : cases)
        EXPECT_EQ(SystemInfo::osName(c.release, "Linux", "6.1.0-18-amd64", c.machine), c.name) << c.machine;
    EXPECT_EQ(SystemInfo::osName(none, "", "", ""), "");
}

TEST(SystemInfo, ReadFileHeadStopsAtTheLimit)
{
    EXPECT_EQ(SystemInfo::readFileHead(std::string(KESTRUNE_TEST_DATA) + "/util/cpuinfo-armv7", 9), "Processor");
    EXPECT_EQ(SystemInfo::readFileHead("/nonexistent/file", 100), "");
}
