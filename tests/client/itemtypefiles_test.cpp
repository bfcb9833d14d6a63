/*
 * Writes small QZB and XML item files to disk, loads them through g_things and checks the item
 * type tables, the log and what scripts see. A QZB file starts as a File value that qzbFile turns
 * into bytes, so a case can spoil one field or cut the end off. The types sit in the shared
 * g_things, by server id and by client id, and both lookups must lead to one object. Order
 * matters: the client version is set before a QZB load, and XML is refused until a QZB file is in.
 * A new QZB load replaces the tables, which lets one test run many cases.
 */
#include "clienttesting.h"
#include "qzbfiles.h"

#include <client/game.h>
#include <client/thingtypemanager.h>

using namespace qzb;
using appearance::u16;
using appearance::u32;
using appearance::u8;

namespace {

// The attributes keep the order given here, and the tests depend on it: whatever follows the
// attribute that ends the list must not be read.
qzb::Item item(std::vector<Attr> attrs, uint8 category = 0)
{
    return qzb::Item{category, 0, std::move(attrs)};
}

// Items with these server ids (client ids 1000 up, names "id <n>"), in order.
std::vector<qzb::Item> itemsWithIds(const std::vector<int>& ids)
{
    // Client ids count positions in the list, not server ids: {100, 101, 105} gets 1000, 1001 and
    // 1002. Inserting an id in the middle therefore shifts the client ids that later checks
    // expect.
    std::vector<qzb::Item> items;
    for (std::size_t i = 0; i < ids.size(); ++i)
        items.push_back(item({serverId(static_cast<uint16>(ids[i])), clientId(static_cast<uint16>(1000 + i)),
                              name("id " + std::to_string(ids[i]))}));
    return items;
}

} // namespace

class ItemTypeFilesTest : public ClientFilesTest
{
protected:
    void writeFile(const std::string& path, const std::string& bytes) { writeBytes(m_root + path, bytes); }
    bool loadQzb(const File& file, const std::string& path = "/items.qzb")
    {
        // The file is written again on each call, so a second load from the same path sees the new
        // content and not the earlier one.
        writeFile(path, qzbFile(file));
        return g_things.loadQzb(path);
    }
    bool loadXml(const std::string& xml)
    {
        // The path is fixed because the expected log lines quote '/items.xml'.
        writeFile("/items.xml", xml);
        return g_things.loadXml("/items.xml");
    }
    // "null" for the null item type, "filler" for a null type of its own,
    // else the type's name.
    static std::string slot(int serverId)
    {
        // Every slot of the server-id table contains the empty text.
        const ItemTypeList all = g_things.findItemTypesByString("");
        // The size check has to come first, since the table ends at the highest id loaded. Reading
        // the slot from this list rather than with getItemType matters too: getItemType logs an
        // error for an empty slot, which would spoil the tests that expect an empty log.
        if (serverId >= static_cast<int>(all.size()) || all[serverId] == g_things.getNullItemType())
            return "null";
        // A filler is also null but is an object of its own, so only the comparison with the
        // shared null type above can tell the two apart.
        return all[serverId]->isNull() ? "filler" : all[serverId]->getName();
    }
};

TEST_F(ItemTypeFilesTest, QzbItemsLoadByServerAndClientIdWithEscapedBytes)
{
    File file;
    // The version numbers hold node bytes as well, so the root data needs the same escaping as the
    // items.
    file.root.major = 0xFE;
    file.root.minor = 0xFDFF;
    // Ids and texts with the node bytes 0xFD, 0xFE and 0xFF in them, an
    // attribute of a kind the client does not keep, and one that ends the list.
    file.items = {
        item({serverId(0x00FE), clientId(0xFFFD), name("gold\xFE\xFF coin"), writable()}, 5),
        item({serverId(0x00FF), Attr{40, "\xFE\xFD\xFF", -1}, clientId(0x01FE)}, 0xFE),
        item({serverId(0x0100), clientId(0x0200), Attr{0, "", 0}, name("not read")}),
    };
    // The callback appends to a list instead of setting a flag, so a second call for one load
    // would show up as a longer text.
    runLua("loaded = {} g_things.onLoadQzb = function(file) table.insert(loaded, file) end");
    ASSERT_TRUE(loadQzb(file));
    EXPECT_TRUE(g_things.isQzbLoaded());
    EXPECT_EQ(g_things.getQzbMajorVersion(), 0xFEu);
    EXPECT_EQ(g_things.getQzbMinorVersion(), 0xFDFFu);
    EXPECT_EQ(evalLua("table.concat(loaded, ',')"), "/items.qzb");

    const ItemTypePtr& coin = g_things.getItemType(0x00FE);
    EXPECT_FALSE(coin->isNull());
    EXPECT_EQ(coin->getClientId(), 0xFFFD);
    EXPECT_EQ(coin->getName(), "gold\xFE\xFF coin");
    EXPECT_EQ(coin->getCategory(), 5);
    EXPECT_TRUE(coin->isWritable());
    // Both tables must hold the same object, not equal copies, or a later change by server id
    // would be missed by client id.
    EXPECT_EQ(g_things.findItemTypeByClientId(0xFFFD), coin);
    const ItemTypePtr& second = g_things.getItemType(0x00FF);
    // The client id stands after the attribute of kind 40, so it reads correctly only if exactly
    // the three bytes of that attribute were skipped.
    EXPECT_EQ(second->getClientId(), 0x01FE);
    EXPECT_EQ(second->getCategory(), 0xFE);
    EXPECT_FALSE(second->isWritable());
    // The ending attribute stops the name from being read, but the item itself is kept with the
    // ids that came before it.
    EXPECT_EQ(g_things.getItemType(0x0100)->getName(), "");
    EXPECT_EQ(g_things.findItemTypeByClientId(0x0200)->getServerId(), 0x0100);

    const ItemTypePtr& null = g_things.getNullItemType();
    // Client ids are tried at zero, in a gap and just above the highest one loaded, 0xFFFD. None
    // of these lookups logs anything, while the two failed server id lookups below each add a
    // line, 0x0101 being 257.
    EXPECT_EQ(g_things.findItemTypeByClientId(0), null);
    EXPECT_EQ(g_things.findItemTypeByClientId(0x0201), null);
    EXPECT_EQ(g_things.findItemTypeByClientId(0xFFFE), null);
    EXPECT_EQ(g_things.getItemType(0x0101), null);
    EXPECT_EQ(g_things.getItemType(3), null);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"ERROR: invalid thing type, server id: 257",
                                                    "ERROR: invalid thing type, server id: 3"}));
}

TEST_F(ItemTypeFilesTest, GapsBetweenServerIdsAreFilledUpwardsOnly)
{
    // Each case lists server ids in file order and what some slots must hold afterwards. In the
    // first, 105 follows 101, so 102 to 104 become fillers. Mapped ids are stored lower down: at
    // version 1000 the id 30005 lands in slot 5, and at 900 the id 20099 lands in slot 99 while
    // 20100 stays where it is. In the sixth case 91 stays empty between 90 and 95, both of which
    // lie below the 110 read before them.
    const struct
    {
        int version;
        std::vector<int> ids;
        std::vector<std::pair<int, std::string>> slots;
    } cases[] = {
        {1090, {100, 101, 105}, {{101, "id 101"}, {102, "filler"}, {104, "filler"}, {105, "id 105"}}},
        // The first item fills nothing below it.
        {1090, {150, 151}, {{100, "null"}, {149, "null"}, {150, "id 150"}}},
        // Mapped ids fill nothing and the ids after them fill nothing either.
        {1000, {100, 30005, 30009, 104}, {{5, "id 30005"}, {9, "id 30009"}, {6, "null"}, {101, "null"}}},
        {900, {20005, 30005}, {{5, "id 20005"}, {30005, "id 30005"}, {30004, "null"}}},
        {900, {100, 20099, 20100}, {{99, "id 20099"}, {20100, "id 20100"}, {101, "null"}}},
        // Going back never fills over ids read before, and a later gap
        // leaves a real type in it alone.
        {1090,
         {100, 105, 102, 110, 90, 95},
         {{101, "filler"}, {102, "id 102"}, {103, "filler"}, {105, "id 105"}, {109, "filler"}, {91, "null"}}},
        // An id below the last one does not wrap through 65535.
        {1090, {300, 200}, {{250, "null"}, {65535, "null"}, {0, "null"}}},
    };
    for (const auto& c : cases) {
        // The version must be set before the load because it decides the slot: 30005 goes to slot
        // 5 at version 1000 but stays at 30005 at version 900.
        g_game.setClientVersion(c.version);
        File file;
        file.items = itemsWithIds(c.ids);
        ASSERT_TRUE(loadQzb(file));
        for (const auto& [id, expected] : c.slots)
            EXPECT_EQ(slot(id), expected) << c.version << " slot " << id << " after " << c.ids.front();
    }
    // Neither filling gaps nor stepping back to a lower id counts as an error.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ItemTypeFilesTest, EachLoadReplacesTheTablesAndCountsIdsAfresh)
{
    File first;
    first.items = itemsWithIds({100, 101, 102, 103});
    ASSERT_TRUE(loadQzb(first));
    // The XML file renames a type and sets the loaded flag, so that the second QZB load has both
    // to undo.
    ASSERT_TRUE(loadXml(R"(<items><item id="101" name="renamed"/></items>)"));
    EXPECT_TRUE(g_things.isXmlLoaded());

    File second;
    second.root.attr = 0; // no version attribute
    second.items = itemsWithIds({150, 160});
    ASSERT_TRUE(loadQzb(second));
    EXPECT_FALSE(g_things.isXmlLoaded());
    EXPECT_EQ(g_things.getQzbMajorVersion(), 0u);
    // Counting went on from 99, not from the first file's 103; nothing of the
    // first file is left.
    EXPECT_EQ(slot(120), "null");
    // Slot 120 would be a filler if counting had gone on from 103, since 104 to 149 would then be
    // a gap before 150. Slot 101 shows that the renamed type is gone as well.
    EXPECT_EQ(slot(101), "null");
    EXPECT_EQ(slot(155), "filler");
    // The first file used client ids 1000 to 1003 and the second only 1000 and 1001. So 1002 must
    // be unknown again, and 1001 must lead to the new type.
    EXPECT_EQ(g_things.findItemTypeByClientId(1002), g_things.getNullItemType());
    EXPECT_EQ(g_things.findItemTypeByClientId(1001)->getName(), "id 160");
}

TEST_F(ItemTypeFilesTest, CorruptQzbFilesAreLoggedAndKeepWhatWasRead)
{
    File good;
    good.items = itemsWithIds({100, 101});
    // Works on a copy of the good file, so a change made for one case does not reach the next.
    const auto withRoot = [&](auto change) {
        File file = good;
        change(file.root);
        return qzbFile(file);
    };
    // The broken item comes after two good ones, so two kept types mean that reading stopped at
    // the third and did not undo the others.
    const auto withThird = [&](qzb::Item third) {
        File file = good;
        file.items.push_back(third);
        return qzbFile(file);
    };
    const std::string whole = qzbFile(good);
    // The text "no error" marks the one case that must load. In the item cases the attribute
    // promises more than it holds, such as a name of nine bytes with two present. The short root
    // announces 140 bytes and then closes the node, so its first 32-bit read fails. The cut file
    // fails while it is being read, before an item is stored, so it keeps none.
    const struct
    {
        std::string name, bytes, message;
        int kept;
    } cases[] = {
        {"identifier", withRoot([](Root& r) { r.identifier = 1; }), "invalid qzb file", 0},
        {"root flags", withRoot([](Root& r) { r.flags = 2; }), "invalid qzb file", 0},
        {"version size", withRoot([](Root& r) { r.versionSize = 139; }), "invalid qzb root attr version size", 0},
        {"short root", u32(0) + u8(0xFE) + u8(0) + u32(0) + u8(1) + u16(140) + u8(0xFF), "BinaryTree: getU32 failed",
         0},
        {"no root", u32(0) + "\x01", "failed to read node start (getBinaryTree): 1", 0},
        {"server id cut", withThird(item({Attr{16, "\x07", 1}})), "BinaryTree: getU16 failed", 2},
        {"client id cut", withThird(item({Attr{17, "", 2}})), "BinaryTree: getU16 failed", 2},
        {"name too long", withThird(item({Attr{18, "ab", 9}})),
         "BinaryTree: getString failed: string length exceeded buffer size.", 2},
        {"skip too long", withThird(item({Attr{41, "ab", 9}})), "BinaryTree: seek failed", 2},
        {"loads", whole, "no error", 2},
        {"cut file", whole.substr(0, whole.size() - 20), "in file '/items.qzb': read failed", 0},
    };
    for (const auto& c : cases) {
        // The log is compared as a whole below, so lines from the previous case and its reset must
        // go first.
        m_logs.clear();
        writeFile("/items.qzb", c.bytes);
        runLua("heard = false g_things.onLoadQzb = function() heard = true end");
        const bool loaded = g_things.loadQzb("/items.qzb");
        EXPECT_EQ(loaded, c.message == "no error") << c.name;
        // The reset at the end of the previous case left the flag set, so a failed load has to
        // clear it, not just leave it alone.
        EXPECT_EQ(g_things.isQzbLoaded(), loaded) << c.name;
        EXPECT_EQ(evalLua("tostring(heard)"), loaded ? "true" : "false") << c.name;
        if (!loaded) {
            EXPECT_EQ(logLines(),
                      std::vector<std::string>{"ERROR: Failed to load '/items.qzb' (QZB file): " + c.message})
                << c.name;
        }
        int kept = 0;
        // The search text matches both "id 100" and "id 101". Null types are left out so that a
        // filler cannot count as a kept item.
        for (const ItemTypePtr& type : g_things.findItemTypesByString("id 10"))
            kept += type->isNull() ? 0 : 1;
        EXPECT_EQ(kept, c.kept) << c.name;
        ASSERT_TRUE(loadQzb(File{})); // the tables start empty for the next case
    }
    m_logs.clear();
    EXPECT_FALSE(g_things.loadQzb("/missing.qzb"));
    // The size is asserted before the first line is read, as indexing an empty list would crash.
    // Only the start of the line is compared, which leaves the text after the path open.
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(
        logLines()[0].rfind("ERROR: Failed to load '/missing.qzb' (QZB file): unable to open file '/missing.qzb'", 0),
        0u);
}

class ItemsXmlTest : public ItemTypeFilesTest
{
protected:
    void SetUp() override
    {
        ItemTypeFilesTest::SetUp();
        // Must precede the load: at this version 30005 is stored in slot 5.
        g_game.setClientVersion(1000);
        File file;
        // The order fixes the client ids, from 1000 for 100 up to 1012 for 30005. Id 65535 makes
        // the table reach its top, with fillers from 401 to 65534, while slots below 100 stay
        // empty apart from 5.
        file.items = itemsWithIds({100, 101, 102, 200, 201, 202, 203, 300, 301, 302, 400, 65535, 30005});
        ASSERT_TRUE(loadQzb(file));
    }
};

TEST_F(ItemsXmlTest, IdFormsNameTheTypesTheyList)
{
    // Lists are split at semicolons, and fromid and toid are paired by position, giving 300 to 302
    // and 400 to 400. An id that starts with text gives way to the fromid beside it. A list whose
    // first id is zero is skipped whole, and so are lists of uneven length.
    ASSERT_TRUE(loadXml(R"(<?xml version="1.0"?>
<!-- our own item list -->
<items>
  <item id="100;200-202" name="listed"/>
  <item fromid="300;400" toid="302;400" name="ranged"/>
  <item id="abc" fromid="101" toid="101" name="leading text"/>
  <item id="0;102" name="never"/>
  <item fromid="102;103" toid="102" name="uneven lists"/>
  <item fromid="0;102" toid="0;102" name="first zero"/>
  <item id="203-201" name="empty range"/>
  <item id="70000;65534-70000" name="top"/>
  <item id="30005" name="mapped"/>
  <item id="30007" name="mapped without a type"/>
  <monster id="102" name="not an item"/>
</items>)"));
    EXPECT_TRUE(g_things.isXmlLoaded());
    for (int id : {100, 200, 201, 202})
        EXPECT_EQ(slot(id), "listed") << id;
    for (int id : {300, 301, 302, 400})
        EXPECT_EQ(slot(id), "ranged") << id;
    EXPECT_EQ(slot(101), "leading text");
    // Four elements list 102, but each is skipped for a reason of its own, so the name from the
    // QZB file stays.
    EXPECT_EQ(slot(102), "id 102");
    EXPECT_EQ(slot(203), "id 203");
    // The range ran to 70000 but must stop at the top id. Wrapping past 65535 would put the name
    // on low slots.
    EXPECT_EQ(slot(65535), "top");
    // The gap filler at 65534 takes the name too.
    EXPECT_EQ(g_things.getItemType(65534)->getName(), "top");
    // The QZB file's type for 30005 was stored as 5 and keeps its client id.
    EXPECT_EQ(slot(5), "mapped");
    // 30005 is the thirteenth id in SetUp, hence 1000 + 12.
    EXPECT_EQ(g_things.getItemType(5)->getClientId(), 1012);
    EXPECT_EQ(g_things.findItemTypeByClientId(1012)->getName(), "mapped");
    // Slot 7 had no type, yet the mapped id 30007 gets one made for it, with no client id. An
    // unmapped id without a type is refused instead.
    EXPECT_EQ(g_things.getItemType(7)->getName(), "mapped without a type");
    EXPECT_EQ(g_things.getItemType(7)->getClientId(), 0);
    // The skipped elements and the ids above 65535 leave no trace in the log.
    EXPECT_EQ(logLines(), std::vector<std::string>{"items.xml read successfully."});
}

TEST_F(ItemsXmlTest, AttributesSetDescriptionAndCategory)
{
    ASSERT_TRUE(loadXml(R"(<items>
  <item id="100" name="sword">
    <attribute key="Description" value="A sharp blade."/>
    <attribute key="weaponType" value="sword"/>
  </item>
  <item id="101"><attribute key="ammotype"/></item>
  <item id="102"><attribute key="ARMOR"/></item>
  <item id="200"><attribute key="charges" value="3"/></item>
  <item id="201"><attribute key="type" value="DOOR"/></item>
  <item id="202"><attribute key="type" value="Key"/></item>
  <item id="203"><attribute key="type" value="magicfield"/></item>
  <item id="300"><attribute key="type" value="teleport"/></item>
  <item id="301"><attribute key="type" value="depot"/><attribute value="door"/><attribute key="" value="x"/></item>
</items>)"));
    const ItemTypePtr& sword = g_things.getItemType(100);
    EXPECT_EQ(sword->getName(), "sword");
    EXPECT_EQ(sword->getDescription(), "A sharp blade.");
    // Keys and type values match in upper or lower case. For ammotype, armor and charges the key
    // alone decides. Type 301 stays without a category: "depot" is not a known value, and an
    // attribute with a missing or empty key is passed over.
    const std::pair<int, int> categories[] = {
        {100, ItemCategoryWeapon},     {101, ItemCategoryAmmunition}, {102, ItemCategoryArmor},
        {200, ItemCategoryCharges},    {201, ItemCategoryDoor},       {202, ItemCategoryKey},
        {203, ItemCategoryMagicField}, {300, ItemCategoryTeleport},   {301, ItemCategoryInvalid}};
    for (const auto& [id, category] : categories)
        EXPECT_EQ(g_things.getItemType(id)->getCategory(), category) << id;
    // An element without a name clears the name the QZB file gave.
    EXPECT_EQ(g_things.getItemType(101)->getName(), "");
    // Only 201 may be found, as the "door" value on 301 has no key.
    EXPECT_EQ(g_things.findItemTypeByCategory(ItemCategoryDoor).size(), 1u);
}

TEST_F(ItemsXmlTest, UnknownServerIdsAreLoggedAndNeverReachTheNullType)
{
    ASSERT_TRUE(loadXml(R"(<items>
  <item id="50" name="below"><attribute key="type" value="door"/></item>
  <item fromid="99" toid="99" name="mapped range"/>
  <item id="100" name="known"/>
</items>)"));
    // All empty slots share this one object, so a name or category written to it would appear
    // under each unknown id.
    const ItemTypePtr& null = g_things.getNullItemType();
    EXPECT_EQ(null->getName(), "");
    EXPECT_EQ(null->getCategory(), ItemCategoryInvalid);
    EXPECT_EQ(slot(100), "known");
    // An unknown id is logged and passed over, and the load still succeeds and goes on to id 100.
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"ERROR: invalid thing type, server id: 50",
                                        "ERROR: invalid thing type, server id: 99", "items.xml read successfully."}));
}

TEST_F(ItemsXmlTest, XmlErrorsAreLoggedAndEarlierItemsKeepTheirChanges)
{
    // The id "102;x" fails before 102 is renamed, so a list is parsed in full before its types
    // change. The id "12abc" is an error because it starts with a digit, unlike "abc", which is
    // ignored.
    const struct
    {
        std::string xml, message;
    } cases[] = {
        {"", "failed to parse '/items.xml': 'Error document empty.'"},
        {"<items><item id=\"100\" name=\"x\"></items>", "failed to parse '/items.xml': 'Error reading end tag.'"},
        {"<monsters/>", "invalid root tag name"},
        {R"(<items><item id="101" name="before"/><item id="102;x" name="after"/></items>)",
         "failed to cast value of type 'std::string' to type 'int'"},
        {R"(<items><item id="12abc" name="after"/></items>)",
         "failed to cast value of type 'std::string' to type 'int'"},
    };
    for (const auto& c : cases) {
        m_logs.clear();
        EXPECT_FALSE(loadXml(c.xml)) << c.xml;
        EXPECT_EQ(logLines(), std::vector<std::string>{"ERROR: Failed to load '/items.xml' (XML file): " + c.message})
            << c.xml;
    }
    EXPECT_FALSE(g_things.isXmlLoaded());
    // Changes made before the bad element are not rolled back. Type 100 keeps its name because its
    // document did not parse at all.
    EXPECT_EQ(slot(101), "before");
    EXPECT_EQ(slot(102), "id 102");
    EXPECT_EQ(slot(100), "id 100");

    // Scripts get false and a log line, never an error.
    m_logs.clear();
    ASSERT_TRUE(g_things.loadQzb("/items.qzb"));
    // The variable is global on purpose, since the next evalLua call runs separately and could not
    // see a local.
    runLua("missing = g_things.loadXml('/missing.xml')");
    EXPECT_EQ(evalLua("tostring(missing)"), "false");
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(logLines()[0].rfind("ERROR: Failed to load '/missing.xml' (XML file): unable to open file", 0), 0u);
}

TEST_F(ItemTypeFilesTest, XmlNeedsTheQzbFileFirst)
{
    // Needs the plain fixture, because ItemsXmlTest loads a QZB file in its SetUp.
    EXPECT_FALSE(loadXml("<items/>"));
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"ERROR: Failed to load '/items.xml' (XML file): QZB must be loaded before XML"});
}

TEST_F(ItemTypeFilesTest, ScriptsFindItemTypes)
{
    File file;
    file.items = {item({serverId(100), clientId(3031), name("gold coin")}, 6),
                  item({serverId(101), clientId(3035), name("platinum coin"), writable()}, 6),
                  item({serverId(102), clientId(3043), name("gold coin")})};
    writeFile("/coins.qzb", qzbFile(file));
    // Results go into globals for the checks below. The writable flag is turned into text first,
    // as table.concat accepts only strings and numbers.
    runLua(R"(
        ok = g_things.loadQzb('/coins.qzb')
        local t = g_things.getItemType(101)
        fields = {t:getServerId(), t:getClientId(), t:getName(), tostring(t:isWritable()), t:getCategory()}
        byClient = g_things.findItemTypeByClientId(3043):getServerId()
        first = g_things.findItemTypeByName('gold coin'):getServerId()
        none = g_things.findItemTypeByName('silver coin'):getServerId()
        named = #g_things.findItemTypesByName('gold coin')
        coins = #g_things.findItemTypesByString('coin')
        sixes = #g_things.findItemTypeByCategory(6)
        factory = type(ItemType.create)
    )");
    EXPECT_EQ(evalLua("tostring(ok) .. ' ' .. tostring(g_things.isQzbLoaded())"), "true true");
    EXPECT_EQ(evalLua("table.concat(fields, ',')"), "101,3035,platinum coin,true,6");
    // The search for an unknown name returns the null type, not nil, so the script can still call
    // getServerId on it and gets 0.
    EXPECT_EQ(evalLua("byClient .. ' ' .. first .. ' ' .. none"), "102 100 0");
    // The last value is nil because ItemType offers scripts no create function.
    EXPECT_EQ(evalLua("named .. ' ' .. coins .. ' ' .. sixes .. ' ' .. factory"), "2 3 2 nil");
}
