// Writes the seed corpora of the QZBM and QZCM fuzz targets with the tests'
// map-file writers: mapfiles_corpus <fuzz/corpus>. Server ids 200 to 204 and
// client ids 100 to 104 are the targets' item types (fuzz/mapfuzzworld.h).
#include "../client/appearancefiles.h"
#include "../client/mapfiles.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace qzbm;
using appearance::u16;
using appearance::u32;
using appearance::u8;

namespace {

// The folder that put writes to. The two corpora share names such as cut_at_20, so main has to
// switch it between them or the second would overwrite seeds of the first.
std::filesystem::path s_dir;

// Does not create the folder, which has to exist before the first call.
void put(const std::string& name, const std::string& bytes)
{
    std::ofstream(s_dir / name, std::ios::binary) << bytes;
}

// Counts up from 200, so Coin is 204.
enum : uint16 { Ground = 200, Plain, Fixed, Bag, Coin };

// Writes tile type 5 with house id 0. A tile of another type has to be built as a TileNode
// directly, as the unknown type 7 is.
TileNode tile(uint8 dx, uint8 dy, std::string attrs, std::vector<ItemNode> items = {})
{
    return TileNode{5, dx, dy, 0, std::move(attrs), std::move(items)};
}

TileNode houseTile(uint8 dx, uint8 dy, uint32 houseId, std::string attrs, std::vector<ItemNode> items = {})
{
    return TileNode{14, dx, dy, houseId, std::move(attrs), std::move(items)};
}

ItemNode item(uint16 serverId, std::string attrs = "", std::vector<ItemNode> contents = {})
{
    return ItemNode{serverId, std::move(attrs), std::move(contents)};
}

File withNodes(std::vector<DataNode> nodes)
{
    File file;
    file.nodes = std::move(nodes);
    return file;
}

File withAttrs(std::vector<std::pair<uint8, std::string>> attrs)
{
    File file;
    file.attrs = std::move(attrs);
    return file;
}

// A map with one of nearly everything, used whole, cut short and with single fields changed.
// Container counts match their contents: the outer bag announces 2 and holds a coin and a bag,
// which announces 1 and holds 1. Town id 3 appears twice, one waypoint has no name and two share a
// position, so duplicates are covered as well.
File world()
{
    File file;
    file.identifier = "QZBM";
    file.width = 512;
    file.height = 512;
    file.attrs = {{1, "fuzz \xFE map"}, {11, "spawns.xml"}, {13, "houses.xml"}};
    file.nodes = {
        area(0x100, 0x200, 7,
             {tile(1, 1, tileFlags(0x3F) + tileItem(Ground),
                   {item(Plain, actionId(0xFFFE) + uniqueId(2) + text("t\xFD") + description("d")),
                    item(Bag, containerItems(2), {item(Coin, count(200)), item(Bag, containerItems(1), {item(Plain)})}),
                    item(Fixed, teleport(1, 2, 3) + depotId(4) + doorId(5))}),
              tile(2, 1, tileFlags(0x2C)), houseTile(3, 1, 7, tileItem(Plain), {item(Plain), item(Fixed, doorId(1))})}),
        area(0, 0, 0, {tile(0, 0, tileItem(Ground), {item(Ground, actionId(1))})}),
        towns({Town{3, "Zeta", 100, 100, 7}, Town{1, "Alpha", 50, 50, 7}, Town{3, "again", 1, 1, 1}}),
        waypoints({Waypoint{"Temple", 10, 10, 7}, Waypoint{"", 1, 1, 7}, Waypoint{"Same", 10, 10, 7}}),
    };
    return file;
}

void qzbmCorpus()
{
    const std::string whole = qzbmFile(world());
    put("world", whole);
    File zeros = world();
    // The length is spelled out because a literal of zero characters would end at the first one
    // and give an empty string.
    zeros.identifier = std::string(4, '\0');
    put("world_zero_identifier", qzbmFile(zeros));
    for (std::size_t cut : {3u, 4u, 6u, 20u, 40u, 80u, 160u})
        put("cut_at_" + std::to_string(cut), whole.substr(0, cut));
    put("cut_before_the_end", whole.substr(0, whole.size() - 1));

    for (uint32 version : {0u, 1u, 3u, 4u, 0xFFFFFFFFu}) {
        // Starts from a fresh map each time, so the seeds differ in their version alone.
        File file = world();
        file.version = version;
        put("version_" + std::to_string(version), qzbmFile(file));
    }

    // Containers nested far deeper than the reader follows, and plain nodes
    // nested inside an item that is no container.
    ItemNode deepBag = item(Bag, containerItems(1));
    // The depth is a number in the node, so no tree of 20000 ItemNode objects has to be built and
    // destroyed here.
    deepBag.nestedContainers = 20000;
    ItemNode deepPlain = item(Plain);
    deepPlain.nestedContainers = 20000;
    put("deep_nesting", qzbmFile(withNodes({area(0, 0, 7, {tile(0, 0, "", {deepBag, deepPlain})})})));

    DataNode unknown;
    unknown.type = 99;
    // The unknown node comes after a good area, so the reader has already taken in a tile when it
    // meets it.
    put("unknown_data_node", qzbmFile(withNodes({area(0, 0, 7, {tile(0, 0, tileItem(Ground))}), unknown})));
    put("unknown_map_attribute", qzbmFile(withAttrs({{7, "x"}})));
    put("unknown_tile_type", qzbmFile(withNodes({area(0, 0, 7, {TileNode{7, 0, 0, 0, tileItem(Ground), {}}})})));
    put("unknown_tile_attribute", qzbmFile(withNodes({area(0, 0, 7, {tile(0, 0, u8(200) + u32(1))})})));
    put("unknown_item_attribute",
        qzbmFile(withNodes({area(0, 0, 7, {tile(0, 0, "", {item(Plain, u8(200) + u32(1)), item(Fixed)})})})));
    // The last field replaces the node's type, which item leaves at its default. The town and
    // waypoint seeds below do the same.
    put("unknown_item_node", qzbmFile(withNodes({area(0, 0, 7, {tile(0, 0, "", {ItemNode{Plain, "", {}, 9}})})})));
    put("unknown_town_node", qzbmFile(withNodes({towns({Town{1, "A", 1, 1, 7, 14}})})));
    put("unknown_waypoint_node", qzbmFile(withNodes({waypoints({Waypoint{"A", 1, 1, 7, 17}})})));
    // Uses both ends of the 16-bit range and 9999, none of which lies in 200 to 204.
    put("unknown_server_ids",
        qzbmFile(withNodes({area(0, 0, 7, {tile(0, 0, tileItem(0) + tileItem(0xFFFF), {item(9999)})})})));
    // Item attributes 16 and 17 (four and one bytes) cut short or followed
    // by other codes.
    for (const auto& [name, attrs] : std::vector<std::pair<std::string, std::string>>{
             {"item_attribute_16_short", u8(16) + u16(1)},
             {"item_attribute_17_long", u8(17) + u16(0x0101)},
             {"item_attribute_16_and_17", u8(16) + u32(5) + u8(17) + u8(6)}})
        put(name, qzbmFile(withNodes({area(0, 0, 7, {tile(0, 0, "", {item(Plain, attrs)})})})));

    // Positions that wrap at 65536, the invalid position, floors above 15.
    put("positions_wrap",
        qzbmFile(withNodes({area(0xFF80, 0xFF80, 7,
                                 {tile(0xFF, 0xFF, tileItem(Ground)), tile(0x7F, 0x7F, tileItem(Ground)),
                                  houseTile(0x7F, 0x7F, 3, tileItem(Fixed)), houseTile(0x80, 0x80, 4, "")})})));
    put("floors_above_15", qzbmFile(withNodes({area(0, 0, 16, {tile(0, 0, tileItem(Ground)), houseTile(1, 0, 2, "")}),
                                               area(0, 0, 255, {tile(0, 0, tileItem(Ground))})})));

    // More things than a tile holds, as attributes and as nodes.
    std::string manyAttrs;
    std::vector<ItemNode> manyNodes;
    // Gives the tile 300 things by attribute and 300 more by node, so either list alone passes
    // 255. The coin count is a single byte and starts again at 0 when i reaches 256.
    for (int i = 0; i < 300; ++i) {
        manyAttrs += tileItem(Fixed);
        manyNodes.push_back(item(Coin, count(static_cast<uint8>(i))));
    }
    put("more_than_255_things", qzbmFile(withNodes({area(0, 0, 7, {tile(0, 0, manyAttrs, manyNodes)})})));

    // A string whose length runs past its node.
    put("string_past_the_node", qzbmFile(withAttrs({{1, "ab"}})).replace(27, 2, u16(60000)));
}

void qzcmCorpus()
{
    qzcm::File plain;
    plain.signature = appearance::Dat().signature; // the targets' data file
    // One position holds three items, the next holds none, and the last lies one below the highest
    // 16-bit coordinate.
    plain.records = {
        {100, 100, 7, {{100, 1}, {104, 44}, {101, 1}}}, {101, 100, 7, {}}, {0xFFFE, 0xFFFE, 15, {{102, 1}}}};
    const std::string whole = qzcm::qzcmFile(plain);
    put("cache", whole);
    for (std::size_t cut : {2u, 5u, 11u, 20u, 30u, 40u})
        put("cut_at_" + std::to_string(cut), whole.substr(0, cut));
    put("no_end_marker", whole.substr(0, whole.size() - 5));

    qzcm::File longer = plain;
    longer.description = std::string(300, 'd');
    longer.worldName = "a world \xFF";
    put("long_description", qzcm::qzcmFile(longer));
    // For 60000 the file is also cut to 40 bytes, so the data start lies far beyond its end. The
    // other two keep their full length.
    for (int start : {0, 3, 60000}) {
        qzcm::File file = plain;
        file.dataStart = start;
        put("data_start_" + std::to_string(start),
            qzcm::qzcmFile(file).substr(0, start == 60000 ? 40 : std::string::npos));
    }
    qzcm::File version = plain;
    version.version = 2;
    put("version_2", qzcm::qzcmFile(version));
    qzcm::File magic = plain;
    magic.magic = "QZBM";
    put("wrong_magic", qzcm::qzcmFile(magic));

    qzcm::File odd;
    // Positions come first: 0xFFFF on two floors, then floors 16 and 255. The last record has a
    // good position but three ids outside 100 to 104, followed by the known id 103, so there is
    // still something to load after the unknown ones.
    odd.records = {{0xFFFF, 0xFFFF, 7, {{100, 1}}},
                   {0xFFFF, 0xFFFF, 0, {}},
                   {1, 1, 16, {{101, 1}}},
                   {1, 1, 255, {{101, 1}}},
                   {2, 2, 7, {{0, 1}, {999, 2}, {0xFFFE, 3}, {103, 255}}}};
    put("invalid_positions_and_ids", qzcm::qzcmFile(odd));

    qzcm::File crowded;
    // The same record is stored twice, so the reader meets position 5, 5, 7 again when it has
    // already been filled. Ids cycle through 100 to 104, and the second value wraps to 0 at i =
    // 256.
    qzcm::Record full{5, 5, 7, {}};
    for (int i = 0; i < 300; ++i)
        full.items.emplace_back(static_cast<uint16>(100 + i % 5), static_cast<uint8>(i));
    crowded.records = {full, full};
    put("more_than_255_things", qzcm::qzcmFile(crowded));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    s_dir = std::filesystem::path(argv[1]) / "qzbm";
    // Clears the folder so that seeds whose names are no longer written do not linger. Anything
    // else kept there is deleted too, including inputs added by hand.
    std::filesystem::remove_all(s_dir);
    std::filesystem::create_directories(s_dir);
    qzbmCorpus();
    // Has to change before qzcmCorpus runs, since put reads the folder at each call.
    s_dir = std::filesystem::path(argv[1]) / "qzcm";
    std::filesystem::remove_all(s_dir);
    std::filesystem::create_directories(s_dir);
    qzcmCorpus();
    return 0;
}
