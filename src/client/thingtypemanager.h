#pragma once

#include "const.h"
#include "declarations.h"
#include "thingtype.h"

#include <array>
#include <string>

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
void readDat(FileStream& fin, const DatFormat& format, const ThingTypePtr& nullType, DatTables& tables);

// The appearance data of every thing, read from the item-type data file
// (g_things). Lookups never give null while the manager is initialised.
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

    // The item type of a server id; the null item type (logged) when none.
    const ItemTypePtr& getItemType(uint16 serverId);
    // The same without the log line, for lookups that expect gaps.
    const ItemTypePtr& findItemTypeByServerId(uint16 serverId) const;
    // The null item type for 0, an id outside the index or an empty slot.
    const ItemTypePtr& findItemTypeByClientId(uint16 clientId) const;
    // Stores the type at its server id and, when it has one, its client id,
    // growing the tables as needed.
    void addItemType(const ItemTypePtr& itemType);
    bool isValidItemId(uint16 serverId) const { return serverId != 0 && serverId < m_itemTypes.size(); }
    const ItemTypePtr& getNullItemType() const { return m_nullItemType; }

    bool isValidDatId(uint16 id, ThingCategory category) const;
    bool isDatLoaded() const { return m_datLoaded; }
    uint32 getDatSignature() const { return m_tables.signature; }
    uint16 getContentRevision() const { return static_cast<uint16>(m_tables.signature); }
    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }

private:
    DatTables m_tables;
    ThingTypePtr m_nullThingType;
    bool m_datLoaded = false;
    ItemTypePtr m_nullItemType;
    ItemTypeList m_itemTypes;
    ItemTypeList m_reverseItemTypes;
};

extern ThingTypeManager g_things;
