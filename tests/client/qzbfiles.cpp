/*
 * Turns the plain records of the header into the bytes of a QZB file. qzbFile() writes to a stream
 * in memory: the identifier, then a root node with its flags and, for attribute 1, the version,
 * then one child node per item. An attribute's length can be set apart from its payload, so a
 * caller can also build files whose fields disagree.
 */
#include "qzbfiles.h"

#include <framework/core/binarytree.h>
#include <framework/core/filestream.h>

#include <algorithm>

namespace qzb {

namespace {

Attr u16Attr(uint8 kind, uint16 value)
{
    // Low byte first: 100 becomes the bytes 100 and 0.
    return Attr{kind, std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}, 2};
}

FileStreamPtr memoryStream()
{
    return FileStreamPtr(new FileStream("written.qzb", std::string()));
}

void writeItem(OutputBinaryTree& out, const Item& item)
{
    // The node's first data byte is its type: the item's category.
    out.startNode(item.category);
    out.addU32(item.flags);
    for (const Attr& attr : item.attrs) {
        out.addU8(attr.kind);
        // Only this field follows attr.length. The payload is written whole, so the two can
        // differ.
        out.addU16(static_cast<uint16>(attr.length >= 0 ? attr.length : attr.payload.size()));
        out.write(reinterpret_cast<const uint8*>(attr.payload.data()), attr.payload.size());
    }
    // Written level by level, without recursion, however deep.
    for (int level = 0; level < item.nestedDepth; ++level)
        out.startNode(static_cast<uint8>(level));
    for (int level = 0; level < item.nestedDepth; ++level)
        out.endNode();
    out.endNode();
}

} // namespace

Attr serverId(uint16 id)
{
    return u16Attr(16, id);
}

Attr clientId(uint16 id)
{
    return u16Attr(17, id);
}

Attr name(const std::string& text)
{
    return Attr{18, text, static_cast<int>(text.size())};
}

Attr writable()
{
    return Attr{29, "", 0};
}

std::string qzbFile(const File& file)
{
    const FileStreamPtr stream = memoryStream();
    stream->addU32(file.root.identifier);
    OutputBinaryTree out(stream); // the root node, its type 0
    out.addU32(file.root.flags);
    out.addU8(file.root.attr);
    if (file.root.attr == 1) {
        out.addU16(file.root.versionSize);
        out.addU32(file.root.major);
        out.addU32(file.root.minor);
        out.addU32(file.root.build);
        // Cut, then padded, so the description fills exactly 128 bytes and the default versionSize
        // of 140 holds: 3 * 4 + 128.
        std::string description = file.root.description.substr(0, 128);
        description.resize(128, '\0');
        out.write(reinterpret_cast<const uint8*>(description.data()), description.size());
    }
    for (const Item& item : file.items)
        writeItem(out, item);
    // Closes the root node, which was opened by constructing out.
    out.endNode();
    return stream->getData();
}

std::vector<Item> numberedItems(int n)
{
    std::vector<Item> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Ids wrap past 65535: i = 65436 gives 65536, stored as 0.
        const uint16 id = static_cast<uint16>(100 + i);
        items.push_back(Item{0, 0, {serverId(id), clientId(id), name("item " + std::to_string(id))}});
    }
    return items;
}

} // namespace qzb
