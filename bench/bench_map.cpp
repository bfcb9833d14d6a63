// The map's tile lookup over a 2048 x 2048 floor filled with grounds (about
// 4 million tiles): random getTile, add and remove of an item through the
// map, and spectators over the aware range on 1 and 8 floors; the fill
// reports the heap bytes a tile costs. Beside the lookup stand a plain
// std::unordered_map of 32 x 32 blocks with the same slot arithmetic and a
// dense array over the same keys (the bound), alternated in one run with the
// ratio reported (map / peer).
#include "appearancefiles.h"
#include "benchclient.h"
#include "benchratio.h"

#include <client/item.h>
#include <client/map.h>
#include <client/thingtypemanager.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <random>
#include <unordered_map>
#include <vector>

using namespace appearance;

namespace {

constexpr int Side = 2048;
constexpr int Lookups = 1 << 20;
constexpr uint16 GroundId = 100;
const Layout s_layout{1090};

// Spectator queries run over a 256 x 256 square of floors 8 to 15 with a
// creature on every 16th tile.
constexpr int CrowdSide = 256;

class Walker : public Creature
{
public:
    explicit Walker(uint32 id) { setId(id); }
    // The map's work alone is measured: no walks or script events.
    void onAppear() override {}
    void onDisappear() override {}
    void onPositionChange(const Position&, const Position&) override {}
};

struct MapBench
{
    // Made for one benchmark: the tiles go before its session does.
    explicit MapBench(bool crowd = false) : session(s_layout)
    {
        Dat dat;
        dat.things[ThingCategoryItem].push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
        benchclient::writeThingFile("/bench_map.kdpx", datFile(dat, s_layout));
        if (!g_things.loadDat("/bench_map"))
            std::abort();
        g_map.setAwareRange(AwareRange{10, 13, 11, 12});

        // One ground item shared by every tile: the tiles are what is measured.
        ground = Item::create(GroundId);
        const size_t before = mallinfo2().uordblks;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                g_map.createTile(Position(x, y, 7))->addThing(ground);
        bytesPerTile = double(mallinfo2().uordblks - before) / (double(Side) * Side);

        if (crowd) {
            uint32 id = 1;
            for (int z = 8; z <= 15; ++z)
                for (int y = 0; y < CrowdSide; ++y)
                    for (int x = 0; x < CrowdSide; ++x) {
                        const TilePtr& tile = g_map.createTile(Position(x, y, uint8(z)));
                        tile->addThing(ground);
                        if ((x + y * CrowdSide) % 16 == 0)
                            tile->addThing(CreaturePtr(new Walker(id++)));
                    }
        }

        std::mt19937 random(7);
        std::uniform_int_distribution<int> coordinate(0, Side - 1);
        positions.reserve(Lookups);
        for (int i = 0; i < Lookups; ++i)
            positions.emplace_back(coordinate(random), coordinate(random), 7);
    }
    ~MapBench()
    {
        g_map.clean();
        g_map.setAwareRange(AwareRange());
    }

    benchclient::Session session;
    ItemPtr ground;
    std::vector<Position> positions;
    double bytesPerTile = 0;
};

void reportFill(benchmark::State& state, const MapBench& bench)
{
    state.counters["bytes/tile"] = bench.bytesPerTile;
}

// The plain peer: one hash map of blocks keyed like the map's, slots alike.
struct PlainBlocks
{
    explicit PlainBlocks(const MapBench&)
    {
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const Position pos(x, y, 7);
                blocks[TileBlock::keyOf(pos)][TileBlock::slotOf(pos)] = g_map.getTile(pos);
            }
    }
    const TilePtr& get(const Position& pos) const
    {
        static const TilePtr none;
        const auto it = blocks.find(TileBlock::keyOf(pos));
        return it == blocks.end() ? none : it->second[TileBlock::slotOf(pos)];
    }
    std::unordered_map<uint32, std::array<TilePtr, 1024>> blocks;
};

// The bound: every tile of the floor in one array.
struct DenseTiles
{
    explicit DenseTiles(const MapBench&) : tiles(size_t(Side) * Side)
    {
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                tiles[size_t(y) * Side + x] = g_map.getTile(Position(x, y, 7));
    }
    const TilePtr& get(const Position& pos) const { return tiles[size_t(pos.y) * Side + size_t(pos.x)]; }
    std::vector<TilePtr> tiles;
};

template<typename Lookup> int64 countTiles(const std::vector<Position>& positions, const Lookup& lookup)
{
    int64 found = 0;
    for (const Position& pos : positions)
        found += bool(lookup(pos));
    benchmark::DoNotOptimize(found);
    return found;
}

int64 mapLookups(const MapBench& bench)
{
    return countTiles(bench.positions, [](const Position& pos) -> const TilePtr& { return g_map.getTile(pos); });
}

void BM_Map_GetTile(benchmark::State& state)
{
    const MapBench bench;
    for (auto _ : state)
        mapLookups(bench);
    state.SetItemsProcessed(state.iterations() * Lookups);
    reportFill(state, bench);
}

template<typename Peer> void lookupRatio(benchmark::State& state)
{
    const MapBench bench;
    const Peer peer(bench);
    ratioRow(
        state, [&] { mapLookups(bench); },
        [&] { countTiles(bench.positions, [&peer](const Position& pos) -> const TilePtr& { return peer.get(pos); }); });
    state.SetItemsProcessed(state.iterations() * Lookups);
}

void BM_Map_GetTileVsPlainBlocksRatio(benchmark::State& state)
{
    lookupRatio<PlainBlocks>(state);
}

void BM_Map_GetTileVsDenseArrayRatio(benchmark::State& state)
{
    lookupRatio<DenseTiles>(state);
}

// An item added by stack priority onto a random filled tile and taken off
// again, with the tile notification each time.
void BM_Map_AddRemove(benchmark::State& state)
{
    const MapBench bench;
    const ItemPtr item = Item::create(GroundId);
    size_t i = 0;
    for (auto _ : state) {
        const Position& pos = bench.positions[i++ & (Lookups - 1)];
        g_map.addThing(item, pos);
        g_map.removeThing(item);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Map_Spectators(benchmark::State& state)
{
    const MapBench bench(true);
    const bool multiFloor = state.range(0) > 1;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(16, CrowdSide - 16);
    int64 seen = 0;
    for (auto _ : state) {
        const Position center(coordinate(random), coordinate(random), 8);
        seen += int64(g_map.getSpectators(center, multiFloor).size());
    }
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations());
    state.counters["creatures/query"] = double(seen) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_Map_GetTile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map_GetTileVsPlainBlocksRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map_GetTileVsDenseArrayRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map_AddRemove);
BENCHMARK(BM_Map_Spectators)->Arg(1)->Arg(8);
