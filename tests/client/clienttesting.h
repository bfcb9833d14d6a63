#pragma once

#include "appearancefiles.h"
#include "support/core/resourcetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The client's test fixture: a fresh Lua state with the game's script
// interface, g_things initialised, the log recorded, and g_game, g_things and
// g_sprites back to their start afterwards.
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The lines logged so far (the logger hands them over at a dispatcher poll).
    const std::vector<std::string>& logLines();
    // The client version and features 18, 56, 59 and 71 as the layout says.
    static void useLayout(const appearance::Layout& layout);
    // Steps the loop's clock to the millisecond and runs what became due.
    static void stepClockTo(ticks_t millis);

    void runLua(const std::string& code);
    std::string evalLua(const std::string& expression);

    std::vector<std::string> m_logs;
};

// The same with the resource manager started over a temporary directory
// mounted as the data root, for files read through it.
class ClientFilesTest : public ClientTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bytes at the virtual path, enciphered as the release tools
    // do: data and sprite files with the build's thing key, others with the
    // general one.
    void writeEnciphered(const std::string& path, const std::string& plain);

    TempDir tmp;
    std::string m_root;
};

// The same with the window and graphics open (skipped without a display) and
// the painter reset, for the tests that draw things: textures need the
// context. loadThings writes the item-type data and sprite files and loads them.
class ClientThingsTest : public ClientFilesTest
{
protected:
    void SetUp() override;

    void loadThings(const appearance::Dat& dat, const appearance::Spr& spr,
                    const appearance::Layout& layout = appearance::Layout{1090, false, true});
};
