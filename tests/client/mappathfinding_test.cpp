// The map's path finders over tiles of our own item types and minimap
// records: findPath beside Boost Graph's A* on random grids, every result and
// flag, and the auto-walk search with its budget and its cut before unseen
// positions.
#include "clienttesting.h"

#include <client/creature.h>
#include <client/item.h>
#include <client/map.h>
#include <client/minimap.h>
#include <client/thingtypemanager.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace appearance;

namespace {

// The ids follow the order in which pathThings adds its items, counted from 100. An item inserted
// there without a name here would shift the ones after it to the wrong type.
enum : uint16 { Ground = 100, SlowGround, Wall, Obstacle };

// Ground and SlowGround have speeds 100 and 150, so entering the second costs half as much again.
// Wall and Obstacle are no grounds and carry just the property that closes a tile, to be put on
// top of one.
Dat pathThings()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(150)}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrNotWalkable, ""}}});
    items.push_back(appearance::Thing{{Attr{ThingAttrNotPathable, ""}}});
    return dat;
}

// A passable creature closes a tile on the way but not the goal, while a blocking one closes the
// goal too; the cases below tell the two apart. The ids differ because both get registered with
// the map.
CreaturePtr walker(uint32 id, bool passable)
{
    const CreaturePtr creature(new Creature);
    creature->setId(id);
    creature->setPassable(passable);
    return creature;
}

// Of the flags, 1 means seen, 2 not pathable and 4 not walkable. The speed is in units of ten, so
// that it fits in 8 bits: 30 stands for 300.
MinimapTile record(uint8 flags, uint8 speed)
{
    MinimapTile tile;
    tile.flags = flags;
    tile.speed = speed;
    return tile;
}

// getBlock makes the block where there is none yet, so this works on an empty minimap as well.
void setRecord(Minimap& minimap, const Position& pos, const MinimapTile& tile)
{
    minimap.getBlock(pos).getTile(pos) = tile;
}

// A grid of minimap records: seen tiles of four speeds and walls.
struct Grid
{
    // Speeds lie row by row: x = 2, y = 3 in a grid of width 10 is index 32. The function at takes
    // grid coordinates and checks no range, while inside takes a map position, so a position from
    // a path has to pass inside before its speed is looked up.
    int width, height;
    Position origin;
    std::vector<int> speed; // 0: a wall

    int at(int x, int y) const { return speed[y * width + x]; }
    bool inside(const Position& pos) const
    {
        return pos.z == origin.z && pos.x >= origin.x && pos.y >= origin.y && pos.x < origin.x + width &&
               pos.y < origin.y + height;
    }
};

// The last parameter is the chance of a wall, so 0.3 closes about three positions in ten. A speed
// is drawn only where there is no wall, so any change to the draws shifts all later grids of the
// same seed.
Grid randomGrid(std::mt19937& random, int width, int height, double walls)
{
    Grid grid{width, height, Position(3000, 5000, 7), {}};
    std::uniform_real_distribution<double> chance(0, 1);
    const int speeds[] = {100, 150, 200, 300};
    for (int i = 0; i < width * height; ++i)
        grid.speed.push_back(chance(random) < walls ? 0 : speeds[random() % 4]);
    return grid;
}

// Walls are marked as seen too, so that they are closed for being not walkable and not for being
// unseen. A speed of 150 is stored as 15.
void putOnMinimap(const Grid& grid)
{
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            setRecord(g_minimap, grid.origin.translated(x, y),
                      grid.at(x, y) ? record(1, uint8(grid.at(x, y) / 10)) : record(1 | 4, 10));
}

// The cheapest cost from start to goal by Boost Graph's A*, with the same
// step costs (the speed of the tile entered / 100, x 1.5 diagonally);
// infinity when the goal cannot be reached.
double boostCost(const Grid& grid, int sx, int sy, int gx, int gy)
{
    // Directed, because a step costs the speed of the tile it enters: going from speed 100 to 300
    // costs 3, the way back 1.
    typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                  boost::property<boost::edge_weight_t, double>>
        Graph;
    Graph graph(grid.width * grid.height);
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    // No edge leads into a wall. A diagonal step is allowed even between two walls
                    // that touch at a corner, and findPath has to permit the same for the costs to
                    // agree.
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= grid.width || ny >= grid.height ||
                        !grid.at(nx, ny))
                        continue;
                    const double factor = dx != 0 && dy != 0 ? 1.5 : 1.0;
                    boost::add_edge(y * grid.width + x, ny * grid.width + nx, grid.at(nx, ny) * factor / 100.0, graph);
                }
    // The straight-line distance never exceeds the real cost: a straight step costs at least 1 for
    // a distance of 1, a diagonal one at least 1.5 for about 1.41. This holds only while no speed
    // is below 100; with a faster tile the expected cost could come out too high.
    struct Heuristic : boost::astar_heuristic<Graph, double>
    {
        Heuristic(int width, int gx, int gy) : width(width), gx(gx), gy(gy) {}
        double operator()(std::size_t v) const { return std::hypot(double(int(v) % width - gx), int(v) / width - gy); }
        int width, gx, gy;
    };
    std::vector<double> distance(boost::num_vertices(graph));
    std::vector<std::size_t> predecessor(boost::num_vertices(graph));
    // The null visitor doesn't stop at the goal, so the search goes on through all vertices it can
    // reach. One it can't reach keeps the library's start value, the largest finite double, which
    // the caller compares with.
    boost::astar_search(graph, std::size_t(sy * grid.width + sx), Heuristic(grid.width, gx, gy),
                        boost::predecessor_map(predecessor.data())
                            .distance_map(distance.data())
                            .visitor(boost::make_astar_visitor(boost::null_visitor())));
    return distance[gy * grid.width + gx];
}

} // namespace

class PathFindingTest : public ClientFilesTest
{
protected:
    // The layout is chosen before the data file is loaded and has to be the one the file is
    // written in. loadDat gets the name without its extension.
    void SetUp() override
    {
        ClientFilesTest::SetUp();
        useLayout(Layout{1090});
        writeEnciphered("/things/items.kdpx", datFile(pathThings(), Layout{1090}));
        ASSERT_TRUE(g_things.loadDat("/things/items"));
    }
    // Map and minimap are globals that outlive a test, so tiles, base minimap, aware range and
    // centre are all reset here, before the base class takes down the rest.
    void TearDown() override
    {
        g_map.clean();
        g_map.setBaseMinimap(nullptr);
        g_map.setAwareRange(AwareRange());
        g_map.setCentralPosition(Position());
        g_minimap.clean();
        ClientFilesTest::TearDown();
    }

    // The map aware of 8 tiles around (100, 100, 7), with ground on the row
    // y = 100 from x = 92 to 108 and nothing else.
    void corridor()
    {
        // A range of 8 makes x and y from 92 to 108 known, even where no tile is. The cases rest
        // on that difference: a known position without a tile is closed, while one from 109 on is
        // unseen and can be allowed by a flag.
        g_map.clean();
        g_map.setAwareRange(AwareRange{8, 8, 8, 8});
        g_map.setCentralPosition(Position(100, 100, 7));
        for (int x = 92; x <= 108; ++x)
            g_map.addThing(Item::create(Ground), Position(x, 100, 7));
    }
};

TEST_F(PathFindingTest, FindsPathsAsCheapAsBoostAStar)
{
    std::mt19937 random(2812);
    int reached = 0, unreachable = 0;
    for (int round = 0; round < 60; ++round) {
        g_minimap.clean();
        // The sides are 10 to 29 long, so a grid has at most 841 positions and the complexity
        // limit given to findPath is far out of reach.
        const Grid grid = randomGrid(random, 10 + int(random() % 20), 10 + int(random() % 20), 0.3);
        putOnMinimap(grid);
        const int sx = int(random() % grid.width), sy = int(random() % grid.height);
        const int gx = int(random() % grid.width), gy = int(random() % grid.height);
        // Skipped, because the Boost graph has edges out of walls, and a start equal to the goal
        // has a result of its own.
        if (!grid.at(sx, sy) || (sx == gx && sy == gy))
            continue;
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Position start = grid.origin.translated(sx, sy), goal = grid.origin.translated(gx, gy);

        const auto [directions, result] = g_map.findPath(start, goal, 100000, 0);
        const double expected = boostCost(grid, sx, sy, gx, gy);
        if (expected == std::numeric_limits<double>::max() || !grid.at(gx, gy)) {
            EXPECT_EQ(result, Dvk::PathResultNoPath);
            EXPECT_TRUE(directions.empty());
            ++unreachable;
            continue;
        }
        ASSERT_EQ(result, Dvk::PathResultFound);
        Position pos = start;
        double cost = 0;
        // The path is walked and priced anew instead of being compared step by step, as several
        // paths can be equally cheap. From NorthEast on, the directions are the diagonals.
        for (Dvk::Direction direction : directions) {
            pos = pos.translatedToDirection(direction);
            ASSERT_TRUE(grid.inside(pos));
            const int speed = grid.at(pos.x - grid.origin.x, pos.y - grid.origin.y);
            ASSERT_NE(speed, 0) << "a wall entered at " << pos;
            cost += speed * (direction >= Dvk::NorthEast ? 1.5 : 1.0) / 100.0;
        }
        EXPECT_EQ(pos, goal);
        // With these speeds every cost is a multiple of 0.25, so the tolerance can't hide a dearer
        // path.
        EXPECT_NEAR(cost, expected, 1e-3);
        ++reached;
    }
    // Without these counts, a change to the random grids could leave hardly any round to compare
    // and the test would still pass.
    EXPECT_GT(reached, 20);
    EXPECT_GT(unreachable, 3);
}

TEST_F(PathFindingTest, ResultCodesAndFlags)
{
    const CreaturePtr blocker = walker(1, false);
    const CreaturePtr passer = walker(2, true);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        Position start, goal;
        int maxComplexity;
        int flags;
        Dvk::PathFindResult result;
        std::size_t steps;
    };
    const Position start(95, 100, 7), goal(99, 100, 7);
    // Puts the item on the ground midway between start and goal. The id is captured by value,
    // since the parameter is gone by the time the case runs.
    const auto onWay = [](uint16 item) { return [item] { g_map.addThing(Item::create(item), Position(97, 100, 7)); }; };
    const auto creatureAt = [](const CreaturePtr& creature, const Position& pos) {
        return [creature, pos] {
            g_map.addCreature(creature);
            g_map.addThing(creature, pos);
        };
    };
    const std::function<void()> nothing = [] {};
    // Flag 1 allows unseen positions, 2 creatures, 4 not pathable and 8 not walkable tiles; 15 is
    // all four, and even that doesn't open a known position without a tile. The same position wins
    // over a complexity of 0, so it has to be checked first. From 104 to 112 are 8 steps, the last
    // four of them, 109 to 112, unseen.
    const std::vector<Case> cases = {
        {"along the row", nothing, start, goal, 1000, 0, Dvk::PathResultFound, 4},
        {"to itself", nothing, start, start, 0, 0, Dvk::PathResultSamePosition, 0},
        {"to another floor", nothing, start, Position(99, 100, 6), 1000, 0, Dvk::PathResultOtherFloor, 0},
        {"to an aware position without a tile", nothing, start, Position(99, 101, 7), 1000, 15, Dvk::PathResultNoPath,
         0},
        {"with no complexity at all", nothing, start, goal, 0, 15, Dvk::PathResultTooComplex, 0},
        {"with too little complexity", nothing, start, goal, 5, 0, Dvk::PathResultTooComplex, 0},
        {"a wall on the way", onWay(Wall), start, goal, 1000, 0, Dvk::PathResultNoPath, 0},
        {"a wall on the way, not walkable allowed", onWay(Wall), start, goal, 1000, 8, Dvk::PathResultFound, 4},
        {"an obstacle on the way", onWay(Obstacle), start, goal, 1000, 0, Dvk::PathResultNoPath, 0},
        {"an obstacle, not pathable allowed", onWay(Obstacle), start, goal, 1000, 4, Dvk::PathResultFound, 4},
        {"a passable creature on the way", creatureAt(passer, Position(97, 100, 7)), start, goal, 1000, 0,
         Dvk::PathResultNoPath, 0},
        {"a passable creature, creatures allowed", creatureAt(passer, Position(97, 100, 7)), start, goal, 1000, 2,
         Dvk::PathResultFound, 4},
        {"a passable creature on the goal", creatureAt(passer, goal), start, goal, 1000, 0, Dvk::PathResultFound, 4},
        {"a blocking creature on the goal", creatureAt(blocker, goal), start, goal, 1000, 0, Dvk::PathResultNoPath, 0},
        {"a blocking creature on the goal, not walkable allowed", creatureAt(blocker, goal), start, goal, 1000, 8,
         Dvk::PathResultFound, 4},
        {"into unseen positions", nothing, Position(104, 100, 7), Position(112, 100, 7), 1000, 0, Dvk::PathResultNoPath,
         0},
        {"into unseen positions, unseen allowed", nothing, Position(104, 100, 7), Position(112, 100, 7), 1000, 1,
         Dvk::PathResultFound, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the change, which it would otherwise wipe from the map.
        corridor();
        c.change();
        const auto [directions, result] = g_map.findPath(c.start, c.goal, c.maxComplexity, c.flags);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(directions.size(), c.steps);
        if (result == Dvk::PathResultFound) {
            // Asked only for a found path, as back needs at least one position in the list.
            EXPECT_EQ(c.start.translatedToDirections(directions).back(), c.goal);
        }
    }
}

TEST_F(PathFindingTest, TheMinimapJudgesWhatTheMapIsNotAwareOf)
{
    // A row of seen records with a wall: around it over a slower one.
    for (int x = 0; x < 6; ++x) {
        setRecord(g_minimap, Position(200 + x, 300, 7), record(1, 10));
        setRecord(g_minimap, Position(200 + x, 301, 7), record(1, 15));
    }
    setRecord(g_minimap, Position(202, 300, 7), record(1 | 4, 10));
    const auto [directions, result] = g_map.findPath(Position(200, 300, 7), Position(205, 300, 7), 1000, 0);
    ASSERT_EQ(result, Dvk::PathResultFound);
    // East costs 1, SouthEast onto the slower row 2.25, NorthEast back 1.5 and the last two steps
    // 1 each, 6.75 in all. Leaving the faster row one step earlier would cost 7.25.
    EXPECT_EQ(directions,
              (std::vector<Dvk::Direction>{Dvk::East, Dvk::SouthEast, Dvk::NorthEast, Dvk::East, Dvk::East}));
    // Marked not pathable, the way round is closed too, unless such tiles are allowed.
    setRecord(g_minimap, Position(202, 301, 7), record(2, 10));
    EXPECT_EQ(g_map.findPath(Position(200, 300, 7), Position(205, 300, 7), 1000, 0).second, Dvk::PathResultNoPath);
    // Flag 4 opens just the lower row again; the record at 202 300 is not walkable and would need
    // flag 8.
    EXPECT_EQ(g_map.findPath(Position(200, 300, 7), Position(205, 300, 7), 1000, 4).second, Dvk::PathResultFound);
}

TEST_F(PathFindingTest, AutoWalk)
{
    // The auto-walk search reads the minimap set as base, so the cases fill this one and not
    // g_minimap.
    const MinimapPtr base(new Minimap);
    const Position start(100, 100, 7), goal(102, 100, 7);
    struct Case
    {
        const char* what;
        bool withBase;
        std::vector<std::pair<Position, uint16>> mapItems;
        std::vector<std::pair<Position, MinimapTile>> records;
        Position goal;
        Dvk::PathFindResult status;
        std::vector<Dvk::Direction> path;
    };
    const Position middle(101, 100, 7), above(101, 99, 7);
    const std::vector<std::pair<Position, uint16>> row = {{start, Ground}, {middle, Ground}, {goal, Ground}};
    const std::vector<std::pair<Position, uint16>> gap = {{start, Ground}, {goal, Ground}};
    const std::vector<std::pair<Position, uint16>> wall = {
        {start, Ground}, {middle, Ground}, {middle, Wall}, {goal, Ground}};
    // Found with an empty path is a regular outcome: there is a route, but its first step is
    // unseen and the path is cut before it. In the last case three records close the column x =
    // 101 beside the start, so the route leads round them through unseen positions and nothing of
    // it is left. Another floor gives NoPath here, where findPath answers OtherFloor.
    const std::vector<Case> cases = {
        {"two steps over the map's tiles", true, row, {}, goal, Dvk::PathResultFound, {Dvk::East, Dvk::East}},
        {"no base minimap", false, row, {}, goal, Dvk::PathResultNoPath, {}},
        {"to itself", true, row, {}, start, Dvk::PathResultSamePosition, {}},
        {"to another floor", true, row, {}, Position(102, 100, 6), Dvk::PathResultNoPath, {}},
        {"the first step unseen", true, gap, {}, goal, Dvk::PathResultFound, {}},
        {"the first step seen on the minimap",
         true,
         gap,
         {{middle, record(1, 10)}},
         goal,
         Dvk::PathResultFound,
         {Dvk::East, Dvk::East}},
        {"the map's wall wins over the minimap",
         true,
         wall,
         {{middle, record(1, 10)}, {above, record(1, 10)}},
         goal,
         Dvk::PathResultFound,
         {Dvk::NorthEast, Dvk::SouthEast}},
        {"the minimap's walls",
         true,
         gap,
         {{middle, record(1 | 4, 10)}, {above, record(8, 10)}, {Position(101, 101, 7), record(2, 10)}},
         goal,
         Dvk::PathResultFound,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_map.clean();
        base->clean();
        for (const auto& [pos, item] : c.mapItems)
            g_map.addThing(Item::create(item), pos);
        for (const auto& [pos, tile] : c.records)
            setRecord(*base, pos, tile);
        g_map.setBaseMinimap(c.withBase ? base : nullptr);
        const PathFindResultPtr result = g_map.findAutoWalkPath(start, c.goal);
        // A result comes back even without a base minimap, with start and destination filled in
        // whatever the status.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->path, c.path);
        EXPECT_EQ(result->start, start);
        EXPECT_EQ(result->destination, c.goal);
    }
}

TEST_F(PathFindingTest, AutoWalkCutsThePathBeforeTheFirstUnseenPosition)
{
    const MinimapPtr base(new Minimap);
    g_map.setBaseMinimap(base);
    // Seen from x = 100 to 105, unseen 106 and 107, seen again to the goal;
    // walls above and below.
    for (int x = 98; x <= 112; ++x) {
        setRecord(*base, Position(x, 99, 7), record(1 | 4, 10));
        setRecord(*base, Position(x, 101, 7), record(1 | 4, 10));
        if (x < 106 || x > 107)
            setRecord(*base, Position(x, 100, 7), record(1, 10));
    }
    // Replaces the seen record from the loop and closes the west end, so the open way from the
    // start leads east.
    setRecord(*base, Position(99, 100, 7), record(1 | 4, 10));
    const PathFindResultPtr result = g_map.findAutoWalkPath(Position(100, 100, 7), Position(110, 100, 7));
    EXPECT_EQ(result->status, Dvk::PathResultFound);
    // 100 to 105 makes five steps, and 106 is the first unseen position. The status stays Found
    // although the path ends short of the goal.
    EXPECT_EQ(result->path, std::vector<Dvk::Direction>(5, Dvk::East));
    EXPECT_GT(result->complexity, 0);

    // The walk looked up unseen positions without making blocks for them:
    // whatever walks the blocks afterwards finds none missing.
    const MinimapPtr fresh(new Minimap);
    g_map.setBaseMinimap(fresh);
    g_map.clean();
    // Only the start has a tile, so the search has to ask the fresh minimap about the positions
    // around it.
    g_map.addThing(Item::create(Ground), Position(10000, 10000, 7));
    g_map.findAutoWalkPath(Position(10000, 10000, 7), Position(10003, 10000, 7));
    EXPECT_FALSE(fresh->hasBlock(Position(10001, 10000, 7)));
    fresh->setIgnoredColor(5);
    EXPECT_NE(fresh->writeQzmm(false).find("QZMM 1.0"), std::string::npos);
}

// Whole blocks of 64 x 64 are filled, seven each way from 1024, which makes 200704 seen positions,
// about four times the budget of 50000. The budget therefore runs out before the positions do.
TEST_F(PathFindingTest, AutoWalkStopsAtItsBudget)
{
    const MinimapPtr base(new Minimap);
    g_map.setBaseMinimap(base);
    // 400 x 400 seen positions; the goal walled in.
    for (int by = 1024; by < 1024 + 400; by += 64)
        for (int bx = 1024; bx < 1024 + 400; bx += 64)
            base->getBlock(Position(bx, by, 7)).getTiles().fill(record(1, 10));
    // The goal itself stays open and its eight neighbours are walls, so its own record doesn't
    // show that it is out of reach.
    const Position goal(1200, 1200, 7);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0)
                setRecord(*base, goal.translated(dx, dy), record(1 | 4, 10));
    const PathFindResultPtr result = g_map.findAutoWalkPath(Position(1030, 1030, 7), goal);
    // Running out of budget is reported as NoPath, unlike the TooComplex of findPath. Only the
    // complexity of exactly 50000 shows why the search ended.
    EXPECT_EQ(result->status, Dvk::PathResultNoPath);
    EXPECT_TRUE(result->path.empty());
    EXPECT_EQ(result->complexity, 50000);
}

TEST_F(PathFindingTest, AutoWalkOverAPreparedListFindsWhatItFindsAlone)
{
    const MinimapPtr base(new Minimap);
    g_map.setBaseMinimap(base);
    std::mt19937 random(115);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const Position pos(500 + x, 500 + y, 7);
            // On average one position in six is unseen, one is known from the minimap, one is a
            // walled map tile and three are ground, so the searches meet both sources of knowledge
            // and the lack of either.
            switch (random() % 6) {
            case 0:
                break; // the minimap's, unseen
            case 1:
                setRecord(*base, pos, record(1, 15));
                break;
            case 2:
                g_map.addThing(Item::create(Ground), pos);
                g_map.addThing(Item::create(Wall), pos);
                break;
            default:
                g_map.addThing(Item::create(random() % 2 ? Ground : SlowGround), pos);
            }
        }
    // Starts in walls or equal to the goal aren't filtered out, since the two searches only have
    // to agree with each other.
    for (int round = 0; round < 20; ++round) {
        const Position start(500 + int(random() % 40), 500 + int(random() % 40), 7);
        const Position goal(500 + int(random() % 40), 500 + int(random() % 40), 7);
        SCOPED_TRACE(testing::Message() << start << " to " << goal);
        const PathFindResultPtr alone = g_map.findAutoWalkPath(start, goal);
        // The list is made for this very start and goal, over the same map and minimap the search
        // alone has just used.
        const PathFindResultPtr listed = g_map.findAutoWalkPath(start, goal, g_map.makeAutoWalkNodes(start, goal));
        EXPECT_EQ(alone->status, listed->status);
        EXPECT_EQ(alone->path, listed->path);
        // Equal complexity means that the prepared list leads the search through the same amount
        // of work, not just to the same path.
        EXPECT_EQ(alone->complexity, listed->complexity);
    }
}
