/*
 * Builds small effect and missile data in memory and serves it to the effect tests on a clock they
 * control. effectThings and effectSprites describe the types and four plain-coloured sprites;
 * EffectTest writes just the data file, while EffectDrawTest loads data and sprites together for
 * drawing. Both then take m_start from freshStart, since g_clock and g_dispatcher are shared by
 * the tests of a process, and both empty the map before their base fixture is torn down.
 */
#include "effecttesting.h"

#include <client/thingtypemanager.h>
#include "support/capture.h"
#include "support/graphics/texttesting.h"
#include "support/tempdir.h"

#include <framework/core/eventdispatcher.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/image.h>

using namespace appearance;

namespace effecttesting {

namespace {

// A one-phase group gets no animation; otherwise both numbers of each phase's pair are ms. Sprite
// ids start at 1 and cycle through 4: pattern (2, 1) of 3 x 2 gives 1 + (1 x 3 + 2) % 4 = 2, the
// green one.
Group phased(int phases, uint32 ms, int patternX = 1, int patternY = 1)
{
    Group group;
    group.phases = phases;
    group.patternX = patternX;
    group.patternY = patternY;
    if (phases > 1)
        group.animation = Animation{true, 0, 0, std::vector<std::pair<uint32, uint32>>(phases, {ms, ms})};
    // Sprite ids by pattern, repeated over the phases.
    for (int phase = 0; phase < phases; ++phase)
        for (int y = 0; y < patternY; ++y)
            for (int x = 0; x < patternX; ++x)
                group.sprites.push_back(1 + (y * patternX + x) % 4);
    return group;
}

// A new start for the clock of each test: events earlier tests left behind
// are due long before it.
ticks_t freshStart()
{
    const ticks_t start = g_clock.millis() + 100000;
    // The clock takes microseconds, hence the factor 1000. Polling right after runs what earlier
    // tests left queued, before the new test adds events of its own.
    g_clock.update(start * 1000);
    g_dispatcher.poll();
    return start;
}

} // namespace

Dat effectThings()
{
    Dat dat;
    auto& effects = dat.things[ThingCategoryEffect];
    // Gives each id a still, one-phase type first; the named ids are then replaced, at index id -
    // 1 because ids begin at 1.
    effects.assign(EffectCount, appearance::Thing{{}, {phased(1, 0)}});
    effects[FourPhases - 1].groups = {phased(4, 100, 3, 2)};
    effects[SixPhases - 1].groups = {phased(6, 100)};
    effects[SlowPhases - 1].groups = {phased(3, 500)};
    effects[ZeroPhases - 1].groups = {phased(4, 0)};
    effects[Slowed - 1].groups = {phased(4, 100)};
    auto& missiles = dat.things[ThingCategoryMissile];
    missiles.push_back(appearance::Thing{{}, {phased(1, 0, 3, 3)}});
    missiles.push_back(appearance::Thing{{}, {phased(3, 50, 3, 3)}});
    return dat;
}

Spr effectSprites()
{
    return Spr{
        0x5C3E0A91,
        {solidPicture(255, 0, 0), solidPicture(0, 255, 0), solidPicture(0, 0, 255), solidPicture(255, 255, 255)}};
}

Layout effectLayout()
{
    Layout layout;
    layout.animations = true;
    return layout;
}

void EffectTest::SetUp()
{
    ClientFilesTest::SetUp();
    useLayout(effectLayout());
    writeEnciphered("/things/items.kdpx", datFile(effectThings(), effectLayout()));
    ASSERT_TRUE(g_things.loadDat("/things/items"));
    m_start = freshStart();
}

namespace {
// Cleaning the map leaves the attached effects alone.
void cleanMap()
{
    // A copy of the list, because removeThing takes entries out of the map's own list while the
    // loop runs.
    const std::vector<EffectPtr> attached = g_map.getAttachedEffects();
    for (const EffectPtr& effect : attached)
        g_map.removeThing(effect);
    g_map.clean();
}
} // namespace

void EffectTest::TearDown()
{
    cleanMap();
    ClientFilesTest::TearDown();
}

void EffectDrawTest::SetUp()
{
    ClientThingsTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be checked here or
    // the loading below would go on regardless.
    if (IsSkipped())
        return;
    loadThings(effectThings(), effectSprites(), effectLayout());
    m_start = freshStart();
}

namespace {
// The text tests' grid picture, which their fixture keeps to its own.
struct GridFont : texttesting::GraphicsTest
{
    using GraphicsTest::gridFontPng;
};

std::string solidPng(const Color& color)
{
    Image image(Size(16, 16));
    for (int i = 0; i < 16 * 16; ++i) {
        uint8* p = image.getPixelData() + i * 4;
        p[0] = color.r(), p[1] = color.g(), p[2] = color.b(), p[3] = 255;
    }
    TempDir scratch;
    const std::string file = scratch.file("solid.png");
    image.savePNG(file);
    return fileContents(file);
}
} // namespace

void EffectDrawTest::loadTextFiles()
{
    // The grid picture is written first, as the font descriptions below name it as their texture.
    writeEnciphered("/fonts/grid.kfx", GridFont::gridFontPng());
    for (const char* name : {"verdana-11px-rounded", "custom-font-contour"}) {
        writeEnciphered(std::string("/fonts/") + name + ".kkx",
                        std::string("Font\n  name: ") + name +
                            "\n  texture: grid\n  glyph-size: 16 16\n  height: 12\n");
        ASSERT_TRUE(g_fonts.importFont(std::string("/fonts/") + name));
    }
    writeEnciphered("/images/game/damageindicators/red_arrow_down.kfx", solidPng(Color::red));
    writeEnciphered("/images/game/damageindicators/green_arrow_up.kfx", solidPng(Color::green));
}

void EffectDrawTest::TearDown()
{
    g_fonts.clearFonts();
    cleanMap();
    ClientThingsTest::TearDown();
}

} // namespace effecttesting
