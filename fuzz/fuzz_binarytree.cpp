// Reads arbitrary bytes as a node-tree file, the way the map and item-type
// loaders walk one: no crash, hang or read past the bytes, only the readers'
// exceptions. A tree that reads without error is written again and must read
// back with the same data and shape.
#include "fuzzcheck.h"

#include <framework/core/binarytree.h>
#include <framework/stdext/exception.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each getChildren rescans its node, so a wide or deep input costs the square
// of its size; the bound keeps one input quick.
constexpr std::size_t MaxNodes = 2000;

struct Read
{
    std::string data;
    std::vector<Read> children;
};

// The tree as far as it reads; false when some part of it failed.
bool readTree(const BinaryTreePtr& root, Read& out)
{
    bool whole = true;
    std::size_t visited = 0;
    std::vector<std::pair<BinaryTreePtr, Read*>> pending{{root, &out}};
    while (!pending.empty() && visited++ < MaxNodes) {
        auto [tree, read] = std::move(pending.back());
        pending.pop_back();
        try {
            while (tree->canRead())
                read->data += static_cast<char>(tree->getU8());
            // Reads of every kind, past the end too.
            tree->seek(0);
            tree->getString();
            tree->getPoint();
            tree->skip(tree->getU16());
            tree->getU32();
        } catch (const stdext::exception&) {
        }
        std::vector<BinaryTreePtr> children;
        try {
            children = tree->getChildren();
        } catch (const stdext::exception&) {
            whole = false;
            continue;
        }
        read->children.resize(children.size());
        for (std::size_t i = 0; i < children.size(); ++i)
            pending.emplace_back(children[i], &read->children[i]);
    }
    return whole && pending.empty();
}

void writeTree(OutputBinaryTree& out, const Read& read, std::size_t depth)
{
    check(depth < MaxNodes, "depth < MaxNodes");
    // The root's type byte is written by the constructor.
    const std::size_t first = depth == 0 ? 1 : 0;
    if (read.data.size() > first)
        out.write(reinterpret_cast<const uint8*>(read.data.data()) + first, read.data.size() - first);
    for (const Read& child : read.children) {
        out.startNode(static_cast<uint8>(child.data[0]));
        writeTree(out, Read{child.data.substr(1), child.children}, depth + 1);
    }
    out.endNode();
}

// The writer gives every node below the root a type byte, so a node without
// data (0xFE 0xFF) is beyond it.
bool writable(const Read& read)
{
    for (const Read& child : read.children)
        if (child.data.empty() || !writable(child))
            return false;
    return true;
}

bool sameTree(const Read& a, const Read& b)
{
    if (a.data != b.data || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!sameTree(a.children[i], b.children[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileStreamPtr in(new FileStream("fuzz.bin", std::string(reinterpret_cast<const char*>(data), size)));
    BinaryTreePtr root;
    try {
        root = in->getBinaryTree();
    } catch (const stdext::exception&) {
        return 0;
    }
    Read read;
    if (!readTree(root, read) || read.data.empty() || read.data[0] != 0 || !writable(read))
        return 0;

    FileStreamPtr out(new FileStream("again.bin", std::string()));
    OutputBinaryTree writer(out);
    writeTree(writer, read, 0);
    FileStreamPtr again(new FileStream("again.bin", out->getData()));
    Read reread;
    check(readTree(again->getBinaryTree(), reread), "readTree(again->getBinaryTree(), reread)");
    check(sameTree(read, reread), "sameTree(read, reread)");
    return 0;
}
