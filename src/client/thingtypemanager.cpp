#include "thingtypemanager.h"
#include "itemtype.h"

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/qzml/qzml.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/format.h>

ThingTypeManager g_things;

void readDat(FileStream& fin, const DatFormat& format, const ThingTypePtr& nullType, DatTables& tables)
{
    tables.signature = fin.getU32();
    for (ThingTypeList& table : tables.types) {
        const int count = fin.getU16();
        table.assign(count + 1, nullType);
    }
    for (int category = 0; category < ThingLastCategory; ++category) {
        ThingTypeList& table = tables.types[category];
        // Item ids below 100 are never drawn; their records are not in the file.
        const std::size_t first = category == ThingCategoryItem ? 100 : 1;
        for (std::size_t id = first; id < table.size(); ++id) {
            ThingTypePtr type(new ThingType);
            type->unserialize(static_cast<uint16>(id), static_cast<ThingCategory>(category), fin, format);
            table[id] = std::move(type);
        }
    }
}

void ThingTypeManager::init()
{
    m_nullThingType = ThingTypePtr(new ThingType);
    for (ThingTypeList& table : m_tables.types)
        table.assign(1, m_nullThingType);
    m_nullItemType = ItemTypePtr(new ItemType);
    m_itemTypes.assign(1, m_nullItemType);
    m_reverseItemTypes.assign(1, m_nullItemType);
}

void ThingTypeManager::terminate()
{
    for (ThingTypeList& table : m_tables.types)
        table.clear();
    m_tables.signature = 0;
    m_datLoaded = false;
    m_nullThingType = nullptr;
    m_itemTypes.clear();
    m_reverseItemTypes.clear();
    m_nullItemType = nullptr;
}

bool ThingTypeManager::loadDat(std::string file)
{
    m_datLoaded = false;
    m_tables.signature = 0;
    try {
        file = g_resources.guessFilePath(file, "kdpx");
        const FileStreamPtr fin = g_resources.openCipheredFile(file);
        readDat(*fin, DatFormat::current(), m_nullThingType, m_tables);
        m_datLoaded = true;
        g_lua.callGlobalField("g_things", "onLoadDat", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to read dat '%s': %s'", file, e.what()));
        return false;
    }
}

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

bool ThingTypeManager::isValidDatId(uint16 id, ThingCategory category) const
{
    return category < ThingLastCategory && id < m_tables.types[category].size();
}

const ThingTypePtr& ThingTypeManager::getThingType(uint16 id, ThingCategory category)
{
    if (!isValidDatId(id, category)) {
        g_logger.error(stdext::format("invalid thing type client id %d in category %d", id, category));
        return m_nullThingType;
    }
    return m_tables.types[category][id];
}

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
    for (const ThingTypePtr& type : m_tables.types[category])
        if (type->hasAttribute(attr))
            found.push_back(type);
    return found;
}

const ItemTypePtr& ThingTypeManager::getItemType(uint16 serverId)
{
    if (serverId >= m_itemTypes.size() || !m_itemTypes[serverId] || m_itemTypes[serverId] == m_nullItemType) {
        g_logger.error(stdext::format("invalid thing type, server id: %d", serverId));
        return m_nullItemType;
    }
    return m_itemTypes[serverId];
}

const ItemTypePtr& ThingTypeManager::findItemTypeByServerId(uint16 serverId) const
{
    if (serverId >= m_itemTypes.size() || !m_itemTypes[serverId])
        return m_nullItemType;
    return m_itemTypes[serverId];
}

const ItemTypePtr& ThingTypeManager::findItemTypeByClientId(uint16 clientId) const
{
    if (clientId == 0 || clientId >= m_reverseItemTypes.size() || !m_reverseItemTypes[clientId])
        return m_nullItemType;
    return m_reverseItemTypes[clientId];
}

void ThingTypeManager::addItemType(const ItemTypePtr& itemType)
{
    const uint16 serverId = itemType->getServerId();
    if (serverId >= m_itemTypes.size())
        m_itemTypes.resize(serverId + 1, m_nullItemType);
    m_itemTypes[serverId] = itemType;
    if (!itemType->hasClientId())
        return;
    const uint16 clientId = itemType->getClientId();
    if (clientId >= m_reverseItemTypes.size())
        m_reverseItemTypes.resize(clientId + 1);
    m_reverseItemTypes[clientId] = itemType;
}
