// The map's two path finders: the general A* search that scripts call, and
// the auto-walk search that plans long walks through what the map does not
// hold by asking the base minimap.
#include "map.h"
#include "minimap.h"

#include <algorithm>
#include <deque>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The direction of a step to a neighbour, by (dx + 1, dy + 1).
constexpr Dvk::Direction StepDirections[3][3] = {
    {Dvk::NorthWest, Dvk::West, Dvk::SouthWest},
    {Dvk::North, Dvk::InvalidDirection, Dvk::South},
    {Dvk::NorthEast, Dvk::East, Dvk::SouthEast},
};

// Nodes a caller prepared need not be neighbours of those they follow.
Dvk::Direction stepDirection(const Position& from, const Position& to)
{
    const int dx = to.x - from.x, dy = to.y - from.y;
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
        return getDirectionFromPos(from, to);
    return StepDirections[dx + 1][dy + 1];
}

// The neighbour at the offset, or false where the map's coordinates end.
bool neighbourOf(const Position& pos, int dx, int dy, Position& neighbour)
{
    neighbour = Position(pos.x + dx, pos.y + dy, pos.z);
    return neighbour.x >= 0 && neighbour.y >= 0 && neighbour.x <= 65535 && neighbour.y <= 65535;
}

// The node tables of both searches, which only add, look up and drop all at
// once: squares of 16 x 16 positions, found by a hash of the square and kept
// from one look-up to the next, as a search asks for the neighbours of one
// position after another. A null value is a position known to be closed.
template<typename T> class PositionTable
{
public:
    struct Slot
    {
        T* value = nullptr;
        // The general search keeps the node's cost here too, so that the
        // many neighbours that are no better need not touch their nodes.
        float cost = 0;
        bool used = false;
    };

    explicit PositionTable(std::size_t expected = 0) { m_squares.reserve(expected / 64 + 64); }

    std::size_t size() const { return m_size; }

    // The position's slot, and whether it was added (with a null value).
    std::pair<Slot*, bool> tryEmplace(const Position& pos)
    {
        const uint64 key = uint64(uint32(pos.x) >> 4) | uint64(uint32(pos.y) >> 4) << 12 | uint64(pos.z) << 24;
        if (!m_last || m_lastKey != key) {
            Square*& square = m_squares[key];
            if (!square)
                square = &m_storage.emplace_back();
            m_last = square;
            m_lastKey = key;
        }
        Slot& slot = m_last->slots[(uint32(pos.y) & 15) * 16 + (uint32(pos.x) & 15)];
        if (slot.used)
            return {&slot, false};
        slot.used = true;
        ++m_size;
        return {&slot, true};
    }

private:
    struct Square
    {
        std::array<Slot, 256> slots;
    };

    std::unordered_map<uint64, Square*> m_squares;
    std::deque<Square> m_storage;
    Square* m_last = nullptr;
    uint64 m_lastKey = 0;
    std::size_t m_size = 0;
};

struct SearchNode
{
    float cost = 0;
    float totalCost = 0;
    Position pos;
    SearchNode* prev = nullptr;
    Dvk::Direction direction = Dvk::InvalidDirection;
};

// What the general search knows of a position it may step on.
struct Judgement
{
    bool seen = false;
    bool hasCreature = false;
    bool notWalkable = false;
    bool notPathable = false;
    float speed = 100;
};

constexpr float NeverImproved = 10000000.0f;

// A map tile as the auto-walk search starts from it. A total of 0 can never
// be improved: the search never enters a blocking tile unless it is the goal.
void prepareNode(Node& node, const Tile& tile, const Position& goal)
{
    node.pos = tile.getPosition();
    node.cost = tile.getGroundSpeed();
    const bool blocking = !tile.isWalkable() || !tile.isPathable();
    node.totalCost = blocking && node.pos != goal ? 0.0f : NeverImproved;
}
constexpr int AutoWalkBudget = 50000;
constexpr int MaxUnseenRun = 50;

} // namespace

std::pair<std::vector<Dvk::Direction>, Dvk::PathFindResult> Map::findPath(const Position& start, const Position& goal,
                                                                          int maxComplexity, int flags)
{
    std::vector<Dvk::Direction> directions;
    if (start == goal)
        return {directions, Dvk::PathResultSamePosition};
    if (start.z != goal.z)
        return {directions, Dvk::PathResultOtherFloor};
    if (isAwareOfPosition(goal) && !getTile(goal))
        return {directions, Dvk::PathResultNoPath};

    // The map judges what it is aware of, g_minimap the rest.
    const auto judge = [this](const Position& pos, bool aware, const MinimapTile& record) {
        Judgement judgement;
        if (aware) {
            judgement.seen = true;
            if (const TilePtr& tile = getTile(pos)) {
                judgement.hasCreature = tile->hasCreature();
                judgement.notWalkable = !tile->isWalkable();
                judgement.notPathable = !tile->isPathable();
                judgement.speed = tile->getGroundSpeed();
            } else {
                judgement.notWalkable = true;
                judgement.notPathable = true;
            }
        } else {
            judgement.notPathable = record.hasFlag(MinimapTile::NotPathable);
            judgement.notWalkable = record.hasFlag(MinimapTile::NotWalkable);
            judgement.seen = record.hasFlag(MinimapTile::Seen) || judgement.notPathable || judgement.notWalkable;
            judgement.speed = float(record.speed) * 10.0f;
        }
        return judgement;
    };
    const auto admitted = [flags, &goal](const Position& pos, const Judgement& j) {
        if (!j.seen)
            return (flags & Dvk::PathAllowUnseen) != 0;
        if (pos == goal)
            return (flags & Dvk::PathAllowNotWalkable) || !j.notWalkable;
        if (j.hasCreature && !(flags & Dvk::PathAllowCreatures))
            return false;
        if (j.notPathable && !(flags & Dvk::PathAllowNotPathable))
            return false;
        return !(j.notWalkable && !(flags & Dvk::PathAllowNotWalkable));
    };

    Dvk::PathFindResult result = Dvk::PathResultNoPath;
    // Nodes keep their addresses while more are made; all go with the search.
    std::deque<SearchNode> nodes;
    PositionTable<SearchNode> table;
    typedef std::pair<SearchNode*, float> QueueEntry;
    std::vector<QueueEntry> queue;
    const auto cheaperFirst = [](const QueueEntry& a, const QueueEntry& b) { return a.second > b.second; };

    SearchNode* current = &nodes.emplace_back();
    current->pos = start;
    table.tryEmplace(start).first->value = current;
    SearchNode* found = nullptr;
    while (current) {
        if (int64(table.size()) > int64(maxComplexity)) {
            result = Dvk::PathResultTooComplex;
            break;
        }
        if (current->pos == goal && (!found || current->cost < found->cost))
            found = current;
        if (found && current->totalCost >= found->cost)
            break;

        // The neighbours in the order they are judged; what the map is not
        // aware of is read from the minimap in one go.
        Position neighbours[8];
        int offsets[8][2];
        bool aware[8];
        Position unknown[8];
        MinimapTile records[8];
        int count = 0, unknownCount = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dx == 0 && dy == 0) || !neighbourOf(current->pos, dx, dy, neighbours[count]))
                    continue;
                offsets[count][0] = dx;
                offsets[count][1] = dy;
                aware[count] = isAwareOfPosition(neighbours[count]);
                if (!aware[count])
                    unknown[unknownCount++] = neighbours[count];
                ++count;
            }
        }
        if (unknownCount > 0)
            g_minimap.getTiles(unknown, records, std::size_t(unknownCount));

        for (int n = 0, u = 0; n < count; ++n) {
            const Position& neighbour = neighbours[n];
            const int dx = offsets[n][0], dy = offsets[n][1];
            const Judgement judgement = judge(neighbour, aware[n], aware[n] ? MinimapTile() : records[u++]);
            if (!admitted(neighbour, judgement))
                continue;
            const Dvk::Direction direction = StepDirections[dx + 1][dy + 1];
            const float factor = direction >= Dvk::NorthEast ? 1.5f : 1.0f;
            const float cost = judgement.speed * factor / 100.0f + current->cost;
            const auto [slot, created] = table.tryEmplace(neighbour);
            if (created) {
                slot->value = &nodes.emplace_back();
                slot->value->pos = neighbour;
            } else if (slot->cost <= cost) {
                continue;
            }
            slot->cost = cost;
            SearchNode* node = slot->value;
            node->prev = current;
            node->cost = cost;
            node->totalCost = cost + neighbour.distance(goal);
            node->direction = direction;
            queue.emplace_back(node, node->totalCost);
            std::push_heap(queue.begin(), queue.end(), cheaperFirst);
        }

        if (queue.empty())
            break;
        std::pop_heap(queue.begin(), queue.end(), cheaperFirst);
        current = queue.back().first;
        queue.pop_back();
    }

    if (found) {
        for (const SearchNode* node = found; node->prev; node = node->prev)
            directions.push_back(node->direction);
        std::reverse(directions.begin(), directions.end());
        result = Dvk::PathResultFound;
    }
    return {directions, result};
}

NodeList Map::makeAutoWalkNodes(const Position& start, const Position& goal) const
{
    NodeList nodes = std::make_shared<std::vector<Node>>();
    if (start.z > MaxZ)
        return nodes;
    for (const auto& [key, block] : m_tileBlocks[start.z]) {
        for (const TilePtr& tile : block.getTiles()) {
            if (!tile || tile->getPosition() == start)
                continue;
            prepareNode(nodes->emplace_back(), *tile, goal);
        }
    }
    return nodes;
}

PathFindResultPtr Map::findAutoWalkPath(const Position& start, const Position& goal, const NodeList& visibleNodes)
{
    const PathFindResultPtr result = std::make_shared<PathFindResult>();
    result->start = start;
    result->destination = goal;
    if (start == goal) {
        result->status = Dvk::PathResultSamePosition;
        return result;
    }
    if (start.z != goal.z || !m_baseMinimap)
        return result;

    // Without a list the map's tiles become nodes when the search first
    // reaches them, as they would stand in a list made up front: the search
    // then costs what it visits, not what the map holds.
    const bool fromMap = !visibleNodes;
    // A null entry is a position the minimap marks as blocking.
    PositionTable<Node> table(fromMap ? 0 : visibleNodes->size() + 4096);
    if (!fromMap) {
        for (Node& node : *visibleNodes) {
            const auto [slot, added] = table.tryEmplace(node.pos);
            if (added)
                slot->value = &node;
        }
    }
    std::deque<Node> created;
    Node* startNode = &created.emplace_back();
    startNode->pos = start;
    startNode->cost = 1.0f;
    table.tryEmplace(start).first->value = startNode;

    std::vector<Node*> queue{startNode};
    const auto cheaperFirst = [](const Node* a, const Node* b) { return a->totalCost > b->totalCost; };
    int budget = AutoWalkBudget;
    const float startDistance = start.distance(goal);
    Node* found = nullptr;
    while (!queue.empty()) {
        if (--budget == 0)
            break;
        std::pop_heap(queue.begin(), queue.end(), cheaperFirst);
        Node* node = queue.back();
        queue.pop_back();
        if (node->pos == goal) {
            found = node;
            break;
        }
        if (node->pos.distance(goal) > startDistance + 10000.0f)
            continue;

        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                Position pos;
                if ((dx == 0 && dy == 0) || !neighbourOf(node->pos, dx, dy, pos))
                    continue;
                const auto [slot, inserted] = table.tryEmplace(pos);
                const TilePtr mapTile = inserted && fromMap ? getTile(pos) : nullptr;
                if (mapTile) {
                    Node* neighbour = &created.emplace_back();
                    prepareNode(*neighbour, *mapTile, goal);
                    slot->value = neighbour;
                } else if (inserted) {
                    const MinimapTile tile = m_baseMinimap->getTileForPathFinding(pos);
                    const bool blocking =
                        tile.hasFlag(MinimapTile::NotPathable | MinimapTile::NotWalkable | MinimapTile::Empty);
                    if (!blocking || pos == goal) {
                        const bool seen = tile.hasFlag(MinimapTile::Seen);
                        Node* neighbour = &created.emplace_back();
                        neighbour->pos = pos;
                        neighbour->cost = seen ? float(tile.speed) * 10.0f : 2000.0f;
                        neighbour->totalCost = NeverImproved;
                        neighbour->prev = node;
                        neighbour->steps = node->steps + 1;
                        neighbour->unseenRun = seen ? 0 : 1;
                        slot->value = neighbour;
                    }
                }
                Node* neighbour = slot->value;
                if (!neighbour || neighbour->unseenRun > MaxUnseenRun)
                    continue;
                const float factor = dx != 0 && dy != 0 ? 1.5f : 1.0f;
                const float h = std::max(pos.distance(goal), 5.0f);
                const float candidate = node->totalCost + neighbour->cost * factor + h * 50.0f * factor;
                if (neighbour->totalCost > candidate + 50.0f) {
                    neighbour->totalCost = candidate;
                    neighbour->prev = node;
                    if (neighbour->unseenRun != 0)
                        neighbour->unseenRun = node->unseenRun + 1;
                    neighbour->steps = node->steps + 1;
                    queue.push_back(neighbour);
                    std::push_heap(queue.begin(), queue.end(), cheaperFirst);
                }
            }
        }
    }

    if (found) {
        // The way ends before the first position nobody has seen: a step
        // into the unknown is planned again once it is in sight. Bounded by
        // the nodes there are, whatever rounding did to the totals.
        std::vector<Dvk::Direction> path;
        std::size_t guard = table.size();
        for (const Node* node = found; node->prev && guard > 0; node = node->prev, --guard) {
            if (node->unseenRun != 0)
                path.clear();
            else
                path.push_back(stepDirection(node->prev->pos, node->pos));
        }
        std::reverse(path.begin(), path.end());
        result->path = std::move(path);
        result->status = Dvk::PathResultFound;
    }
    result->complexity = AutoWalkBudget - budget;
    return result;
}
