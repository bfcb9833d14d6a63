#pragma once

#include <framework/stdext/types.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

// Writers of the item-type data file and the sprite file, made from the file
// layouts themselves, for the client's tests, fuzz corpora and benchmarks.
namespace appearance {

// Little-endian field bytes.
std::string u8(uint32 v);
std::string u16(uint32 v);
std::string u32(uint32 v);
// A uint16 length and the bytes.
std::string str(const std::string& text);

// The layout switches: the client version and features 18, 56, 59 and 71.
struct Layout
{
    int version = 1090;
    bool u32Sprites = false; // 18: sprite ids and the sprite count as uint32
    bool alpha = false;      // 56: sprite pixels with an alpha byte
    bool animations = false; // 59: animator data in frame groups
    bool groups = false;     // 71: frame groups of creatures
};

// The file code that a stored attribute code is written as at a version;
// -1 when no file code of that version stands for it.
int fileCodeOf(int storedCode, int version);

struct Attr
{
    int code = 0;        // stored code, written through fileCodeOf
    std::string payload; // the payload bytes as they follow the code
    bool raw = false;    // code is a file code, written as it is
};

struct Animation
{
    bool async = true;
    int32 loopCount = 0;
    int8 startPhase = 0;
    std::vector<std::pair<uint32, uint32>> durations; // per phase: minimum, maximum
};

struct Group
{
    int type = 0; // written only for creatures with feature 71
    int width = 1, height = 1, realSize = 32;
    int layers = 1, patternX = 1, patternY = 1, patternZ = 1, phases = 1;
    std::optional<Animation> animation; // written when phases > 1 and feature 59
    // Written as given; empty means the ids 1, 2, ... of the grid's size.
    std::vector<uint32> sprites;
};

struct Thing
{
    std::vector<Attr> attrs;
    std::vector<Group> groups{Group()};
};

struct Dat
{
    uint32 signature = 0x4A10C7E2;
    // Items from id 100, the other categories from id 1; the count written
    // for a category is its last id.
    std::array<std::vector<Thing>, 4> things;
};

// The record of one thing: attributes, 255, frame groups.
std::string thingRecord(const Thing& thing, bool creature, const Layout& layout);
std::string datFile(const Dat& dat, const Layout& layout);

// One 32 x 32 picture, RGBA from the top-left; nullopt is an empty sprite.
typedef std::optional<std::vector<uint8>> Picture;
std::vector<uint8> solidPicture(uint8 r, uint8 g, uint8 b, uint8 a = 255);

struct Spr
{
    uint32 signature = 0x5C3E0A91;
    std::vector<Picture> sprites; // id 1 first
};

// The runs of one picture: a transparent pixel is one whose alpha is 0.
std::string spriteRuns(const std::vector<uint8>& rgba, bool alpha);
std::string sprFile(const Spr& spr, const Layout& layout);

} // namespace appearance
