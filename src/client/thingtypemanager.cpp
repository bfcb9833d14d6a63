/*
 * Loads and keeps two sets of type tables: the appearance types, by category and client id, and
 * the item types, by server and client id. readDat fills the appearance tables from raw bytes,
 * while the manager finds the files, logs failures, keeps the loaded flags and tells Lua. Gaps
 * hold a shared null type, so callers can use a lookup's result without testing it. init must come
 * first because it makes the null types, loadQzml changes types that loadDat has read, and loadXml
 * refuses to run before loadQzb.
 */
#include "thingtypemanager.h"
#include "game.h"
#include "itemtype.h"

#include <framework/core/bytereader.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/qzml/qzml.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/format.h>

ThingTypeManager g_things;

void readDat(FileStream& fin, const DatFormat& format, const ThingTypePtr& nullType, DatTables& tables)
{
    ByteReader::readStream(fin, [&](ByteReader& reader) { readDat(reader, format, nullType, tables); });
}

// The data is a signature, one 16-bit count per category, then the records category by category.
// The ids are counted here and handed to each record, so a record has to consume exactly its own
// bytes or all that follow are misread.
void readDat(ByteReader& fin, const DatFormat& format, const ThingTypePtr& nullType, DatTables& tables)
{
    // Every type, group, animator and sprite list of the file in one arena.
    const stdext::arena::scope arena;
    // The slots start empty rather than holding the null type, which would
    // count a reference up and down for every type read; the ones left empty
    // get it at the end, however the read ends.
    const auto fillEmpty = [&] {
        for (ThingTypeList& table : tables.types)
            for (ThingTypePtr& slot : table)
                if (!slot)
                    slot = nullType;
    };
    try {
        tables.signature = fin.getU32();
        for (ThingTypeList& table : tables.types) {
            // The count is the highest id, so the table needs one slot more for id 0. An int holds
            // the 65536 that a count of 65535 leads to.
            const int count = fin.getU16();
            // Resizing alone would keep the types of an earlier load in their slots.
            table.clear();
            table.resize(count + 1);
        }
        for (int category = 0; category < ThingLastCategory; ++category) {
            ThingTypeList& table = tables.types[category];
            // Item ids below 100 are never drawn; their records are not in the file.
            const std::size_t first = category == ThingCategoryItem ? 100 : 1;
            // The counter is wider than an id on purpose: with 65536 slots a 16-bit one would wrap
            // to 0 and never end. An item count of 105 means six records, for ids 100 to 105; a
            // count below 100 means none.
            for (std::size_t id = first; id < table.size(); ++id) {
                ThingTypePtr& slot = table[id];
                slot = ThingTypePtr(new ThingType);
                try {
                    slot->unserialize(static_cast<uint16>(id), static_cast<ThingCategory>(category), fin, format);
                } catch (...) {
                    // Drops the half-read type, so that fillEmpty puts the null type there and no
                    // lookup meets a partial one.
                    slot = nullptr;
                    throw;
                }
            }
        }
    } catch (...) {
        fillEmpty();
        throw;
    }
    fillEmpty();
}

// Leaves each table with slot 0 alone, holding the null type, so every other id is invalid until a
// file is loaded.
void ThingTypeManager::init()
{
    m_nullThingType = ThingTypePtr(new ThingType);
    for (ThingTypeList& table : m_tables.types)
        table.assign(1, m_nullThingType);
    m_itemTypes = ItemTypeTables();
    m_itemTypes.nullType = ItemTypePtr(new ItemType);
    m_itemTypes.byServerId.assign(1, m_itemTypes.nullType);
}

// Drops the null types as well, so lookups give null pointers from here until init runs again.
void ThingTypeManager::terminate()
{
    for (ThingTypeList& table : m_tables.types)
        table.clear();
    m_tables.signature = 0;
    m_datLoaded = false;
    m_nullThingType = nullptr;
    m_itemTypes = ItemTypeTables();
    m_qzbLoaded = false;
    m_xmlLoaded = false;
}

bool ThingTypeManager::loadDat(std::string file)
{
    // Reset before anything can fail, so a failed load doesn't pass for the earlier one. The types
    // themselves stay until readDat replaces them, for instance when the file can't be found.
    m_datLoaded = false;
    m_tables.signature = 0;
    try {
        file = g_resources.guessFilePath(file, "kdpx");
        const std::string content = g_resources.readCipheredFileContents(file);
        const std::string name = g_resources.resolvePath(file);
        ByteReader fin(name, content);
        readDat(fin, DatFormat::current(), m_nullThingType, m_tables);
        // Set before the callback so that a handler asking isDatLoaded already gets true.
        m_datLoaded = true;
        g_lua.callGlobalField("g_things", "onLoadDat", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to read dat '%s': %s'", file, e.what()));
        return false;
    }
}

// The top nodes name categories and their children are tagged with client ids. Overrides are
// applied one at a time, so an unknown category ends the reading but leaves those before it in
// force.
bool ThingTypeManager::loadQzml(std::string file)
{
    try {
        file = g_resources.guessFilePath(file, "kcx");
        const QZMLDocumentPtr doc = QZMLDocument::parse(file);
        for (const QZMLNodePtr& node : doc->children()) {
            ThingCategory category;
            if (node->tag() == "items")
                category = ThingCategoryItem;
            else if (node->tag() == "creatures")
                category = ThingCategoryCreature;
            else if (node->tag() == "effects")
                category = ThingCategoryEffect;
            else if (node->tag() == "missiles")
                category = ThingCategoryMissile;
            else
                throw QZMLException(*node, "not a valid thing category");

            for (const QZMLNodePtr& entry : node->children()) {
                const uint16 id = stdext::safe_cast<uint16>(entry->tag());
                // Every lookup outside the file's types shares the null type,
                // so an override must never reach it. getThingType has logged
                // an id outside the table.
                const ThingTypePtr& type = getThingType(id, category);
                if (type == m_nullThingType) {
                    if (isValidDatId(id, category))
                        g_logger.warning(stdext::format(
                            "thing type override of client id %d in category %d skipped: no such type was read", id,
                            category));
                    continue;
                }
                type->unserializeQzml(entry);
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to read dat qzml '%s': %s'", file, e.what()));
        return false;
    }
}

// True for every slot of the table, also one that holds only the null type: item id 50 is valid
// here though no record was read for it.
bool ThingTypeManager::isValidDatId(uint16 id, ThingCategory category) const
{
    return category < ThingLastCategory && id < m_tables.types[category].size();
}

// The reference points into the table and must not be kept across another load or terminate.
const ThingTypePtr& ThingTypeManager::getThingType(uint16 id, ThingCategory category)
{
    if (!isValidDatId(id, category)) {
        g_logger.error(stdext::format("invalid thing type client id %d in category %d", id, category));
        return m_nullThingType;
    }
    return m_tables.types[category][id];
}

// The result is a copy of the whole table, gaps and slot 0 included, at the price of one reference
// count per entry.
ThingTypeList ThingTypeManager::getThingTypes(ThingCategory category)
{
    if (category >= ThingLastCategory)
        throw stdext::exception(stdext::format("invalid thing type category %d", category));
    return m_tables.types[category];
}

ThingTypeList ThingTypeManager::findThingTypeByAttr(uint8 attr, ThingCategory category)
{
    ThingTypeList found;
    if (category >= ThingLastCategory)
        return found;
    // Each slot is used without a test, which is why init and readDat never leave one empty.
    for (const ThingTypePtr& type : m_tables.types[category])
        if (type->hasAttribute(attr))
            found.push_back(type);
    return found;
}

// ---- item types ------------------------------------------------------------------

namespace {

// Keeps the table's order and hands every slot to the test unchecked, so gaps must hold the null
// item type and may themselves match.
template<typename P> ItemTypeList selectItemTypes(const ItemTypeList& table, P matches)
{
    ItemTypeList found;
    for (const ItemTypePtr& type : table)
        if (matches(*type))
            found.push_back(type);
    return found;
}

} // namespace

bool ThingTypeManager::loadQzb(const std::string& file)
{
    // The tables are replaced, and what XML added to them with them.
    m_qzbLoaded = false;
    m_xmlLoaded = false;
    // Cleared up front with the flags, so that a failed load doesn't report the version of the
    // file before it.
    m_itemTypes.majorVersion = 0;
    m_itemTypes.minorVersion = 0;
    try {
        const FileStreamPtr fin = g_resources.openFile(file);
        fin->cache();
        readQzb(fin, g_game.getClientVersion(), m_itemTypes);
        // Set before the callback, as loadDat does, so the handler can already use the new types.
        m_qzbLoaded = true;
        g_lua.callGlobalField("g_things", "onLoadQzb", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to load '%s' (QZB file): %s", file, e.what()));
        return false;
    }
}

bool ThingTypeManager::loadXml(const std::string& file)
{
    try {
        // Thrown inside the try block, so a wrong order of calls is logged and gives false like
        // any other failure.
        if (!m_qzbLoaded)
            throw stdext::exception("QZB must be loaded before XML");
        readItemsXml(file, g_resources.readFileContents(file), g_game.getClientVersion(), m_itemTypes);
        m_xmlLoaded = true;
        g_logger.debug("items.xml read successfully.");
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to load '%s' (XML file): %s", file, e.what()));
        return false;
    }
}

const ItemTypePtr& ThingTypeManager::getItemType(uint16 serverId)
{
    return m_itemTypes.get(serverId);
}

const ItemTypePtr& ThingTypeManager::findItemTypeByServerId(uint16 serverId) const
{
    if (serverId >= m_itemTypes.byServerId.size() || !m_itemTypes.byServerId[serverId])
        return m_itemTypes.nullType;
    return m_itemTypes.byServerId[serverId];
}

// Adds to the client-id table only; the server-id table is left as it is. A second type with the
// same client id replaces the first.
void ThingTypeManager::addItemTypeByClientId(const ItemTypePtr& type)
{
    const uint16 clientId = type->getClientId();
    // Grows just far enough: for client id 250 a table of 100 slots becomes 251, and slots 100 to
    // 249 get the null type.
    if (clientId >= m_itemTypes.byClientId.size())
        m_itemTypes.byClientId.resize(clientId + 1u, m_itemTypes.nullType);
    m_itemTypes.byClientId[clientId] = type;
}

const ItemTypePtr& ThingTypeManager::findItemTypeByClientId(uint16 clientId) const
{
    // Id 0 gives the null type even if a type with client id 0 was stored in that slot.
    if (clientId == 0 || clientId >= m_itemTypes.byClientId.size())
        return m_itemTypes.nullType;
    return m_itemTypes.byClientId[clientId];
}

// The lowest server id wins when several types share a name.
const ItemTypePtr& ThingTypeManager::findItemTypeByName(const std::string& name)
{
    for (const ItemTypePtr& type : m_itemTypes.byServerId)
        if (type->getName() == name)
            return type;
    return m_itemTypes.nullType;
}

ItemTypeList ThingTypeManager::findItemTypesByName(const std::string& name)
{
    return selectItemTypes(m_itemTypes.byServerId, [&](const ItemType& type) { return type.getName() == name; });
}

ItemTypeList ThingTypeManager::findItemTypesByString(const std::string& text)
{
    // An empty text is found at the start of every name, so it selects the whole table.
    return selectItemTypes(m_itemTypes.byServerId,
                           [&](const ItemType& type) { return type.getName().find(text) != std::string::npos; });
}

// Asking for category 0 also returns the null item type, once for each gap.
ItemTypeList ThingTypeManager::findItemTypeByCategory(ItemCategory category)
{
    return selectItemTypes(m_itemTypes.byServerId,
                           [&](const ItemType& type) { return type.getCategory() == category; });
}
