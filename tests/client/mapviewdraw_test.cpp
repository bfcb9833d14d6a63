// The map view drawn into its frame buffer under Xvfb and composed into the
// window, on generated item types and sprites: floors in order, the light
// map over the picture, and the map screenshot.
#include "clienttesting.h"
#include "support/graphics/graphicstesting.h"
#include "support/graphics/pngtools.h"

#include <client/client.h>
#include <client/item.h>
#include <client/map.h>
#include <client/mapview.h>
#include <client/thingtypemanager.h>
#include <framework/core/asyncdispatcher.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/graphicalapplication.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/ogl/paintershaderprogram.h>
#include <framework/graphics/painter.h>
#include <framework/ui/uiwidget.h>

#include <support/tempdir.h>

#include <chrono>
#include <filesystem>

using namespace appearance;
using graphicstesting::pixelAt;
using graphicstesting::Rgba;

namespace {

// Ids follow the order in which groundThings() adds the items: 100 for the first and 101 for the
// second.
enum : uint16 { RedGround = 100, GreenGround };

Dat groundThings()
{
    Dat dat;
    auto& items = dat.things[ThingCategoryItem];
    Group red, green;
    // Sprite numbers count from 1 in the order of the pictures given to loadThings() in SetUp(): 1
    // is the red one and 2 the green one. Reordering either list swaps the colours that the probes
    // expect.
    red.sprites = {1};
    green.sprites = {2};
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}, {red}});
    items.push_back(appearance::Thing{{Attr{ThingAttrGround, u16(100)}}, {green}});
    return dat;
}

} // namespace

// Keeps one small scene that the pixel tests share: a red floor around the camera, one green tile
// a floor higher, and a view of 3 x 3 tiles. Tests probe fixed points, so the tile size and the
// camera's place in the middle of the 96 x 96 destination are part of what they rely on.
class MapViewDrawTest : public ClientThingsTest
{
protected:
    void SetUp() override
    {
        ClientThingsTest::SetUp();
        // A skip in the base class only returns from its own SetUp(). Without this check the code
        // would go on to load things and make a view for a skipped test.
        if (IsSkipped())
            return;
        loadThings(groundThings(), Spr{0x21, {solidPicture(255, 0, 0), solidPicture(0, 255, 0)}});
        g_map.setAwareRange(AwareRange{10, 13, 11, 12});
        // A 3 x 3 view at 32 pixels a tile, drawn 1:1 into the top-left 96 x 96.
        view = MapViewPtr(new MapView);
        view->setVisibleDimension(Size(3, 3));
        // The probes below are counted in tiles of 32 pixels, so another size would make them read
        // the wrong places.
        ASSERT_EQ(view->getTileSize(), 32);
        ASSERT_EQ(view->getViewMode(), MapView::ViewModeNear);
        // The view draws 6 x 6 cells, from 2 before the camera to 3 after it. Seven cells each way
        // cover all of them, so black within the picture never means a missing ground.
        for (int y = -3; y <= 3; ++y)
            for (int x = -3; x <= 3; ++x)
                g_map.addThing(Item::create(RedGround), camera.translated(x, y));
        // One floor up, shifted a tile up and left: it shows at camera + (1, 1).
        g_map.addThing(Item::create(GreenGround), camera.translated(2, 2, -1));
        view->setCameraPosition(camera);
        // Full global light, so that a test that turns lights on starts from an undimmed picture.
        g_map.setLight(Light{255, 215});
    }
    void TearDown() override
    {
        // The view lets go of the tiles it has listed before the map is cleaned. After a skip it
        // is already null, which does no harm here.
        view = nullptr;
        g_map.clean();
        g_map.setLight(Light{});
        ClientThingsTest::TearDown();
    }

    void drawView()
    {
        // The blue background tells two cases apart: blue is where the view drew nothing, and
        // black is where it drew its cleared buffer.
        graphicstesting::resetTarget(Color(0.0f, 0.0f, 1.0f, 1.0f));
        view->draw(Rect(0, 0, 96, 96));
        // Has to come before any pixel is read, as the painter may still hold queued drawing.
        g_painter->flush();
    }
    // Each probe is a name, a point in the window and the expected colour, with a tolerance of 8
    // to allow for rounding and filtering.
    void expectPixels(const std::vector<std::tuple<const char*, Point, Rgba>>& probes)
    {
        for (const auto& [what, p, colour] : probes)
            EXPECT_TRUE(graphicstesting::near(pixelAt(p.x, p.y), colour, 8))
                << what << " at " << p.x << "," << p.y << ": " << graphicstesting::toString(pixelAt(p.x, p.y));
    }

    const Position camera{100, 100, 7};
    MapViewPtr view;
};

TEST_F(MapViewDrawTest, FloorsAreDrawnLowestFirstAndScaledIntoTheDestination)
{
    drawView();
    // The green tile does not hide its floor. It covers a diagonal neighbour of the camera's tile,
    // and those are not looked at when the first visible floor is chosen.
    EXPECT_EQ(view->getCachedFirstVisibleFloor(), 0);
    EXPECT_FALSE(view->mustDrawVisibleTiles());
    // The destination holds tiles 0 to 2 each way. The camera's covers 32 to 63, the green one 64
    // to 95, and x = 110 lies past the edge at 96.
    expectPixels({
        {"the camera's tile", {48, 48}, {255, 0, 0, 255}},
        {"the top-left tile", {2, 2}, {255, 0, 0, 255}},
        {"the upper floor over its neighbour", {80, 80}, {0, 255, 0, 255}},
        {"beside the view", {110, 48}, {0, 0, 255, 255}},
    });

    // Half the destination: the same picture at half size.
    graphicstesting::resetTarget(Color(0.0f, 0.0f, 1.0f, 1.0f));
    view->draw(Rect(0, 0, 48, 48));
    g_painter->flush();
    // The same points halved: 48 becomes 24 and 80 becomes 40. (60, 24) would have been inside the
    // full-size picture and is now background.
    expectPixels({{"half size, camera", {24, 24}, {255, 0, 0, 255}},
                  {"half size, upper floor", {40, 40}, {0, 255, 0, 255}},
                  {"outside", {60, 24}, {0, 0, 255, 255}}});
}

TEST_F(MapViewDrawTest, TheLightMapDarkensThePicture)
{
    view->setDrawLights(true);
    // The loop dereferences the light view, which exists only while lights are drawn.
    ASSERT_TRUE(view->getLightView());
    struct Case
    {
        uint8 intensity;
        float minimum;
        Rgba red;
    };
    // The minimum lifts a dark map and does not add to a bright one: intensity 0 with a minimum of
    // 0.5 leaves half the red, 127 of 255.
    const Case cases[] = {
        {255, 0.0f, {255, 0, 0, 255}},
        {0, 0.0f, {0, 0, 0, 255}},
        {0, 0.5f, {127, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        g_map.setLight(Light{c.intensity, 215});
        view->setMinimumAmbientLight(c.minimum);
        view->requestVisibleTilesCacheUpdate();
        drawView();
        expectPixels({{"lit ground", {48, 48}, c.red}});
        // None of the drawn items is given a light, so the global light alone accounts for the
        // colours above.
        EXPECT_TRUE(view->getLightView()->getLightSources().empty());
    }
    view->setDrawLights(false);
    EXPECT_FALSE(view->getLightView());
}

TEST_F(MapViewDrawTest, AnInvalidCameraLeavesTheClearedPicture)
{
    view->setCameraPosition(Position());
    drawView();
    // Black and not blue: even without a camera the view puts its cleared buffer into the
    // destination.
    expectPixels({{"no camera", {48, 48}, {0, 0, 0, 255}}});
    // At the map's corner the cells off the map are black.
    view->setCameraPosition(Position(0, 0, 7));
    g_map.addThing(Item::create(RedGround), Position(0, 0, 7));
    drawView();
    // With the camera on (0, 0), the point (16, 16) falls in the cell at (-1, -1), which is not on
    // the map.
    expectPixels({{"the corner tile", {48, 48}, {255, 0, 0, 255}}, {"off the map", {16, 16}, {0, 0, 0, 255}}});
}

TEST_F(MapViewDrawTest, TheMapScreenshotSavesTheViewsPicture)
{
    // Remembers whether the worker is this test's own, so that at the end it stops only a thread
    // it started.
    const bool startedWorker = !g_asyncDispatcher.isRunning();
    if (startedWorker)
        g_asyncDispatcher.spawn_thread();
    installMapScreenshotHook();
    TempDir dir;
    const std::filesystem::path none = dir.path() / "none.png", file = dir.path() / "map.png";

    // The fixture's view is not yet registered with g_map, so this request finds no view to save.
    g_app.doMapScreenshot(none.string());
    g_dispatcher.poll();

    g_map.addMapView(view);
    // The screenshot takes the frame buffer as it stands, so the view has to be drawn first.
    drawView();
    g_app.doMapScreenshot(file.string());
    g_dispatcher.poll();
    // An empty job queued behind the screenshot's serves as a marker: once it is done, the file
    // should be written. The wait is limited so that a stuck worker fails the test instead of
    // hanging it.
    std::future<void> idle = g_asyncDispatcher.schedule([] {});
    ASSERT_EQ(idle.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The view and the hook are taken out of the globals before the checks below, as a failing
    // ASSERT returns at once and would leave them behind.
    g_map.removeMapView(view);
    g_app.setMapScreenshotHook(nullptr);
    if (startedWorker)
        g_asyncDispatcher.stop();

    EXPECT_FALSE(std::filesystem::exists(none)) << "no map view, no file";
    ASSERT_TRUE(std::filesystem::exists(file));
    const pngtest::Reference png = pngtest::decodeWithLibpng(pngtest::readFile(file));
    ASSERT_TRUE(png.ok) << png.error;
    // The whole frame buffer: the draw dimension of 6 x 6 tiles.
    ASSERT_EQ(png.width, 192u);
    ASSERT_EQ(png.height, 192u);
    const auto at = [&](int x, int y) {
        // Four bytes a pixel, row by row: (80, 80) starts at byte (80 * 192 + 80) * 4 = 61760. The
        // index relies on the width and height checked just above.
        const uint8* p = &png.rgba[(std::size_t(y) * png.width + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    // The camera's tile lies at the virtual centre (2, 2); the upper floor's one a tile further on.
    EXPECT_EQ(at(80, 80), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(112, 112), (Rgba{0, 255, 0, 255}));
    // One tile right of the camera's, in the same row: still red, so the green tile moved by one
    // cell both across and down.
    EXPECT_EQ(at(112, 80), (Rgba{255, 0, 0, 255}));
}

TEST_F(MapViewDrawTest, AShaderSwitchFadesOutThenIn)
{
    const PainterShaderProgramPtr first(new PainterShaderProgram), second(new PainterShaderProgram);
    stepClockTo(1000);
    // With no shader on before, the first one takes effect at once and at full opacity.
    view->setShader(first, 0.0f, 0.0f);
    EXPECT_EQ(view->getShader(), first);
    EXPECT_FLOAT_EQ(view->updateShaderFade(), 1.0f);

    view->setShader(second, 1.0f, 1.0f);
    EXPECT_EQ(view->getShader(), first) << "the current one fades out first";
    struct Step
    {
        ticks_t millis;
        float opacity;
        bool second;
    };
    // The fade out runs from 1000 to 2000 and reaches 0 with the old shader still on. The first
    // update past that end swaps the shaders and starts the fade in there, at 2001, which is why
    // the later steps are 2501 and 3001.
    const Step steps[] = {{1000, 1.0f, false}, {1500, 0.5f, false}, {2000, 0.0f, false}, {2001, 0.0f, true},
                          {2501, 0.5f, true},  {3001, 1.0f, true},  {4000, 1.0f, true}};
    for (const Step& s : steps) {
        stepClockTo(s.millis);
        // This call carries out the swap as well as giving the opacity, so it has to come before
        // getShader() is read.
        EXPECT_NEAR(view->updateShaderFade(), s.opacity, 0.01f) << s.millis;
        EXPECT_EQ(view->getShader() == second, s.second) << s.millis;
    }
    // Setting the shader that is already on changes nothing.
    view->setShader(second, 0.0f, 5.0f);
    EXPECT_NEAR(view->updateShaderFade(), 1.0f, 0.01f);
}

TEST_F(MapViewDrawTest, TheLightMapInPixels)
{
    struct Case
    {
        const char* what;
        Light global;
        std::vector<std::pair<Light, int>> lights; // light, 0 light source / 1 dark source
        Painter::BlendEquation equation;
        // Expected colours at (48, 48), where the light sits, and at (2, 2). The corner is about
        // 65 pixels from the light: outside a radius of 32 and inside one of 320.
        Rgba centre, corner;
    };
    const Case cases[] = {
        {"global light alone, full",
         {255, 215},
         {},
         Painter::BlendEquation_Add,
         {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {"global light alone, none", {0, 215}, {}, Painter::BlendEquation_Add, {0, 0, 0, 255}, {0, 0, 0, 255}},
        // Intensity 2 at half scale: radius 32, colour at 0.55.
        {"one light", {0, 215}, {{{2, 215}, 0}}, Painter::BlendEquation_Add, {140, 140, 140, 255}, {0, 0, 0, 255}},
        {"the same light twice in add mode",
         {0, 215},
         {{{2, 215}, 0}, {{2, 215}, 0}},
         Painter::BlendEquation_Add,
         {140, 140, 140, 255},
         {0, 0, 0, 255}},
        {"the same light twice, brightest wins",
         {0, 215},
         {{{2, 215}, 0}, {{2, 215}, 0}},
         Painter::BlendEquation_Max,
         {140, 140, 140, 255},
         {0, 0, 0, 255}},
        // Intensity 30 counts as 20: radius 320 here, full colour, reaching the corner.
        {"a capped light",
         {0, 215},
         {{{30, 215}, 0}},
         Painter::BlendEquation_Add,
         {255, 255, 255, 255},
         {199, 199, 199, 255}},
        {"intensity 0 adds nothing",
         {0, 215},
         {{{0, 215}, 0}},
         Painter::BlendEquation_Add,
         {0, 0, 0, 255},
         {0, 0, 0, 255}},
        // A dark spot keeps a quarter of the light in its middle.
        {"a dark spot", {255, 215}, {{{2, 1}, 1}}, Painter::BlendEquation_Add, {63, 63, 63, 255}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
#ifdef KESTRUNE_GLES
        // OpenGL ES 2 has no max blend equation: how the light view does
        // without it there is the GLES build's own work.
        if (c.equation == Painter::BlendEquation_Max)
            continue;
#endif
        // A new light view for each row, so that no source or equation carries over.
        LightView lights;
        lights.resize(Size(96, 96));
        lights.setGlobalLight(c.global);
        // Set before the sources are added, because duplicates are dropped while adding. In add
        // mode the second of two equal lights would already be lost.
        lights.setBlendEquation(c.equation);
        for (const auto& [light, dark] : c.lights) {
            if (dark)
                lights.addDarkSource(Point(48, 48), 0.5f, light);
            else
                lights.addLightSource(Point(48, 48), 0.5f, light);
        }
        // The light map dims what is beneath it, so over white the pixels show the light map's own
        // colours.
        graphicstesting::resetTarget(Color(1.0f, 1.0f, 1.0f, 1.0f));
        lights.draw(Rect(0, 0, 96, 96), Rect(0, 0, 96, 96));
        g_painter->flush();
        EXPECT_TRUE(graphicstesting::near(pixelAt(48, 48), c.centre, 10))
            << c.what << ": " << graphicstesting::toString(pixelAt(48, 48));
        EXPECT_TRUE(graphicstesting::near(pixelAt(2, 2), c.corner, 10))
            << c.what << ": " << graphicstesting::toString(pixelAt(2, 2));
    }
}

TEST_F(MapViewDrawTest, PinnedWidgetsFollowTheirPositionsOnTheCameraFloor)
{
    const UIWidgetPtr here(new UIWidget), above(new UIWidget), gone(new UIWidget);
    // The tile right of the camera's, 4 pixels in: (64 + 4, 32 + 2) in the destination.
    view->addWidget("here", here, camera.translated(1, 0), 0, Point(4, 2), false);
    view->addWidget("above", above, camera.translated(0, 0, -1), 0, Point(), false);
    view->addWidget("gone", gone, camera, 0, Point(), false);
    // Destroyed while still pinned, so the next draw has to cope with an entry whose widget is
    // dead.
    gone->destroy();
    // Made visible by hand, so that finding it hidden after the draw is the view's doing.
    above->setVisible(true);

    drawView();
    EXPECT_EQ(here->getPosition(), Point(68, 34));
    EXPECT_TRUE(here->isExplicitlyVisible());
    EXPECT_FALSE(above->isExplicitlyVisible()) << "another floor hides it";
    EXPECT_EQ(view->getWidgetById("gone"), gone) << "a destroyed widget is skipped, not removed";

    // Without texts nothing is moved.
    view->setDrawTexts(false);
    // With the camera one tile further right, the widget would move to (36, 34) if it were still
    // being placed.
    view->setCameraPosition(camera.translated(1, 0));
    drawView();
    EXPECT_EQ(here->getPosition(), Point(68, 34));
    view->destroyWidgets();
}

TEST_F(MapViewDrawTest, HostileGeometryDrawsSafely)
{
    const int limit = g_graphics.getMaxTextureSize();
    // A texture limit of 64: two pixels a tile, the picture still drawn.
    g_graphics.setMaxTextureSize(64);
    // Made under the limit of 64, so the default 26 cells get 2 pixels each, 52 in all. The
    // fixture's view keeps the geometry it already has.
    const MapViewPtr small(new MapView);
    small->setCameraPosition(camera);
    EXPECT_EQ(small->getTileSize(), 2);
    graphicstesting::resetTarget(Color(0.0f, 0.0f, 1.0f, 1.0f));
    small->draw(Rect(0, 0, 96, 96));
    g_painter->flush();
    // The square destination shows 19 tiles across 96 pixels, about five pixels each, with the
    // camera's tile around the middle.
    expectPixels({{"the camera's tile at two pixels", {48, 48}, {255, 0, 0, 255}}});
    // Put back here because the fixture does not restore this limit.
    g_graphics.setMaxTextureSize(limit);

    // An empty destination draws nothing; the camera on the invalid floor draws the cleared picture.
    graphicstesting::resetTarget(Color(0.0f, 0.0f, 1.0f, 1.0f));
    view->draw(Rect(0, 0, 0, 0));
    g_painter->flush();
    expectPixels({{"nothing drawn", {48, 48}, {0, 0, 255, 255}}});
    view->setCameraPosition(Position(100, 100, 255));
    drawView();
    // Floor 255 is brought down to the deepest floor, 15, where the scene has no tiles.
    EXPECT_EQ(view->getCachedFirstVisibleFloor(), 15);
    expectPixels({{"no tiles on floor 15", {48, 48}, {0, 0, 0, 255}}});
}
