/*
 * Writes thing records as byte strings and reads them back through ThingType::unserialize, to pin
 * down how attribute codes, payloads, frame groups and animators are parsed. One Layout drives
 * both sides: the record writer takes it as it is and formatOf turns it into the reader's
 * DatFormat, so the two must describe the same format. Good records go through readThing, which
 * also demands that the whole record was consumed, and bad ones through readError, which returns
 * the exception text.
 */
#include "clienttesting.h"

#include <client/animator.h>
#include <client/thingtype.h>
#include <framework/core/filestream.h>
#include <support/thrown.h>

using namespace appearance;

namespace {

DatFormat formatOf(const Layout& layout)
{
    return DatFormat{layout.version, layout.u32Sprites, layout.animations, layout.groups};
}

// The position check makes a wrong payload length visible: an attribute that takes two bytes too
// few may still set its flag, but leaves the stream short of record.size().
ThingTypePtr readThing(const std::string& record, const Layout& layout, ThingCategory category = ThingCategoryItem)
{
    FileStream fin("record", record);
    ThingTypePtr type(new ThingType);
    type->unserialize(category == ThingCategoryItem ? 100 : 1, category, fin, formatOf(layout));
    EXPECT_EQ(fin.tell(), record.size()) << "the record was not read to its end";
    return type;
}

// Parses with the fixed id 7, which is why the expected messages say "id: 7". A temporary
// ThingTypePtr owns the new type, so it is released when unserialize throws.
std::string readError(const std::string& record, const Layout& layout, ThingCategory category = ThingCategoryItem)
{
    return thrownMessage([&] {
        FileStream fin("record", record);
        ThingTypePtr(new ThingType)->unserialize(7, category, fin, formatOf(layout));
    });
}

// The payload that follows a stored code, as the attribute table gives it.
std::string payloadOf(int stored, int version)
{
    // Codes with a single 16-bit value get stored * 3 + 1, so each carries a different number:
    // code 8 gets 25, code 28 gets 85. Codes not listed are flags without payload.
    switch (stored) {
    case 0:
    case 8:
    case 9:
    case 25:
    case 28:
    case 29:
    case 32:
    case 34:
        return u16(stored * 3 + 1);
    case 21:
        return u16(0x1203) + u16(0x34D7);
    // The one payload here that depends on the version. Below 755 the four bytes must be missing,
    // or they would be read as further attributes.
    case 24:
        return version >= 755 ? u16(5) + u16(6) : "";
    case 33:
        return u16(2) + u16(3) + u16(4) + str("Sword") + u16(5) + u16(6);
    default:
        return "";
    }
}

// Neighbours such as 754 and 755, 779 and 780, 859 and 860 or 999 and 1000 lie on both sides of a
// format change, so a version comparison that is off by one shows up.
const int s_versions[] = {0, 740, 750, 754, 755, 760, 779, 780, 800, 859, 860, 900, 999, 1000, 1090, 1099};

} // namespace

using ThingTypeTest = ClientTest;

// Every stored code that a version can express, written through the format's
// version table, reads back as itself with its payload consumed.
TEST_F(ThingTypeTest, EveryAttributeCodeOfEveryVersionBandReadsBack)
{
    for (int version : s_versions) {
        const Layout layout{version};
        int expressed = 0;
        for (int stored = 0; stored < 255; ++stored) {
            // A negative file code means that the version cannot express this stored code, so
            // there is nothing to write.
            if (stored == ThingAttrNotPreWalkable || fileCodeOf(stored, version) < 0)
                continue;
            ++expressed;
            const ThingTypePtr type =
                readThing(thingRecord({{{stored, payloadOf(stored, version)}}}, false, layout), layout);
            EXPECT_TRUE(type->hasAttribute(stored)) << "version " << version << " code " << stored;
        }
        // Keeps the test from passing by skipping: of the 255 codes tried, more than 240 must have
        // been written and read back.
        EXPECT_GT(expressed, 240) << version;
    }
}

TEST_F(ThingTypeTest, VersionBandsMapTheFileCodes)
{
    // Each row pairs a code as it stands in the file with the payload of the stored code it maps
    // to. From 1000 on, 16 becomes 253 and the codes above it drop by one, as 17 to 16 and 35 to
    // 34. From 780 to 859 the shift starts at 8: 8 becomes 254 and 9 becomes 8. From 860 to 999
    // the listed codes stay as they are.
    const struct
    {
        int version;
        int fileCode;
        std::string payload;
        std::vector<int> present, absent;
    } cases[] = {
        {1099, 16, "", {253}, {16}},
        {1099, 17, "", {16}, {17}},
        {1000, 255 - 1, "", {253}, {254}},
        {1000, 35, u16(9), {34}, {35}},
        {999, 16, "", {16}, {253}},
        {900, 8, u16(40), {8}, {254}},
        {860, 35, "", {35}, {34}},
        {859, 8, "", {254}, {8}},
        {800, 8, "", {254}, {8}},
        {800, 9, u16(40), {8}, {9}},
        {800, 35, u16(1), {34}, {35}},
        {780, 23, "", {22}, {23}},
        {779, 23, "", {252}, {23}},
        {760, 23, "", {252}, {23}},
        {760, 24, u16(1) + u16(2), {24}, {}},
        {750, 1, "", {2}, {1}},
        {750, 5, "", {7}, {5}},
        {750, 6, "", {6}, {7}},
        {750, 15, "", {16}, {15}},
        {750, 16, u16(1) + u16(2), {21}, {16}},
        {750, 17, "", {252}, {17}},
        {750, 18, "", {30}, {18}},
        {750, 19, u16(3), {25}, {19}},
        {750, 20, "", {24}, {20}},
        {750, 21, u16(1) + u16(2), {21}, {}},
        {750, 22, u16(7), {28}, {22}},
        {750, 23, "", {20}, {23}},
        {750, 24, "", {26}, {24}},
        {750, 25, "", {17}, {25}},
        {750, 26, "", {18}, {26}},
        {750, 27, "", {19}, {27}},
        {750, 28, "", {27}, {28}},
        {750, 29, u16(1), {29}, {}},
        {740, 0, u16(1), {0}, {}},
        {0, 8, u16(1), {8}, {}},
        {0, 23, "", {23}, {252}},
    };
    for (const auto& c : cases) {
        const Layout layout{c.version};
        // The third Attr member is true, so the number goes into the file untranslated. The
        // payload has to fit the mapped code: at 750 file code 16 means 21 and takes four bytes,
        // and readThing fails if fewer are consumed.
        const ThingTypePtr type = readThing(thingRecord({{{c.fileCode, c.payload, true}}}, false, layout), layout);
        for (int code : c.present)
            EXPECT_TRUE(type->hasAttribute(code)) << c.version << " file " << c.fileCode << " → " << code;
        for (int code : c.absent)
            EXPECT_FALSE(type->hasAttribute(code)) << c.version << " file " << c.fileCode << " ↛ " << code;
    }
}

TEST_F(ThingTypeTest, PayloadsReachTheAccessors)
{
    const Layout layout{800};
    // The values are picked to expose a wrong width or sign. A light keeps the low byte of each
    // half: 0x1203 gives intensity 0x03 and 0x34D7 colour 0xD7. The displacement 65535 must not
    // turn into -1, and the minimap colour 0x0133 must keep its high byte.
    const ThingTypePtr type = readThing(thingRecord({{{ThingAttrGround, u16(150)},
                                                      {ThingAttrWritable, u16(100)},
                                                      {ThingAttrLight, u16(0x1203) + u16(0x34D7)},
                                                      {ThingAttrDisplacement, u16(5) + u16(65535)},
                                                      {ThingAttrElevation, u16(16)},
                                                      {ThingAttrMinimapColor, u16(0x0133)},
                                                      {ThingAttrLensHelp, u16(1112)},
                                                      {ThingAttrCloth, u16(8)},
                                                      {ThingAttrMarket, payloadOf(33, 1090)},
                                                      {ThingAttrChargeable, ""}}},
                                                    false, layout),
                                        layout);
    EXPECT_FALSE(type->isNull());
    EXPECT_EQ(type->getId(), 100);
    EXPECT_EQ(type->getGroundSpeed(), 150);
    EXPECT_EQ(type->getMaxTextLength(), 100);
    EXPECT_EQ(type->getLight().intensity, 0x03);
    EXPECT_EQ(type->getLight().color, 0xD7);
    EXPECT_EQ(type->getDisplacement(), Point(5, 65535));
    EXPECT_EQ(type->getElevation(), 16);
    EXPECT_EQ(type->getMinimapColor(), 0x0133);
    EXPECT_EQ(type->getLensHelp(), 1112);
    EXPECT_EQ(type->getClothSlot(), 8);
    EXPECT_TRUE(type->isChargeable());
    const MarketData market = type->getMarketData();
    EXPECT_EQ(market.name, "Sword");
    // The name sits in the middle of the payload, so the last two values, 5 and 6, come out right
    // only if the string was read at its exact length.
    EXPECT_EQ(std::vector<int>(
                  {market.category, market.tradeAs, market.showAs, market.restrictVocation, market.requiredLevel}),
              std::vector<int>({2, 3, 4, 5, 6}));

    // A type without them: zeros and the white light of intensity 0.
    const ThingTypePtr plain = readThing(thingRecord({}, false, layout), layout);
    EXPECT_EQ(plain->getLight().intensity, 0);
    EXPECT_EQ(plain->getLight().color, 215);
    EXPECT_EQ(plain->getMarketData().name, "");
    EXPECT_EQ(plain->getMaxTextLength(), 0);

    // Below 755 a displacement has no payload and is (8, 8).
    EXPECT_EQ(readThing(thingRecord({{{20, "", true}}}, false, Layout{750}), Layout{750})->getDisplacement(),
              Point(8, 8));
}

TEST_F(ThingTypeTest, AttributeListsEndBefore255Attributes)
{
    const Layout layout{1090};
    Thing thing;
    // Repeats of one code count towards the limit although they set the same attribute. The 255th
    // entry is refused, and its different code 41 shows that lastAttr names the attribute read
    // last.
    thing.attrs.assign(254, Attr{40, ""});
    EXPECT_TRUE(readThing(thingRecord(thing, false, layout), layout)->hasAttribute(40));
    thing.attrs.push_back(Attr{41, ""});
    EXPECT_EQ(readError(thingRecord(thing, false, layout), layout),
              "corrupt data (id: 7, category: 0, count: 255, lastAttr: 41)");
}

TEST_F(ThingTypeTest, FrameGroupsHaveTheirGridsAndSprites)
{
    Layout layout{1090};
    Group big;
    // 2 x 2 cells, 2 layers, 4 x 4 x 2 patterns and 8 phases make 2048 sprites, half of the 4096 a
    // thing type may have.
    big.width = 2, big.height = 2, big.realSize = 64, big.layers = 2, big.patternX = 4, big.patternY = 4;
    big.patternZ = 2, big.phases = 8;
    ThingTypePtr type = readThing(thingRecord(Thing{{}, {big}}, false, layout), layout);
    ASSERT_EQ(type->getSprites(FrameGroupIdle).size(), 2048u);
    EXPECT_EQ(type->getSprites(FrameGroupIdle).back(), 2048);
    EXPECT_EQ(type->getFrameGroup(FrameGroupIdle)->getExactSize(), 64);
    EXPECT_EQ(type->getNumPatternZ(FrameGroupIdle), 2);
    EXPECT_FALSE(type->getIdleAnimator()); // no feature 59
    EXPECT_EQ(type->getCurrentPhaseDuration(), 500);
    // The cell (w 1, h 0) of layer 1, pattern (3, 2, 1), phase 9 (= 1).
    EXPECT_EQ(type->getFrameGroup(FrameGroupIdle)->getSpriteIndex(1, 0, 1, 3, 2, 1, 9),
              (((((1 * 2 + 1) * 4 + 2) * 4 + 3) * 2 + 1) * 2 + 0) * 2 + 1);

    // The exact size is the real size capped by the longer side in pixels: 2 x 1 with 200 gives
    // min(200, 64) = 64, and 1 x 3 with 40 gives min(40, 96) = 40. A 1 x 1 group takes no real
    // size from the record, so 99 is lost and the result is 32.
    const struct
    {
        int width, height, realSize;
        int exact;
    } sizes[] = {{2, 1, 64, 64}, {2, 1, 200, 64}, {1, 3, 40, 40}, {1, 1, 99, 32}};
    for (const auto& s : sizes) {
        Group g;
        g.width = s.width, g.height = s.height, g.realSize = s.realSize;
        const FrameGroupPtr group =
            readThing(thingRecord(Thing{{}, {g}}, false, layout), layout)->getFrameGroup(FrameGroupIdle);
        EXPECT_EQ(group->getExactSize(), s.exact) << s.width << "x" << s.height;
        EXPECT_EQ(group->getRealSize(), s.width > 1 || s.height > 1 ? s.realSize : 0);
    }

    // Sprite ids as uint32 with feature 18; no pattern z below 755.
    Group one;
    // Does not fit 16 bits: cut to uint16 the id would come back as 4464.
    one.sprites = {70000};
    layout.u32Sprites = true;
    EXPECT_EQ(readThing(thingRecord(Thing{{}, {one}}, false, layout), layout)->getSprites(FrameGroupIdle),
              std::vector<int>{70000});
    const Layout old{750};
    Group flat;
    flat.patternZ = 5; // not written below 755
    flat.sprites = {9};
    EXPECT_EQ(readThing(thingRecord(Thing{{}, {flat}}, false, old), old)->getNumPatternZ(FrameGroupIdle), 1);
}

TEST_F(ThingTypeTest, AnimatorsComeWithFeature59AndMorePhases)
{
    Layout layout{1090};
    Group three;
    three.phases = 3;
    Group single;
    // Three phases without the feature, then the feature with a single phase: neither is enough
    // for an animator, only both together.
    EXPECT_FALSE(readThing(thingRecord(Thing{{}, {three}}, false, layout), layout)->getIdleAnimator());
    layout.animations = true;
    EXPECT_FALSE(readThing(thingRecord(Thing{{}, {single}}, false, layout), layout)->getIdleAnimator());
    three.animation = Animation{true, 2, 1, {{10, 10}, {20, 20}, {30, 30}}};
    const AnimatorPtr animator = readThing(thingRecord(Thing{{}, {three}}, false, layout), layout)->getIdleAnimator();
    ASSERT_TRUE(animator);
    EXPECT_EQ(animator->getLoopCount(), 2);
    EXPECT_EQ(animator->getStartPhase(), 1);
    EXPECT_EQ(animator->getPhaseDuration(2), 30);
}

TEST_F(ThingTypeTest, CreaturesReadFrameGroupsWithFeature71)
{
    Layout layout{1090};
    Group idle, moving;
    moving.type = FrameGroupMoving;
    moving.width = 2;
    const Thing walker{{}, {idle, moving}};
    // Without the feature a creature has its one idle group.
    ThingTypePtr type = readThing(thingRecord(Thing{{}, {idle}}, true, layout), layout, ThingCategoryCreature);
    EXPECT_EQ(type->getFrameGroupCount(), 1);
    layout.groups = true;
    type = readThing(thingRecord(walker, true, layout), layout, ThingCategoryCreature);
    EXPECT_EQ(type->getWidth(FrameGroupIdle), 1);
    EXPECT_EQ(type->getWidth(FrameGroupMoving), 2);
    EXPECT_EQ(type->getFrameGroup(FrameGroupMoving)->getThingType(), type.get());
    // Items never read a group count.
    EXPECT_EQ(readThing(thingRecord(Thing{{}, {idle}}, false, layout), layout)->getFrameGroupCount(), 1);
    // No groups at all: every accessor answers zero.
    type = readThing(thingRecord(Thing{{}, {}}, true, layout), layout, ThingCategoryCreature);
    EXPECT_EQ(type->getFrameGroupCount(), 0);
    EXPECT_EQ(type->getWidth(FrameGroupIdle), 0);
    EXPECT_EQ(type->getSize(FrameGroupIdle), Size(0, 0));
    EXPECT_TRUE(type->getSprites(FrameGroupIdle).empty());
    EXPECT_EQ(type->getCurrentPhaseDuration(), 500);
}

TEST_F(ThingTypeTest, GridsNoDrawingCanHoldAreCorrupt)
{
    const Layout layout{1090};
    // Lists one sprite id whatever size the grid claims. The grid must therefore be refused before
    // the ids are read, or a failed read would be reported instead of the expected error.
    const auto grid = [](int w, int h, int layers, int px, int py, int pz, int phases) {
        Group g;
        g.width = w, g.height = h, g.layers = layers, g.patternX = px, g.patternY = py, g.patternZ = pz;
        g.phases = phases;
        g.sprites = {1};
        return Thing{{}, {g}};
    };
    // Zero counts and sides above 32 are reported with the whole grid, a product above 4096 with
    // its own message. 32 x 32 passes the side check, so the last row reaches the product, which
    // must not wrap round to a small number.
    const struct
    {
        Thing thing;
        const char* error;
    } cases[] = {
        {grid(0, 1, 1, 1, 1, 1, 1),
         "corrupt frame group (id: 7, category: 0, size: 0x1, layers: 1, patterns: 1x1x1, phases: 1)"},
        {grid(1, 33, 1, 1, 1, 1, 1),
         "corrupt frame group (id: 7, category: 0, size: 1x33, layers: 1, patterns: 1x1x1, phases: 1)"},
        {grid(1, 1, 0, 1, 1, 1, 1),
         "corrupt frame group (id: 7, category: 0, size: 1x1, layers: 0, patterns: 1x1x1, phases: 1)"},
        {grid(1, 1, 1, 1, 0, 1, 1),
         "corrupt frame group (id: 7, category: 0, size: 1x1, layers: 1, patterns: 1x0x1, phases: 1)"},
        {grid(1, 1, 1, 1, 1, 1, 0),
         "corrupt frame group (id: 7, category: 0, size: 1x1, layers: 1, patterns: 1x1x1, phases: 0)"},
        // 17 x 241 = 4097 cells, and a product past 32 bits.
        {grid(17, 1, 241, 1, 1, 1, 1), "a thing type has more than 4096 sprites"},
        {grid(32, 32, 255, 255, 255, 255, 255), "a thing type has more than 4096 sprites"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readError(thingRecord(c.thing, false, layout), layout), c.error);
}

TEST_F(ThingTypeTest, RecordsCutShortOrWithHugeStringsFailCleanly)
{
    Layout layout{1090, true, false, true, true};
    Group idle, moving;
    idle.phases = 2;
    idle.animation = Animation{false, -1, -1, {{5, 9}, {5, 5}}};
    moving.type = 1, moving.width = 2, moving.height = 2, moving.realSize = 64;
    const std::string record = thingRecord(
        Thing{{{ThingAttrGround, u16(1)}, {ThingAttrMarket, payloadOf(33, 1090)}, {ThingAttrLight, u16(1) + u16(2)}},
              {idle, moving}},
        true, layout);
    // The whole record has to be readable, or the failures below could come from the record itself
    // and not from the cut.
    readThing(record, layout, ThingCategoryCreature);
    // Cuts run from the empty file to one byte short of the end, and no prefix may pass as a
    // shorter valid record.
    for (std::size_t cut = 0; cut < record.size(); ++cut)
        EXPECT_EQ(readError(record.substr(0, cut), layout, ThingCategoryCreature), "in file 'record': read failed")
            << cut;

    // The strings below put ThingAttrMarket into the file by hand. That works at 900, where codes
    // are not shifted; at 1090 the same byte would be read as the code one lower.
    layout.version = 900;
    // All 8192 characters are present, so it is the length itself that is refused and not a lack
    // of data.
    const std::string bigName = u8(ThingAttrMarket) + u16(1) + u16(2) + u16(3) + u16(8192) + std::string(8192, 'x');
    EXPECT_EQ(readError(bigName, layout), "in file 'record': read failed because string is too big");
    const std::string pastEnd = u8(ThingAttrMarket) + u16(1) + u16(2) + u16(3) + u16(50) + "short";
    EXPECT_EQ(readError(pastEnd, layout), "in file 'record': read failed");
}
