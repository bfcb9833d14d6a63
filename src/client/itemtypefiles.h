#pragma once

#include "declarations.h"

#include <framework/core/filestream.h>

#include <string>

// The item types of the server's item list, by server id and by client id.
// Every slot without a type holds the null item type.
struct ItemTypeTables
{
    // Server ids are 16-bit: no table ever needs more slots.
    enum { MaxSlots = 65536 };

    ItemTypePtr nullType;
    ItemTypeList byServerId;
    ItemTypeList byClientId;
    uint32 majorVersion = 0;
    uint32 minorVersion = 0;

    // Stores the type at its server id, growing the table with the null type
    // and replacing what was there.
    void add(const ItemTypePtr& type);
    // The type of a server id; for an id without one, logs "invalid thing
    // type, server id: %d" and gives the null type.
    const ItemTypePtr& get(uint16 serverId) const;
};

// Server ids 20001 to 20099 (from client version 960: 30001 to 30099) stand
// for 1 to 99.
bool isMappedServerId(int id, int clientVersion);
int unmappedServerId(int id, int clientVersion);

// Reads a QZB file's content into fresh tables. What was read before an error
// stays; errors are stdext::exception. Memory is bounded by the file: the
// tables have at most 65536 slots, one type per item node or gap slot.
void readQzb(const FileStreamPtr& fin, int clientVersion, ItemTypeTables& tables);

// Applies an items XML document to the types of the tables: names,
// descriptions and categories. Entries for server ids without a type are
// logged and skipped. Errors (a document that does not parse, a list of ids
// that is not made of numbers) are stdext::exception; what was applied before
// stays.
void readItemsXml(const std::string& file, const std::string& content, int clientVersion, ItemTypeTables& tables);
