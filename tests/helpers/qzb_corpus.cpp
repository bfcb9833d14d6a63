// Writes the seed corpus of the QZB fuzz target with the tests' QZB writer:
// qzb_corpus <fuzz/corpus>. Each file is the version byte the target reads
// first (0: version 900, 1: version 1090), then the file.
#include "../client/qzbfiles.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace qzb;

namespace {

// Set by main before the first put, which joins each file name to it.
std::filesystem::path s_dir;

void put(const std::string& name, char versionByte, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, and a second run replaces the file
    // of the same name.
    std::ofstream(s_dir / name, std::ios::binary) << versionByte << bytes;
}

File withItems(std::vector<Item> items)
{
    File file;
    file.items = std::move(items);
    return file;
}

Item idItem(uint16 server, uint16 client)
{
    return Item{0, 0, {serverId(server), clientId(client)}};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    s_dir = std::filesystem::path(argv[1]) / "qzb";
    std::filesystem::create_directories(s_dir);

    File plain = withItems(numberedItems(40));
    plain.items[3].attrs.push_back(writable());
    plain.items[5].attrs.push_back(name("\xFE\xFD\xFF escaped"));
    // The values 0xFE and 0xFDFE put the bytes of the name above into numeric fields too, and an
    // attribute with code 0 stands before the last name.
    plain.items.push_back(Item{7, 0xFFFFFFFF, {serverId(0xFE), clientId(0xFDFE), Attr{0, "", 0}, name("after end")}});
    const std::string whole = qzbFile(plain);
    put("plain_900", 0, whole);
    put("plain_1090", 1, whole);
    // The version byte is not part of the cut: a cut at 4 gives a file of 5 bytes. A cut beyond
    // the end would give the whole file, as substr clamps the count.
    for (std::size_t cut : {4u, 9u, 40u, 160u, 200u})
        put("cut_at_" + std::to_string(cut), 1, whole.substr(0, cut));
    put("cut_before_the_end", 1, whole.substr(0, whole.size() - 1));

    // Ids that jump up, back and into both mapped bands.
    put("mapped_and_gaps", 0,
        qzbFile(withItems({idItem(100, 1), idItem(105, 2), idItem(20005, 3), idItem(30005, 4), idItem(102, 5),
                           idItem(110, 6), idItem(20099, 7), idItem(20100, 8), idItem(90, 9), idItem(65535, 10)})));
    put("mapped_1090", 1, qzbFile(withItems({idItem(30001, 1), idItem(30099, 2), idItem(30100, 3), idItem(200, 4)})));
    std::vector<Item> swings;
    // Even steps climb slowly and odd ones hit the top: 100, 65535, 102, 65535 and so on to 298,
    // 65535.
    for (int i = 0; i < 200; ++i)
        swings.push_back(idItem(static_cast<uint16>(i % 2 ? 65535 : 100 + i), static_cast<uint16>(i)));
    put("ids_swinging_to_the_top", 1, qzbFile(withItems(swings)));

    Item deep = idItem(100, 100);
    deep.nestedDepth = 20000;
    put("deep_nesting", 1, qzbFile(withItems({deep, idItem(101, 101)})));

    put("unknown_codes", 1,
        qzbFile(withItems({Item{0xFF, 0, {Attr{40, "abc", -1}, Attr{200, "", 0}, serverId(100)}},
                           Item{0xFD, 0, {Attr{41, "x", 500}}}})));
    File unknownRoot = withItems(numberedItems(3));
    unknownRoot.root.attr = 7;
    put("unknown_root_attribute", 1, qzbFile(unknownRoot));
    File badSize = withItems(numberedItems(3));
    badSize.root.versionSize = 139;
    put("root_version_size_139", 1, qzbFile(badSize));

    // The server id holds five bytes, so 0, 1 and 3 understate it, 5 fits and 0xFFFF overstates
    // it. The client id holds two, so 3 and 5 overstate it as well.
    for (int length : {0, 1, 3, 5, 0xFFFF}) {
        const std::string suffix = std::to_string(length);
        put("server_id_length_" + suffix, 0,
            qzbFile(withItems({Item{0, 0, {Attr{16, "\x01\x02\x03\x04\x05", length}, clientId(100)}}})));
        put("client_id_length_" + suffix, 1,
            qzbFile(withItems({Item{0, 0, {serverId(100), Attr{17, "\x01\x01", length}, name("x")}}})));
    }
    // Two bytes of text under a length of 60000, in the last attribute of the only item.
    put("name_longer_than_the_node", 1, qzbFile(withItems({Item{0, 0, {Attr{18, "ab", 60000}}}})));
    return 0;
}
