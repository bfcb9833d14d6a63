/*
 * Compares the memory size and system name that g_platform reports with what /proc says on the
 * same machine.
 */
#include <framework/platform/platform.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(Platform, TotalSystemMemoryIsWhatTheKernelCounts)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key, unit;
    uint64 kib = 0;
    // Stops with the MemTotal line still in the variables; its 16 kB, say, would be 16384 bytes.
    while (meminfo >> key >> kib >> unit && key != "MemTotal:") {
    }
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(g_platform.getTotalSystemMemory(), kib * 1024);
}

TEST(Platform, OsNameOfThisMachineNamesItsKernel)
{
    std::ifstream file("/proc/sys/kernel/osrelease");
    std::string release;
    std::getline(file, release);
    ASSERT_FALSE(release.empty());
    EXPECT_NE(g_platform.getOSName().find("(kernel " + release + ")"), std::string::npos) << g_platform.getOSName();
}
