#pragma once

// The benchmark process's one window and OpenGL context, shared by every
// benchmark that draws or makes textures: the program's own window (g_window)
// and graphics layer, brought up once on first use and kept to the end of the
// process. Making a second window in the same process is what the program
// never does, and the driver refuses a second context on it.

#include <framework/core/resourcemanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>
#include <framework/platform/platformwindow.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace benchgraphics {

constexpr int WindowSize = 512;

// False without an X display (run under xvfb-run).
inline bool open()
{
    static const bool ok = [] {
        if (!std::getenv("DISPLAY"))
            return false;
        g_window.init();
        g_window.resize(Size(WindowSize, WindowSize));
        g_graphics.init();
        g_graphics.resize(Size(WindowSize, WindowSize));
        return g_painter != nullptr;
    }();
    return ok;
}

inline const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The program's TrueType font "dejavu", loaded once from an enciphered copy of
// DejaVu Sans in a scratch data folder, as the program stores its fonts.
inline TtfFontPtr dejaVu()
{
    static TtfFontPtr font = [] {
        static const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("kestrune-bench-text-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        if (!open())
            return TtfFontPtr();
        std::ifstream in(DejaVuSans, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        g_resources.init(nullptr);
        g_resources.addBuildMachines();
        g_resources.setWriteDir(dir.string());
        g_resources.writeCipheredFileContents("/dejavu.ttf", bytes);
        g_resources.writeCipheredFileContents("/dejavu.ttffont", "Font\n  name: dejavu\n");
        g_fonts.importTTFFont("/dejavu");
        return g_fonts.getTtfFont("dejavu");
    }();
    return font;
}

} // namespace benchgraphics
