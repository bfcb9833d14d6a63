// Writes the seed corpora of the data-file and sprite-file fuzz targets with
// the tests' file writers: appearance_corpus <fuzz/corpus>. Each file is the
// layout byte the targets read first, then the file.
#include "../../fuzz/appearancelayout.h"
#include "../client/appearancefiles.h"

#include <client/const.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace appearance;

namespace {

std::filesystem::path s_root;

// Reads s_root, so main has to set it first. An existing seed of the same name is overwritten,
// while other files in the folder stay.
void put(const std::string& dir, const std::string& name, uint8_t layoutByte, const std::string& bytes)
{
    std::filesystem::create_directories(s_root / dir);
    std::ofstream(s_root / dir / name, std::ios::binary) << static_cast<char>(layoutByte) << bytes;
}

Dat richDat(const Layout& layout)
{
    Dat dat;
    Group animated;
    animated.phases = 3;
    animated.animation = Animation{false, -1, -1, {{100, 200}, {50, 50}, {1, 1}}};
    Group big;
    big.width = 2, big.height = 2, big.realSize = 64, big.layers = 2, big.patternX = 4, big.patternY = 2;
    Group moving;
    moving.type = FrameGroupMoving;
    moving.phases = 2;
    // A negative code means that this version's file format has no such attribute, and attribute 0
    // is written instead. Its payload is two 16-bit values from version 755 on and empty before.
    const int displacement = fileCodeOf(ThingAttrDisplacement, layout.version) >= 0 ? ThingAttrDisplacement : 0;
    dat.things[0] = {
        Thing{{{ThingAttrGround, u16(150)}, {ThingAttrMinimapColor, u16(0x81)}}},
        Thing{{{ThingAttrMarket, u16(1) + u16(2) + u16(3) + str("Sword") + u16(4) + u16(5)},
               {ThingAttrLight, u16(7) + u16(215)},
               {displacement, layout.version >= 755 ? u16(8) + u16(8) : ""}},
              {animated}},
        Thing{{{ThingAttrWritable, u16(100)}, {ThingAttrElevation, u16(16)}}, {big}},
    };
    dat.things[1] = {Thing{{}, {Group(), moving}}};
    dat.things[2] = {Thing{{}, {animated}}};
    dat.things[3] = {Thing{}};
    return dat;
}

void datCorpus()
{
    // The index goes into the layout byte and the version into the writer, so both have to name
    // the same layout, or the target would read the file with the wrong one.
    const struct
    {
        int index, version;
    } bands[] = {{1, 740}, {2, 750}, {4, 760}, {6, 800}, {9, 900}, {11, 1090}, {12, 1099}};
    for (const auto& band : bands) {
        for (int features = 0; features < 2; ++features) {
            const bool on = features == 1;
            const Layout layout{band.version, on, false, on, on};
            const std::string name = std::to_string(band.version) + (on ? "_features" : "");
            put("dat", name, fuzzlayout::datByte(band.index, on, on, on), datFile(richDat(layout), layout));
        }
    }
    const Layout modern{1090, true, false, true, true};
    // Has to describe the same layout as modern. The damaged files below carry this byte, so a
    // target gets past the layout choice and reaches the damage.
    const uint8_t modernByte = fuzzlayout::datByte(11, true, true, true);
    const std::string whole = datFile(richDat(modern), modern);
    put("dat", "cut_in_a_record", modernByte, whole.substr(0, whole.size() / 2));

    const auto single = [&](const Thing& thing, bool creature) {
        Dat dat;
        dat.things[creature ? 1 : 0] = {thing};
        return datFile(dat, modern);
    };
    Group zero;
    zero.width = 0;
    put("dat", "zero_width", modernByte, single(Thing{{}, {zero}}, false));
    Group wide;
    wide.width = 40;
    put("dat", "oversized_width", modernByte, single(Thing{{}, {wide}}, false));
    Group huge;
    // The dimensions multiply to 32 * 32 * 255^5, about 1.1e15, while a single sprite id is
    // listed. A product held in 32 bits would wrap to a much smaller number.
    huge.width = 32, huge.height = 32, huge.layers = 255, huge.patternX = 255, huge.patternY = 255;
    huge.patternZ = 255, huge.phases = 255, huge.sprites = {1};
    put("dat", "sprite_product_past_32_bits", modernByte, single(Thing{{}, {huge}}, false));
    put("dat", "creature_without_groups", modernByte, single(Thing{{}, {}}, true));
    Group badAnimator;
    badAnimator.phases = 2;
    badAnimator.animation = Animation{true, 0, 5, {{10, 1}, {0, 0}}};
    put("dat", "bad_animator", modernByte, single(Thing{{}, {badAnimator}}, false));
    Thing many;
    many.attrs.assign(255, Attr{40, ""});
    put("dat", "255_attributes", modernByte, single(many, false));
    // All 9000 announced characters are present, so only the length itself is unusual. The next
    // seed announces 60 and supplies none.
    put("dat", "string_too_big", modernByte,
        single(Thing{{{ThingAttrMarket, u16(1) + u16(2) + u16(3) + u16(9000) + std::string(9000, 'n')}}}, false));
    put("dat", "string_past_the_end", modernByte,
        single(Thing{{{ThingAttrMarket, u16(1) + u16(2) + u16(3) + u16(60)}}, {}}, false));
    put("dat", "counts_of_65535", modernByte, u32(1) + u16(65535) + u16(65535) + u16(65535) + u16(65535) + u8(255));
}

void sprCorpus()
{
    std::vector<uint8> pattern(4096, 0);
    // Every third pixel is set, which breaks the picture into many short runs. The fourth byte
    // runs from 1 to 253, so a set pixel never has 0 there.
    for (int i = 0; i < 1024; i += 3)
        pattern[i * 4] = 200, pattern[i * 4 + 3] = static_cast<uint8>(i % 255 + 1);
    const Spr spr{7, {solidPicture(1, 2, 3), std::nullopt, pattern}};
    // Bit 0 and bit 1 switch the two layout options separately, so the four values cover each
    // combination. With bit 0 set, the seeds below write the sprite count in four bytes instead of
    // two.
    for (int byte = 0; byte < 4; ++byte) {
        const Layout layout{1090, (byte & 1) != 0, (byte & 2) != 0};
        put("spr", "sprites_" + std::to_string(byte), static_cast<uint8_t>(byte), sprFile(spr, layout));
    }
    put("spr", "count_past_the_file", 1, u32(7) + u32(0xFFFFFFFFu) + u32(0));
    // The header takes 4 + 2 = 6 bytes, so offset 6 is the start of the offset table itself and
    // offset 2 lies inside the header.
    put("spr", "offset_into_the_table", 0, u32(7) + u16(2) + u32(2) + u32(6) + std::string(16, '\x01'));
    put("spr", "offset_past_the_end", 0, u32(7) + u16(1) + u32(0xFFFFFFF0u));
    std::string longRun = u16(10) + u16(3000);
    for (int i = 0; i < 3000; ++i)
        longRun += "\x05\x06\x07";
    // Offset 10 is the first byte after the table (4 + 2 + 4). The size field is truthful, 4 +
    // 3000 * 3 = 9004, so only the pixel count is excessive.
    put("spr", "run_past_1024_pixels", 0,
        u32(7) + u16(1) + u32(10) + std::string(3, '\0') + u16(static_cast<uint32>(longRun.size())) + longRun);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    s_root = argv[1];
    datCorpus();
    sprCorpus();
    return 0;
}
