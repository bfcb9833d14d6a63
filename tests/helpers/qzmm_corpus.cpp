// Writes the seed corpus of the minimap cache fuzz target with the tests'
// QZMM writer: qzmm_corpus <fuzz/corpus>. Each file is the deciphered content.
#include "../client/qzmmfiles.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace qzmm;

namespace {

std::filesystem::path s_dir;

void put(const std::string& name, const std::string& bytes)
{
    std::ofstream(s_dir / name, std::ios::binary) << bytes;
}

// Three bytes for each of 4096 tiles, 12288 in all, in cycles of 9, 217 and 30: tile 0 gives 8, 0,
// 0 and tile 218 gives 1, 1, 8.
std::string varied()
{
    std::string tiles;
    for (int i = 0; i < 64 * 64; ++i) {
        tiles += char(i % 9 == 0 ? 8 : 1);
        tiles += char(i % 217);
        tiles += char(i % 30);
    }
    return tiles;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    s_dir = std::filesystem::path(argv[1]) / "qzmm";
    std::filesystem::create_directories(s_dir);

    // The last block starts at 65472, which is 65536 - 64, so its 64 tiles end exactly at 65535.
    // The files below reuse these blocks as their valid part.
    const std::vector<Block> blocks = {block(0, 0, 7, varied()), block(128, 64, 7, uniformTiles(1, 0x17, 10)),
                                       block(65472, 65472, 15, uniformTiles(4, 255, 1))};
    const std::string whole = file(Header(), blocks);
    put("three_blocks", whole);
    Header full;
    full.full = true;
    put("full", file(full, blocks));
    Header padded;
    padded.padding = std::string(30, '\0');
    put("padded", file(padded, blocks));
    Header late;
    late.dataStart = 60000;
    put("data_start_past_the_end", file(late, blocks));
    Header version;
    version.version = 2;
    put("version_2", file(version, blocks));
    Header magic;
    magic.magic = "QZMX";
    put("wrong_magic", file(magic, blocks));
    put("empty_minimap", file(Header(), {}));

    Block tooLong = blocks[1];
    // Fills the copy up to exactly 12305 bytes. The subtraction is unsigned, so the copied block
    // must not be longer than that.
    tooLong.bytes += std::string(12305 - tooLong.bytes.size(), 'z');
    put("length_beyond_the_bound", file(Header(), {blocks[0], tooLong}));
    Block longField = blocks[1];
    // Only the length field changes here; the bytes stay those of the valid block.
    longField.length = 65535;
    put("length_field_beyond_the_bound", file(Header(), {blocks[0], longField}));
    // One byte less than a block's tiles, then one more, each time behind a valid block.
    put("inflates_short", file(Header(), {blocks[0], block(64, 0, 7, varied().substr(0, TileBytes - 1))}));
    put("inflates_long", file(Header(), {blocks[0], block(64, 0, 7, varied() + "x")}));
    put("not_zlib", file(Header(), {blocks[0], Block{64, 0, 7, std::string(50, '\x78')}}));
    // Neither 100 nor 33 is a multiple of 64, and 65535 leaves room for one column only.
    put("off_the_grid", file(Header(), {block(100, 33, 3, varied()), block(65535, 1, 0, varied())}));
    put("floor_16", file(Header(), {blocks[0], block(0, 0, 16, varied()), blocks[1]}));
    put("floor_200", file(Header(), {block(0, 0, 200, varied())}));
    for (std::size_t cut : {3u, 4u, 8u, 15u, 25u, 30u, 40u, 200u})
        put("cut_at_" + std::to_string(cut), whole.substr(0, cut));
    put("cut_before_the_end", whole.substr(0, whole.size() - 1));
    put("cut_in_the_last_block", whole.substr(0, whole.size() - 5 - 7));
    return 0;
}
