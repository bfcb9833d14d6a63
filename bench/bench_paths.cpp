// The map's path finders and the minimap's cache file.
//
// findPath over minimap records (seen tiles of four ground speeds, 30 %
// walls): across a 100 x 100 window, and on a 512 x 512 floor to a goal 300
// tiles away and to a walled-in goal, with a complexity of 100,000; beside
// Boost Graph's astar_search on the same grid with the same step costs,
// stopping at the goal, alternated in one run (ours / peer). "nodes" is what
// findPath created (the smallest complexity that still finds the path),
// "peer nodes" the vertices Boost examined.
//
// findAutoWalkPath on a floor of a million map tiles, one in ten a wall: the
// preparing of its node list and the search over a prepared list reported
// apart, and the search without a list as the auto-walk calls it.
//
// The cache file: writing and reading 4,000 blocks beside a bare zlib loop
// over the same 12,288-byte buffers (ours / peer); the peer's load keeps
// what it inflates, each block in a buffer of its own, as a load must.
#include "appearancefiles.h"
#include "benchclient.h"
#include "benchratio.h"

#include <client/item.h>
#include <client/map.h>
#include <client/minimap.h>
#include <client/thingtypemanager.h>
#include <framework/core/filestream.h>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <zlib.h>

#include <cmath>
#include <random>
#include <vector>

using namespace appearance;

namespace {

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    Graph;

struct FoundGoal
{
};

struct Grid
{
    int side;
    Position origin;
    std::vector<int> speed; // 0: a wall
    Graph graph;

    int at(int x, int y) const { return speed[y * side + x]; }
    std::size_t vertex(int x, int y) const { return std::size_t(y * side + x); }
};

// A free tile near the wanted one, so both ends can be stood on.
void freeNear(const Grid& grid, int& x, int& y)
{
    while (!grid.at(x, y))
        x = (x + 1) % grid.side;
}

// The start and goal moved onto free tiles; with wallGoalIn, walls all round the goal.
Grid makeGrid(int side, uint32 seed, int& sx, int& sy, int& gx, int& gy, bool wallGoalIn)
{
    Grid grid{side, Position(20000, 20000, 7), {}, Graph(std::size_t(side) * side)};
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    const int speeds[] = {100, 150, 200, 300};
    for (int i = 0; i < side * side; ++i)
        grid.speed.push_back(chance(random) < 0.3 ? 0 : speeds[random() % 4]);
    freeNear(grid, sx, sy);
    freeNear(grid, gx, gy);
    if (wallGoalIn)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx != 0 || dy != 0)
                    grid.speed[(gy + dy) * side + gx + dx] = 0;
    g_minimap.clean();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Position pos = grid.origin.translated(x, y);
            MinimapTile& tile = g_minimap.getBlock(pos).getTile(pos);
            tile.flags = grid.at(x, y) ? MinimapTile::Seen : MinimapTile::Seen | MinimapTile::NotWalkable;
            tile.speed = uint8(grid.at(x, y) ? grid.at(x, y) / 10 : 10);
        }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= side || ny >= side || !grid.at(nx, ny))
                        continue;
                    const float factor = dx != 0 && dy != 0 ? 1.5f : 1.0f;
                    boost::add_edge(grid.vertex(x, y), grid.vertex(nx, ny), float(grid.at(nx, ny)) * factor / 100.0f,
                                    grid.graph);
                }
    return grid;
}

// The peer: Boost's A* from start to goal, ending when the goal is examined;
// the vertices it examined.
std::size_t boostSearch(const Grid& grid, int sx, int sy, int gx, int gy, std::vector<float>& distance,
                        std::vector<std::size_t>& predecessor)
{
    struct Heuristic : boost::astar_heuristic<Graph, float>
    {
        Heuristic(int side, int gx, int gy) : side(side), gx(gx), gy(gy) {}
        float operator()(std::size_t v) const
        {
            return std::hypot(float(int(v) % side - gx), float(int(v) / side - gy));
        }
        int side, gx, gy;
    };
    struct Visitor : boost::default_astar_visitor
    {
        Visitor(std::size_t goal, std::size_t* examined) : goal(goal), examined(examined) {}
        void examine_vertex(std::size_t v, const Graph&)
        {
            ++*examined;
            if (v == goal)
                throw FoundGoal();
        }
        std::size_t goal;
        std::size_t* examined;
    };
    std::size_t examined = 0;
    try {
        boost::astar_search(grid.graph, grid.vertex(sx, sy), Heuristic(grid.side, gx, gy),
                            boost::predecessor_map(predecessor.data())
                                .distance_map(distance.data())
                                .visitor(Visitor(grid.vertex(gx, gy), &examined)));
    } catch (const FoundGoal&) {
    }
    return examined;
}

void pathRow(benchmark::State& state, int side, int sx, int sy, int gx, int gy, bool wallGoalIn)
{
    const Grid grid = makeGrid(side, 4119, sx, sy, gx, gy, wallGoalIn);
    const Position start = grid.origin.translated(sx, sy), goal = grid.origin.translated(gx, gy);
    const int complexity = 100000;
    std::vector<float> distance(boost::num_vertices(grid.graph));
    std::vector<std::size_t> predecessor(boost::num_vertices(grid.graph));

    const auto first = g_map.findPath(start, goal, complexity, 0);
    const std::size_t peerNodes = boostSearch(grid, sx, sy, gx, gy, distance, predecessor);
    if (first.second == Dvk::PathResultFound) {
        // The same cost as the peer's, or the comparison means nothing.
        float cost = 0;
        Position pos = start;
        for (Dvk::Direction direction : first.first) {
            pos = pos.translatedToDirection(direction);
            cost += float(grid.at(pos.x - grid.origin.x, pos.y - grid.origin.y)) *
                    (direction >= Dvk::NorthEast ? 1.5f : 1.0f) / 100.0f;
        }
        if (std::fabs(cost - distance[grid.vertex(gx, gy)]) > 1e-2f * cost) {
            state.SkipWithError("findPath and astar_search disagree");
            return;
        }
        int low = 1, high = complexity;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (g_map.findPath(start, goal, middle, 0).second == Dvk::PathResultFound)
                high = middle;
            else
                low = middle + 1;
        }
        state.counters["nodes"] = low;
        state.counters["steps"] = double(first.first.size());
    } else {
        state.counters["nodes"] = complexity;
    }
    state.counters["result"] = first.second;
    state.counters["peer nodes"] = double(peerNodes);

    ratioRow(
        state, [&] { benchmark::DoNotOptimize(g_map.findPath(start, goal, complexity, 0)); },
        [&] { benchmark::DoNotOptimize(boostSearch(grid, sx, sy, gx, gy, distance, predecessor)); });
    g_minimap.clean();
}

void BM_FindPathWindow(benchmark::State& state)
{
    pathRow(state, 100, 2, 2, 97, 97, false);
}
BENCHMARK(BM_FindPathWindow)->Unit(benchmark::kMillisecond);

void BM_FindPathFloor(benchmark::State& state)
{
    pathRow(state, 512, 100, 100, 400, 400 - 100, false);
}
BENCHMARK(BM_FindPathFloor)->Unit(benchmark::kMillisecond);

void BM_FindPathFloorUnreachable(benchmark::State& state)
{
    pathRow(state, 512, 100, 100, 400, 300, true);
}
BENCHMARK(BM_FindPathFloorUnreachable)->Unit(benchmark::kMillisecond);

// A floor of 1000 x 1000 map tiles, one in ten a wall.
struct AutoWalkBench
{
    AutoWalkBench() : session(Layout{1090})
    {
        Dat dat;
        dat.things[ThingCategoryItem].push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
        dat.things[ThingCategoryItem].push_back(appearance::Thing{{Attr{ThingAttrNotWalkable, ""}}});
        benchclient::writeThingFile("/bench_paths.kdpx", datFile(dat, Layout{1090}));
        if (!g_things.loadDat("/bench_paths"))
            std::abort();
        const ItemPtr ground = Item::create(100), wall = Item::create(101);
        std::mt19937 random(28);
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x) {
                const TilePtr& tile = g_map.createTile(Position(1000 + x, 1000 + y, 7));
                tile->addThing(ground);
                if (random() % 10 == 0)
                    tile->addThing(wall);
            }
        for (const Position& pos : {start, goals[0], goals[1]})
            g_map.getTile(pos)->removeThing(wall);
        g_map.setBaseMinimap(MinimapPtr(new Minimap));
    }
    ~AutoWalkBench()
    {
        g_map.setBaseMinimap(nullptr);
        g_map.clean();
    }

    benchclient::Session session;
    const Position start{1100, 1100, 7};
    const Position goals[2] = {{1160, 1140, 7}, {1400, 1300, 7}};
};

void BM_AutoWalkNodes(benchmark::State& state)
{
    AutoWalkBench bench;
    std::size_t nodes = 0;
    for (auto _ : state)
        nodes = g_map.makeAutoWalkNodes(bench.start, bench.goals[0])->size();
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_AutoWalkNodes)->Unit(benchmark::kMillisecond);

void BM_AutoWalkSearch(benchmark::State& state)
{
    AutoWalkBench bench;
    const Position goal = bench.goals[state.range(0)];
    const NodeList prepared = g_map.makeAutoWalkNodes(bench.start, goal);
    PathFindResultPtr result;
    for (auto _ : state) {
        state.PauseTiming();
        const NodeList nodes = std::make_shared<std::vector<Node>>(*prepared);
        state.ResumeTiming();
        result = g_map.findAutoWalkPath(bench.start, goal, nodes);
    }
    state.counters["status"] = result->status;
    state.counters["steps"] = double(result->path.size());
    state.counters["complexity"] = result->complexity;
}
// 0: a goal 72 tiles away; 1: 360 tiles away, beyond what the budget reaches.
BENCHMARK(BM_AutoWalkSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// As the local player's auto-walk calls it: no list, the map's tiles taken as reached.
void BM_AutoWalk(benchmark::State& state)
{
    AutoWalkBench bench;
    const Position goal = bench.goals[state.range(0)];
    PathFindResultPtr result;
    for (auto _ : state)
        result = g_map.findAutoWalkPath(bench.start, goal);
    state.counters["status"] = result->status;
    state.counters["steps"] = double(result->path.size());
    state.counters["complexity"] = result->complexity;
}
BENCHMARK(BM_AutoWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 4,000 blocks whose tiles come in runs, as a real map's do.
struct CacheBench
{
    CacheBench()
    {
        std::mt19937 random(105);
        for (int i = 0; i < 4000; ++i) {
            const Position pos((i % 64) * 64, (i / 64) * 64, uint8(7 + i % 3));
            MinimapBlock& block = minimap.getBlock(pos);
            block.setSave();
            auto& tiles = block.getTiles();
            std::string raw;
            for (std::size_t t = 0; t < tiles.size(); ++t) {
                if (t % 7 == 0) {
                    tiles[t].color = uint8(random() % 216);
                    tiles[t].speed = uint8(10 + random() % 3 * 5);
                } else {
                    tiles[t] = tiles[t - 1];
                }
                tiles[t].flags = MinimapTile::Seen;
                raw += {char(tiles[t].flags), char(tiles[t].color), char(tiles[t].speed)};
            }
            buffers.push_back(raw);
        }
        file = minimap.writeQzmm(false);
        for (const std::string& raw : buffers) {
            std::string out(compressBound(uLong(raw.size())), '\0');
            uLongf length = out.size();
            compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                      uLong(raw.size()), 3);
            out.resize(length);
            compressed.push_back(out);
        }
    }

    Minimap minimap;
    std::vector<std::string> buffers;
    std::vector<std::string> compressed;
    std::string file;
};

void BM_QzmmSave(benchmark::State& state)
{
    CacheBench bench;
    std::string out(compressBound(MinimapBlock::TileBytes), '\0');
    ratioRow(
        state, [&] { benchmark::DoNotOptimize(bench.minimap.writeQzmm(false)); },
        [&] {
            std::string all;
            for (const std::string& raw : bench.buffers) {
                uLongf length = out.size();
                compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                          uLong(raw.size()), 3);
                all.append(out.data(), length);
            }
            benchmark::DoNotOptimize(all);
        });
    state.counters["file bytes"] = double(bench.file.size());
}
BENCHMARK(BM_QzmmSave)->Unit(benchmark::kMillisecond);

void BM_QzmmLoad(benchmark::State& state)
{
    CacheBench bench;
    ratioRow(
        state,
        [&] {
            Minimap loaded;
            benchmark::DoNotOptimize(loaded.readQzmm(FileStreamPtr(new FileStream("bench.kox", bench.file))));
        },
        [&] {
            // Every block's tiles kept, as a load keeps them.
            std::vector<std::string> blocks;
            blocks.reserve(bench.compressed.size());
            for (const std::string& block : bench.compressed) {
                std::string& tiles = blocks.emplace_back(MinimapBlock::TileBytes, '\0');
                uLongf length = tiles.size();
                uncompress(reinterpret_cast<Bytef*>(tiles.data()), &length,
                           reinterpret_cast<const Bytef*>(block.data()), uLong(block.size()));
            }
            benchmark::DoNotOptimize(blocks);
        });
}
BENCHMARK(BM_QzmmLoad)->Unit(benchmark::kMillisecond);

} // namespace
