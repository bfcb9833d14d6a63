/*
 * Builds map files in memory as byte strings, in two formats. The small functions at the top turn
 * one value into attribute bytes, which callers join into the attrs of items and tiles. qzbmFile()
 * and floorFile() put a tree writer over a memory stream and share writeTile() and writeItem();
 * the first walks a ready node tree, the second makes one tile at a time. qzcmFile() has no tree
 * and appends to a string. Types, counts and ids go out as given, unchecked, so malformed files
 * can be built too.
 */
#include "mapfiles.h"
#include "appearancefiles.h"

#include <framework/core/binarytree.h>
#include <framework/core/filestream.h>

#include <algorithm>

using appearance::str;
using appearance::u16;
using appearance::u32;
using appearance::u8;

namespace qzbm {

// The payload follows the code byte with no length, so it must have the very size a reader expects
// for that code. Attributes are joined by plain concatenation, as in count(2) + actionId(7).
std::string itemAttr(uint8 code, const std::string& payload)
{
    return u8(code) + payload;
}

std::string count(uint8 n)
{
    return itemAttr(15, u8(n));
}

std::string actionId(uint16 id)
{
    return itemAttr(4, u16(id));
}

std::string uniqueId(uint16 id)
{
    return itemAttr(5, u16(id));
}

std::string text(const std::string& text)
{
    return itemAttr(6, str(text));
}

std::string description(const std::string& text)
{
    return itemAttr(7, str(text));
}

std::string teleport(uint16 x, uint16 y, uint8 z)
{
    return itemAttr(8, u16(x) + u16(y) + u8(z));
}

std::string depotId(uint16 id)
{
    return itemAttr(10, u16(id));
}

std::string doorId(uint8 id)
{
    return itemAttr(14, u8(id));
}

// The number is only a claim: it isn't tied to ItemNode::contents, so the two can differ.
std::string containerItems(uint32 n)
{
    return itemAttr(23, u32(n));
}

std::string tileFlags(uint32 flags)
{
    return u8(3) + u32(flags);
}

std::string tileItem(uint16 serverId)
{
    return u8(9) + u16(serverId);
}

namespace {

// Goes through the tree writer and not the stream, so attribute bytes that look like framing are
// escaped as other node data is.
void writeBytes(OutputBinaryTree& out, const std::string& bytes)
{
    out.write(reinterpret_cast<const uint8*>(bytes.data()), bytes.size());
}

void writeItem(OutputBinaryTree& out, const ItemNode& item)
{
    out.startNode(item.type);
    out.addU16(item.serverId);
    writeBytes(out, item.attrs);
    for (const ItemNode& content : item.contents)
        writeItem(out, content);
    // Each node is left open, so the next one falls inside it, and the second loop closes them.
    // With nestedContainers = 2 that gives start, start, end, end, then the end of the item
    // itself. Unlike contents, the depth uses no call stack.
    for (int level = 0; level < item.nestedContainers; ++level) {
        out.startNode(6);
        out.addU16(item.serverId);
        writeBytes(out, containerItems(1));
    }
    for (int level = 0; level < item.nestedContainers; ++level)
        out.endNode();
    out.endNode();
}

void writeTile(OutputBinaryTree& out, const TileNode& tile)
{
    out.startNode(tile.type);
    out.addU8(tile.dx);
    out.addU8(tile.dy);
    // The house id sits between the offsets and the attributes, and only in this type; elsewhere
    // houseId is ignored.
    if (tile.type == 14)
        out.addU32(tile.houseId);
    writeBytes(out, tile.attrs);
    for (const ItemNode& item : tile.items)
        writeItem(out, item);
    out.endNode();
}

void writeDataNode(OutputBinaryTree& out, const DataNode& node)
{
    out.startNode(node.type);
    // The type alone picks the vector to write; entries in the other two are ignored.
    if (node.type == 4) {
        out.addPos(node.x, node.y, node.z);
        for (const TileNode& tile : node.tiles)
            writeTile(out, tile);
    } else if (node.type == 12) {
        for (const Town& town : node.towns) {
            out.startNode(town.type);
            out.addU32(town.id);
            out.addString(town.name);
            out.addPos(town.x, town.y, town.z);
            out.endNode();
        }
    } else if (node.type == 15) {
        for (const Waypoint& waypoint : node.waypoints) {
            out.startNode(waypoint.type);
            out.addString(waypoint.name);
            out.addPos(waypoint.x, waypoint.y, waypoint.z);
            out.endNode();
        }
    }
    out.endNode();
}

} // namespace

std::string qzbmFile(const File& file)
{
    const FileStreamPtr stream(new FileStream("written.qzbm", std::string()));
    // Written straight to the stream, so unescaped, and before the tree writer exists, because
    // making that writer already puts out the start of the root.
    stream->write(file.identifier.data(), static_cast<uint32>(file.identifier.size()));
    // The node writer starts its root with the type 0, which is written over.
    OutputBinaryTree out(stream);
    stream->seek(stream->tell() - 1);
    out.addU8(file.rootType);
    out.addU32(file.version);
    out.addU16(file.width);
    out.addU16(file.height);
    out.addU32(file.major);
    out.addU32(file.minor);
    out.startNode(file.dataType);
    for (const auto& [code, value] : file.attrs) {
        out.addU8(code);
        out.addString(value);
    }
    for (const DataNode& node : file.nodes)
        writeDataNode(out, node);
    // Closes the data node, then the root.
    out.endNode();
    out.endNode();
    return stream->getData();
}

std::string floorFile(uint16 size, uint8 z, uint16 groundServerId, uint16 itemServerId, int itemEvery)
{
    const FileStreamPtr stream(new FileStream("floor.qzbm", std::string()));
    stream->addU32(0);
    OutputBinaryTree out(stream);
    out.addU32(2);
    out.addU16(size);
    out.addU16(size);
    out.addU32(3);
    out.addU32(57);
    out.startNode(2);
    long n = 0;
    // Offsets within an area are one byte, so the floor is cut into areas of at most 256 x 256:
    // size 300 gives four, starting at 0 and 256 on each axis. The counters are 32 bits wide
    // because a 16-bit one would wrap from 65280 to 0 and never reach a size above that.
    for (uint32 areaY = 0; areaY < size; areaY += 256)
        for (uint32 areaX = 0; areaX < size; areaX += 256) {
            out.startNode(4);
            out.addPos(static_cast<uint16>(areaX), static_cast<uint16>(areaY), z);
            for (uint32 y = areaY; y < std::min<uint32>(areaY + 256, size); ++y)
                for (uint32 x = areaX; x < std::min<uint32>(areaX + 256, size); ++x) {
                    // The low byte is the offset from the area's corner, as corners are multiples
                    // of 256: x = 299 in the area at 256 gives 43.
                    TileNode tile{5, static_cast<uint8>(x & 0xFF), static_cast<uint8>(y & 0xFF),
                                  0, tileItem(groundServerId),     {}};
                    // The count runs on across areas, so with itemEvery = 3 the 3rd, 6th and 9th
                    // tiles written get an item. itemEvery must not be 0.
                    if (++n % itemEvery == 0)
                        tile.items.push_back(ItemNode{itemServerId, count(1), {}});
                    writeTile(out, tile);
                }
            out.endNode();
        }
    out.endNode();
    out.endNode();
    return stream->getData();
}

DataNode area(uint16 x, uint16 y, uint8 z, std::vector<TileNode> tiles)
{
    DataNode node;
    node.type = 4;
    node.x = x, node.y = y, node.z = z;
    node.tiles = std::move(tiles);
    return node;
}

DataNode towns(std::vector<Town> towns)
{
    DataNode node;
    node.type = 12;
    node.towns = std::move(towns);
    return node;
}

DataNode waypoints(std::vector<Waypoint> waypoints)
{
    DataNode node;
    node.type = 15;
    node.waypoints = std::move(waypoints);
    return node;
}

} // namespace qzbm

namespace qzcm {

std::string qzcmFile(const File& file)
{
    std::string header = file.magic.substr(0, 4);
    header.resize(4, '\0');
    std::string rest = u16(file.version) + u32(0) + str(file.description) + u32(file.signature) +
                       u16(file.clientVersion) + str(file.worldName);
    // The 6 is the magic's four bytes plus the two of the start field itself.
    const uint32 start = file.dataStart >= 0 ? static_cast<uint32>(file.dataStart) : 6 + rest.size();
    std::string bytes = header + u16(start) + rest;
    // Pads with zeros up to a later start. A start inside the header changes only the field: the
    // max keeps the header whole and the records still follow it.
    bytes.resize(std::max<std::size_t>(bytes.size(), start), '\0');
    for (const Record& record : file.records) {
        bytes += u16(record.x) + u16(record.y) + u8(record.z);
        for (const auto& [clientId, countOrSubType] : record.items)
            bytes += u16(clientId) + u8(countOrSubType);
        bytes += u16(0xFFFF);
    }
    // Takes the place of a record's position, five bytes with all bits set, and has no item list
    // after it.
    if (file.endMarker)
        bytes += u16(0xFFFF) + u16(0xFFFF) + u8(0xFF);
    return bytes;
}

} // namespace qzcm
