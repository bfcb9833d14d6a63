// Loading the server's item list of a full game: a QZB file of 40,000 items
// through g_things beside reading its bytes and beside the least a QZB reader
// must do (the bytes read into memory and every item node's data collected by
// a bare node-tree walk), and the items XML file of the same items beside
// reading and parsing that document with TinyXML alone. The ratio rows
// alternate the two in one run (ours / peer).
#include "benchclient.h"
#include "benchratio.h"
#include "qzbfiles.h"

#include <client/game.h>
#include <client/gamebindings.h>
#include <client/thingtypemanager.h>
#include <framework/core/binarytree.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

constexpr int ItemCount = 40000;

std::string makeQzb()
{
    qzb::File file;
    file.items = qzb::numberedItems(ItemCount);
    for (int i = 0; i < ItemCount; ++i) {
        qzb::Item& item = file.items[i];
        item.category = static_cast<uint8>(i % 16);
        if (i % 7 == 0)
            item.attrs.push_back(qzb::writable());
        // Kinds the client does not keep: weight and speed.
        if (i % 3 == 0)
            item.attrs.push_back(qzb::Attr{20, std::string(4, '\x11'), -1});
        if (i % 5 == 0)
            item.attrs.push_back(qzb::Attr{26, std::string(2, '\x22'), -1});
    }
    return qzb::qzbFile(file);
}

std::string makeItemsXml()
{
    static const char* const kinds[] = {"weaponType", "ammoType", "armor", "charges", "type"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<items>\n";
    for (int i = 0; i < ItemCount; ++i) {
        const int id = 100 + i;
        // Every hundredth id starts a range of ten ids named by one element.
        if (i % 100 == 0 && i + 10 <= ItemCount) {
            xml += "\t<item fromid=\"" + std::to_string(id) + "\" toid=\"" + std::to_string(id + 9) +
                   "\" article=\"a\" name=\"wall " + std::to_string(id) + "\" />\n";
            i += 9;
            continue;
        }
        xml += "\t<item id=\"" + std::to_string(id) + "\" article=\"a\" name=\"thing number " + std::to_string(id) +
               "\">\n";
        xml += "\t\t<attribute key=\"weight\" value=\"" + std::to_string(100 + i % 900) + "\" />\n";
        xml += "\t\t<attribute key=\"description\" value=\"It is thing " + std::to_string(id) + ".\" />\n";
        xml += std::string("\t\t<attribute key=\"") + kinds[i % 5] + "\" value=\"door\" />\n";
        xml += "\t</item>\n";
    }
    return xml + "</items>\n";
}

// The generated files, written once for the whole process.
struct MapFiles
{
    MapFiles()
    {
        dir = benchclient::dir();
        qzbBytes = makeQzb();
        std::ofstream(dir + "/items.qzb", std::ios::binary) << qzbBytes;
        std::ofstream(dir + "/items.xml", std::ios::binary) << makeItemsXml();
    }

    std::string dir;
    std::string qzbBytes;
};

MapFiles& bench()
{
    static MapFiles instance;
    return instance;
}

// The managers the loaders need, for one benchmark: the benchmarks after it in
// the same process find the Lua state and the resource manager as they were.
struct MapFilesRuntime
{
    MapFilesRuntime() : session(appearance::Layout{1090})
    {
        bench();
        if (!g_things.loadQzb("/items.qzb") || !g_things.loadXml("/items.xml"))
            std::abort();
    }

    benchclient::Session session;
};

void loadQzb()
{
    if (!g_things.loadQzb("/items.qzb"))
        std::abort();
}

void loadXml()
{
    if (!g_things.loadXml("/items.xml"))
        std::abort();
}

std::string readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// The bytes through the same file system, and the node data of every item
// collected, nothing interpreted.
std::size_t walkQzb()
{
    const FileStreamPtr fin = g_resources.openFile("/items.qzb");
    fin->cache();
    fin->getU32();
    const BinaryTreePtr root = fin->getBinaryTree();
    std::size_t readable = root->canRead();
    for (const BinaryTreePtr& node : root->getChildren())
        readable += node->canRead();
    return readable;
}

std::size_t parseXml(const std::string& file)
{
    TiXmlDocument doc;
    doc.Parse(readBytes(file).c_str());
    if (doc.Error())
        std::abort();
    return doc.FirstChildElement() != nullptr;
}

void BM_MapFiles_LoadQzb(benchmark::State& state)
{
    MapFilesRuntime runtime;
    for (auto _ : state)
        loadQzb();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench().qzbBytes.size()));
}

void BM_MapFiles_ReadQzbBytes(benchmark::State& state)
{
    const std::string file = bench().dir + "/items.qzb";
    for (auto _ : state)
        benchmark::DoNotOptimize(readBytes(file));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench().qzbBytes.size()));
}

void BM_MapFiles_WalkQzbTree(benchmark::State& state)
{
    MapFilesRuntime runtime;
    for (auto _ : state)
        benchmark::DoNotOptimize(walkQzb());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench().qzbBytes.size()));
}

void BM_MapFiles_LoadQzbVsTreeWalkRatio(benchmark::State& state)
{
    MapFilesRuntime runtime;
    ratioRow(state, loadQzb, [] { benchmark::DoNotOptimize(walkQzb()); });
}

void BM_MapFiles_LoadItemsXml(benchmark::State& state)
{
    MapFilesRuntime runtime;
    for (auto _ : state)
        loadXml();
}

void BM_MapFiles_ParseItemsXmlWithTinyXml(benchmark::State& state)
{
    const std::string file = bench().dir + "/items.xml";
    for (auto _ : state)
        benchmark::DoNotOptimize(parseXml(file));
}

void BM_MapFiles_LoadItemsXmlVsTinyXmlParseRatio(benchmark::State& state)
{
    MapFilesRuntime runtime;
    const std::string file = bench().dir + "/items.xml";
    ratioRow(state, loadXml, [&] { benchmark::DoNotOptimize(parseXml(file)); });
}

} // namespace

BENCHMARK(BM_MapFiles_LoadQzb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_ReadQzbBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_WalkQzbTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_LoadQzbVsTreeWalkRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_MapFiles_LoadItemsXml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_ParseItemsXmlWithTinyXml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_LoadItemsXmlVsTinyXmlParseRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
