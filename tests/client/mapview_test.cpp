// The map view's geometry on a small generated map, without graphics: the
// zoom against texture limits, view modes, floors, the camera, points and
// positions, the list of tiles to draw and the pinned widgets; then the light
// view's sources.
#include "clienttesting.h"

#include <client/item.h>
#include <client/lightview.h>
#include <client/map.h>
#include <client/mapview.h>
#include <client/thingtypemanager.h>
#include <framework/graphics/graphics.h>
#include <framework/ui/uiwidget.h>

#include <algorithm>
#include <set>
#include <tuple>

using namespace appearance;

namespace {

// Must equal the id that the first item in groundThings() is loaded under, because ground()
// creates tiles by this number.
enum : uint16 { Ground = 100 };

Dat groundThings()
{
    // The thing gets one attribute and no sprite group. The tests here read tiles and geometry and
    // not pixels, so there is nothing for a sprite to show.
    Dat dat;
    dat.things[ThingCategoryItem].push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}});
    return dat;
}

// Matches a part of a line, so a test can name just the telling words of a message. It gives false
// for an empty log, and an empty text would match the first line there is.
bool hasLine(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace

// Gives each test the one ground type, a fixed texture limit and a fixed aware range. The map, the
// graphics object and the thing types are globals shared between tests, so what SetUp() changes
// there has to be undone or replaced before the next test counts on it.
class MapViewTest : public ClientFilesTest
{
protected:
    void SetUp() override
    {
        ClientFilesTest::SetUp();
        // The layout is chosen before the file is written and loaded, and the same Layout{1090}
        // goes to datFile(), so that writer and reader agree on the format. loadDat() takes the
        // path without the extension.
        useLayout(Layout{1090});
        writeEnciphered("/things/items.kdpx", datFile(groundThings(), Layout{1090}));
        ASSERT_TRUE(g_things.loadDat("/things/items"));
        // The limit is saved before it is replaced. With 4096 fixed, the zoom results no longer
        // depend on the machine that runs the tests.
        m_savedLimit = g_graphics.getMaxTextureSize();
        g_graphics.setMaxTextureSize(4096);
        // The four numbers fit the default draw dimension: 12 + 1 + 13 = 26 columns and 10 + 1 +
        // 11 = 22 rows, with the camera's cell at offset (12, 10).
        g_map.setAwareRange(AwareRange{10, 13, 11, 12});
    }
    void TearDown() override
    {
        // The map lets go of its items while the thing types they were made from are still loaded;
        // the base class is torn down last.
        g_map.clean();
        g_graphics.setMaxTextureSize(m_savedLimit);
        ClientFilesTest::TearDown();
    }

    static void ground(const Position& pos) { g_map.addThing(Item::create(Ground), pos); }
    // Ground on every cell of the view's draw dimension on the camera floor.
    static void groundUnder(const MapView& view, const Position& camera)
    {
        // Cell (x, y) of the view lies at camera + (x, y) - c. With the default 26 x 22 cells, c =
        // (12, 10) and a camera at (100, 100), this fills 88 to 113 across and 90 to 111 down. The
        // dimension is read from the view at the time of the call, so any updateGeometry() has to
        // come first; the camera is passed in and need not be set yet.
        const Size d = view.getDrawDimension();
        const Point c = view.getVirtualCenterOffset();
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x)
                ground(camera.translated(x - c.x, y - c.y));
    }

    // Holds the limit from before the test, for TearDown() to put back.
    int m_savedLimit = -1;
};

TEST_F(MapViewTest, ANewViewShowsTheDefaultDimensionAtFullSize)
{
    const MapViewPtr view(new MapView);
    EXPECT_EQ(view->getVisibleDimension(), Size(23, 19));
    // The draw dimension is the visible one plus three cells each way, and the optimized size is
    // that at 32 pixels a tile: 26 * 32 = 832 and 22 * 32 = 704.
    EXPECT_EQ(view->getDrawDimension(), Size(26, 22));
    EXPECT_EQ(view->getVirtualCenterOffset(), Point(12, 10));
    EXPECT_EQ(view->getVisibleCenterOffset(), Point(12, 10));
    EXPECT_EQ(view->getOptimizedSize(), Size(832, 704));
    EXPECT_EQ(view->getTileSize(), 32);
    EXPECT_EQ(view->getFrameBufferSize(), Size(832, 704));
    EXPECT_EQ(view->getViewMode(), MapView::ViewModeNear);
    EXPECT_EQ(view->getCachedFirstVisibleFloor(), 7);
    EXPECT_EQ(view->getCachedLastVisibleFloor(), 7);
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    EXPECT_FALSE(view->getCameraPosition().isValid());
}

// The tile sizes are powers of two up to 32. For 51 x 41 visible cells, 54 x 44 are drawn: at 16
// pixels that is 864 x 704 and covers 800 x 600, while 8 pixels would give 432 x 352. The texture
// limit can force a smaller size: 26 cells at 32 pixels need 832, so a limit of 512 leaves 16
// pixels (416), and 64 leaves 2 pixels (52).
TEST_F(MapViewTest, TheTileSizeStaysWithinTheTextureLimit)
{
    struct Case
    {
        int limit;
        Size visible, optimized;
        int tileSize;
        // In these rows the mode goes with the tile size and not with the number of cells: the
        // same 23 x 19 cells are Near at 32 pixels, Mid at 16 and Huge at 2. Several floors are
        // shown at 32 and 16 pixels and not at 8 or below.
        MapView::ViewMode mode;
        bool multifloor;
    };
    const Case cases[] = {
        {832, {23, 19}, {832, 704}, 32, MapView::ViewModeNear, true},
        {512, {23, 19}, {832, 704}, 16, MapView::ViewModeMid, true},
        {64, {23, 19}, {832, 704}, 2, MapView::ViewModeHuge, false},
        {4096, {51, 41}, {800, 600}, 16, MapView::ViewModeMid, true},
        {4096, {101, 81}, {800, 600}, 8, MapView::ViewModeFar, false},
        {4096, {201, 161}, {800, 600}, 4, MapView::ViewModeHuge, false},
        // The smallest view at the default size: the largest tiles.
        {4096, {3, 3}, {832, 704}, 32, MapView::ViewModeNear, true},
    };
    for (const Case& c : cases) {
        // Set before the view is made, so that the constructor's own geometry is worked out under
        // this limit too.
        g_graphics.setMaxTextureSize(c.limit);
        const MapViewPtr view(new MapView);
        view->updateGeometry(c.visible, c.optimized);
        EXPECT_EQ(view->getTileSize(), c.tileSize) << c.limit << " " << c.visible.width();
        EXPECT_EQ(view->getViewMode(), c.mode) << c.limit << " " << c.visible.width();
        EXPECT_EQ(view->isMultifloor(), c.multifloor) << c.limit << " " << c.visible.width();
        EXPECT_EQ(view->getDrawDimension(), c.visible + Size(3, 3));
    }
}

TEST_F(MapViewTest, RefusedDimensionsAreLoggedAndChangeNothing)
{
    struct Case
    {
        int limit;
        Size visible;
        const char* message;
    };
    // The three cells added for drawing decide the last rows: 4095 + 3 = 4098 is over 4096, and 25
    // + 3 = 28 is over 16. In the last row 2147483645 + 3 is one more than a 32-bit int can hold,
    // and the size must still be refused as too large.
    const Case cases[] = {
        {4096, {22, 19}, "visible dimension must be odd"},
        {4096, {23, 20}, "visible dimension must be odd"},
        {4096, {1, 1}, "reach max zoom in"},
        {4096, {1, 3}, "reach max zoom in"},
        // Even one pixel a tile is more than the driver holds.
        {4096, {4095, 4095}, "reached max zoom out"},
        {16, {25, 19}, "reached max zoom out"},
        {4096, {2147483645, 3}, "reached max zoom out"},
    };
    for (const Case& c : cases) {
        // The view is made under the roomy limit and the limit lowered only afterwards. Each row
        // therefore starts from the valid 23 x 19 at 32 pixels, and the checks below can tell that
        // a refusal left it alone.
        g_graphics.setMaxTextureSize(4096);
        const MapViewPtr view(new MapView);
        g_graphics.setMaxTextureSize(c.limit);
        // Without this a message from an earlier row, such as the same \"must be odd\", could
        // satisfy the check.
        m_logs.clear();
        view->setVisibleDimension(c.visible);
        EXPECT_TRUE(hasLine(logLines(), c.message)) << c.visible.width() << "x" << c.visible.height();
        EXPECT_EQ(view->getVisibleDimension(), Size(23, 19));
        EXPECT_EQ(view->getTileSize(), 32);
    }
}

TEST_F(MapViewTest, VisibleFloorsFollowTheCameraLocksAndCover)
{
    struct Case
    {
        const char* what;
        Position camera;
        bool multifloor;
        // The floor to lock as the first visible one; -1 means no lock.
        int locked;
        std::vector<Position> grounds;
        int first, last;
    };
    const Position c(100, 100, 7);
    // A ground tile hides the floors from its own upwards, so a roof on floor 5 makes 6 the first
    // visible floor. A tile one floor up covers the cell one step up and left of it: (101, 101, 6)
    // covers (100, 100, 7). Under ground the range is two floors each way, 8 to 12 for a camera on
    // 10, and it is cut at 15 for the deepest floor. A lock below the usual last floor pulls the
    // last one along, so 9 gives 9 to 9.
    const Case cases[] = {
        {"open sky", c, true, -1, {}, 0, 7},
        {"a roof straight above", c, true, -1, {c.translated(0, 0, -2)}, 6, 7},
        {"a floor covering the camera's tile", c, true, -1, {c, c.translated(1, 1, -1)}, 7, 7},
        {"a roof over a see-through neighbour", c, true, -1, {c.translated(1, 0), c.translated(2, 1, -1)}, 7, 7},
        {"a roof over a diagonal neighbour is not looked at",
         c,
         true,
         -1,
         {c.translated(1, 1), c.translated(2, 2, -1)},
         0,
         7},
        {"without multifloor", c, false, -1, {}, 7, 7},
        {"under ground", Position(100, 100, 10), true, -1, {}, 8, 12},
        {"deepest floor", Position(100, 100, 15), true, -1, {}, 13, 15},
        {"locked above", c, true, 5, {}, 5, 7},
        {"locked below", c, true, 9, {}, 9, 9},
        {"no camera", Position(), true, -1, {}, 7, 7},
        {"the invalid floor", Position(100, 100, 255), true, -1, {}, 15, 15},
        {"at the map's corner", Position(0, 0, 7), true, -1, {}, 0, 7},
        {"at the far corner", Position(65535, 65535, 7), true, -1, {}, 0, 7},
    };
    for (const Case& k : cases) {
        // Grounds left from the row before would count as roofs in this one.
        g_map.clean();
        for (const Position& pos : k.grounds)
            ground(pos);
        const MapViewPtr view(new MapView);
        view->setCameraPosition(k.camera);
        view->setMultifloor(k.multifloor);
        view->lockFirstVisibleFloor(k.locked);
        // The floors are worked out during this rebuild. The getters below return stored values,
        // which are 7 and 7 on a new view.
        view->updateVisibleTilesCache(0);
        EXPECT_EQ(view->getCachedFirstVisibleFloor(), k.first) << k.what;
        EXPECT_EQ(view->getCachedLastVisibleFloor(), k.last) << k.what;
    }
}

TEST_F(MapViewTest, MovingByPixelsStepsTheCameraByWholeTiles)
{
    const MapViewPtr view(new MapView);
    view->setCameraPosition(Position(100, 100, 7));
    view->updateVisibleTilesCache(0);
    // Whole tiles go to the camera and the rest stays as the offset, with its sign: 70 = 2 * 32 +
    // 6 moves two tiles east and leaves 6, and -40 = -32 - 8 moves one tile north and leaves -8.
    view->movePixels(70, -40);
    EXPECT_EQ(view->getCustomCameraPosition(), Position(102, 99, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(6, -8));
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());

    // Clears the update flag raised by the first move; otherwise the check after the second move
    // would see the old one.
    view->updateVisibleTilesCache(0);
    view->movePixels(-6, 8);
    EXPECT_EQ(view->getMoveOffset(), Point(0, 0));
    EXPECT_FALSE(view->mustUpdateVisibleTilesCache()) << "no whole tile moved";
}

TEST_F(MapViewTest, ScreenPointsAndPositionsConvert)
{
    const MapViewPtr view(new MapView);
    // 23 x 19 visible tiles at 32 pixels, so one screen pixel is one map pixel.
    const Size mapSize(736, 608);
    struct Case
    {
        Position camera;
        Point point;
        Position expected;
    };
    // The centre (368, 304) falls in column 11 and row 9 of the visible cells, which is the
    // camera's cell. Point (0, 0) is therefore 11 west and 9 north, (89, 91), and (735, 607) lies
    // in column 22 and row 18, (111, 109).
    const Case cases[] = {
        {{100, 100, 7}, {368, 304}, {100, 100, 7}},
        {{100, 100, 7}, {0, 0}, {89, 91, 7}},
        {{100, 100, 7}, {735, 607}, {111, 109, 7}},
        // Off the map's edges there is no position, on either axis alone.
        {{0, 0, 7}, {0, 0}, {}},
        {{0, 50, 7}, {0, 304}, {}},
        {{50, 0, 7}, {368, 0}, {}},
        {{65535, 100, 7}, {735, 304}, {}},
        {{0, 0, 7}, {368, 304}, {0, 0, 7}},
        {{}, {368, 304}, {}},
    };
    for (const Case& c : cases) {
        view->setCameraPosition(c.camera);
        EXPECT_EQ(view->getPosition(c.point, mapSize), c.expected)
            << c.camera.x << "," << c.camera.y << " at " << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(view->getPosition(Point(10, 10), Size(0, 0)), Position());

    // A tile one floor below lies one tile further down and right.
    EXPECT_EQ(view->transformPositionTo2D(Position(100, 100, 7), Position(100, 100, 7)), Point(384, 320));
    // The camera's own tile lands on the virtual centre, 12 * 32 = 384 and 10 * 32 = 320. Floor 8
    // adds 32 to both.
    EXPECT_EQ(view->transformPositionTo2D(Position(100, 100, 8), Position(100, 100, 7)), Point(416, 352));
    // The visible part starts one tile inside the drawn picture, at (32, 32).
    EXPECT_EQ(view->getSourceRect(mapSize), Rect(32, 32, 736, 608));
    // A square destination takes the largest square out of 736 x 608, so that nothing is
    // stretched: the side is 608, and the left edge moves in by (736 - 608) / 2 = 64, to 96.
    EXPECT_EQ(view->getSourceRect(Size(100, 100)), Rect(96, 32, 608, 608));
}

TEST_F(MapViewTest, ANearViewListsItsCellsDiagonalByDiagonal)
{
    const MapViewPtr view(new MapView);
    const Position camera(100, 100, 7);
    groundUnder(*view, camera);
    // A tile under the camera floor, which ends the visible range for a camera on 7. If it were
    // listed, the count below would be 573 instead of 572.
    ground(Position(101, 101, 8));
    view->setCameraPosition(camera);
    view->updateVisibleTilesCache(0);

    const std::vector<TilePtr>& tiles = view->getCachedVisibleTiles();
    ASSERT_EQ(tiles.size(), std::size_t(26 * 22));
    EXPECT_EQ(tiles.front()->getPosition(), Position(88, 90, 7));
    EXPECT_EQ(tiles[1]->getPosition(), Position(88, 91, 7)) << "a diagonal runs from its bottom-left end";
    EXPECT_EQ(tiles[2]->getPosition(), Position(89, 90, 7));
    EXPECT_EQ(tiles.back()->getPosition(), Position(113, 111, 7));
    // Together with the count, this shows that no cell is missing and none is listed twice; the
    // count alone would let one repeated cell make up for a lost one.
    std::set<std::tuple<int, int>> cells;
    for (const TilePtr& tile : tiles)
        cells.emplace(tile->getPosition().x, tile->getPosition().y);
    EXPECT_EQ(cells.size(), tiles.size()) << "every cell once";
    EXPECT_FALSE(view->mustUpdateVisibleTilesCache());
    EXPECT_TRUE(view->mustCleanFrameBuffer());
    // A resume index of 0 means that the rebuild finished in this one pass.
    EXPECT_EQ(view->getUpdateResumeIndex(), 0);
}

TEST_F(MapViewTest, AHugeViewListsItsTilesOverSeveralFrames)
{
    const MapViewPtr view(new MapView);
    // The geometry comes before groundUnder(), which reads the draw dimension: 201 + 3 by 161 + 3
    // cells.
    view->updateGeometry(Size(201, 161), Size(800, 600));
    ASSERT_EQ(view->getViewMode(), MapView::ViewModeHuge);
    const Position camera(1000, 1000, 7);
    groundUnder(*view, camera);
    view->setCameraPosition(camera);

    const int cells = 204 * 164;
    view->updateVisibleTilesCache(0);
    // The first pass stops once it holds one tile more than MaxTilesPerFrame and leaves an index
    // to go on from.
    ASSERT_EQ(view->getCachedVisibleTiles().size(), std::size_t(MapView::MaxTilesPerFrame + 1));
    EXPECT_EQ(view->getCachedVisibleTiles().front()->getPosition(), camera) << "the centre first";
    EXPECT_TRUE(view->mustCleanFrameBuffer());

    // A set, because each pass replaces the list of the one before, so the cells have to be
    // gathered across passes. It checks that all cells are reached; a cell listed in two passes
    // would count once.
    std::set<std::tuple<int, int>> seen;
    int frames = 1;
    for (const TilePtr& tile : view->getCachedVisibleTiles())
        seen.emplace(tile->getPosition().x, tile->getPosition().y);
    // The bound of 100 ends the test if the resume index should never come back to 0.
    while (view->getUpdateResumeIndex() > 0 && frames < 100) {
        view->updateVisibleTilesCache(view->getUpdateResumeIndex());
        EXPECT_FALSE(view->mustCleanFrameBuffer()) << "a resumed rebuild adds to the picture";
        EXPECT_LE(view->getCachedVisibleTiles().size(), std::size_t(MapView::MaxTilesPerFrame + 1));
        for (const TilePtr& tile : view->getCachedVisibleTiles())
            seen.emplace(tile->getPosition().x, tile->getPosition().y);
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    // Every cell, the last row and column included.
    EXPECT_EQ(int(seen.size()), cells);
    // The centre offset is (101, 81), so 204 columns run from 1000 - 101 to 1000 + 102 and 164
    // rows from 1000 - 81 to 1000 + 82. These are the two opposite corners.
    EXPECT_TRUE(seen.count({1000 - 101, 1000 - 81}));
    EXPECT_TRUE(seen.count({1000 + 102, 1000 + 82}));
}

TEST_F(MapViewTest, PinnedWidgets)
{
    const MapViewPtr view(new MapView);
    const UIWidgetPtr first(new UIWidget), second(new UIWidget);
    view->addWidget("mark", first, Position(100, 100, 7), 0, Point(), false);
    // The id is already taken, so second is not attached here and remains free for use further
    // down.
    view->addWidget("mark", second, Position(100, 100, 7), 0, Point(), false);
    EXPECT_EQ(view->getWidgetById("mark"), first) << "an existing entry stays";
    EXPECT_EQ(view->getWidgetById("none"), nullptr);

    m_logs.clear();
    view->addWidget("empty", nullptr, Position(100, 100, 7), 0, Point(), false);
    EXPECT_EQ(view->getWidgetById("empty"), nullptr);
    EXPECT_TRUE(hasLine(logLines(), "no widget to attach"));

    // Removing by id only unpins the widget; it stays alive for its owner. destroyWidgets() below
    // differs in that it destroys the widgets as well as forgetting them.
    view->removeWidgetById("mark");
    EXPECT_EQ(view->getWidgetById("mark"), nullptr);
    EXPECT_FALSE(first->isDestroyed());

    view->addWidget("other", second, Position(100, 100, 7), 5, Point(), false);
    view->destroyWidgets();
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_EQ(view->getWidgetById("other"), nullptr);
    // The view no longer holds this widget, so destroyWidgets() did not reach it and the test has
    // to destroy it.
    first->destroy();
}

TEST_F(MapViewTest, ScriptsReachTheViewsNames)
{
    // The name is also passed as the assert's message, so a failure tells which method is missing.
    // The last assert checks the opposite: scripts must find no MapView.create.
    runLua("for _, name in ipairs({'transformPositionTo2D', 'getCustomCameraPosition', 'addWidget', "
           "'getWidgetById', 'removeWidgetById', 'destroyWidgets'}) do "
           "assert(MapView[name], name) end assert(MapView.create == nil)");
    EXPECT_FALSE(hasLine(logLines(), "assert"));
}

TEST_F(MapViewTest, LightSourcesAreCappedAndDeduplicated)
{
    LightView lights;
    lights.addLightSource(Point(10, 10), 1.0f, Light{30, 215});
    ASSERT_EQ(lights.getLightSources().size(), 1u);
    // Intensity is capped at 20 and gives 32 pixels a step at scale 1: 20 * 32 = 640, where 30
    // would have given 960.
    EXPECT_EQ(lights.getLightSources()[0].radius, 640);
    EXPECT_FLOAT_EQ(lights.getLightSources()[0].color.rF(), 1.0f);

    lights.addLightSource(Point(10, 10), 1.0f, Light{30, 215});
    EXPECT_EQ(lights.getLightSources().size(), 1u) << "the same light twice in add mode";

    lights.addLightSource(Point(20, 20), 0.5f, Light{0, 215});
    ASSERT_EQ(lights.getLightSources().size(), 2u);
    EXPECT_EQ(lights.getLightSources()[1].radius, 0);
    EXPECT_FLOAT_EQ(lights.getLightSources()[1].color.rF(), 0.5f);
    // Float division: intensity 5 of 20 is a quarter more than half.
    lights.addLightSource(Point(30, 30), 1.0f, Light{5, 215});
    // The colour factor runs from 0.5 at intensity 0 to 1.0 at 20: 0.5 + 0.5 * 5 / 20 = 0.625.
    // With integer division 5 / 20 would be 0 and the result 0.5.
    EXPECT_FLOAT_EQ(lights.getLightSources()[2].color.gF(), 0.625f);

    lights.setBlendEquation(Painter::BlendEquation_Max);
    // This repeats the light just added at (30, 30). Changing the equation keeps the three lights
    // already there, so the list grows to four. Under a maximum, drawing a light twice changes
    // nothing in the picture.
    lights.addLightSource(Point(30, 30), 1.0f, Light{5, 215});
    EXPECT_EQ(lights.getLightSources().size(), 4u) << "maximum mode keeps duplicates";

    lights.addDarkSource(Point(0, 0), 0.5f, Light{40, 1});
    ASSERT_EQ(lights.getDarkSources().size(), 1u);
    // 40 * 32 * 0.5 = 640; a cap at 20 would give 320.
    EXPECT_EQ(lights.getDarkSources()[0].radius, 640) << "dark sources are not capped";

    lights.reset();
    EXPECT_TRUE(lights.getLightSources().empty());
    EXPECT_TRUE(lights.getDarkSources().empty());
}

namespace {

// A creature that can stand on the map without scripts: the callbacks the map may raise on it are
// overridden to do nothing.
class Walker : public Creature
{
public:
    // The id is set at once, as g_map.addCreature() takes only the creature and the test later
    // removes it by this id.
    explicit Walker(uint32 id) { setId(id); }
    void onAppear() override {}
    void onDisappear() override {}
    // Not a script class: it raises no script events.
    void onPositionChange(const Position&, const Position&) override {}
};

} // namespace

TEST_F(MapViewTest, TheCameraFollowsACreatureAndSurvivesItsRemoval)
{
    const MapViewPtr view(new MapView);
    const Position start(200, 200, 7);
    groundUnder(*view, start);
    const CreaturePtr walker(new Walker(7));
    g_map.addCreature(walker);
    g_map.addThing(walker, start);

    // The custom camera is first put far away, so that the position read after followCreature()
    // can only come from the creature.
    view->setCameraPosition(Position(10, 10, 7));
    view->followCreature(walker);
    EXPECT_TRUE(view->isFollowingCreature());
    EXPECT_EQ(view->getCameraPosition(), start);
    view->updateVisibleTilesCache(0);
    EXPECT_EQ(view->getCachedVisibleTiles().size(), std::size_t(26 * 22));
    EXPECT_EQ(view->getCachedFloorCreatures().size(), 1u);

    // Removed between two frames: the view keeps what it holds and goes on.
    g_map.removeThing(walker);
    // The creature is now gone from its tile and from the map's list, while walker here still
    // keeps the object alive.
    g_map.removeCreatureById(7);
    // Forces draw() to build the list again with the creature gone, instead of showing the one it
    // has.
    view->requestVisibleTilesCacheUpdate();
    view->draw(Rect(0, 0, 736, 608));
    // The only ground lies around start, so a full list also shows that the camera stayed where
    // the creature last stood and did not jump back to (10, 10).
    EXPECT_EQ(view->getCachedVisibleTiles().size(), std::size_t(26 * 22));

    // Back to the custom camera: the follow stops, the creature stays known to the view.
    view->setCameraPosition(Position(10, 10, 7));
    EXPECT_FALSE(view->isFollowingCreature());
    EXPECT_EQ(view->getFollowingCreature(), walker);
    EXPECT_EQ(view->getCameraPosition(), Position(10, 10, 7));
}
