#include "appearancefiles.h"

#include <stdexcept>

namespace appearance {

std::string u8(uint32 v)
{
    return std::string(1, static_cast<char>(v & 0xFF));
}

std::string u16(uint32 v)
{
    return u8(v) + u8(v >> 8);
}

std::string u32(uint32 v)
{
    return u16(v) + u16(v >> 16);
}

std::string str(const std::string& text)
{
    return u16(static_cast<uint32>(text.size())) + text;
}

namespace {

// The stored code each file code stands for, per version band, as the
// format lists them.
int storedCodeOf(int file, int version)
{
    if (version >= 1000)
        return file == 16 ? 253 : file > 16 ? file - 1 : file;
    if (version >= 860)
        return file;
    if (version >= 780)
        return file == 8 ? 254 : file > 8 ? file - 1 : file;
    if (version >= 755)
        return file == 23 ? 252 : file;
    if (version >= 740) {
        static const int band740[29] = {0,  2,  3,   4,  5,  7,  6,  8,  9,  10, 11, 12, 13, 14, 15,
                                        16, 21, 252, 30, 25, 24, 21, 28, 20, 26, 17, 18, 19, 27};
        return file <= 28 ? band740[file] : file;
    }
    return file;
}

} // namespace

int fileCodeOf(int storedCode, int version)
{
    for (int file = 0; file < 255; ++file)
        if (storedCodeOf(file, version) == storedCode)
            return file;
    return -1;
}

std::string thingRecord(const Thing& thing, bool creature, const Layout& layout)
{
    std::string out;
    for (const Attr& attr : thing.attrs) {
        const int code = attr.raw ? attr.code : fileCodeOf(attr.code, layout.version);
        if (code < 0)
            throw std::invalid_argument("attribute " + std::to_string(attr.code) + " has no file code at version " +
                                        std::to_string(layout.version));
        out += u8(code) + attr.payload;
    }
    out += u8(255);

    const bool groupsWritten = creature && layout.groups;
    if (groupsWritten)
        out += u8(static_cast<uint32>(thing.groups.size()));
    for (const Group& g : thing.groups) {
        if (groupsWritten)
            out += u8(g.type);
        out += u8(g.width) + u8(g.height);
        if (g.width > 1 || g.height > 1)
            out += u8(g.realSize);
        out += u8(g.layers) + u8(g.patternX) + u8(g.patternY);
        if (layout.version >= 755)
            out += u8(g.patternZ);
        out += u8(g.phases);
        if (g.phases > 1 && layout.animations) {
            const Animation a = g.animation.value_or(Animation{true, 0, 0, {}});
            out += u8(a.async ? 0 : 1) + u32(static_cast<uint32>(a.loopCount)) + u8(static_cast<uint8>(a.startPhase));
            for (int phase = 0; phase < g.phases; ++phase) {
                const auto d = phase < int(a.durations.size()) ? a.durations[phase] : std::make_pair(100u, 100u);
                out += u32(d.first) + u32(d.second);
            }
        }
        std::vector<uint32> sprites = g.sprites;
        if (sprites.empty()) {
            const uint64 count =
                uint64(g.width) * g.height * g.layers * g.patternX * g.patternY * g.patternZ * g.phases;
            for (uint64 i = 0; i < count; ++i)
                sprites.push_back(static_cast<uint32>(i + 1));
        }
        for (uint32 id : sprites)
            out += layout.u32Sprites ? u32(id) : u16(id);
    }
    return out;
}

std::string datFile(const Dat& dat, const Layout& layout)
{
    std::string out = u32(dat.signature);
    for (int category = 0; category < 4; ++category) {
        const std::size_t first = category == 0 ? 100 : 1;
        out += u16(static_cast<uint32>(dat.things[category].empty() ? (category == 0 ? 99 : 0)
                                                                    : first + dat.things[category].size() - 1));
    }
    for (int category = 0; category < 4; ++category)
        for (const Thing& thing : dat.things[category])
            out += thingRecord(thing, category == 1, layout);
    return out;
}

std::vector<uint8> solidPicture(uint8 r, uint8 g, uint8 b, uint8 a)
{
    std::vector<uint8> rgba;
    rgba.reserve(4096);
    for (int i = 0; i < 1024; ++i)
        rgba.insert(rgba.end(), {r, g, b, a});
    return rgba;
}

std::string spriteRuns(const std::vector<uint8>& rgba, bool alpha)
{
    std::string runs;
    int pixel = 0;
    while (pixel < 1024) {
        int transparent = 0;
        while (pixel + transparent < 1024 && rgba[(pixel + transparent) * 4 + 3] == 0)
            ++transparent;
        pixel += transparent;
        std::string colours;
        int coloured = 0;
        while (pixel < 1024 && rgba[pixel * 4 + 3] != 0) {
            colours.append(reinterpret_cast<const char*>(&rgba[pixel * 4]), alpha ? 4 : 3);
            ++coloured;
            ++pixel;
        }
        // Trailing transparency needs no run: unwritten pixels stay clear.
        if (coloured == 0)
            break;
        runs += u16(transparent) + u16(coloured) + colours;
    }
    return runs;
}

std::string sprFile(const Spr& spr, const Layout& layout)
{
    const uint32 count = static_cast<uint32>(spr.sprites.size());
    std::string head = u32(spr.signature) + (layout.u32Sprites ? u32(count) : u16(count));
    std::string records;
    std::string table;
    const uint32 recordsStart = static_cast<uint32>(head.size()) + count * 4;
    for (const Picture& picture : spr.sprites) {
        if (!picture) {
            table += u32(0);
            continue;
        }
        table += u32(recordsStart + static_cast<uint32>(records.size()));
        const std::string runs = spriteRuns(*picture, layout.alpha);
        // Three bytes of colour key that readers skip.
        records += std::string("\xFF\x00\xFF", 3) + u16(static_cast<uint32>(runs.size())) + runs;
    }
    return head + table + records;
}

} // namespace appearance
