// Loading the server's item list of a full game: a QZB file of 40,000 items
// through g_things beside reading its bytes and beside the least a QZB reader
// must do (the bytes read into memory and every item node's data collected by
// a bare node-tree walk), and the items XML file of the same items beside
// reading and parsing that document with TinyXML alone. The ratio rows
// alternate the two in one run (ours / peer).
//
// A whole 2048 x 2048 floor as a QZBM map (every tile a ground, every fifth an
// item besides) loaded into g_map and saved again, beside reading its bytes
// and a bare node-tree walk over every tile and item node; its QZCM cache
// saved and loaded beside a plain copy of the cache's bytes.
#include "benchclient.h"
#include "benchratio.h"
#include "mapfiles.h"
#include "qzbfiles.h"

#include <client/game.h>
#include <client/gamebindings.h>
#include <client/map.h>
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

// ---- the QZBM floor and its QZCM cache -----------------------------------------

constexpr uint16 FloorSize = 2048;
constexpr uint16 GroundServerId = 100, ItemServerId = 101; // client ids 100 and 101

struct Floor
{
    Floor()
    {
        bytes = qzbm::floorFile(FloorSize, 7, GroundServerId, ItemServerId, 5);
        std::ofstream(bench().dir + "/floor.qzbm", std::ios::binary) << bytes;
        using namespace appearance;
        Dat dat;
        dat.things[ThingCategoryItem].push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
        dat.things[ThingCategoryItem].push_back(appearance::Thing{});
        benchclient::writeThingFile("/floor-things.kdpx", datFile(dat, Layout{1090}));
    }

    std::string bytes;
};

Floor& floor()
{
    static Floor instance;
    return instance;
}

// The item list, the floor's data file and the floor loaded into the map; the
// map's files are written into the benchmark's directory.
struct FloorRuntime
{
    FloorRuntime()
    {
        floor();
        if (!g_things.loadDat("/floor-things") || !g_resources.setWriteDir(bench().dir))
            std::abort();
        load();
    }
    ~FloorRuntime() { g_map.clean(); }

    static void load()
    {
        if (!g_map.loadQzbm("/floor.qzbm"))
            std::abort();
    }

    MapFilesRuntime items;
};

// Every tile node and every item node of the floor visited, their data
// collected, nothing interpreted.
std::size_t walkFloor()
{
    const FileStreamPtr fin = g_resources.openFile("/floor.qzbm");
    fin->cache();
    fin->getU32();
    const BinaryTreePtr root = fin->getBinaryTree();
    std::size_t readable = root->canRead();
    for (const BinaryTreePtr& data : root->getChildren())
        for (const BinaryTreePtr& area : data->getChildren())
            for (const BinaryTreePtr& tile : area->getChildren()) {
                readable += tile->canRead();
                for (const BinaryTreePtr& item : tile->getChildren())
                    readable += item->canRead();
            }
    return readable;
}

void saveQzbm()
{
    if (!g_map.saveQzbm("/floor-saved.qzbm"))
        std::abort();
}

void saveQzcm()
{
    if (!g_map.saveQzcm("/floor.qzcm"))
        std::abort();
}

void loadQzcm()
{
    if (!g_map.loadQzcm("/floor.qzcm"))
        std::abort();
}

void copyQzcm()
{
    const std::string bytes = readBytes(bench().dir + "/floor.qzcm");
    std::ofstream(bench().dir + "/floor-copy.qzcm", std::ios::binary) << bytes;
}

int64_t qzcmSize()
{
    return static_cast<int64_t>(std::filesystem::file_size(bench().dir + "/floor.qzcm"));
}

void BM_MapFiles_LoadQzbmFloor(benchmark::State& state)
{
    FloorRuntime runtime;
    for (auto _ : state)
        FloorRuntime::load();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(floor().bytes.size()));
    state.counters["tiles"] = double(g_map.getTiles(7).size());
}

void BM_MapFiles_SaveQzbmFloor(benchmark::State& state)
{
    FloorRuntime runtime;
    for (auto _ : state)
        saveQzbm();
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(bench().dir + "/floor-saved.qzbm")));
}

void BM_MapFiles_ReadQzbmBytes(benchmark::State& state)
{
    floor();
    const std::string file = bench().dir + "/floor.qzbm";
    for (auto _ : state)
        benchmark::DoNotOptimize(readBytes(file));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(floor().bytes.size()));
}

void BM_MapFiles_WalkQzbmTree(benchmark::State& state)
{
    MapFilesRuntime runtime;
    floor();
    for (auto _ : state)
        benchmark::DoNotOptimize(walkFloor());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(floor().bytes.size()));
}

void BM_MapFiles_LoadQzbmVsTreeWalkRatio(benchmark::State& state)
{
    FloorRuntime runtime;
    ratioRow(state, FloorRuntime::load, [] { benchmark::DoNotOptimize(walkFloor()); });
}

void BM_MapFiles_SaveQzcmFloor(benchmark::State& state)
{
    FloorRuntime runtime;
    for (auto _ : state)
        saveQzcm();
    state.SetBytesProcessed(int64_t(state.iterations()) * qzcmSize());
}

void BM_MapFiles_LoadQzcmFloor(benchmark::State& state)
{
    FloorRuntime runtime;
    saveQzcm();
    for (auto _ : state)
        loadQzcm();
    state.SetBytesProcessed(int64_t(state.iterations()) * qzcmSize());
}

void BM_MapFiles_CopyQzcmBytes(benchmark::State& state)
{
    FloorRuntime runtime;
    saveQzcm();
    for (auto _ : state)
        copyQzcm();
    state.SetBytesProcessed(int64_t(state.iterations()) * qzcmSize());
}

void BM_MapFiles_LoadQzcmVsCopyRatio(benchmark::State& state)
{
    FloorRuntime runtime;
    saveQzcm();
    ratioRow(state, loadQzcm, copyQzcm);
}

void BM_MapFiles_SaveQzcmVsCopyRatio(benchmark::State& state)
{
    FloorRuntime runtime;
    saveQzcm();
    ratioRow(state, saveQzcm, copyQzcm);
}

} // namespace

BENCHMARK(BM_MapFiles_LoadQzb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_ReadQzbBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_WalkQzbTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_LoadQzbVsTreeWalkRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_MapFiles_LoadItemsXml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_ParseItemsXmlWithTinyXml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_LoadItemsXmlVsTinyXmlParseRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_MapFiles_LoadQzbmFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapFiles_SaveQzbmFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapFiles_ReadQzbmBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_WalkQzbmTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapFiles_LoadQzbmVsTreeWalkRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapFiles_SaveQzcmFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapFiles_LoadQzcmFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapFiles_CopyQzcmBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapFiles_LoadQzcmVsCopyRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapFiles_SaveQzcmVsCopyRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
