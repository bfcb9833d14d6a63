// Decoding the same PNG files to RGBA8 in memory with our codec, libpng and
// libspng (each with its checksum checks and without them) and stb_image.
// Sets: every PNG under /usr/share (mostly small icons), the largest of them,
// and one large picture stored in each format and layout. The ratio rows time all of them alternately in one loop and
// report peer time / our time (above 1: we are faster).

#include <framework/graphics/apngloader.h>

#include "support/graphics/pngtools.h"

#include <benchmark/benchmark.h>
#include <spng.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

namespace {

using pngtest::Bytes;

struct FileSet
{
    std::vector<Bytes> files;
    std::size_t pixels = 0;
};

std::vector<Bytes> systemFiles()
{
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/share", std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (!it->is_symlink(ec) && it->is_regular_file(ec) && it->path().extension() == ".png")
            paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> files;
    for (const auto& p : paths)
        files.push_back(pngtest::readFile(p));
    return files;
}

// A 1024 x 1024 picture with smooth areas, edges and noise, as screenshots
// and sprites have, stored in every colour type and both layouts.
std::vector<Bytes> formatFiles()
{
    const uint32 n = 1024;
    std::mt19937 rng(5);
    Bytes rgba(std::size_t(n) * n * 4);
    for (uint32 y = 0; y < n; ++y)
        for (uint32 x = 0; x < n; ++x) {
            uint8* p = &rgba[(std::size_t(y) * n + x) * 4];
            bool edge = ((x / 64) + (y / 64)) % 2 == 0;
            p[0] = uint8(x / 4 + (edge ? 40 : 0));
            p[1] = uint8(y / 4 + (rng() % 8));
            p[2] = uint8((x + y) / 8);
            p[3] = uint8(edge ? 255 : 128 + (x % 128));
        }
    auto convert = [&](int channels, int depth) {
        Bytes out;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            uint8 px[4] = {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
            uint8 grey = uint8((px[0] + px[1] + px[2]) / 3);
            uint8 values[4];
            int count = 0;
            if (channels <= 2)
                values[count++] = grey;
            else
                for (int c = 0; c < 3; ++c)
                    values[count++] = px[c];
            if (channels == 2 || channels == 4)
                values[count++] = px[3];
            for (int c = 0; c < count; ++c) {
                out.push_back(values[c]);
                if (depth == 16)
                    out.push_back(uint8(values[c] ^ 0x5A));
            }
        }
        return out;
    };
    Bytes palette, indexed;
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {uint8(i), uint8(255 - i), uint8(i / 2)});
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        indexed.push_back(uint8(rgba[i] ^ (rgba[i + 1] >> 3)));
    std::vector<Bytes> files;
    files.push_back(pngtest::encodeWithLibpng(n, n, {6, 8, false}, rgba));
    files.push_back(pngtest::encodeWithLibpng(n, n, {6, 8, true}, rgba));
    files.push_back(pngtest::encodeWithLibpng(n, n, {2, 8, false}, convert(3, 8)));
    files.push_back(pngtest::encodeWithLibpng(n, n, {0, 8, false}, convert(1, 8)));
    files.push_back(pngtest::encodeWithLibpng(n, n, {4, 8, false}, convert(2, 8)));
    files.push_back(pngtest::encodeWithLibpng(n, n, {6, 16, false}, convert(4, 16)));
    files.push_back(pngtest::encodeWithLibpng(n, n, {3, 8, false}, indexed, palette));
    return files;
}

std::size_t countPixels(const std::vector<Bytes>& files)
{
    std::size_t pixels = 0;
    for (const Bytes& f : files)
        if (f.size() > 24)
            pixels += std::size_t(f[16] << 24 | f[17] << 16 | f[18] << 8 | f[19]) *
                      std::size_t(f[20] << 24 | f[21] << 16 | f[22] << 8 | f[23]);
    return pixels;
}

const FileSet& fileSet(const std::string& name)
{
    static std::map<std::string, FileSet> sets;
    auto it = sets.find(name);
    if (it != sets.end())
        return it->second;
    FileSet set;
    if (name == "system")
        set.files = systemFiles();
    else if (name == "largest") {
        set.files = systemFiles();
        std::sort(set.files.begin(), set.files.end(),
                  [](const Bytes& a, const Bytes& b) { return a.size() > b.size(); });
        set.files.resize(std::min<std::size_t>(set.files.size(), 24));
    } else
        set.files = formatFiles();
    set.pixels = countPixels(set.files);
    return sets.emplace(name, std::move(set)).first->second;
}

// Each decoder returns the byte sum of what it produced, so nothing is optimised away.
std::size_t decodeOurs(const Bytes& file)
{
    PngFrames frames;
    if (load_apng(file, frames) != 0)
        return 0;
    return frames.pixels.size();
}

std::size_t decodeLibpng(const Bytes& file)
{
    pngtest::Reference ref = pngtest::decodeWithLibpng(file);
    return ref.ok ? ref.rgba.size() : 0;
}

// The same work as ours: no chunk CRC and no zlib Adler-32 computed.
std::size_t decodeLibpngUnchecked(const Bytes& file)
{
    pngtest::Reference ref = pngtest::decodeWithLibpng(file, false);
    return ref.ok ? ref.rgba.size() : 0;
}

std::size_t spngDecode(const Bytes& file, bool checkSums)
{
    spng_ctx* ctx = spng_ctx_new(checkSums ? 0 : SPNG_CTX_IGNORE_ADLER32);
    if (!checkSums)
        spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_png_buffer(ctx, file.data(), file.size());
    std::size_t size = 0;
    std::size_t result = 0;
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        std::vector<uint8> out(size);
        if (spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0)
            result = size;
    }
    spng_ctx_free(ctx);
    return result;
}

std::size_t decodeSpng(const Bytes& file)
{
    return spngDecode(file, true);
}

std::size_t decodeSpngUnchecked(const Bytes& file)
{
    return spngDecode(file, false);
}

std::size_t decodeStb(const Bytes& file)
{
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    if (!pixels)
        return 0;
    stbi_image_free(pixels);
    return std::size_t(w) * h * 4;
}

using Decoder = std::size_t (*)(const Bytes&);

std::size_t decodeAll(Decoder decoder, const FileSet& set)
{
    std::size_t bytes = 0;
    for (const Bytes& f : set.files)
        bytes += decoder(f);
    return bytes;
}

// Our codec skips each chunk's CRC and has zlib skip the Adler-32 of the
// image data (rows are counted, so a short stream is caught anyway); the
// rows say so, and each peer runs both with its checks and without them.
const char* const OursChecks = "checks chunk CRCs: no, zlib Adler-32: no";

struct NamedDecoder
{
    const char* name;
    Decoder decoder;
};
const NamedDecoder Decoders[] = {{"ours", decodeOurs},
                                 {"libpng", decodeLibpng},
                                 {"libpng_unchecked", decodeLibpngUnchecked},
                                 {"spng", decodeSpng},
                                 {"spng_unchecked", decodeSpngUnchecked},
                                 {"stb", decodeStb}};

void BM_PngDecode(benchmark::State& state, Decoder decoder, const char* setName)
{
    const FileSet& set = fileSet(setName);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeAll(decoder, set));
    state.SetItemsProcessed(int64_t(state.iterations() * set.pixels));
    state.counters["files"] = double(set.files.size());
    if (decoder == decodeOurs)
        state.SetLabel(OursChecks);
}

// Every decoder in turn in one loop; each counter is peer time / our time.
void BM_PngDecodeRatio(benchmark::State& state, const char* setName)
{
    const FileSet& set = fileSet(setName);
    constexpr std::size_t count = std::size(Decoders);
    double seconds[count] = {};
    for (auto _ : state) {
        for (std::size_t d = 0; d < count; ++d) {
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(decodeAll(Decoders[d].decoder, set));
            seconds[d] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    for (std::size_t d = 1; d < count; ++d)
        state.counters[std::string(Decoders[d].name) + "/ours"] = seconds[d] / seconds[0];
    state.SetLabel(OursChecks);
}

void registerAll()
{
    for (const char* set : {"system", "largest", "formats"}) {
        for (const auto& [name, decoder] : Decoders)
            benchmark::RegisterBenchmark((std::string("BM_PngDecode/") + set + "/" + name).c_str(), BM_PngDecode,
                                         decoder, set)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_PngDecodeRatio/") + set).c_str(), BM_PngDecodeRatio, set)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
}

const int registered = (registerAll(), 0);

} // namespace
