#pragma once

#include <framework/stdext/types.h>

#include <string>
#include <vector>

// A writer of QZB item lists, laid out record by record from the format, for
// the client's tests, fuzz corpora and benchmarks. Nodes are framed (and
// their data escaped) by the node-tree writer.
namespace qzb {

struct Attr
{
    uint8 kind = 0;
    std::string payload;
    // The length field as written; -1 writes the payload's size.
    int length = -1;
};

// Kind 16, 17: a uint16 with the length 2. Kind 18: the text's bytes with
// their length. Kind 29: no payload, length 0.
Attr serverId(uint16 id);
Attr clientId(uint16 id);
Attr name(const std::string& text);
Attr writable();

struct Item
{
    uint8 category = 0;
    uint32 flags = 0;
    std::vector<Attr> attrs;
    // Child nodes of the item node, each this many levels deep (a node
    // start and end per level), which the format does not use.
    int nestedDepth = 0;
};

struct Root
{
    uint32 identifier = 0; // the file header before the root node
    uint32 flags = 0;
    uint8 attr = 1; // 1: the version attribute follows
    uint16 versionSize = 140;
    uint32 major = 3, minor = 57, build = 42;
    std::string description = "Kestrune test items"; // up to 128 bytes, zero-padded
};

struct File
{
    Root root;
    std::vector<Item> items;
};

std::string qzbFile(const File& file);

// n items of category 0, server ids from 100, client ids from 100, named
// "item <server id>".
std::vector<Item> numberedItems(int n);

} // namespace qzb
