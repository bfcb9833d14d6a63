#pragma once

// What the targets that read data files share: the resource manager over a
// write directory of the run's own, with cipher machines of the targets' own
// key material (the corpus is enciphered with the same bytes, so it does not
// depend on the build's), and a logger that neither prints nor keeps lines.

#include "fuzzcheck.h"

#include <framework/core/logger.h>
#include <framework/core/machine.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/leakcheck.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace fuzzresources {

// Bytes 0x00..0x1F and 0x20..0x2F serve the general files, 0x40..0x5F and
// 0x60..0x6F the sprite and item-type files; fuzz/make_corpus.py uses the same.
inline std::string counting(int first, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>(first + i);
    return bytes;
}

inline std::filesystem::path& writeDir()
{
    static std::filesystem::path dir;
    return dir;
}

// Once per process (from LLVMFuzzerInitialize): PhysFS started, a fresh write directory mounted, the
// machines registered, the log lines silenced.
inline void start()
{
    static const bool started = [] {
        // Every input logs; printing it all would be most of a run's time.
        // KESTRUNE_FUZZ_VERBOSE=1 shows the lines, to see what a corpus file reaches.
        if (!std::getenv("KESTRUNE_FUZZ_VERBOSE"))
            std::cout.rdbuf(nullptr);
        check(g_resources.init(nullptr), "PhysFS starts");
        char dir[] = "/tmp/kestrune-fuzz-XXXXXX";
        check(mkdtemp(dir) != nullptr, "a write directory is made");
        writeDir() = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(writeDir(), ec);
        });
        check(g_resources.setWriteDir(dir), "the write directory is mounted");
        // The logger keeps its last lines. Filled up front (with lines long
        // enough to own memory), it frees one for each an input adds instead
        // of growing, which libFuzzer would take for a possible leak and
        // check for after every input.
        for (int i = 0; i < Logger::MaxLogHistory; ++i)
            g_logger.debug("the fuzz target's own line, dropped as the input's come in");
        g_logger.clearServerLogs();
        g_resources.addMachine(counting(0x00, Machine::KeySize), counting(0x20, Machine::IvSize),
                               Machine::GeneralFiles);
        g_resources.addMachine(counting(0x40, Machine::KeySize), counting(0x60, Machine::IvSize), Machine::ThingFiles);
        return true;
    }();
    (void)started;
}

// The Lua runtime as well, closed when the process ends.
inline void startLua()
{
    start();
    {
        // The Lua state keeps the native objects of its bindings in memory
        // of its own, which the leak checker does not scan: while the state
        // lives they would look lost.
        stdext::leak_check_pause pause;
        g_lua.init();
    }
    std::atexit([] { g_lua.terminate(); });
}

// The logger keeps a copy of every line for the server log until it is
// asked for it; over a long run that copy alone would fill the memory.
inline void endInput()
{
    g_logger.clearServerLogs();
}

// Removes what an input left in the write directory (kept-aside files).
inline void clearWriteDir()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(writeDir(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

// Stores plain bytes enciphered, as the data directory holds its files.
inline void writeData(const std::string& path, const std::string& plain)
{
    check(g_resources.writeCipheredFileContents(path, plain), "a data file is written");
}

} // namespace fuzzresources
