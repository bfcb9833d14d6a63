// The map files: QZBM, a whole map by server ids in the node-tree format, and
// QZCM, the client's flat cache of the tiles it has seen, by client ids.
#include "creatures.h"
#include "game.h"
#include "houses.h"
#include "item.h"
#include "map.h"
#include "thingtypemanager.h"

#include <framework/core/binarytree.h>
#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <algorithm>
#include <cstring>

namespace {

// ---- QZBM ------------------------------------------------------------------

enum QzbmNode : uint8 {
    NodeRoot = 0,
    NodeMapData = 2,
    NodeTileArea = 4,
    NodeTile = 5,
    NodeItem = 6,
    NodeTowns = 12,
    NodeTown = 13,
    NodeHouseTile = 14,
    NodeWaypoints = 15,
    NodeWaypoint = 16
};

enum QzbmMapAttr : uint8 { MapAttrDescription = 1, MapAttrSpawnFile = 11, MapAttrHouseFile = 13 };
enum QzbmTileAttr : uint8 { TileAttrFlags = 3, TileAttrItem = 9 };

constexpr uint32 MaxQzbmVersion = 3;
constexpr uint32 FirstVersionWithWaypoints = 2;

// The tile flags a map file may set: of the zone bits only the first present
// counts (1 before 4 before 16); bits 8 and 32 count as they are.
uint32 storedTileFlags(uint32 flags)
{
    uint32 stored = 0;
    for (const uint32 zone : {0x01u, 0x04u, 0x10u})
        if (flags & zone) {
            stored |= zone;
            break;
        }
    return stored | (flags & (0x08u | 0x20u));
}

std::string positionText(const Position& pos)
{
    return stdext::format("%d %d %d", pos.x, pos.y, static_cast<int>(pos.z));
}

// Containers are read as deep as this; their contents' own contents deeper
// down are dropped. It bounds the reader's recursion, which a crafted file of
// nested item nodes could otherwise drive as deep as it is long.
constexpr int MaxContainerDepth = 32;

// A tile holds at most so many things. What a file puts there beyond that is
// dropped with one line a tile instead of one a thing.
bool isFull(const TilePtr& tile, bool& reported)
{
    if (!tile || tile->getThingList().size() < tile->getThingList().max_size())
        return false;
    if (!reported)
        g_logger.error(stdext::format("tile %s holds more things than a tile can, the rest is dropped",
                                      positionText(tile->getPosition())));
    reported = true;
    return true;
}

ItemPtr readItem(const BinaryTreePtr& node, int depth)
{
    const ItemPtr item = Item::createQzb(node->getU16());
    item->unserializeItem(node);
    if (!item->hasAttr(ItemAttrContainerItems))
        return item;
    if (depth >= MaxContainerDepth) {
        g_logger.error(
            stdext::format("containers nested deeper than %d levels: their contents are dropped", MaxContainerDepth));
        return item;
    }
    for (const BinaryTreePtr& child : node->getChildren()) {
        if (child->getU8() != NodeItem)
            stdext::throw_exception("invalid container item node");
        item->addContainerItem(readItem(child, depth + 1));
    }
    return item;
}

void readTile(Map& map, const BinaryTreePtr& node, const Position& base)
{
    const uint8 type = node->getU8();
    if (type != NodeTile && type != NodeHouseTile)
        stdext::throw_exception(stdext::format("invalid node tile type %d", type));
    const uint8 dx = node->getU8();
    const uint8 dy = node->getU8();
    const Position pos = base.translated(Point(dx, dy));

    HousePtr house;
    if (type == NodeHouseTile) {
        const uint32 houseId = node->getU32();
        // A tile cannot stand there: nothing of it may reach the null tile
        // the map gives for such a position.
        if (!Map::isValidTilePosition(pos)) {
            g_logger.error(
                stdext::format("house tile of house %d at invalid position %s skipped", houseId, positionText(pos)));
            return;
        }
        const TilePtr& tile = map.getOrCreateTile(pos);
        house = g_houses.getHouse(houseId);
        if (!house) {
            house = HousePtr(new House(houseId, "", Position()));
            g_houses.addHouse(house);
        }
        house->setTile(tile);
    }

    bool full = false;
    const auto place = [&](const ItemPtr& item) {
        if (!isFull(map.getTile(pos), full))
            map.addThing(item, pos);
    };

    uint32 flags = 0;
    while (node->canRead()) {
        const uint8 attr = node->getU8();
        switch (attr) {
        case TileAttrFlags:
            flags |= storedTileFlags(node->getU32());
            break;
        case TileAttrItem:
            place(Item::createQzb(node->getU16()));
            break;
        default:
            stdext::throw_exception(stdext::format("invalid tile attribute %d at pos %s", attr, positionText(pos)));
        }
    }

    for (const BinaryTreePtr& child : node->getChildren()) {
        if (child->getU8() != NodeItem)
            stdext::throw_exception("invalid item node");
        const ItemPtr item = readItem(child, 0);
        // Houses are sold bare: what could be carried out is not part of them.
        if (house && item->isMoveable())
            continue;
        place(item);
    }

    if (const TilePtr& tile = map.getTile(pos)) {
        if (house)
            tile->setFlag(Tile::HouseFlag);
        tile->setFlag(flags);
    }
}

void readTowns(const BinaryTreePtr& node)
{
    for (const BinaryTreePtr& child : node->getChildren()) {
        if (child->getU8() != NodeTown)
            stdext::throw_exception("invalid town node.");
        const uint32 id = child->getU32();
        const std::string name = child->getString();
        const uint16 x = child->getU16();
        const uint16 y = child->getU16();
        const uint8 z = child->getU8();
        if (!g_towns.hasTown(id))
            g_towns.addTown(TownPtr(new Town(id, name, Position(x, y, z))));
    }
    g_towns.sort();
}

// An item without attributes of its own beyond its count goes into its
// tile's data by server id; anything else needs an item node. Action and
// unique ids, texts and descriptions count too, or a ground keeping them
// would lose them on saving.
bool fitsTileAttribute(Item& ground)
{
    for (const ItemAttr attr :
         {ItemAttrContainerItems, ItemAttrDepotId, ItemAttrHouseDoorId, ItemAttrTeleportDestination})
        if (ground.hasAttr(attr))
            return false;
    return ground.getActionId() == 0 && ground.getUniqueId() == 0 && ground.getText().empty() &&
           ground.getDescription().empty();
}

void writeTile(const OutputBinaryTreePtr& out, Tile& tile)
{
    const Position& pos = tile.getPosition();
    const bool houseTile = tile.isHouseTile();
    out->startNode(houseTile ? NodeHouseTile : NodeTile);
    out->addU8(static_cast<uint8>(pos.x & 0xFF));
    out->addU8(static_cast<uint8>(pos.y & 0xFF));
    if (houseTile)
        out->addU32(tile.getHouseId());
    if (const uint32 flags = tile.getFlags()) {
        out->addU8(TileAttrFlags);
        out->addU32(flags);
    }
    if (const ItemPtr ground = tile.getGround()) {
        if (fitsTileAttribute(*ground)) {
            out->addU8(TileAttrItem);
            out->addU16(ground->getServerId());
        } else {
            ground->serializeItem(out);
        }
    }
    // The reader adds items as the map adds them from the server: borders
    // and bottom and top items after their kind, common items before theirs.
    // Common items go out top first reversed so that the file reads back as
    // the stack it was, and a save of a loaded map writes the same bytes.
    std::vector<Item*> items;
    for (const ThingPtr& thing : tile.getThingList())
        if (thing->isItem() && !thing->isGround())
            items.push_back(static_cast<Item*>(thing.get()));
    const auto common =
        std::stable_partition(items.begin(), items.end(), [](Item* item) { return item->getStackPriority() <= 3; });
    std::reverse(common, items.end());
    for (Item* item : items)
        item->serializeItem(out);
    out->endNode();
}

std::string directoryOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// ---- QZCM ------------------------------------------------------------------

constexpr char QzcmMagic[4] = {'Q', 'Z', 'C', 'M'};
constexpr uint16 QzcmVersion = 1;
constexpr uint16 QzcmEndOfTile = 0xFFFF;
constexpr uint16 QzcmEndX = 0xFFFF, QzcmEndY = 0xFFFF;
constexpr uint8 QzcmEndZ = 0xFF;

} // namespace

bool Map::loadQzbm(const std::string& fileName)
{
    try {
        // Checked first: a map that cannot be read must not cost the map
        // that is there.
        if (!g_things.isQzbLoaded())
            stdext::throw_exception("QZB isn't loaded yet to load a map.");
        clean();
        const FileStreamPtr fin = g_resources.openFile(fileName);
        fin->cache();
        readQzbm(fin, directoryOf(fileName));
        fin->close();
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to load '%s': %s", fileName, e.what()));
        return false;
    }
}

void Map::readQzbm(const FileStreamPtr& fin, const std::string& directory)
{
    char identifier[4];
    if (fin->read(identifier, 1, 4) < 4)
        stdext::throw_exception("Could not read file identifier");
    if (std::memcmp(identifier, "QZBM", 4) != 0 && std::memcmp(identifier, "\0\0\0\0", 4) != 0)
        stdext::throw_exception(
            stdext::format("Invalid file identifier detected: %s", std::string(identifier, sizeof(identifier))));

    const BinaryTreePtr root = fin->getBinaryTree();
    if (root->getU8() != NodeRoot)
        stdext::throw_exception("could not read root property!");
    const uint32 version = root->getU32();
    if (version > MaxQzbmVersion)
        stdext::throw_exception(stdext::format("Unknown QZBM version detected: %u.", version));
    setWidth(root->getU16());
    setHeight(root->getU16());

    const uint32 major = root->getU8();
    root->skip(3);
    if (major > g_things.getQzbMajorVersion())
        g_logger.warning(
            stdext::format("This map was saved with different QZB version. read %d what it's supposed to be: %d", major,
                           g_things.getQzbMajorVersion()));
    const uint32 minor = root->getU32();
    if (minor > g_things.getQzbMinorVersion())
        g_logger.warning(stdext::format("This map needs an updated QZB. read %d what it's supposed to be: %d or less",
                                        minor, g_things.getQzbMinorVersion()));

    const std::vector<BinaryTreePtr> rootChildren = root->getChildren();
    if (rootChildren.empty() || rootChildren.front()->getU8() != NodeMapData)
        stdext::throw_exception("Could not read root data node");
    const BinaryTreePtr& data = rootChildren.front();
    while (data->canRead()) {
        const uint8 attr = data->getU8();
        const std::string text = data->getString();
        switch (attr) {
        case MapAttrDescription:
            setDescription(text);
            break;
        case MapAttrSpawnFile:
            setSpawnFile(directory + text);
            break;
        case MapAttrHouseFile:
            setHouseFile(directory + text);
            break;
        default:
            stdext::throw_exception(stdext::format("Invalid attribute '%d'", attr));
        }
    }

    for (const BinaryTreePtr& node : data->getChildren()) {
        const uint8 type = node->getU8();
        if (type == NodeTileArea) {
            const uint16 x = node->getU16();
            const uint16 y = node->getU16();
            const uint8 z = node->getU8();
            const Position base(x, y, z);
            for (const BinaryTreePtr& tile : node->getChildren())
                readTile(*this, tile, base);
        } else if (type == NodeTowns) {
            readTowns(node);
        } else if (type == NodeWaypoints && version >= FirstVersionWithWaypoints) {
            for (const BinaryTreePtr& child : node->getChildren()) {
                if (child->getU8() != NodeWaypoint)
                    stdext::throw_exception("invalid waypoint node.");
                const std::string name = child->getString();
                const uint16 x = child->getU16();
                const uint16 y = child->getU16();
                const uint8 z = child->getU8();
                const Position pos(x, y, z);
                if (pos.isValid() && !name.empty())
                    m_waypoints.emplace(pos, name);
            }
        } else {
            stdext::throw_exception(stdext::format("Unknown map data node %d", type));
        }
    }
}

bool Map::saveQzbm(const std::string& fileName)
{
    try {
        const FileStreamPtr fout = g_resources.createFile(fileName);
        fout->cache();
        writeQzbm(fout, fileName);
        fout->flush();
        fout->close();
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to save '%s': %s", fileName, e.what()));
        return false;
    }
}

void Map::writeQzbm(const FileStreamPtr& fout, const std::string& fileName)
{
    const uint32 version = g_things.getQzbMajorVersion() < 10 ? 1 : 2;

    // The companion files are named after the map unless names were given;
    // they lie beside it, so only their base names are kept.
    const std::string base = fileName.ends_with(".qzbm") ? fileName.substr(0, fileName.size() - 5) : std::string();
    std::string houseFile = getHouseFile();
    std::string spawnFile = getSpawnFile();
    if (houseFile.empty())
        houseFile = base + "-houses.xml";
    if (spawnFile.empty())
        spawnFile = base + "-spawns.xml";

    fout->addU32(0); // the identifier
    const OutputBinaryTreePtr out(new OutputBinaryTree(fout));
    out->addU32(version);
    out->addU16(m_attribs.get<uint16>(AttrWidth));
    out->addU16(m_attribs.get<uint16>(AttrHeight));
    out->addU32(g_things.getQzbMajorVersion());
    out->addU32(g_things.getQzbMinorVersion());

    out->startNode(NodeMapData);
    out->addU8(MapAttrDescription);
    out->addString(m_attribs.get<std::string>(AttrDescription));
    out->addU8(MapAttrSpawnFile);
    out->addString(baseNameOf(spawnFile));
    out->addU8(MapAttrHouseFile);
    out->addString(baseNameOf(houseFile));

    // A tile area covers 256 x 256 tiles of one floor. Blocks go out in key
    // order, not in the hash map's, so that the same map always gives the
    // same bytes.
    bool inArea = false;
    Position area;
    for (uint8 z = 0; z <= MaxZ; ++z) {
        std::vector<std::pair<uint32, const TileBlock*>> blocks;
        blocks.reserve(m_tileBlocks[z].size());
        for (const auto& [key, block] : m_tileBlocks[z])
            blocks.emplace_back(key, &block);
        std::sort(blocks.begin(), blocks.end());
        for (const auto& [key, block] : blocks) {
            for (const TilePtr& tile : block->getTiles()) {
                if (!tile || tile->getThingCount() == 0 || !isValidTilePosition(tile->getPosition()))
                    continue;
                const Position& pos = tile->getPosition();
                if (!inArea || pos.z != area.z || pos.x < area.x || pos.x > area.x + 255 || pos.y < area.y ||
                    pos.y > area.y + 255) {
                    if (inArea)
                        out->endNode();
                    area = Position(pos.x & 0xFF00, pos.y & 0xFF00, pos.z);
                    out->startNode(NodeTileArea);
                    out->addPos(static_cast<uint16>(area.x), static_cast<uint16>(area.y), area.z);
                    inArea = true;
                }
                writeTile(out, *tile);
            }
        }
    }
    if (inArea)
        out->endNode();

    out->startNode(NodeTowns);
    for (const TownPtr& town : g_towns.getTowns()) {
        out->startNode(NodeTown);
        out->addU32(town->getId());
        out->addString(town->getName());
        const Position& temple = town->getPos();
        out->addPos(static_cast<uint16>(temple.x), static_cast<uint16>(temple.y), temple.z);
        out->endNode();
    }
    out->endNode();

    if (version >= FirstVersionWithWaypoints) {
        out->startNode(NodeWaypoints);
        std::vector<std::pair<Position, std::string>> waypoints(m_waypoints.begin(), m_waypoints.end());
        std::sort(waypoints.begin(), waypoints.end(),
                  [](const auto& a, const auto& b) { return PositionOrder()(a.first, b.first); });
        for (const auto& [pos, name] : waypoints) {
            out->startNode(NodeWaypoint);
            out->addString(name);
            out->addPos(static_cast<uint16>(pos.x), static_cast<uint16>(pos.y), pos.z);
            out->endNode();
        }
        out->endNode();
    }

    out->endNode(); // the map data
    out->endNode(); // the root
}

bool Map::saveQzcm(const std::string& fileName)
{
    try {
        const FileStreamPtr fout = g_resources.createFile(fileName);
        fout->cache();
        writeQzcm(fout);
        fout->flush();
        fout->close();
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("failed to save QZCM map: %s", e.what()));
        return false;
    }
}

void Map::writeQzcm(const FileStreamPtr& fout)
{
    fout->write(QzcmMagic, sizeof(QzcmMagic));
    const uint32 startField = fout->tell();
    fout->addU16(0); // the data start, filled in below
    fout->addU16(QzcmVersion);
    fout->addU32(0);
    fout->addString("QZCM 1.0");
    fout->addU32(g_things.getDatSignature());
    fout->addU16(static_cast<uint16>(g_game.getClientVersion()));
    fout->addString(std::string()); // the world name: the session does not keep one yet

    const uint32 start = fout->tell();
    fout->seek(startField);
    fout->addU16(static_cast<uint16>(start));
    fout->seek(start);

    for (uint8 z = 0; z <= MaxZ; ++z) {
        for (const auto& [key, block] : m_tileBlocks[z]) {
            for (const TilePtr& tile : block.getTiles()) {
                if (!tile || tile->getThingCount() == 0)
                    continue;
                const Position& pos = tile->getPosition();
                fout->addU16(static_cast<uint16>(pos.x));
                fout->addU16(static_cast<uint16>(pos.y));
                fout->addU8(pos.z);
                // The format keeps a count or subtype in 8 bits: 300 gold
                // coins come back as 44.
                for (const ThingPtr& thing : tile->getThingList()) {
                    if (!thing->isItem())
                        continue;
                    fout->addU16(static_cast<uint16>(thing->getId()));
                    fout->addU8(static_cast<uint8>(static_cast<Item&>(*thing).getCountOrSubType()));
                }
                fout->addU16(QzcmEndOfTile);
            }
        }
    }
    fout->addU16(QzcmEndX);
    fout->addU16(QzcmEndY);
    fout->addU8(QzcmEndZ);
}

bool Map::loadQzcm(const std::string& fileName)
{
    try {
        const FileStreamPtr fin = g_resources.openFile(fileName);
        fin->cache();
        readQzcm(fin);
        fin->close();
        return true;
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("failed to load QZCM map: %s", e.what()));
        return false;
    }
}

void Map::readQzcm(const FileStreamPtr& fin)
{
    char magic[4];
    if (fin->read(magic, 1, 4) < 4 || std::memcmp(magic, QzcmMagic, 4) != 0)
        stdext::throw_exception("invalid qzcm file");
    const uint16 start = fin->getU16();
    const uint16 version = fin->getU16();
    fin->getU32();
    if (version != QzcmVersion)
        stdext::throw_exception("qzcm version not supported");
    fin->getString(); // the description
    const uint32 signature = fin->getU32();
    fin->getU16();    // the client version
    fin->getString(); // the world name
    if (signature != g_things.getDatSignature())
        g_logger.warning("qzcm map loaded was created with a different dat signature");

    fin->seek(start);
    while (true) {
        const uint16 x = fin->getU16();
        const uint16 y = fin->getU16();
        const uint8 z = fin->getU8();
        if (x == QzcmEndX && y == QzcmEndY && z == QzcmEndZ)
            break;
        const Position pos(x, y, z);
        // A record of a position no tile can stand at is read to its end and
        // dropped: the map's null tile must stay empty.
        const TilePtr tile = isValidTilePosition(pos) ? createTile(pos) : nullptr;
        int stackPos = 0;
        bool full = false;
        while (true) {
            const uint16 clientId = fin->getU16();
            if (clientId == QzcmEndOfTile)
                break;
            const uint8 countOrSubType = fin->getU8();
            if (!tile || clientId == 0 || !g_things.isValidDatId(clientId, ThingCategoryItem))
                continue;
            if (isFull(tile, full))
                continue;
            const ItemPtr item = Item::create(clientId);
            item->setCount(countOrSubType);
            tile->addThing(item, stackPos++);
        }
        if (tile)
            notifyTileUpdate(pos);
    }
}
