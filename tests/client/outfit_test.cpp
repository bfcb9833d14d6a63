// The outfit palette, value for value, and the outfit record's defaults; its
// table form for scripts with and without the addon and mount features.
#include "clienttesting.h"

#include <client/game.h>
#include <client/gamevaluecasts.h>
#include <client/outfit.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/format.h>

namespace {

// Rows of 19, as red, green and blue bytes.
const char* const s_palette[Outfit::PaletteSize] = {
    "FFFFFF", "FFD4BF", "FFE9BF", "FFFFBF", "E9FFBF", "D4FFBF", "BFFFBF", "BFFFD4", "BFFFE9", "BFFFFF", "BFE9FF",
    "BFD4FF", "BFBFFF", "D4BFFF", "E9BFFF", "FFBFFF", "FFBFE9", "FFBFD4", "FFBFBF", "DADADA", "BF9F8F", "BFAF8F",
    "BFBF8F", "AFBF8F", "9FBF8F", "8FBF8F", "8FBF9F", "8FBFAF", "8FBFBF", "8FAFBF", "8F9FBF", "8F8FBF", "9F8FBF",
    "AF8FBF", "BF8FBF", "BF8FAF", "BF8F9F", "BF8F8F", "B6B6B6", "BF7F5F", "BF9F5F", "BFBF5F", "9FBF5F", "7FBF5F",
    "5FBF5F", "5FBF7F", "5FBF9F", "5FBFBF", "5F9FBF", "5F7FBF", "5F5FBF", "7F5FBF", "9F5FBF", "BF5FBF", "BF5F9F",
    "BF5F7F", "BF5F5F", "919191", "BF6A3F", "BF943F", "BFBF3F", "94BF3F", "6ABF3F", "3FBF3F", "3FBF6A", "3FBF94",
    "3FBFBF", "3F94BF", "3F6ABF", "3F3FBF", "6A3FBF", "943FBF", "BF3FBF", "BF3F94", "BF3F6A", "BF3F3F", "6D6D6D",
    "FF5500", "FFAA00", "FFFF00", "A9FF00", "54FF00", "00FF00", "00FF55", "00FFAA", "00FFFF", "00A9FF", "0055FF",
    "0000FF", "5400FF", "AA00FF", "FF00FF", "FF00A9", "FF0055", "FF0000", "484848", "BF3F00", "BF7F00", "BFBF00",
    "7FBF00", "3FBF00", "00BF00", "00BF3F", "00BF7F", "00BFBF", "007FBF", "003FBF", "0000BF", "3F00BF", "7F00BF",
    "BF00BF", "BF007F", "BF003F", "BF0000", "242424", "7F2A00", "7F5500", "7F7F00", "547F00", "2A7F00", "007F00",
    "007F2A", "007F55", "007F7F", "00547F", "002A7F", "00007F", "2A007F", "55007F", "7F007F", "7F0054", "7F002A",
    "7F0000",
};

// Two upper-case digits per component, as the table spells them, so 255, 0, 0 becomes "FF0000".
// Alpha is not in the text, so a test that cares about it has to compare it separately.
std::string hexOf(const Color& color)
{
    return stdext::format("%02X%02X%02X", int(color.r()), int(color.g()), int(color.b()));
}

} // namespace

TEST(OutfitTest, ThePaletteHas133ColoursComputedInSinglePrecision)
{
    // The table has 7 rows of 19, so an index is row * 19 + column: 132 is 6 * 19 + 18, the last
    // entry, "7F0000".
    for (int index = 0; index < Outfit::PaletteSize; ++index) {
        const Color colour = Outfit::getColor(index);
        EXPECT_EQ(hexOf(colour), s_palette[index]) << index;
        EXPECT_EQ(colour.a(), 255) << index;
    }
    // Out of range counts as 0.
    for (int index : {133, 1000, -1, -200})
        EXPECT_EQ(Outfit::getColor(index), Outfit::getColor(0)) << index;
    EXPECT_EQ(Outfit::getColor(0), Color(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(OutfitTest, NewOutfitsAndResetClothes)
{
    Outfit outfit;
    EXPECT_EQ(outfit.getCategory(), ThingCategoryCreature);
    EXPECT_EQ(outfit.getId(), 128);
    EXPECT_EQ(outfit.getAuxId(), 0);
    // One sum stands for four checks: with no negative values it is 0 only when each index is 0.
    EXPECT_EQ(outfit.getHead() + outfit.getBody() + outfit.getLegs() + outfit.getFeet(), 0);
    EXPECT_EQ(outfit.getHeadColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(outfit.getAddons() + outfit.getMount(), 0);

    outfit.setId(130);
    outfit.setAddons(3);
    outfit.setMount(5);
    outfit.setHead(94);
    outfit.setFeet(19);
    // Index 94 is 4 * 19 + 18, the end of the fifth row, and 19 is the start of the second. The
    // colours follow the setters without a further call.
    EXPECT_EQ(hexOf(outfit.getHeadColor()), "FF0000");
    EXPECT_EQ(hexOf(outfit.getFeetColor()), "DADADA");
    outfit.resetClothes();
    // Resetting keeps the id and the addons but drops the mount along with the clothes. The head
    // is checked both as index and as colour, since one could change without the other.
    EXPECT_EQ(outfit.getId(), 130);
    EXPECT_EQ(outfit.getAddons(), 3);
    EXPECT_EQ(outfit.getMount(), 0);
    EXPECT_EQ(outfit.getHead(), 0);
    EXPECT_EQ(outfit.getHeadColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
}

class OutfitTableTest : public ClientTest
{
};

TEST_F(OutfitTableTest, OutfitsCrossToScriptsAsTables)
{
    Outfit outfit;
    outfit.setId(136);
    outfit.setAuxId(7);
    outfit.setHead(1);
    outfit.setBody(2);
    outfit.setLegs(3);
    outfit.setFeet(4);
    outfit.setAddons(3);
    outfit.setMount(368);

    // The outfit is the same in both passes, so a difference between the two tables comes from the
    // features alone.
    for (bool features : {false, true}) {
        g_game.setFeature(Dvk::GamePlayerAddons, features);
        g_game.setFeature(Dvk::GamePlayerMounts, features);
        push_luavalue(outfit);
        g_lua.setGlobal("o");
        // tostring turns an absent field into "nil". Without the features, addons and mount are
        // thus shown to be left out of the table, not written as 0.
        EXPECT_EQ(evalLua("string.format('%s %s %s %s %s %s %s %s %s', o.type, o.auxType, o.category, o.head, "
                          "o.body, o.legs, o.feet, tostring(o.addons), tostring(o.mount))"),
                  features ? "136 7 1 1 2 3 4 3 368" : "136 7 1 1 2 3 4 nil nil");

        // Addons and mount are given in both passes, with or without their features. The category
        // 4 is not taken over in either: the record read below still has the creature category.
        runLua("o = {type = 140, auxType = 2, category = 4, head = 94, body = 19, legs = 0, feet = 132, addons = 1, "
               "mount = 9}");
        g_lua.getGlobal("o");
        // A fresh record for each pass, so the zeros expected without the features are defaults
        // and not leftovers.
        Outfit read;
        ASSERT_TRUE(luavalue_cast(-1, read));
        g_lua.pop();
        EXPECT_EQ(read.getId(), 140);
        EXPECT_EQ(read.getAuxId(), 2);
        EXPECT_EQ(read.getCategory(), ThingCategoryCreature);
        EXPECT_EQ(hexOf(read.getHeadColor()), "FF0000");
        EXPECT_EQ(hexOf(read.getBodyColor()), "DADADA");
        EXPECT_EQ(hexOf(read.getFeetColor()), "7F0000");
        EXPECT_EQ(read.getAddons(), features ? 1 : 0);
        EXPECT_EQ(read.getMount(), features ? 9 : 0);
    }
    g_lua.pushInteger(5);
    Outfit notTable;
    EXPECT_FALSE(luavalue_cast(-1, notTable));
    g_lua.pop();

    // Scripts see the same palette: 77 is "FF5500" with red 255 and green 85, 80 is "A9FF00" with
    // red 169, and 1000 counts as 0, whose blue is 255.
    EXPECT_EQ(evalLua("string.format('%d %d %d %d', getOufitColor(77).r, getOufitColor(77).g, getOufitColor(80).r, "
                      "getOufitColor(1000).b)"),
              "255 85 169 255");
}
