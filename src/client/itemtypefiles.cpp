#include "itemtypefiles.h"
#include "itemtype.h"

#include <framework/core/binarytree.h>
#include <framework/core/logger.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

void ItemTypeTables::add(const ItemTypePtr& type)
{
    const uint16 id = type->getServerId();
    if (id >= byServerId.size())
        byServerId.resize(id + 1, nullType);
    byServerId[id] = type;
}

const ItemTypePtr& ItemTypeTables::get(uint16 serverId) const
{
    if (serverId >= byServerId.size() || byServerId[serverId] == nullType) {
        g_logger.error(stdext::format("invalid thing type, server id: %d", serverId));
        return nullType;
    }
    return byServerId[serverId];
}

namespace {

int mappedBase(int clientVersion)
{
    return clientVersion >= 960 ? 30000 : 20000;
}

} // namespace

bool isMappedServerId(int id, int clientVersion)
{
    const int base = mappedBase(clientVersion);
    return id > base && id < base + 100;
}

int unmappedServerId(int id, int clientVersion)
{
    return id - mappedBase(clientVersion);
}

// ---- QZB ---------------------------------------------------------------------

namespace {

enum : uint8 { RootAttrVersion = 1 };
constexpr uint16 RootVersionSize = 140;
constexpr uint16 FirstServerId = 100;

// The slots of one load that hold a type, for filling the gaps between server
// ids. Each slot is filled at most once, and the search for the next empty
// slot skips filled runs (path halving), so a file whose ids jump back and
// forth cannot make the filling quadratic.
class GapFiller
{
public:
    GapFiller() : m_next(ItemTypeTables::MaxSlots + 1)
    {
        for (uint32 i = 0; i < m_next.size(); ++i)
            m_next[i] = i;
    }

    void occupy(uint16 id) { m_next[id] = id + 1u; }

    // Every empty slot from first to last.
    template<typename F> void fill(uint32 first, uint32 last, F&& make)
    {
        for (uint32 id = nextEmpty(first); id <= last; id = nextEmpty(id + 1)) {
            make(static_cast<uint16>(id));
            occupy(static_cast<uint16>(id));
        }
    }

private:
    uint32 nextEmpty(uint32 id)
    {
        while (m_next[id] != id) {
            m_next[id] = m_next[m_next[id]];
            id = m_next[id];
        }
        return id;
    }

    // m_next[i] == i: slot i is empty; otherwise an index after it to look
    // on from. The extra last slot is always empty.
    std::vector<uint32> m_next;
};

} // namespace

void readQzb(const FileStreamPtr& fin, int clientVersion, ItemTypeTables& tables)
{
    if (fin->getU32() != 0)
        throw stdext::exception("invalid qzb file");
    const BinaryTreePtr root = fin->getBinaryTree();
    root->getU8(); // node type
    if (root->getU32() != 0)
        throw stdext::exception("invalid qzb file");
    if (root->getU8() == RootAttrVersion) {
        if (root->getU16() != RootVersionSize)
            throw stdext::exception("invalid qzb root attr version size");
        tables.majorVersion = root->getU32();
        tables.minorVersion = root->getU32();
        root->skip(4);   // build
        root->skip(128); // description
    }

    const std::vector<BinaryTreePtr> nodes = root->getChildren();
    const std::size_t size = std::min<std::size_t>(nodes.size() + 1, ItemTypeTables::MaxSlots);
    tables.byServerId.assign(size, tables.nullType);
    tables.byClientId.assign(size, tables.nullType);

    // Server ids follow each other; a jump upwards fills the ids it skips
    // with null types of their own. Counting starts at 99 for every file, so
    // its first item fills nothing; filling only goes upwards, never wraps
    // through 65535 and never replaces a type already there.
    GapFiller gaps;
    uint16 last = FirstServerId - 1;
    const ItemType::ServerIdMapper mapServerId = [&](uint16 id) -> uint16 {
        if (isMappedServerId(id, clientVersion)) {
            last = static_cast<uint16>(unmappedServerId(id, clientVersion));
            return last;
        }
        if (last >= FirstServerId && id > last + 1)
            gaps.fill(last + 1u, id - 1u, [&](uint16 gap) {
                const ItemTypePtr filler(new ItemType);
                filler->setServerId(gap);
                tables.add(filler);
            });
        last = id;
        return id;
    };

    for (const BinaryTreePtr& node : nodes) {
        const ItemTypePtr type(new ItemType);
        type->unserialize(node, mapServerId);
        tables.add(type);
        gaps.occupy(type->getServerId());
        const uint16 clientId = type->getClientId();
        if (clientId >= tables.byClientId.size())
            tables.byClientId.resize(clientId + 1u, tables.nullType);
        tables.byClientId[clientId] = type;
    }
}

// ---- items XML ---------------------------------------------------------------

namespace {

std::string attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? value : "";
}

std::string lowerAttribute(const TiXmlElement& element, const char* name)
{
    std::string value = attribute(element, name);
    stdext::tolower(value);
    return value;
}

// The server ids an item element names, as closed ranges: "id" holding ids
// and ranges separated by ";" ("100;200-202"), or the lists "fromid" and
// "toid" of range ends.
std::vector<std::pair<int, int>> idRanges(const TiXmlElement& element)
{
    std::vector<std::pair<int, int>> ranges;
    const std::string id = attribute(element, "id");
    // Which form applies is decided by the number "id" starts with, read as
    // the C library reads a number.
    if (std::strtoll(id.c_str(), nullptr, 10) != 0) {
        for (const std::string& piece : stdext::split(id, ";")) {
            const std::vector<int> ends = stdext::split<int>(piece, "-");
            ranges.emplace_back(ends[0], ends.size() > 1 ? ends[1] : ends[0]);
        }
        return ranges;
    }
    const std::vector<int> from = stdext::split<int>(attribute(element, "fromid"), ";");
    const std::vector<int> to = stdext::split<int>(attribute(element, "toid"), ";");
    if (from[0] != 0 && from.size() == to.size())
        for (std::size_t i = 0; i < from.size(); ++i)
            ranges.emplace_back(from[i], to[i]);
    return ranges;
}

void parseItemType(int id, const TiXmlElement& element, int clientVersion, ItemTypeTables& tables)
{
    ItemTypePtr type;
    if (isMappedServerId(id, clientVersion)) {
        // The QZB file stores these ids unmapped; its type keeps its client id.
        const uint16 serverId = static_cast<uint16>(unmappedServerId(id, clientVersion));
        if (serverId < tables.byServerId.size() && tables.byServerId[serverId] != tables.nullType) {
            type = tables.byServerId[serverId];
        } else {
            type = ItemTypePtr(new ItemType);
            type->setServerId(serverId);
            tables.add(type);
        }
    } else {
        type = tables.get(static_cast<uint16>(id));
        // The null type is shared by every empty slot; it must never change.
        if (type == tables.nullType)
            return;
    }

    type->setName(attribute(element, "name"));
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string key = lowerAttribute(*child, "key");
        if (key.empty())
            continue;
        if (key == "description") {
            type->setDescription(attribute(*child, "value"));
        } else if (key == "weapontype") {
            type->setCategory(ItemCategoryWeapon);
        } else if (key == "ammotype") {
            type->setCategory(ItemCategoryAmmunition);
        } else if (key == "armor") {
            type->setCategory(ItemCategoryArmor);
        } else if (key == "charges") {
            type->setCategory(ItemCategoryCharges);
        } else if (key == "type") {
            const std::string value = lowerAttribute(*child, "value");
            if (value == "key")
                type->setCategory(ItemCategoryKey);
            else if (value == "magicfield")
                type->setCategory(ItemCategoryMagicField);
            else if (value == "teleport")
                type->setCategory(ItemCategoryTeleport);
            else if (value == "door")
                type->setCategory(ItemCategoryDoor);
        }
    }
}

} // namespace

void readItemsXml(const std::string& file, const std::string& content, int clientVersion, ItemTypeTables& tables)
{
    TiXmlDocument doc;
    doc.Parse(content.c_str());
    if (doc.Error())
        throw stdext::exception(stdext::format("failed to parse '%s': '%s'", file, doc.ErrorDesc()));
    const TiXmlElement* root = doc.FirstChildElement();
    if (!root || root->ValueStr() != "items")
        throw stdext::exception("invalid root tag name");
    for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
        if (element->ValueStr() != "item")
            continue;
        for (const auto& [first, last] : idRanges(*element)) {
            // Server ids are 16-bit: the part of a range outside them names
            // nothing, and a range that ends before it starts is empty.
            const int from = std::max(first, 0);
            const int to = std::min(last, ItemTypeTables::MaxSlots - 1);
            for (int id = from; id <= to; ++id)
                parseItemType(id, *element, clientVersion, tables);
        }
    }
}
