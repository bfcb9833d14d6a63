// Creatures drawn from our own item-type, sprite, picture and font files: the
// order of mount, body, colour masks and addons, the outfits that draw
// nothing or elsewhere, lights, the information above a creature with its
// bars, fonts and marks, the projection onto the floor below, outfits in
// widget rectangles, and one creature in real pixels.
#include "clienttesting.h"
#include "support/capture.h"
#include "support/graphics/graphicstesting.h"
#include "support/graphics/recordingpainter.h"

#include <client/creature.h>
#include <client/game.h>
#include <client/item.h>
#include <client/lightview.h>
#include <client/map.h>
#include <client/monster.h>
#include <client/npc.h>
#include <client/player.h>
#include <client/shadermanager.h>
#include <client/thingtype.h>
#include <client/thingtypemanager.h>
#include <client/tile.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/clock.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/luaengine/luabindings.h>
#include <framework/stdext/format.h>
#include <support/tempdir.h>

#include <functional>
#include <optional>

using namespace appearance;

namespace {

// Creature ids follow the order of the pushes in creatureThings(), counted from 1, so a new
// creature must keep its place there. The rest up to 350 are copies of Plain, which gives real
// types to the ids 177, 178, 340 and 349 that some tests use.
enum : uint16 { Knight = 1, Horse = 2, Plain = 3, Bright = 4, Dark = 5, Narrow = 6, LastCreature = 350 };
// Item ids count from 100: Ground is the first item pushed and Crate the second.
enum : uint16 { Ground = 100, Crate = 101 };
// Sprite ids are one-based places in the picture list that SetUp() hands to Spr, so the two must
// be changed together.
enum : uint32 { WhiteSprite = 1, TemplateSprite = 2, RedSprite = 3 };

// The colour template: head (yellow) top-left, body (red) top-right, legs
// (green) bottom-left, feet (blue) bottom-right.
std::vector<uint8> templatePicture()
{
    // 32 x 32 pixels of four bytes each make the 4096.
    std::vector<uint8> rgba(4096);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Rows come first, so pixel (16, 0) starts at byte 64. It is right and not bottom,
            // which gives 255, 0, 0, the red of the body.
            uint8* p = &rgba[(y * 32 + x) * 4];
            const bool right = x >= 16, bottom = y >= 16;
            p[0] = (!bottom) ? 255 : 0;
            p[1] = (!bottom && !right) || (bottom && !right) ? 255 : 0;
            p[2] = bottom && right ? 255 : 0;
            p[3] = 255;
        }
    return rgba;
}

// Builds one frame group with four x patterns, one for each facing. Sprites are listed frame by
// frame with the layers innermost, so a two-layer group alternates white body and template. The
// idle group of Knight has 4 * 3 * 2 * 1 = 24 frames and thus 48 sprites; its walking group, with
// three phases, has 72 frames and 144 sprites.
Group outfitGroup(int type, int phases, int layers, int patternY, int patternZ)
{
    Group g;
    g.type = type;
    g.patternX = 4, g.patternY = patternY, g.patternZ = patternZ, g.phases = phases, g.layers = layers;
    const int frames = 4 * patternY * patternZ * phases;
    for (int i = 0; i < frames; ++i) {
        g.sprites.push_back(WhiteSprite);
        if (layers == 2)
            g.sprites.push_back(TemplateSprite);
    }
    return g;
}

// The data that the tests share. Pushing an entry in the middle shifts all later ids of its
// category and breaks the enums above and the frame strings the tests expect.
Dat creatureThings()
{
    Dat dat;
    auto& creatures = dat.things[ThingCategoryCreature];
    // Knight has both groups and all the patterns: y 0 is the body and y 1 and 2 are addons, z 1
    // is the mounted pose, and the second layer is the colour template.
    creatures.push_back(appearance::Thing{{}, {outfitGroup(0, 1, 2, 3, 2), outfitGroup(1, 3, 2, 3, 2)}});
    // The displacement of 8, 8 is what moves both mount and rider in the mount test.
    creatures.push_back(appearance::Thing{{{ThingAttrDisplacement, u16(8) + u16(8)}}, {outfitGroup(0, 1, 1, 1, 1)}});
    // Plain has a walking group of a single phase, so that a walking creature can be seen to keep
    // its idle frame.
    const appearance::Thing plain{{}, {outfitGroup(0, 1, 1, 1, 1), outfitGroup(1, 1, 1, 1, 1)}};
    creatures.push_back(plain);
    // Bright and Dark differ in their light: intensity 3 with colour 215 against intensity 2 with
    // colour 1. The second is the one reported as a dark source too.
    creatures.push_back(appearance::Thing{{{ThingAttrLight, u16(3) + u16(215)}}, {outfitGroup(0, 1, 1, 1, 1)}});
    creatures.push_back(appearance::Thing{{{ThingAttrLight, u16(2) + u16(1)}}, {outfitGroup(0, 1, 1, 1, 1)}});
    // Narrow keeps the default pattern counts of Group, so its single sprite is the whole frame
    // and there is none for the other facings.
    Group narrow;
    narrow.sprites = {WhiteSprite};
    creatures.push_back(appearance::Thing{{}, {narrow}});
    // The loop ends when the list holds 350 entries, which makes the last id equal to
    // LastCreature.
    while (creatures.size() < LastCreature)
        creatures.push_back(plain);
    Group one;
    one.sprites = {RedSprite};
    dat.things[ThingCategoryItem].push_back(appearance::Thing{{{ThingAttrGround, u16(150)}}, {one}});
    dat.things[ThingCategoryItem].push_back(appearance::Thing{{}, {one}});
    // Effects count from 1 as creatures do: effect 1 is red and effect 2, pushed below, is white.
    dat.things[ThingCategoryEffect].push_back(appearance::Thing{{}, {one}});
    Group white;
    white.sprites = {WhiteSprite};
    dat.things[ThingCategoryEffect].push_back(appearance::Thing{{}, {white}});
    return dat;
}

// One light given to the view. The scale is left out, so the tests compare only kind, place,
// intensity and colour.
struct LightCall
{
    bool dark;
    Point center;
    int intensity, colour;
    bool operator==(const LightCall&) const = default;
};

// Takes the place of the real light view: both overrides note the call and add no light, and the
// shared list keeps bright and dark sources in the order they came.
class Lights : public LightView
{
public:
    void addLightSource(const Point& center, float, const Light& light) override
    {
        calls.push_back({false, center, light.intensity, light.color});
    }
    void addDarkSource(const Point& center, float, const Light& light) override
    {
        calls.push_back({true, center, light.intensity, light.color});
    }
    std::vector<LightCall> calls;
};

// The recording painter with the composition mode of each textured rect.
class ModePainter : public RecordingPainter
{
public:
    // One mode is noted for one recorded rect, so modes[i] belongs to texturedRects[i]. The mode
    // has to be read here, during the call, because the creature sets it back afterwards.
    void drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override
    {
        modes.push_back(m_compositionMode);
        RecordingPainter::drawTexturedRect(dest, texture, src);
    }
    std::vector<CompositionMode> modes;
};

// The player's own character, as far as drawing asks.
class Seat : public Player
{
public:
    // Drawing treats a creature as the player's own by this answer; the light test relies on it
    // for the glow in the dark.
    bool isLocalPlayer() override { return true; }
};

// Indexed by the group type, 0 or 1, the same numbers that creatureThings() passes to
// outfitGroup().
const char* const GroupNames[] = {"idle", "moving"};

// "id group layer x y z" of the creature or item frame the rect shows.
std::string frameOf(const RecordingPainter::TexturedRect& r)
{
    // Works backwards from a drawn rect: the texture pointer finds the type, group and phase, then
    // the source rect finds the pattern and layer within that texture. The first match is the
    // answer, so the order of the loops decides between equal frames.
    for (ThingCategory category : {ThingCategoryCreature, ThingCategoryItem, ThingCategoryEffect}) {
        for (const ThingTypePtr& type : g_things.getThingTypes(category)) {
            for (const FrameGroupPtr& group : type->getFrameGroups()) {
                // A type may have an empty place in its list of groups, for instance one without a
                // walking group.
                if (!group)
                    continue;
                for (int phase = 0; phase < group->getAnimationPhases(); ++phase) {
                    if (group->getTexture(phase) != r.texture)
                        continue;
                    // A two-layer group has five texture layers here: 0 is the body, and 1 to 4
                    // are the masks cut from the template. In drawing order the head is layer 4,
                    // then body, legs and feet are 1, 2 and 3.
                    for (int z = 0; z < group->getNumPatternZ(); ++z)
                        for (int y = 0; y < group->getNumPatternY(); ++y)
                            for (int x = 0; x < group->getNumPatternX(); ++x)
                                for (int l = 0; l < group->getTextureLayers(); ++l)
                                    if (group->getDrawnRects(phase)[group->getFrameIndex(l, x, y, z)] == r.src)
                                        return stdext::format("%s%d %s l%d x%d y%d z%d",
                                                              category == ThingCategoryEffect ? "effect " : "",
                                                              type->getId(), GroupNames[group->getType()], l, x, y, z);
                }
            }
        }
    }
    // Reached for a texture that belongs to no type, such as a picture of a health bar.
    return "?";
}

// Keeps the drawing order, which is what most tests here compare.
std::vector<std::string> frames(const RecordingPainter& painter)
{
    std::vector<std::string> list;
    for (const auto& r : painter.texturedRects)
        list.push_back(frameOf(r));
    return list;
}

// The five health colours come first; purple is for the custom font case, as no health value in
// these tests leads to it.
const char* const Fonts[] = {"creature-name-font-red",    "creature-name-font-lightred", "creature-name-font-orange",
                             "creature-name-font-yellow", "creature-name-font-green",    "creature-name-font-purple"};

} // namespace

// Each test starts with the small data set loaded and the texture cache empty, and leaves the
// global game, map, fonts and textures cleared. Pictures and fonts are not written by SetUp(), so
// a test that draws bars or names calls writeBarPictures() and writeFonts() itself.
class CreatureDrawTest : public ClientThingsTest
{
protected:
    void SetUp() override
    {
        ClientThingsTest::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be checked here
        // before any data is loaded.
        if (IsSkipped())
            return;
        // Seat exists only in this test, so its link to Player is registered before the first one
        // is made.
        LuaClass<Seat, Player>();
        // Textures are cached by the path, so a picture of an earlier test could otherwise answer
        // for one written by this test.
        g_textures.clearCache();
        loadThings(creatureThings(),
                   Spr{0x21, {solidPicture(255, 255, 255), templatePicture(), solidPicture(255, 0, 0)}},
                   Layout{1090, false, false, false, true});
    }
    void TearDown() override
    {
        // These are globals that outlive the test. They are reset whether or not the test set
        // them, so a test that stops early at a failed ASSERT leaves nothing for the next one. The
        // base class is torn down last.
        g_game.setLocalPlayer(nullptr);
        g_game.disableFeature(Dvk::GameHideNpcNames);
        g_game.setMarkedQuestMonsters({});
        g_map.clean();
        g_fonts.clearFonts();
        g_textures.clearCache();
        ClientThingsTest::TearDown();
    }

    // Zero means no mount and no addons.
    static Outfit look(int id, int mount = 0, int addons = 0)
    {
        Outfit outfit;
        outfit.setId(id);
        outfit.setMount(mount);
        outfit.setAddons(addons);
        return outfit;
    }
    // The creature has no id, position or place on the map; tests that need these add them.
    static CreaturePtr wearing(const Outfit& outfit, Dvk::Direction direction = Dvk::South)
    {
        const CreaturePtr creature(new Creature);
        creature->setOutfit(outfit);
        creature->setDirection(direction);
        return creature;
    }

    // Pictures under the data root, one per path, enciphered as the build stores them.
    void writePicture(const std::string& path, int width, int height)
    {
        // The path comes without an extension, just as the client asks for it; .kfx is added when
        // the file is stored. The PNG goes through a scratch file because savePNG() writes to a
        // path, and its bytes are then enciphered.
        TempDir scratch;
        Image image(Size(width, height));
        // All bytes are 255, so the content says nothing: tests tell these pictures apart by path
        // and care for their size alone.
        for (std::size_t i = 0; i < image.getPixels().size(); ++i)
            image.getPixelData()[i] = 255;
        image.savePNG(scratch.file("p.png"));
        // Paths such as /images/game/hpbar/normal/red lie several folders deep, so the folders are
        // made first.
        std::filesystem::create_directories(std::filesystem::path(m_root + path).parent_path());
        writeEnciphered(path + ".kfx", fileContents(scratch.file("p.png")));
    }
    void writeBarPictures()
    {
        for (const char* style : {"normal", "difficulty"})
            for (const char* name : {"empty", "red", "light_red", "orange", "yellow", "green", "gray"})
                writePicture(stdext::format("/images/game/hpbar/%s/%s", style, name), 64, 72);
        // The strip holds rows of 51 x 14, and 126 / 14 makes nine of them. The row a creature
        // shows is cut out by the source rect.
        writePicture("/images/game/hpbar/difficulty/difficulty_levels", 51, 126);
    }
    // The bitmap fonts of the name plates, all of one 8 x 8 cell picture.
    void writeFonts()
    {
        // 16 by 14 cells of 8 x 8 pixels. The picture is written before the fonts, since each font
        // names it as its texture.
        writePicture("/fonts/cells", 128, 112);
        for (const char* name : Fonts) {
            writeEnciphered(std::string("/fonts/") + name + ".kkx",
                            std::string("Font\n  name: ") + name +
                                "\n  texture: cells\n  glyph-size: 8 8\n  height: 8\n");
            // A failed ASSERT leaves this helper only; the calling test goes on.
            ASSERT_TRUE(g_fonts.importFont(std::string("/fonts/") + name));
        }
    }
    static std::string textureName(const RecordingPainter::TexturedRect& r)
    {
        // A rect without a texture gives an empty name instead of a null access. Names come back
        // without the extension, so they compare equal to the paths given to writePicture().
        return r.texture ? r.texture->getFileName() : "";
    }
};

TEST_F(CreatureDrawTest, MountBodyMasksAndAddonsInOrder)
{
    // Addons 1 adds pattern y 1 only; y 2 must not show up in the list below.
    Outfit outfit = look(Knight, Horse, 1);
    outfit.setHead(1), outfit.setBody(2), outfit.setLegs(3), outfit.setFeet(4);
    const CreaturePtr creature = wearing(outfit, Dvk::NorthEast);
    // draw() is handed no painter. The one made here receives the calls while it lives, so it must
    // exist before the creature draws.
    ModePainter painter;
    creature->draw(Point(100, 100), 1.0f, false);

    // The rider faces east, mounted (z 1), with the first addon only.
    const std::vector<std::string> expected = {"2 idle l0 x1 y0 z0", "1 idle l0 x1 y0 z1", "1 idle l4 x1 y0 z1",
                                               "1 idle l1 x1 y0 z1", "1 idle l2 x1 y0 z1", "1 idle l3 x1 y0 z1",
                                               "1 idle l0 x1 y1 z1", "1 idle l4 x1 y1 z1", "1 idle l1 x1 y1 z1",
                                               "1 idle l2 x1 y1 z1", "1 idle l3 x1 y1 z1"};
    EXPECT_EQ(frames(painter), expected);
    const Color white;
    const Color colours[] = {outfit.getHeadColor(), outfit.getBodyColor(), outfit.getLegsColor(),
                             outfit.getFeetColor()};
    ASSERT_EQ(painter.texturedRects.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Entry 0 is the mount, then come groups of five: one body and four masks. Entries 1 and 6
        // are bodies, as (i - 1) % 5 is 0. Entry 7 gives 6 % 5 = 1 and so colour 0, the head.
        const bool mask = i != 0 && (i - 1) % 5 != 0;
        EXPECT_EQ(painter.modes[i], mask ? Painter::CompositionMode_Multiply : Painter::CompositionMode_Normal) << i;
        EXPECT_EQ(painter.texturedRects[i].color, mask ? colours[(i - 1) % 5 - 1] : white) << i;
    }
    // The mount stands back by its displacement twice over; the rider once.
    EXPECT_EQ(painter.texturedRects[0].dest.topLeft(), Point(84, 84));
    // Knight has no displacement of its own: 100 - 8 = 92 comes from Horse, whose own place is 100
    // - 16 = 84.
    EXPECT_EQ(painter.texturedRects[1].dest.topLeft(), Point(92, 92));
    // Colour and mode must be back at their defaults, or whatever is drawn next would be tinted by
    // the feet's colour.
    EXPECT_EQ(painter.getColor(), white);
    EXPECT_EQ(painter.getCompositionMode(), Painter::CompositionMode_Normal);
}

TEST_F(CreatureDrawTest, WhatEachOutfitDraws)
{
    struct Case
    {
        const char* what;
        Outfit outfit;
        Dvk::Direction direction;
        bool walking;
        std::vector<std::string> frames;
    };
    // An outfit of the item category takes its picture from the auxiliary id, not from the
    // creature id.
    Outfit crate;
    crate.setCategory(ThingCategoryItem);
    crate.setAuxId(Crate);
    // The x pattern is the facing: 0 north, 1 east, 2 south, 3 west, and SouthWest counts as west.
    // A mount id outside the data is passed over and the rider drawn unmounted, while a body id
    // outside the data leaves nothing to draw.
    const Case cases[] = {
        {"one layer, no masks", look(Plain), Dvk::SouthWest, false, {"3 idle l0 x3 y0 z0"}},
        {"walking with one walking phase", look(Plain), Dvk::North, true, {"3 idle l0 x0 y0 z0"}},
        {"walking",
         look(Knight),
         Dvk::South,
         true,
         {"1 moving l0 x2 y0 z0", "1 moving l4 x2 y0 z0", "1 moving l1 x2 y0 z0", "1 moving l2 x2 y0 z0",
          "1 moving l3 x2 y0 z0"}},
        {"an item", crate, Dvk::South, false, {"101 idle l0 x0 y0 z0"}},
        {"invisible", look(600), Dvk::South, false, {}},
        {"an id outside the data", look(5000), Dvk::South, false, {}},
        {"a mount outside the data", look(Plain, 4000), Dvk::South, false, {"3 idle l0 x2 y0 z0"}},
    };
    // The target tile of the step has to exist before any walk starts.
    g_map.createTile(Position(100, 101, 7));
    for (const Case& c : cases) {
        const CreaturePtr creature = wearing(c.outfit, c.direction);
        if (c.walking) {
            creature->setPosition(Position(100, 101, 7));
            creature->walk(Position(100, 100, 7), Position(100, 101, 7));
            // The step leads south, so the direction is set again after walk(); otherwise the case
            // that faces north could not expect x 0.
            creature->setDirection(c.direction);
        }
        RecordingPainter painter;
        creature->draw(Point(100, 100), 1.0f, true);
        EXPECT_EQ(frames(painter), c.frames) << c.what;
        creature->stopWalk();
        // The painter was not reset after draw(), so the empty call list covers both the body and
        // the information above it.
        if (c.outfit.getId() == 600) {
            creature->drawInformation(Point(100, 100), false, Rect(0, 0, 800, 600), 0x3000);
            EXPECT_TRUE(painter.calls().empty()) << c.what;
        }
    }

    // These outfits stand a tile further on when facing north or west.
    const auto at = [](int id, Dvk::Direction direction) {
        // at(0) throws when nothing was drawn, which fails the test instead of reading past the
        // list.
        RecordingPainter painter;
        wearing(look(id), direction)->draw(Point(100, 100), 1.0f, false);
        return painter.texturedRects.at(0).dest.topLeft();
    };
    // Both ids are plain copies in the data, so the shift of 32 comes from the id itself. North
    // moves 340 down, west moves 349 to the right, and Plain shows that other ids stay put.
    EXPECT_EQ(at(340, Dvk::North), at(340, Dvk::South) + Point(0, 32));
    EXPECT_EQ(at(349, Dvk::NorthWest), at(349, Dvk::South) + Point(32, 0));
    EXPECT_EQ(at(Plain, Dvk::North), at(Plain, Dvk::South));
}

TEST_F(CreatureDrawTest, SquaresAndLights)
{
    const CreaturePtr creature = wearing(look(Bright));
    creature->showStaticSquare(Color(255, 0, 0));
    creature->addTimedSquare(5);
    RecordingPainter painter;
    creature->draw(Point(100, 100), 2.0f, true);
    // At scale 2 a tile is 64 pixels. The static square is inset by 4 on each side, 64 - 2 * 4 =
    // 56, and comes first; the timed one covers the whole tile. Neither is drawn by the call with
    // false below.
    EXPECT_EQ(painter.lines("drawBoundingRect"), (std::vector<std::string>{"drawBoundingRect 104,104 56x56 width=4",
                                                                           "drawBoundingRect 100,100 64x64 width=4"}));
    painter.reset();
    creature->draw(Point(100, 100), 2.0f, false);
    EXPECT_TRUE(painter.lines("drawBoundingRect").empty());

    struct Case
    {
        const char* what;
        uint16 id;
        Light own;
        bool local;
        std::vector<LightCall> calls;
    };
    // The centre is half a tile in: 100 + 16 = 116. The stronger light wins, so intensity 5
    // replaces the type's 3 while intensity 0 does not. A dark light is reported twice with the
    // same values. The player without light is raised to intensity 3 and colour 215.
    const Case cases[] = {
        {"the type's light", Bright, Light{0, 215}, false, {{false, {116, 116}, 3, 215}}},
        {"its own light", Bright, Light{5, 100}, false, {{false, {116, 116}, 5, 100}}},
        {"a dark light", Dark, Light{0, 215}, false, {{true, {116, 116}, 2, 1}, {false, {116, 116}, 2, 1}}},
        {"no light", Plain, Light{0, 215}, false, {}},
        {"the player in the dark", Plain, Light{0, 0}, true, {{false, {116, 116}, 3, 215}}},
    };
    for (const Case& c : cases) {
        // Both branches are wrapped as CreaturePtr, since a conditional needs one common type.
        const CreaturePtr subject = c.local ? CreaturePtr(new Seat) : CreaturePtr(new Creature);
        subject->setOutfit(look(c.id));
        subject->setLight(c.own);
        if (c.local)
            g_game.setLocalPlayer(subject);
        Lights lights;
        // Takes the drawing of the body, which is of no interest here.
        RecordingPainter quiet;
        subject->draw(Point(100, 100), 1.0f, false, &lights);
        EXPECT_EQ(lights.calls, c.calls) << c.what;
        // The next cases must not see this subject as the player.
        g_game.setLocalPlayer(nullptr);
    }
}

TEST_F(CreatureDrawTest, HealthBarsByHealthAndBarrier)
{
    writeBarPictures();
    writeFonts();
    struct Case
    {
        int health, barrier;
        std::string fill, font;
        Rect fillRect;
        Rect barrierRect, barrierSrc;
    };
    const std::string bars = "/images/game/hpbar/normal/";
    // Widths are the bar's 37 pixels times the percentage, cut to whole pixels: 10 gives 3.7 and
    // so 3, 90 gives 33.3 and so 33. The barrier follows the fill: at 50 and 20 it starts at 181 +
    // 18 = 199 and is 7 wide. At 80 and 40, 29 + 14 = 43 would pass 37, so it starts at 22 in
    // place of 29.
    const Case cases[] = {
        {10, 0, "red", "creature-name-font-red", Rect(181, 198, 3, 7), {}, {}},
        {30, 0, "light_red", "creature-name-font-lightred", Rect(181, 198, 11, 7), {}, {}},
        {50, 0, "orange", "creature-name-font-orange", Rect(181, 198, 18, 7), {}, {}},
        {70, 0, "yellow", "creature-name-font-yellow", Rect(181, 198, 25, 7), {}, {}},
        {90, 0, "green", "creature-name-font-green", Rect(181, 198, 33, 7), {}, {}},
        {50, 20, "orange", "creature-name-font-orange", Rect(181, 198, 18, 7), Rect(199, 198, 7, 7), Rect(18, 0, 7, 7)},
        // Past the bar's end the barrier moves back so it ends with the bar.
        {80, 40, "green", "creature-name-font-green", Rect(181, 198, 29, 7), Rect(203, 198, 14, 7), Rect(22, 0, 14, 7)},
    };
    for (const Case& c : cases) {
        const CreaturePtr creature = wearing(look(Plain));
        creature->setName("Bob");
        creature->setHealthPercent(uint8(c.health));
        creature->setBarrierPercent(uint8(c.barrier));
        RecordingPainter painter;
        creature->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawBars);
        // The entries 0 and 1 are read next, so fewer than two must end the test here.
        ASSERT_GE(painter.texturedRects.size(), 2u) << c.health;
        EXPECT_EQ(painter.texturedRects[0].dest, Rect(181, 198, 37, 7)) << c.health;
        EXPECT_EQ(textureName(painter.texturedRects[0]), bars + "empty");
        EXPECT_EQ(textureName(painter.texturedRects[1]), bars + c.fill) << c.health;
        EXPECT_EQ(painter.texturedRects[1].dest, c.fillRect) << c.health;
        // The fill is cut, not squeezed: the source is as wide as the target.
        EXPECT_EQ(painter.texturedRects[1].src, Rect(0, 0, c.fillRect.width(), 7)) << c.health;
        if (c.barrier) {
            ASSERT_EQ(painter.texturedRects.size(), 3u) << c.health;
            EXPECT_EQ(textureName(painter.texturedRects[2]), bars + "gray");
            EXPECT_EQ(painter.texturedRects[2].dest, c.barrierRect) << c.health;
            EXPECT_EQ(painter.texturedRects[2].src, c.barrierSrc) << c.health;
        } else {
            EXPECT_EQ(painter.texturedRects.size(), 2u) << c.health;
        }
        // The font follows the health colour even when, as here, only the bars are drawn.
        EXPECT_EQ(creature->getNameCache().getFont()->getName(), c.font) << c.health;
        // Names are drawn only when asked for.
        EXPECT_EQ(painter.count("drawTextureCoords"), 0u);
        // The same painter goes on recording. Its count was 0 just before, so any text found now
        // comes from this call.
        creature->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawNames);
        EXPECT_GE(painter.count("drawTextureCoords"), 1u);
    }

    // The difficulty style: a larger bar, lifted, with its strip.
    const CreaturePtr boss = wearing(look(Plain));
    // No health was set, and the fill comes out green.
    boss->setBarStyle(2);
    RecordingPainter painter;
    boss->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawBars);
    ASSERT_EQ(painter.texturedRects.size(), 3u);
    EXPECT_EQ(painter.texturedRects[0].dest, Rect(173, 173, 53, 9));
    EXPECT_EQ(textureName(painter.texturedRects[1]), "/images/game/hpbar/difficulty/green");
    // The strip sits right below the bar, at 173 + 9 = 182, and one pixel in. Its source starts at
    // 84 = 6 * 14, the seventh row of the picture.
    EXPECT_EQ(painter.texturedRects[2].dest, Rect(174, 182, 51, 14));
    EXPECT_EQ(painter.texturedRects[2].src, Rect(0, 84, 51, 14));

    // An NPC shows no bars where the feature hides them.
    g_game.enableFeature(Dvk::GameHideNpcNames);
    const CreaturePtr npc(new Npc);
    npc->setOutfit(look(Plain));
    // The painter still holds the rects of the boss, which would hide an empty result.
    painter.reset();
    npc->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawBars);
    EXPECT_TRUE(painter.texturedRects.empty());
}

TEST_F(CreatureDrawTest, MonsterTagsByLevelQuestAndDifference)
{
    writeBarPictures();
    writeFonts();
    // A plain Player is enough: the game only has to know a level to compare with.
    const CreaturePtr player(new Player);
    player->setLevel(10);
    g_game.setLocalPlayer(player);
    struct Case
    {
        int level;
        bool quest, difference;
        std::string tag, font;
    };
    // Against level 10, 50 is red, 25 yellow and 12 green. Level 0 has no tag. The quest mark
    // takes precedence over the level, as 12 turns from a green [12] into an orange [Q], and so
    // does the difference mark over level 40.
    const Case cases[] = {
        {50, false, false, "[50]", "creature-name-font-red"},   {25, false, false, "[25]", "creature-name-font-yellow"},
        {12, false, false, "[12]", "creature-name-font-green"}, {0, false, false, "", "creature-name-font-red"},
        {12, true, false, "[Q]", "creature-name-font-orange"},  {40, false, true, "Lvl Diff", "creature-name-font-red"},
    };
    for (const Case& c : cases) {
        const CreaturePtr monster(new Monster);
        monster->setName("Rat");
        monster->setOutfit(look(Plain));
        monster->setLevel(uint16(c.level));
        monster->setLevelDifferenceMark(c.difference);
        // Quest monsters are marked by name, so the list has to hold the name set above. The empty
        // list takes back the mark of the case before.
        g_game.setMarkedQuestMonsters(c.quest ? std::vector<std::string>{"Rat"} : std::vector<std::string>{});
        RecordingPainter painter;
        monster->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawNames);
        EXPECT_EQ(monster->getTagText(), c.tag) << c.level;
        EXPECT_EQ(monster->getTagCache().getFont()->getName(), c.font) << c.level;
    }
}

TEST_F(CreatureDrawTest, CreaturesAboveShowOnTheFloorBelow)
{
    const Position below(100, 100, 7), above(100, 100, 6);
    // The ground makes the lower tile exist, so that getTile() has something to return.
    g_map.addThing(Item::create(Ground), below);
    // Mount 177 is a filler type. It makes the rider appear below as 178, a single unmounted
    // picture without masks. The rider is an ordinary creature and no local player is set.
    const CreaturePtr rider = wearing(look(Knight, 177));
    rider->setId(3);
    g_map.addCreature(rider);
    g_map.addThing(rider, above);
    RecordingPainter painter;
    g_map.getTile(below)->drawLocalPlayerProjection(Point(100, 100), 1.0f, false);
    // Shown as the projection's look, then itself again.
    EXPECT_EQ(frames(painter), (std::vector<std::string>{"178 idle l0 x2 y0 z0"}));
    // The look is changed for the time of the drawing only; a lasting change would show the rider
    // wrongly on its own floor.
    EXPECT_EQ(rider->getOutfit().getId(), Knight);
    EXPECT_EQ(rider->getOutfit().getMount(), 177);
}

TEST_F(CreatureDrawTest, OutfitsFillWidgetRectangles)
{
    struct Case
    {
        const char* what;
        Outfit outfit;
        bool resize;
        // Without a value, drawOutfit() gets a null pointer and uses its default placement.
        std::optional<OutfitPlacement> placement;
        Rect expected;
    };
    // The sums behind the rects: resized, 63 - 2 * 32 = -1. Fixed, 32 * 64 / 48 is cut to 42 and
    // 63 - 42 = 21. Centring moves the resized rect by 32 to 31, and the lowering of 5 gives 36
    // for y. With a placement scale of 1, 63 - 32 = 31 and the size stays 32.
    const Case cases[] = {
        // 32 exact pixels resized to 64: scale 2, anchored at the bottom-right
        // pixel (63, 63) less the 32-pixel cell.
        {"resized", look(Plain), true, std::nullopt, Rect(-1, -1, 64, 64)},
        // max(48, 24): scale 64 / 48.
        {"fixed size", look(Plain), false, std::nullopt, Rect(21, 21, 42, 42)},
        {"centred and lowered", look(Plain), true, OutfitPlacement{0.0f, true, 5}, Rect(31, 36, 64, 64)},
        {"grown by the widget", look(Plain), true, OutfitPlacement{1.0f, false, 0}, Rect(31, 31, 32, 32)},
    };
    for (const Case& c : cases) {
        const CreaturePtr creature = wearing(c.outfit);
        RecordingPainter painter;
        creature->drawOutfit(Rect(0, 0, 64, 64), c.resize, Dvk::South, c.placement ? &*c.placement : nullptr);
        ASSERT_EQ(painter.texturedRects.size(), 1u) << c.what;
        EXPECT_EQ(painter.texturedRects[0].dest, c.expected) << c.what;
    }
    RecordingPainter painter;
    // An id without a type has no size to scale by, so nothing may be drawn.
    wearing(look(5000))->drawOutfit(Rect(0, 0, 64, 64), true, Dvk::South);
    EXPECT_TRUE(painter.texturedRects.empty());
}

TEST_F(CreatureDrawTest, AColouredOutfitReachesTheScreen)
{
    // No recording painter is made in this test, so the drawing goes to the real target, which
    // starts out as opaque black.
    graphicstesting::resetTarget(Color(0.0f, 0.0f, 0.0f, 1.0f));
    Outfit outfit = look(Knight);
    outfit.setHead(0), outfit.setBody(94), outfit.setLegs(113), outfit.setFeet(132);
    wearing(outfit)->draw(Point(40, 40), 1.0f, false);
    struct Probe
    {
        int x, y;
        Color expected;
    };
    // The outfit covers 40 to 71 and its quarters meet at 56, so 44 and 60 lie well inside them.
    // White multiplied by a mask's colour gives that colour. The probe at 39, 39 lies just outside
    // and must stay black.
    const Probe probes[] = {
        {44, 44, outfit.getHeadColor()}, {60, 44, outfit.getBodyColor()}, {44, 60, outfit.getLegsColor()},
        {60, 60, outfit.getFeetColor()}, {39, 39, Color(0, 0, 0)},
    };
    for (const Probe& p : probes) {
        const graphicstesting::Rgba want{p.expected.r(), p.expected.g(), p.expected.b(), 255};
        // Each pixel may differ by up to 8, which leaves room for rounding.
        EXPECT_TRUE(graphicstesting::near(graphicstesting::pixelAt(p.x, p.y), want, 8))
            << p.x << "," << p.y << ": " << graphicstesting::toString(graphicstesting::pixelAt(p.x, p.y));
    }
}

TEST_F(CreatureDrawTest, MarksBesideTheBar)
{
    writeBarPictures();
    writeFonts();
    for (const char* mark : {"skull", "shield", "emblem", "icon"})
        writePicture(std::string("/images/marks/") + mark, 11, 11);
    const CreaturePtr creature = wearing(look(Plain));
    creature->setName("Bob");
    // A mark needs both its number and its picture, and these are set apart.
    creature->setSkull(1), creature->setShield(2), creature->setEmblem(3), creature->setIcon(4);
    creature->setSkullTexture("/images/marks/skull");
    creature->setShieldTexture("/images/marks/shield", "false");
    creature->setEmblemTexture("/images/marks/emblem");
    creature->setIconTexture("/images/marks/icon");
    RecordingPainter painter;
    creature->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawBars | Creature::DrawNames);
    std::vector<std::pair<std::string, Point>> marks;
    // Bar pictures are textured rects as well, so only paths under /images/marks/ are kept. That
    // prefix is 14 characters long, which leaves the bare name.
    for (const auto& r : painter.texturedRects)
        if (textureName(r).starts_with("/images/marks/"))
            marks.emplace_back(textureName(r).substr(14), r.dest.topLeft());
    // The bar's rect starts at (186, 200); the shield stands beside the skull.
    EXPECT_EQ(marks, (std::vector<std::pair<std::string, Point>>{
                         {"skull", {210, 208}}, {"shield", {223, 207}}, {"emblem", {223, 207}}, {"icon", {211, 205}}}));

    // Without bars the emblem goes; the others stay.
    painter.reset();
    creature->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawNames);
    EXPECT_EQ(std::count_if(painter.texturedRects.begin(), painter.texturedRects.end(),
                            [](const auto& r) { return textureName(r) == "/images/marks/emblem"; }),
              0);
}

namespace {

// The recording painter with every program it was given.
class ProgramPainter : public RecordingPainter
{
public:
    // Notes null programs too, as they show that the painter was set back after a shader.
    void setShaderProgram(const PainterShaderProgramPtr& program) override
    {
        programs.push_back(program);
        RecordingPainter::setShaderProgram(program);
    }
    std::vector<PainterShaderProgramPtr> programs;
};

} // namespace

TEST_F(CreatureDrawTest, ShadersAndTextureEffectsDrawWithTheirPrograms)
{
    g_shaders.init();
    const PainterShaderProgramPtr sepia = g_shaders.getShader(ShaderManager::builtInName(ShaderManager::Sepia));
    const PainterShaderProgramPtr effect = g_shaders.getShader("TextureEffect");
    // Without shaders there is nothing to compare. The manager is already started at this point,
    // so it is ended before the skip.
    if (!sepia || !effect) {
        g_shaders.terminate();
        GTEST_SKIP() << "no shader painter";
    }
    writePicture("/images/game/textureeffects/7", 32, 32);
    const CreaturePtr creature = wearing(look(Plain));
    creature->setId(12);
    g_map.addCreature(creature);
    creature->setShader(ShaderManager::builtInName(ShaderManager::Sepia));
    g_graphics.setAdvancedShaders(false);
    {
        // Each painter lives in a block of its own, so it is gone before the next one takes over
        // and its list starts empty.
        ProgramPainter painter;
        creature->draw(Point(100, 100), 1.0f, false);
        EXPECT_EQ(painter.programs, (std::vector<PainterShaderProgramPtr>{nullptr})) << "only with advanced shaders";
    }
    g_graphics.setAdvancedShaders(true);
    {
        ProgramPainter painter;
        creature->draw(Point(100, 100), 1.0f, false);
        // The null after the program matters: without it the next thing drawn would keep the
        // shader.
        EXPECT_EQ(painter.programs, (std::vector<PainterShaderProgramPtr>{sepia, nullptr}));
    }

    creature->setShader("");
    // Effect 7 is found by its number as a file name in the texture effects folder. It lasts 500
    // milliseconds and brings its own light.
    creature->setTextureEffect(7, 500, Light{4, 100});
    EXPECT_EQ(creature->getTextureEffectPath(), "/images/game/textureeffects/7");
    {
        ProgramPainter painter;
        Lights lights;
        creature->draw(Point(100, 100), 1.0f, false, &lights);
        EXPECT_EQ(painter.programs, (std::vector<PainterShaderProgramPtr>{effect, nullptr}));
        // The effect's picture is bound as one extra texture beside the outfit's own.
        EXPECT_EQ(effect->getMultiTextureCount(), 1u);
        // The effect's light outshines the creature's own.
        EXPECT_EQ(lights.calls, (std::vector<LightCall>{{false, {116, 116}, 4, 100}}));
    }
    // The effect must be over once its full length has passed, not only after it.
    stepClockTo(g_clock.millis() + 500);
    EXPECT_EQ(creature->getTextureEffectId(), 0);
    // TearDown() does not touch the shaders, so the setting and the manager are put back here.
    g_graphics.setAdvancedShaders(false);
    g_shaders.terminate();
}

TEST_F(CreatureDrawTest, TheClippedEffectFollowsTheOutfitsDirection)
{
    // The entry 3 is Plain. North and South name effect ids and the offset applies to both; East
    // is left out on purpose for the last check. The types are already loaded by SetUp(), and the
    // overrides are laid over them.
    writeEnciphered("/things/overrides.kcx",
                    "creatures\n  3\n    clipped-effect\n      North: 1\n      South: 2\n      offset: 4 5\n");
    ASSERT_TRUE(g_things.loadQzml("/things/overrides"));
    const CreaturePtr creature = wearing(look(Plain));
    // The outfit, then only the effect (which may draw itself more than once).
    const auto drawn = [&creature](Dvk::Direction direction) {
        creature->setDirection(direction);
        RecordingPainter painter;
        creature->draw(Point(100, 100), 1.0f, true);
        std::vector<std::string> list = frames(painter);
        // std::unique drops only neighbours that are equal, so repeats of the effect shrink to one
        // while the order remains.
        list.erase(std::unique(list.begin(), list.end()), list.end());
        // The second rect is the effect, if there is one. At 100, 100 the offset 4, 5 puts it at
        // 104, 105.
        return std::make_pair(list,
                              painter.texturedRects.size() > 1 ? painter.texturedRects[1].dest.topLeft() : Point());
    };
    EXPECT_EQ(
        drawn(Dvk::South),
        std::make_pair(std::vector<std::string>{"3 idle l0 x2 y0 z0", "effect 2 idle l0 x0 y0 z0"}, Point(104, 105)));
    // The same creature is turned each time, so these two also show that the effect of the facing
    // before does not linger.
    EXPECT_EQ(drawn(Dvk::North).first, (std::vector<std::string>{"3 idle l0 x0 y0 z0", "effect 1 idle l0 x0 y0 z0"}));
    EXPECT_EQ(drawn(Dvk::East).first, (std::vector<std::string>{"3 idle l0 x1 y0 z0"}));
}

TEST_F(CreatureDrawTest, BarFillsStylesAndProgressBars)
{
    writeBarPictures();
    writeFonts();
    for (const char* name : {"advanced_empty", "advanced_full"})
        writePicture(std::string("/images/game/hpbar/difficulty/") + name, 64, 72);
    writePicture("/images/custom/bar", 64, 72);
    for (const char* folder : {"default", "blue"})
        for (const char* name : {"empty_rect", "fullrect_left", "fullrect_center", "fullrect_right"})
            writePicture(stdext::format("/images/game/progressbar/%s/%s", folder, name), 7, 14);

    struct Case
    {
        const char* what;
        std::function<void(Creature&)> set;
        std::vector<std::string> textures;
        std::string font;
    };
    const std::string normal = "/images/game/hpbar/normal/", difficulty = "/images/game/hpbar/difficulty/";
    // All cases have health 50, normally an orange fill with an orange font, so each entry shows
    // what its setter changes. The fill styles, the advanced style and the custom image leave the
    // font alone, and the custom font leaves the fill alone. The custom image replaces the fill
    // but not the empty bar.
    const Case cases[] = {
        {"grey fill",
         [](Creature& c) { c.setHealthBarStyle(1, 0); },
         {normal + "empty", normal + "gray"},
         "creature-name-font-orange"},
        {"no fill", [](Creature& c) { c.setHealthBarStyle(2, 0); }, {normal + "empty"}, "creature-name-font-orange"},
        {"advanced style",
         [](Creature& c) { c.setBarStyle(5); },
         {difficulty + "advanced_empty", difficulty + "advanced_full", difficulty + "difficulty_levels"},
         "creature-name-font-orange"},
        {"custom image",
         [](Creature& c) { c.setCustomHpBarImage("/images/custom/bar"); },
         {normal + "empty", "/images/custom/bar"},
         "creature-name-font-orange"},
        {"custom font",
         [](Creature& c) { c.setCustomHpBarFont("creature-name-font-purple"); },
         {normal + "empty", normal + "orange"},
         "creature-name-font-purple"},
    };
    for (const Case& c : cases) {
        const CreaturePtr creature = wearing(look(Plain));
        creature->setName("Bob");
        creature->setHealthPercent(50);
        // Runs after the health is set, so the override has to hold against the colour chosen by
        // health.
        c.set(*creature);
        RecordingPainter painter;
        creature->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawBars);
        std::vector<std::string> textures;
        for (const auto& r : painter.texturedRects)
            textures.push_back(textureName(r));
        EXPECT_EQ(textures, c.textures) << c.what;
        EXPECT_EQ(creature->getNameCache().getFont()->getName(), c.font) << c.what;
    }

    // The hide-name byte keeps the name off even when names are drawn.
    const CreaturePtr hidden = wearing(look(Plain));
    hidden->setName("Bob");
    // The first number is the fill style and the second the hide-name byte.
    hidden->setHealthBarStyle(0, 1);
    RecordingPainter painter;
    hidden->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), Creature::DrawNames);
    EXPECT_EQ(painter.count("drawTextureCoords"), 0u);

    // Progress bars: an empty rect and a segment for every ten percent.
    struct Bar
    {
        int percent, colour;
        std::vector<std::pair<std::string, Rect>> drawn;
    };
    const std::string blue = "/images/game/progressbar/blue/", plain = "/images/game/progressbar/default/";
    // Percentages are cut to whole tens: 35 gives three segments, at 166, 173 and 180. At 100
    // there are ten: the left end, eight centres up to 222, and the right end, which is placed at
    // 220. Colour 0 reads the default folder and 1 the blue one.
    const Bar bars[] = {
        {35,
         0,
         {{plain + "empty_rect", Rect(166, 141, 71, 15)},
          {plain + "fullrect_left", Rect(166, 141, 7, 14)},
          {plain + "fullrect_center", Rect(173, 141, 7, 14)},
          {plain + "fullrect_center", Rect(180, 141, 7, 14)}}},
        {100,
         1,
         {{blue + "empty_rect", Rect(166, 141, 71, 15)},
          {blue + "fullrect_left", Rect(166, 141, 7, 14)},
          {blue + "fullrect_center", Rect(173, 141, 7, 14)},
          {blue + "fullrect_center", Rect(180, 141, 7, 14)},
          {blue + "fullrect_center", Rect(187, 141, 7, 14)},
          {blue + "fullrect_center", Rect(194, 141, 7, 14)},
          {blue + "fullrect_center", Rect(201, 141, 7, 14)},
          {blue + "fullrect_center", Rect(208, 141, 7, 14)},
          {blue + "fullrect_center", Rect(215, 141, 7, 14)},
          {blue + "fullrect_center", Rect(222, 141, 7, 14)},
          {blue + "fullrect_right", Rect(220, 141, 7, 14)}}},
    };
    for (const Bar& b : bars) {
        const CreaturePtr creature = wearing(look(Plain));
        creature->setProgressBar(true, uint8(b.percent), uint8(b.colour), Point(2, 3));
        painter.reset();
        // No flags are given, so the progress bar shows even when neither bars nor names are asked
        // for.
        creature->drawInformation(Point(200, 200), false, Rect(0, 0, 800, 600), 0);
        std::vector<std::pair<std::string, Rect>> drawn;
        for (const auto& r : painter.texturedRects)
            drawn.emplace_back(textureName(r), r.dest);
        EXPECT_EQ(drawn, b.drawn) << b.percent;
    }
}

TEST_F(CreatureDrawTest, ExactSizesOverTheDrawnPatterns)
{
    // The template picture's masks are as large as the body: 32 whatever the addons.
    EXPECT_EQ(wearing(look(Knight, 0, 3))->getExactSize(), 32);
    // The mount adds nothing to the size, although Horse is displaced.
    EXPECT_EQ(wearing(look(Knight, Horse))->getExactSize(), 32);
    // One x pattern only: facing south is not there, the one pattern counts.
    EXPECT_EQ(wearing(look(Narrow))->getExactSize(), 32);
    // An unknown id has no picture to measure and gives 0.
    EXPECT_EQ(wearing(look(5000))->getExactSize(), 0);
}
