#include <framework/stdext/time.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {
// Seconds since this process started, as the kernel counts them.
double processAgeSeconds()
{
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22)
            startTicks = std::stoull(field);
    }
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    return uptime - double(startTicks) / double(::sysconf(_SC_CLK_TCK));
}
} // namespace

TEST(ProcessClock, CountsFromProcessStart)
{
    const ticks_t micros = stdext::micros();
    const double age = processAgeSeconds();
    EXPECT_GE(micros, 0);
    // The kernel counts in clock ticks; allow one tick and some scheduling.
    EXPECT_LE(double(micros) / 1e6, age + 0.05);
}

TEST(ProcessClock, IsMonotonicAndSleepsAtLeastTheAskedTime)
{
    const ticks_t before = stdext::micros();
    const ticks_t beforeMs = stdext::millis();
    stdext::millisleep(3);
    const ticks_t middle = stdext::micros();
    stdext::microsleep(500);
    const ticks_t after = stdext::micros();
    EXPECT_GE(middle - before, 3000);
    EXPECT_GE(after - middle, 500);
    EXPECT_GE(stdext::millis() - beforeMs, 3);
    EXPECT_LE(stdext::millis(), stdext::micros() / 1000);
}
