#pragma once

#include <framework/stdext/types.h>

#include <string>
#include <vector>

// Writers of the map files, laid out record by record from the formats, for
// the client's tests, fuzz corpora and benchmarks: QZBM (nodes framed, and
// their data escaped, by the node-tree writer) and the flat QZCM cache.
namespace qzbm {

// Attribute bytes as they follow an item's server id or a tile's offsets.
std::string itemAttr(uint8 code, const std::string& payload);
std::string count(uint8 n);                        // 15
std::string actionId(uint16 id);                   // 4
std::string uniqueId(uint16 id);                   // 5
std::string text(const std::string& text);         // 6
std::string description(const std::string& text);  // 7
std::string teleport(uint16 x, uint16 y, uint8 z); // 8
std::string depotId(uint16 id);                    // 10
std::string doorId(uint8 id);                      // 14
std::string containerItems(uint32 n);              // 23
std::string tileFlags(uint32 flags);               // tile attribute 3
std::string tileItem(uint16 serverId);             // tile attribute 9

struct ItemNode
{
    uint16 serverId = 0;
    std::string attrs;
    std::vector<ItemNode> contents; // nodes inside this one
    uint8 type = 6;
    // This many further item nodes, each a container inside the one before,
    // written without recursion however deep.
    int nestedContainers = 0;
};

struct TileNode
{
    uint8 type = 5; // 14: a house tile
    uint8 dx = 0, dy = 0;
    uint32 houseId = 0;
    std::string attrs; // tile attributes
    std::vector<ItemNode> items;
};

struct Town
{
    uint32 id = 0;
    std::string name;
    uint16 x = 0, y = 0;
    uint8 z = 0;
    uint8 type = 13;
};

struct Waypoint
{
    std::string name;
    uint16 x = 0, y = 0;
    uint8 z = 0;
    uint8 type = 16;
};

// A child of the map data node: a tile area (4), the towns (12), the
// waypoints (15); any other type is written with no data.
struct DataNode
{
    uint8 type = 4;
    uint16 x = 0, y = 0;
    uint8 z = 0;
    std::vector<TileNode> tiles;
    std::vector<Town> towns;
    std::vector<Waypoint> waypoints;
};

struct File
{
    std::string identifier = std::string(4, '\0');
    uint8 rootType = 0;
    uint32 version = 2;
    uint16 width = 0, height = 0;
    uint32 major = 3, minor = 57;
    uint8 dataType = 2;
    std::vector<std::pair<uint8, std::string>> attrs; // map attributes: code and string
    std::vector<DataNode> nodes;
};

std::string qzbmFile(const File& file);

DataNode area(uint16 x, uint16 y, uint8 z, std::vector<TileNode> tiles);

// One whole floor of size x size tiles from (0, 0), written tile by tile
// without holding the nodes: every tile a ground (tile attribute 9) and every
// one in itemEvery tiles an item node as well.
std::string floorFile(uint16 size, uint8 z, uint16 groundServerId, uint16 itemServerId, int itemEvery);
DataNode towns(std::vector<Town> towns);
DataNode waypoints(std::vector<Waypoint> waypoints);

} // namespace qzbm

namespace qzcm {

struct Record
{
    uint16 x = 0, y = 0;
    uint8 z = 0;
    std::vector<std::pair<uint16, uint8>> items; // client id, count or subtype
};

struct File
{
    std::string magic = "QZCM";
    int dataStart = -1; // -1: right after the header
    uint16 version = 1;
    std::string description = "QZCM 1.0";
    uint32 signature = 0;
    uint16 clientVersion = 1090;
    std::string worldName;
    std::vector<Record> records;
    bool endMarker = true;
};

std::string qzcmFile(const File& file);

} // namespace qzcm
