// Loading the appearance of a full game: an item-type data file of 40,000
// items and 1,500 creatures, and a sprite file of 150,000 sprites, each
// through its manager (deciphering and reading) beside reading and
// deciphering the same bytes with OpenSSL's EVP interface, the least any
// loader must do; the ratio rows alternate the two in one run (ours / peer).
// Decoding every sprite runs beside a loop that writes the same RGBA bytes.
#include "appearancefiles.h"
#include "benchclient.h"
#include "benchratio.h"

#include <client/game.h>
#include <client/spritemanager.h>
#include <client/thingtypemanager.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace appearance;

namespace {

using benchclient::Iv;
using benchclient::Key;

// Both generated files are written in this layout, and the sessions and the SprFormat below use it
// too, so writer and reader agree; a change here has to reach both sides.
const Layout s_layout{1090, true, false, true, true};

// Builds the things in memory and turns them into the file's bytes with datFile. The four lists
// are filled by category index: items at 0, creatures at 1, then 200 animated things and 100
// patterned ones.
std::string makeDat()
{
    Dat dat;
    Group item;
    item.patternX = 2, item.patternY = 2;
    Group animated;
    animated.phases = 4;
    // One pair of durations for each of the four phases; changing phases means changing this list
    // with it.
    animated.animation = Animation{true, 0, 0, {{100, 100}, {100, 150}, {100, 100}, {200, 200}}};
    dat.things[0].reserve(40000);
    // The index modulo 4 picks the kind of item, so each of the four attribute sets is given to
    // 10,000 items, interleaved: items 0, 4, 8 are grounds, items 1, 5, 9 stackable goods.
    for (int i = 0; i < 40000; ++i) {
        Thing thing;
        switch (i % 4) {
        // This case and the default one leave groups as Thing initialises it; the other two put
        // their own group in its place.
        case 0:
            thing.attrs = {{ThingAttrGround, u16(150)}, {ThingAttrMinimapColor, u16(0x81)}, {ThingAttrFullGround, ""}};
            break;
        case 1:
            thing.attrs = {{ThingAttrStackable, ""},
                           {ThingAttrPickupable, ""},
                           {ThingAttrMultiUse, ""},
                           {ThingAttrMarket, u16(1) + u16(3031) + u16(3031) + str("gold coin") + u16(0) + u16(0)}};
            thing.groups = {item};
            break;
        case 2:
            thing.attrs = {{ThingAttrNotWalkable, ""},
                           {ThingAttrLight, u16(4) + u16(206)},
                           {ThingAttrDisplacement, u16(8) + u16(8)},
                           {ThingAttrElevation, u16(8)}};
            thing.groups = {animated};
            break;
        default:
            thing.attrs = {{ThingAttrContainer, ""}, {ThingAttrPickupable, ""}, {ThingAttrCloth, u16(3)}};
            break;
        }
        // The list was reserved at its full length, so moving things in never reallocates it.
        dat.things[0].push_back(std::move(thing));
    }
    Group idle;
    // Counting the fields set here, the idle group needs 2 x 2 x 2 x 4 x 3 = 96 sprites and the
    // moving group, with 8 phases, 256.
    idle.width = 2, idle.height = 2, idle.realSize = 64, idle.layers = 2, idle.patternX = 4, idle.phases = 3;
    // Copied after the idle fields are set, so the two groups differ just in type and phases.
    Group moving = idle;
    moving.type = FrameGroupMoving;
    moving.phases = 8;
    dat.things[1].assign(1500, Thing{{}, {idle, moving}});
    dat.things[2].assign(200, Thing{{}, {animated}});
    dat.things[3].assign(100, Thing{{}, {item}});
    return datFile(dat, s_layout);
}

std::string makeSpr()
{
    // 64 pictures, each a disc of its own size and colour.
    std::vector<Picture> pictures;
    // The radius runs from 4 to 15 and repeats after 12 pictures. Around the centre (16, 16) the
    // largest disc covers 2 to 30 on both axes, so it stays inside the 32 x 32 picture.
    for (int p = 0; p < 64; ++p) {
        std::vector<uint8> rgba(4096, 0);
        const int radius = 4 + p % 12;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < radius * radius) {
                    uint8* px = &rgba[(y * 32 + x) * 4];
                    // The largest products are 63 * 4 = 252 and 31 * 8 = 248, so no colour wraps
                    // in a byte. Pixels outside the disc keep four zero bytes, which makes them
                    // transparent.
                    px[0] = uint8(p * 4), px[1] = uint8(x * 8), px[2] = uint8(y * 8), px[3] = 255;
                }
        pictures.emplace_back(std::move(rgba));
    }
    Spr spr;
    spr.sprites.reserve(150000);
    // One entry in 50 is an empty picture, 3,000 of the 150,000; the rest cycle through the 64
    // discs.
    for (int i = 0; i < 150000; ++i)
        spr.sprites.push_back(i % 50 == 49 ? Picture() : pictures[i % 64]);
    return sprFile(spr, s_layout);
}

// The peer: the file's bytes read and deciphered, nothing more.
std::size_t readAndDecipher(const std::string& file)
{
    // Opened at its end, so that tellg gives the file's size; the seek back to 0 has to come
    // before the read.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string cipher(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(cipher.data(), std::streamsize(cipher.size()));
    // EVP may write up to one block more than it was given, hence the 16 spare bytes.
    std::string plain(cipher.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, tail = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(Key.data()),
                       reinterpret_cast<const unsigned char*>(Iv.data()));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n,
                      reinterpret_cast<const unsigned char*>(cipher.data()), int(cipher.size()));
    // The final call checks the padding and writes what is left after the first n bytes. A wrong
    // key or a damaged file normally fails here and ends the run instead of giving a time.
    if (EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) != 1)
        std::abort();
    EVP_CIPHER_CTX_free(ctx);
    return std::size_t(n + tail);
}

// The generated files, written once for the whole process.
struct AppearanceFiles
{
    AppearanceFiles()
    {
        dir = benchclient::dir();
        benchclient::writeThingFile("/items.kdpx", makeDat());
        // The sprite bytes are also kept in memory, because the decoding benchmark reads them
        // directly without loading the file.
        sprContent = makeSpr();
        benchclient::writeThingFile("/sprites.kspx", sprContent);
    }

    std::string dir;
    std::string sprContent;
};

AppearanceFiles& bench()
{
    // Built on the first call and shared by later ones, so whichever benchmark runs first pays for
    // generating the files.
    static AppearanceFiles instance;
    return instance;
}

void loadDat()
{
    // The name goes in without the extension it was written with. A failed load aborts, so it
    // can't pass for a fast one.
    if (!g_things.loadDat("/items"))
        std::abort();
}

void loadSpr()
{
    if (!g_sprites.loadSpr("/sprites"))
        std::abort();
}

void BM_Appearance_LoadDat(benchmark::State& state)
{
    // Called before the loop so that generating the files is not timed.
    bench();
    benchclient::Session session(s_layout);
    for (auto _ : state)
        loadDat();
}

void BM_Appearance_ReadAndDecipherDat(benchmark::State& state)
{
    // Taking the path also builds the files if no benchmark has done so yet. The peer uses no
    // manager, so no session is opened.
    const std::string file = bench().dir + "/items.kdpx";
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndDecipher(file));
}

void BM_Appearance_LoadDatVsDecipherRatio(benchmark::State& state)
{
    bench();
    benchclient::Session session(s_layout);
    const std::string file = bench().dir + "/items.kdpx";
    // Ours goes first and the peer second; the order decides which way up the ratio stands.
    ratioRow(state, loadDat, [&] { benchmark::DoNotOptimize(readAndDecipher(file)); });
}

void BM_Appearance_LoadSpr(benchmark::State& state)
{
    bench();
    benchclient::Session session(s_layout);
    for (auto _ : state)
        loadSpr();
}

void BM_Appearance_ReadAndDecipherSpr(benchmark::State& state)
{
    const std::string file = bench().dir + "/sprites.kspx";
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndDecipher(file));
}

void BM_Appearance_LoadSprVsDecipherRatio(benchmark::State& state)
{
    bench();
    benchclient::Session session(s_layout);
    const std::string file = bench().dir + "/sprites.kspx";
    ratioRow(state, loadSpr, [&] { benchmark::DoNotOptimize(readAndDecipher(file)); });
}

// Every sprite decoded into one picture buffer.
void decodeAll(const SprHeader& header, const SprFormat& format, std::vector<uint8>& rgba)
{
    // Sprite ids start at 1 and the last one equals the count, so the bound is inclusive.
    for (uint32 id = 1; id <= header.spritesCount; ++id) {
        std::memset(rgba.data(), 0, rgba.size());
        benchmark::DoNotOptimize(decodeSprite(bench().sprContent, header, format, id, rgba.data()));
    }
}

// The same pictures written from ready RGBA bytes.
void writeAll(const std::vector<std::vector<uint8>>& pictures, uint32 count, std::vector<uint8>& rgba)
{
    for (uint32 id = 1; id <= count; ++id) {
        // The copy below overwrites the whole buffer, but the clearing stays so that both sides
        // pay for it.
        std::memset(rgba.data(), 0, rgba.size());
        std::memcpy(rgba.data(), pictures[id % pictures.size()].data(), rgba.size());
        benchmark::DoNotOptimize(rgba.data());
    }
}

void BM_Appearance_DecodeEverySpriteVsWritingItsBytesRatio(benchmark::State& state)
{
    const SprFormat format{s_layout.u32Sprites, s_layout.alpha};
    const SprHeader header = readSprHeader(bench().sprContent, format);
    std::vector<std::vector<uint8>> pictures(64, std::vector<uint8>(4096));
    // Ids 1 to 64 are decoded once, before timing, so the peer's loop just copies finished bytes.
    // Each buffer holds 32 * 32 * 4 = 4096 bytes, the length writeAll copies.
    for (std::size_t p = 0; p < pictures.size(); ++p)
        decodeSprite(bench().sprContent, header, format, uint32(p + 1), pictures[p].data());
    std::vector<uint8> rgba(4096);
    ratioRow(
        state, [&] { decodeAll(header, format, rgba); }, [&] { writeAll(pictures, header.spritesCount, rgba); });
    // One pass over the sprites counts per iteration: five iterations of 150,000 make 750,000
    // items.
    state.SetItemsProcessed(int64_t(state.iterations()) * header.spritesCount);
}

} // namespace

// Wall-clock time is used because time spent waiting for the file belongs to a load.
BENCHMARK(BM_Appearance_LoadDat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Appearance_ReadAndDecipherDat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Appearance_LoadDatVsDecipherRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Appearance_LoadSpr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Appearance_ReadAndDecipherSpr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Appearance_LoadSprVsDecipherRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Appearance_DecodeEverySpriteVsWritingItsBytesRatio)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
