#include "support/core/resourcetesting.h"
#include "support/core/streamtesting.h"

#include <framework/core/binarytree.h>

#include <gtest/gtest.h>
#include <support/thrown.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

// The rest of a tree's data, byte by byte.
std::string dataOf(const BinaryTreePtr& tree)
{
    std::string data;
    while (tree->canRead())
        data += static_cast<char>(tree->getU8());
    return data;
}

// A node as a test describes it: its type, then data bytes and children in
// the order they stand in the file.
struct Node
{
    uint8 type = 0;
    std::vector<std::variant<uint8, Node>> content;

    // The node's own data as the reader gives it: the type, then every data
    // byte, without the children's bytes.
    std::string data() const
    {
        std::string bytes(1, static_cast<char>(type));
        for (const auto& item : content)
            if (const uint8* byte = std::get_if<uint8>(&item))
                bytes += static_cast<char>(*byte);
        return bytes;
    }
    std::vector<const Node*> children() const
    {
        std::vector<const Node*> nodes;
        for (const auto& item : content)
            if (const Node* child = std::get_if<Node>(&item))
                nodes.push_back(child);
        return nodes;
    }
    // The content and the end; the start (and type) is the caller's.
    void writeBody(OutputBinaryTree& out) const
    {
        for (const auto& item : content) {
            if (const uint8* byte = std::get_if<uint8>(&item)) {
                out.addU8(*byte);
            } else {
                const Node& child = std::get<Node>(item);
                out.startNode(child.type);
                child.writeBody(out);
            }
        }
        out.endNode();
    }
};

Node randomNode(std::mt19937& random, int depth)
{
    // Marker bytes are frequent, so escaping is exercised everywhere.
    const uint8 interesting[] = {0xFD, 0xFE, 0xFF, 0x00, 0x41};
    const auto byte = [&] { return random() % 3 ? interesting[random() % 5] : static_cast<uint8>(random()); };
    Node node;
    node.type = byte();
    const int items = static_cast<int>(random() % 14);
    for (int i = 0; i < items; ++i) {
        if (depth > 0 && random() % 4 == 0)
            node.content.emplace_back(randomNode(random, depth - 1));
        else
            node.content.emplace_back(byte());
    }
    return node;
}

// Reads the tree back and compares it with the description, children first
// so that each read seeks the shared stream somewhere else.
void expectTree(const BinaryTreePtr& tree, const Node& node)
{
    const std::vector<BinaryTreePtr> children = tree->getChildren();
    const std::vector<const Node*> expected = node.children();
    ASSERT_EQ(children.size(), expected.size());
    for (std::size_t i = 0; i < children.size(); ++i)
        expectTree(children[i], *expected[i]);
    EXPECT_EQ(dataOf(tree), node.data());
}

} // namespace

TEST(BinaryTree, MarkerBytesAreEscaped)
{
    FileStreamPtr out = memoryStream("");
    OutputBinaryTree tree(out);
    const uint8 markers[] = {0xFD, 0xFE, 0xFF};
    tree.write(markers, 3);
    tree.endNode();
    EXPECT_EQ(out->getData(), std::string("\xfe\x00\xfd\xfd\xfd\xfe\xfd\xff\xff", 9));

    out->seek(0);
    BinaryTreePtr in = out->getBinaryTree();
    EXPECT_EQ(dataOf(in), std::string("\x00\xfd\xfe\xff", 4));
    EXPECT_TRUE(in->getChildren().empty());
}

TEST(BinaryTree, DataAroundChildren)
{
    // Data before, between and after two children.
    const std::string file("\xfe"
                           "ab"
                           "\xfe\x01x\xfd\xffy\xff"
                           "c"
                           "\xfe\x02\xfe\x03z\xff\xff"
                           "d\xfd\xfe"
                           "\xff",
                           22);
    BinaryTreePtr root = memoryStream(file)->getBinaryTree();
    EXPECT_EQ(dataOf(root), "abcd\xfe");
    const std::vector<BinaryTreePtr> children = root->getChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(dataOf(children[0]), "\x01x\xffy");
    EXPECT_EQ(dataOf(children[1]), "\x02");
    const std::vector<BinaryTreePtr> grandchildren = children[1]->getChildren();
    ASSERT_EQ(grandchildren.size(), 1u);
    EXPECT_EQ(dataOf(grandchildren[0]), "\x03z");
    // Read again, in another order: each read seeks the stream anew.
    EXPECT_EQ(root->getChildren().size(), 2u);
    root->seek(0);
    EXPECT_EQ(root->getString(2), "ab");
}

TEST(BinaryTree, TypedReads)
{
    FileStreamPtr out = memoryStream("");
    OutputBinaryTree tree(out);
    tree.addU8(0xFE);
    tree.addU16(0xFFFD);
    tree.addU32(0x01FEFF02);
    tree.addString("name");
    tree.addPos(0x1234, 0xFFFF, 7);
    tree.addU8(3);
    tree.addU8(250);
    tree.endNode();

    out->seek(0);
    BinaryTreePtr in = out->getBinaryTree();
    EXPECT_EQ(in->getU8(), 0); // the root's type
    EXPECT_EQ(in->getU8(), 0xFE);
    EXPECT_EQ(in->getU16(), 0xFFFD);
    EXPECT_EQ(in->getU32(), 0x01FEFF02u);
    EXPECT_EQ(in->getString(), "name");
    EXPECT_EQ(in->getU16(), 0x1234);
    EXPECT_EQ(in->getU16(), 0xFFFF);
    EXPECT_EQ(in->getU8(), 7);
    EXPECT_EQ(in->getPoint(), Point(3, 250));
    EXPECT_FALSE(in->canRead());
}

TEST(BinaryTree, ReadsPastTheData)
{
    struct Case
    {
        const char* what;
        std::string data;
        std::function<void(BinaryTree&)> read;
        const char* error;
    };
    const Case cases[] = {
        {"u8 of an empty node", "", [](BinaryTree& t) { t.getU8(); }, "BinaryTree: getU8 failed"},
        {"u16 of one byte", "\x01", [](BinaryTree& t) { t.getU16(); }, "BinaryTree: getU16 failed"},
        {"u32 of three bytes", "\x01\x02\x03", [](BinaryTree& t) { t.getU32(); }, "BinaryTree: getU32 failed"},
        {"string of 5 with 4 bytes", std::string("\x05\x00", 2) + "abcd", [](BinaryTree& t) { t.getString(); },
         "BinaryTree: getString failed: string length exceeded buffer size."},
        {"given length past the end", "abc", [](BinaryTree& t) { t.getString(4); },
         "BinaryTree: getString failed: string length exceeded buffer size."},
        {"string length of one byte", "\x05", [](BinaryTree& t) { t.getString(); }, "BinaryTree: getU16 failed"},
        {"point of one byte", "\x05", [](BinaryTree& t) { t.getPoint(); }, "BinaryTree: getU8 failed"},
        {"seek one past the end", "abc", [](BinaryTree& t) { t.seek(4); }, "BinaryTree: seek failed"},
        {"skip past the end", "abc", [](BinaryTree& t) { t.skip(4); }, "BinaryTree: seek failed"},
        {"skip that would wrap", "abc",
         [](BinaryTree& t) {
             t.seek(1);
             t.skip(0xFFFFFFFF);
         },
         "BinaryTree: seek failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = "\xfe";
        for (char b : c.data) {
            if (static_cast<uint8>(b) >= 0xFD)
                file += '\xfd';
            file += b;
        }
        BinaryTreePtr tree = memoryStream(file + "\xff")->getBinaryTree();
        EXPECT_EQ(thrownMessage([&] { c.read(*tree); }), c.error);
    }

    BinaryTreePtr tree = memoryStream("\xfe"
                                      "abc\xff")
                             ->getBinaryTree();
    tree->seek(3);
    EXPECT_EQ(tree->tell(), 3u);
    tree->seek(1);
    tree->skip(2);
    EXPECT_EQ(tree->tell(), 3u);
}

TEST(BinaryTree, StringLengthLimit)
{
    FileStreamPtr out = memoryStream("");
    OutputBinaryTree tree(out);
    tree.addString(std::string(65535, 's'));
    const uint32 size = out->size();
    EXPECT_EQ(thrownMessage([&] { tree.addString(std::string(65536, 's')); }), "too long string");
    EXPECT_EQ(out->size(), size);
    tree.endNode();

    out->seek(0);
    BinaryTreePtr in = out->getBinaryTree();
    in->getU8();
    EXPECT_EQ(in->getString(), std::string(65535, 's'));
}

TEST(BinaryTree, NestedTreesRoundTrip)
{
    std::mt19937 random(42);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Node root = randomNode(random, 4);
        root.type = 0;
        FileStreamPtr out = memoryStream("");
        // A format's own header comes before the root.
        out->addU32(0x12345678);
        OutputBinaryTree tree(out);
        root.writeBody(tree);

        FileStreamPtr in = memoryStream(out->getData());
        EXPECT_EQ(in->getU32(), 0x12345678u);
        expectTree(in->getBinaryTree(), root);
    }
}

TEST_F(ResourcesTest, TreeThroughAFile)
{
    ASSERT_TRUE(g_resources.setWriteDir(tmp.file("write")));
    std::mt19937 random(7);
    Node root = randomNode(random, 5);
    root.type = 0;
    {
        FileStreamPtr out = g_resources.createFile("/map.bin");
        out->cache();
        OutputBinaryTree tree(out);
        root.writeBody(tree);
        out->flush();
        out->close();
    }
    // Read directly and cached: the same tree.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        FileStreamPtr in = g_resources.openFile("/map.bin");
        if (cached)
            in->cache();
        expectTree(in->getBinaryTree(), root);
    }
}

TEST(BinaryTree, TruncatedAndCorruptFiles)
{
    // Cut short inside the data: the stream's error; what was read stays.
    BinaryTreePtr cut = memoryStream("\xfe"
                                     "ab")
                            ->getBinaryTree();
    EXPECT_EQ(thrownMessage([&] { cut->getU8(); }), "in file 'mem.bin': read failed");
    EXPECT_EQ(cut->getU8(), 'a');
    EXPECT_EQ(cut->getU8(), 'b');
    EXPECT_EQ(thrownMessage([&] { cut->getU8(); }), "BinaryTree: getU8 failed");

    // Cut short after an escape, inside a child, inside a grandchild.
    for (const char* file : {"\xfe"
                             "a\xfd",
                             "\xfe"
                             "a\xfe"
                             "b",
                             "\xfe\xfe\xfe\xfd\xff\xff"}) {
        SCOPED_TRACE(file);
        BinaryTreePtr tree = memoryStream(file)->getBinaryTree();
        EXPECT_EQ(thrownMessage([&] { tree->getChildren(); }), "in file 'mem.bin': read failed");
    }
}

TEST(BinaryTree, DeepNestingDoesNotExhaustTheStack)
{
    // Far deeper than any stack of recursive calls would survive.
    const std::size_t depth = 2000000;
    std::string file = "\xfe"
                       "r" +
                       std::string(depth, '\xfe') + std::string(depth, '\xff') + "s\xff";
    FileStreamPtr in = memoryStream(file);
    BinaryTreePtr root = in->getBinaryTree();
    EXPECT_EQ(dataOf(root), "rs");
    EXPECT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(in->tell(), file.size());

    // And a file that only opens nodes ends in the stream's error.
    BinaryTreePtr open = memoryStream("\xfe" + std::string(depth, '\xfe'))->getBinaryTree();
    EXPECT_EQ(thrownMessage([&] { open->getU8(); }), "in file 'mem.bin': read failed");
}
