#pragma once

#include "const.h"
#include "declarations.h"
#include "itemtype.h"
#include "itemtypefiles.h"
#include "thingtype.h"

#include <array>
#include <string>

class ByteReader;
class FileStream;

// The four tables of the item-type data file, indexed by client id, every
// slot the file does not fill holding the null type.
struct DatTables
{
    uint32 signature = 0;
    std::array<ThingTypeList, ThingLastCategory> types;
};

// Reads an item-type data file's content into the tables. What was read
// before an error stays; the error is a stdext::exception. Memory is bounded
// by the file: every table has at most 65536 entries and each record reads
// its own bytes.
void readDat(ByteReader& fin, const DatFormat& format, const ThingTypePtr& nullType, DatTables& tables);
// The same from the stream's position, which moves past what was read.
void readDat(FileStream& fin, const DatFormat& format, const ThingTypePtr& nullType, DatTables& tables);

// The appearance data of every thing, read from the item-type data file, and
// the server's item list, read from QZB and items XML files (g_things).
// Lookups never give null while the manager is initialised.
class ThingTypeManager
{
public:
    void init();
    void terminate();

    // Completes the name with "kdpx", reads it deciphered and raises "onLoadDat"
    // on g_things; failures are logged and give false.
    bool loadDat(std::string file);
    // Overrides of single types from a QZML file ("kcx").
    bool loadQzml(std::string file);

    // The null type (logged) for an id or category outside the tables.
    const ThingTypePtr& getThingType(uint16 id, ThingCategory category);
    // Throws for a category outside the four.
    ThingTypeList getThingTypes(ThingCategory category);
    // Empty for a category outside the four.
    ThingTypeList findThingTypeByAttr(uint8 attr, ThingCategory category);

    // Unchecked in use, so fit for every frame: the null type outside the
    // tables.
    ThingType* rawGetThingType(uint16 id, ThingCategory category) const
    {
        return isValidDatId(id, category) ? m_tables.types[category][id].get() : m_nullThingType.get();
    }

    bool isValidDatId(uint16 id, ThingCategory category) const;
    bool isDatLoaded() const { return m_datLoaded; }
    uint32 getDatSignature() const { return m_tables.signature; }
    uint16 getContentRevision() const { return static_cast<uint16>(m_tables.signature); }
    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }

    // Reads a QZB file, replacing the item types, and raises "onLoadQzb" on
    // g_things; failures are logged and give false.
    bool loadQzb(const std::string& file);
    // Names, descriptions and categories from an items XML file, for the
    // types of the QZB file loaded before; failures are logged and give false.
    bool loadXml(const std::string& file);
    bool isQzbLoaded() const { return m_qzbLoaded; }
    bool isXmlLoaded() const { return m_xmlLoaded; }
    // The item types' version numbers, from the QZB file's root (0 without).
    uint32 getQzbMajorVersion() const { return m_itemTypes.majorVersion; }
    uint32 getQzbMinorVersion() const { return m_itemTypes.minorVersion; }

    // The null item type (logged) for a server id without a type.
    const ItemTypePtr& getItemType(uint16 serverId);
    // The null item type for id 0 or a client id without a type.
    const ItemTypePtr& findItemTypeByClientId(uint16 clientId) const;
    // The same as getItemType without the log line, for lookups that expect gaps.
    const ItemTypePtr& findItemTypeByServerId(uint16 serverId) const;
    // The finders walk the server-id table in id order, empty slots (the null
    // item type: no name, category 0) included; names compare case-sensitively.
    const ItemTypePtr& findItemTypeByName(const std::string& name);
    ItemTypeList findItemTypesByName(const std::string& name);
    ItemTypeList findItemTypesByString(const std::string& text);
    ItemTypeList findItemTypeByCategory(ItemCategory category);
    // Stores a type at its server id, replacing what was there.
    void addItemType(const ItemTypePtr& type) { m_itemTypes.add(type); }
    // Stores a type by its client id as well, as a QZB load does (for types
    // made natively, as tests do).
    void addItemTypeByClientId(const ItemTypePtr& type);
    // True for a server id inside the server-id table.
    bool isValidQzbId(uint16 serverId) const { return serverId < m_itemTypes.byServerId.size(); }
    const ItemTypePtr& getNullItemType() const { return m_itemTypes.nullType; }

private:
    DatTables m_tables;
    ThingTypePtr m_nullThingType;
    bool m_datLoaded = false;
    ItemTypeTables m_itemTypes;
    bool m_qzbLoaded = false;
    bool m_xmlLoaded = false;
};

extern ThingTypeManager g_things;
