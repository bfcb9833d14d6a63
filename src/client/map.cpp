/*
 * Stores the world the client knows and keeps it consistent as things come and go. Tiles live in
 * blocks, kept per floor; missiles, texts and effects bound to a creature have lists of their own,
 * and known creatures are also indexed by id. addThing() and removeThing() route a thing by its
 * kind and report the change through notifyTileUpdate() to the map views and minimaps. Moving the
 * central position or changing the aware range prunes what falls outside, and the spectator and
 * cover queries read the same blocks.
 */
#include "map.h"
#include "creatures.h"
#include "game.h"
#include "houses.h"
#include "item.h"
#include "mapview.h"
#include "minimap.h"

#include <framework/core/logger.h>
#include <framework/graphics/painter.h>
#include <framework/stdext/string.h>

#include <algorithm>

Map g_map;

namespace {

// Lets the tile getters return a reference even where there is no tile.
const TilePtr s_nullTile;

bool removeFirst(auto& list, const auto& item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

const TilePtr& TileBlock::create(const Position& pos)
{
    TilePtr& tile = m_tiles[slotOf(pos)];
    // A tile already in the slot is replaced, whereas getOrCreate() keeps it.
    tile = TilePtr(new Tile(pos));
    return tile;
}

const TilePtr& TileBlock::getOrCreate(const Position& pos)
{
    TilePtr& tile = m_tiles[slotOf(pos)];
    if (!tile)
        tile = TilePtr(new Tile(pos));
    return tile;
}

bool TileBlock::isEmpty() const
{
    return std::all_of(m_tiles.begin(), m_tiles.end(), [](const TilePtr& tile) { return !tile; });
}

void Map::removeMapView(const MapViewPtr& mapView)
{
    removeFirst(m_mapViews, mapView);
}

void Map::removeTileListener(const MinimapPtr& minimap)
{
    removeFirst(m_tileListeners, minimap);
}

void Map::requestVisibleTilesCacheUpdate()
{
    for (const MapViewPtr& mapView : m_mapViews)
        mapView->requestVisibleTilesCacheUpdate();
}

void Map::notifyTileUpdate(const Position& pos)
{
    if (!isValidTilePosition(pos))
        return;
    requestVisibleTilesCacheUpdate();
    // The lookup happens here, after the change, so a minimap receives a null tile when the
    // position no longer has one.
    for (const MinimapPtr& minimap : m_tileListeners)
        minimap->updateTile(pos, getTile(pos));
}

void Map::clean()
{
    // This must run before the blocks go: creatures are taken off through their tiles.
    cleanDynamicThings();
    for (auto& floor : m_tileBlocks)
        floor.clear();
    m_waypoints.clear();
    g_towns.clear();
    g_houses.clear();
    g_creatures.clearSpawns();
}

void Map::cleanDynamicThings()
{
    // Taking a creature off its tile may reach back into this index.
    const auto creatures = std::move(m_knownCreatures);
    // A moved-from container has no guaranteed content, so it is emptied explicitly. The local
    // copy keeps the creatures alive and the loop valid while removeThing() runs.
    m_knownCreatures.clear();
    for (const auto& [id, creature] : creatures)
        removeThing(creature);
    for (auto& missiles : m_floorMissiles)
        missiles.clear();
    cleanTexts();
}

void Map::cleanTexts()
{
    m_animatedTexts.clear();
    m_staticTexts.clear();
}

void Map::cleanTile(const Position& pos)
{
    if (!isValidTilePosition(pos))
        return;
    auto& floor = m_tileBlocks[pos.z];
    const auto block = floor.find(TileBlock::keyOf(pos));
    if (block != floor.end()) {
        // The pointer is a copy, not a reference to the slot, so the tile outlives its removal
        // from the block.
        if (const TilePtr tile = block->second.get(pos)) {
            tile->clean();
            if (tile->isDroppable())
                block->second.remove(pos);
            // Notifying after the removal lets listeners see the final state: the cleaned tile, or
            // none if it was droppable.
            notifyTileUpdate(pos);
        }
    }
    // Only texts of message mode 0 belong to the tile in this sense; texts of other modes at the
    // position stay.
    std::erase_if(m_staticTexts, [&pos](const StaticTextPtr& text) {
        return text->getPosition() == pos && text->getMessageMode() == 0;
    });
}

void Map::addThing(const ThingPtr& thing, const Position& pos, int stackPos)
{
    if (!thing)
        return;

    // An effect with a creature id skips this branch: it goes to the attached effects, not to a
    // tile, and its position is left as it is.
    if (thing->isItem() || thing->isCreature() ||
        (thing->isEffect() && !static_cast<Effect&>(*thing).getCreatureId())) {
        // An invalid position yields the null tile; the thing is then dropped without a message,
        // and the notification below does nothing either.
        if (const TilePtr& tile = getOrCreateTile(pos))
            tile->addThing(thing, stackPos);
    } else if (thing->isEffect()) {
        m_attachedEffects.emplace_back(static_cast<Effect*>(thing.get()));
        thing->onAppear();
    } else {
        if (thing->isMissile()) {
            // A floor past the last would index past the per-floor lists.
            if (pos.z > MaxZ) {
                g_logger.error(stdext::format("missile on invalid floor %d refused", int(pos.z)));
                return;
            }
            m_floorMissiles[pos.z].emplace_back(static_cast<Missile*>(thing.get()));
        } else if (thing->isAnimatedText()) {
            addAnimatedText(AnimatedTextPtr(static_cast<AnimatedText*>(thing.get())), pos);
        } else if (thing->isStaticText()) {
            // False means that a text already there took over the message. The new object is then
            // not stored, so it gets no position and no onAppear().
            if (!addStaticText(StaticTextPtr(static_cast<StaticText*>(thing.get())), pos))
                return;
        }
        // The position is set only now, which is why the two text methods take pos as an argument
        // instead of asking the text.
        thing->setPosition(pos);
        thing->onAppear();
    }
    notifyTileUpdate(pos);
}

void Map::addAnimatedText(const AnimatedTextPtr& text, const Position& pos)
{
    // The search runs from the back, so it finds the newest text at this position.
    const auto predecessor = std::find_if(m_animatedTexts.rbegin(), m_animatedTexts.rend(),
                                          [&pos](const AnimatedTextPtr& other) { return other->getPosition() == pos; });
    if (predecessor != m_animatedTexts.rend()) {
        // The new text starts from the predecessor's current offset. The extra drop shrinks with
        // age: 12 at once, 7 after 100 ms (12 - 4.8, cut to an integer) and 0 by 250 ms. The cap
        // of 12 keeps a quick series of texts from sinking further and further.
        Point offset = (*predecessor)->getOffset();
        const ticks_t age = (*predecessor)->getTicksElapsed();
        // A text that follows closely starts a little lower, so both stay readable.
        if (age < 250)
            offset.y += int(12 - age * 48 / 1000.0f);
        offset.y = std::min(offset.y, 12);
        text->setOffset(offset);
    }
    m_animatedTexts.push_back(text);
}

bool Map::addStaticText(const StaticTextPtr& text, const Position& pos)
{
    for (const StaticTextPtr& other : m_staticTexts) {
        // addMessage() is tried only on texts at the same position; the first one that accepts
        // ends the search.
        if (other->getPosition() == pos &&
            other->addMessage(text->getName(), text->getMessageMode(), text->getFirstMessage(), text->isHighlighted(),
                              text->getTimingText()))
            return false;
    }
    m_staticTexts.push_back(text);
    return true;
}

ThingPtr Map::getThing(const Position& pos, int stackPos) const
{
    const TilePtr& tile = getTile(pos);
    return tile ? tile->getThing(stackPos) : nullptr;
}

// Takes a thing out of the list or tile that addThing() put it in. A creature only leaves its
// tile: it stays in the index of known creatures until removeCreatureById() or
// cleanDynamicThings(). The notification is sent even when nothing was found.
bool Map::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    bool removed = false;
    if (thing->isMissile()) {
        const int z = thing->getPosition().z;
        // The floor is tested first because it indexes the per-floor lists.
        removed = z <= MaxZ && removeFirst(m_floorMissiles[z], thing);
    } else if (thing->isAnimatedText()) {
        removed = removeFirst(m_animatedTexts, thing);
    } else if (thing->isStaticText()) {
        removed = removeFirst(m_staticTexts, thing);
    } else if (thing->isEffect() && static_cast<Effect&>(*thing).getCreatureId()) {
        // Attached effects have to be caught before the tile branch, since they were never put on
        // a tile. The result is true whether or not the effect was still listed.
        std::erase(m_attachedEffects, thing);
        removed = true;
    } else if (const TilePtr& tile = thing->getTile()) {
        removed = tile->removeThing(thing);
    }
    notifyTileUpdate(thing->getPosition());
    return removed;
}

bool Map::removeThingByPos(const Position& pos, int stackPos)
{
    const TilePtr& tile = getTile(pos);
    // An empty stack position gives a null thing, which removeThing() answers with false.
    return tile && removeThing(tile->getThing(stackPos));
}

void Map::colorizeThing(const ThingPtr& thing, const Color& color)
{
    if (!thing)
        return;
    if (thing->isItem()) {
        static_cast<Item&>(*thing).setColor(color);
    } else if (thing->isCreature()) {
        // The creature itself is not coloured: the colour goes to the top thing of its tile,
        // provided that is an item.
        const TilePtr& tile = thing->getTile();
        const ThingPtr top = tile ? tile->getTopThing() : nullptr;
        if (top && top->isItem())
            static_cast<Item&>(*top).setColor(color);
    }
}

const TilePtr& Map::createTile(const Position& pos)
{
    if (!isValidTilePosition(pos))
        return s_nullTile;
    // The index operator makes the block when it is missing, so only a valid position may get this
    // far.
    return m_tileBlocks[pos.z][TileBlock::keyOf(pos)].create(pos);
}

const TilePtr& Map::getOrCreateTile(const Position& pos)
{
    if (!isValidTilePosition(pos))
        return s_nullTile;
    return m_tileBlocks[pos.z][TileBlock::keyOf(pos)].getOrCreate(pos);
}

const TilePtr& Map::getTile(const Position& pos) const
{
    if (!isValidTilePosition(pos))
        return s_nullTile;
    const auto& floor = m_tileBlocks[pos.z];
    // find() rather than the index operator: a lookup must not create blocks. The returned
    // reference points into the block, so copy the pointer before doing anything that may remove
    // the tile.
    const auto block = floor.find(TileBlock::keyOf(pos));
    return block == floor.end() ? s_nullTile : block->second.get(pos);
}

std::vector<TilePtr> Map::getTiles(int floor) const
{
    std::vector<TilePtr> tiles;
    if (floor > MaxZ)
        return tiles;
    // A negative floor stands for all floors. The result holds copies of the pointers, so callers
    // may change the map while they go through it.
    const int first = floor < 0 ? 0 : floor, last = floor < 0 ? MaxZ : floor;
    for (int z = first; z <= last; ++z)
        for (const auto& [key, block] : m_tileBlocks[z])
            for (const TilePtr& tile : block.getTiles())
                if (tile)
                    tiles.push_back(tile);
    return tiles;
}

void Map::addCreature(const CreaturePtr& creature)
{
    if (creature)
        m_knownCreatures[creature->getId()] = creature;
}

CreaturePtr Map::getCreatureById(uint32 id) const
{
    const auto it = m_knownCreatures.find(id);
    return it == m_knownCreatures.end() ? nullptr : it->second;
}

void Map::removeCreatureById(uint32 id)
{
    if (id != 0)
        m_knownCreatures.erase(id);
}

void Map::setCentralPosition(const Position& pos)
{
    if (pos == m_centralPosition)
        return;
    // The new centre must be stored before the pruning, which measures against it.
    m_centralPosition = pos;
    removeUnawareThings();
    requestVisibleTilesCacheUpdate();
}

void Map::setAwareRange(const AwareRange& range)
{
    m_awareRange = range;
    removeUnawareThings();
}

bool Map::isAwareOfPosition(const Position& pos) const
{
    const Position& c = m_centralPosition;
    // With the centre on floor 7 or above, floors 0 to 7 are all in reach. Below that, it is two
    // floors either way, ending at MaxZ: a centre on floor 8 reaches 6 to 10.
    if (c.z <= 7) {
        if (pos.z > 7)
            return false;
    } else if (pos.z + 2 < c.z || pos.z > std::min(c.z + 2, int(MaxZ))) {
        return false;
    }

    // Floors are drawn shifted by one tile each, so the position is slid along that diagonal to
    // the centre's floor before the ranges apply. With the centre on floor 7, (100, 100, 5) is
    // compared as (98, 98, 7). The loops stop at the edges of the 16-bit coordinates.
    Position moved = pos;
    while (moved.z > c.z && moved.x != 65535 && moved.y != 65535)
        moved = Position(moved.x + 1, moved.y + 1, moved.z - 1);
    while (moved.z < c.z && moved.x != 0 && moved.y != 0)
        moved = Position(moved.x - 1, moved.y - 1, moved.z + 1);
    return c.isInRange(moved, m_awareRange.left, m_awareRange.right, m_awareRange.top, m_awareRange.bottom);
}

void Map::removeUnawareThings()
{
    // Collected first, because removing a creature may change the index being walked. The
    // creatures leave their tiles but stay known by id.
    std::vector<CreaturePtr> unaware;
    for (const auto& [id, creature] : m_knownCreatures)
        if (!isAwareOfPosition(creature->getPosition()))
            unaware.push_back(creature);
    for (const CreaturePtr& creature : unaware)
        removeThing(creature);

    std::erase_if(m_staticTexts, [this](const StaticTextPtr& text) {
        return text->getMessageMode() == 0 && !isAwareOfPosition(text->getPosition());
    });

    // The feature spares only the tiles; unaware creatures and texts are already gone at this
    // point.
    if (g_game.getFeature(Dvk::GameKeepUnawareTiles))
        return;
    for (auto& floor : m_tileBlocks) {
        for (auto block = floor.begin(); block != floor.end();) {
            // Stays true only if no tile of the block is within the aware range; the whole block
            // is then erased. Tiles dropped here are not reported through notifyTileUpdate(), so
            // minimaps are not told of them.
            bool empty = true;
            for (const TilePtr& tile : block->second.getTiles()) {
                if (!tile)
                    continue;
                if (isAwareOfPosition(tile->getPosition()))
                    empty = false;
                else
                    block->second.remove(tile->getPosition());
            }
            block = empty ? floor.erase(block) : std::next(block);
        }
    }
}

std::vector<CreaturePtr> Map::getSpectators(const Position& centerPos, bool multiFloor) const
{
    return getSpectatorsInRangeEx(centerPos, multiFloor, m_awareRange.left, m_awareRange.right, m_awareRange.top,
                                  m_awareRange.bottom);
}

std::vector<CreaturePtr> Map::getSightSpectators(const Position& centerPos) const
{
    // The trimmed ranges leave out the outer rim of the aware area: 8 to the left and 9 to the
    // right become 7 on both sides.
    return getSpectatorsInRangeEx(centerPos, false, m_awareRange.left - 1, m_awareRange.right - 2, m_awareRange.top - 1,
                                  m_awareRange.bottom - 2);
}

std::vector<CreaturePtr> Map::getSpectatorsInRange(const Position& centerPos, bool multiFloor, int xRange,
                                                   int yRange) const
{
    return getSpectatorsInRangeEx(centerPos, multiFloor, xRange, xRange, yRange, yRange);
}

std::vector<CreaturePtr> Map::getSpectatorsInRangeEx(const Position& centerPos, bool multiFloor, int minXRange,
                                                     int maxXRange, int minYRange, int maxYRange) const
{
    std::vector<CreaturePtr> creatures;
    creatures.reserve(100);
    const auto addCreaturesOf = [&creatures](const Tile& tile) {
        const auto& things = tile.getThingList();
        // Walks the stack backwards, so the last creature in a tile's list comes first in the
        // result.
        for (auto it = things.rbegin(); it != things.rend(); ++it)
            if ((*it)->isCreature())
                creatures.emplace_back(static_cast<Creature*>(it->get()));
    };

    // Only rows and columns that can hold tiles are visited, whatever the ranges.
    const auto clamped = [](int64 v) { return int(std::clamp<int64>(v, -1, 65535)); };
    // The sums are made in 64 bits so that huge ranges cannot overflow. Clamping to -1 and 65535,
    // one step outside the usable 0 to 65534, keeps a range lying wholly off the map empty: its
    // last column becomes -1 while the first is 0.
    const int firstX = std::max(0, clamped(int64(centerPos.x) - minXRange));
    const int lastX = std::min(65534, clamped(int64(centerPos.x) + maxXRange));
    const int firstY = std::max(0, clamped(int64(centerPos.y) - minYRange));
    const int lastY = std::min(65534, clamped(int64(centerPos.y) + maxYRange));
    if (firstX > lastX || firstY > lastY)
        return creatures;
    const int64 area = int64(lastX - firstX + 1) * (lastY - firstY + 1);

    // The search starts at the centre's floor and with multiFloor goes on to higher z only; floors
    // with a smaller z are not visited.
    const int lastFloor = std::min(multiFloor ? int(MaxZ) : int(centerPos.z), int(MaxZ));
    for (int z = centerPos.z; z <= lastFloor; ++z) {
        const auto& floor = m_tileBlocks[z];
        if (floor.empty())
            continue;

        // Compares the positions in the range with the slots the floor's blocks hold, and takes
        // the smaller job. Both ways must give the same order, by y and then x.
        if (area > int64(floor.size()) * TileBlock::Size * TileBlock::Size) {
            // A range wider than what the floor holds: its tiles, put in row order.
            std::vector<const Tile*> inRange;
            // Testing hasCreature() here keeps tiles without creatures out of the sort.
            for (const auto& [key, block] : floor)
                for (const TilePtr& tile : block.getTiles())
                    if (tile && tile->hasCreature() && tile->getPosition().x >= firstX &&
                        tile->getPosition().x <= lastX && tile->getPosition().y >= firstY &&
                        tile->getPosition().y <= lastY)
                        inRange.push_back(tile.get());
            std::sort(inRange.begin(), inRange.end(), [](const Tile* a, const Tile* b) {
                return std::tie(a->getPosition().y, a->getPosition().x) <
                       std::tie(b->getPosition().y, b->getPosition().x);
            });
            for (const Tile* tile : inRange)
                addCreaturesOf(*tile);
            continue;
        }

        for (int y = firstY; y <= lastY; ++y) {
            // One block lookup for each run of a row inside one block.
            for (int x = firstX; x <= lastX;) {
                const Position pos(x, y, uint8(z));
                // The last column of the block that holds x, or of the range if that ends sooner.
                // If Size were 32, x = 40 would run to 63 and the next lookup would start at 64. A
                // missing block is skipped in one step.
                const int runEnd = std::min(lastX, (x / TileBlock::Size + 1) * TileBlock::Size - 1);
                const auto block = floor.find(TileBlock::keyOf(pos));
                if (block != floor.end()) {
                    for (int bx = x; bx <= runEnd; ++bx)
                        if (const TilePtr& tile = block->second.get(Position(bx, y, uint8(z))))
                            addCreaturesOf(*tile);
                }
                x = runEnd + 1;
            }
        }
    }
    return creatures;
}

const std::vector<MissilePtr>& Map::getFloorMissiles(int z) const
{
    // Gives out-of-range floors an empty list that outlives the call, as a reference is returned.
    static const std::vector<MissilePtr> s_none;
    return z >= 0 && z <= MaxZ ? m_floorMissiles[z] : s_none;
}

bool Map::isLookPossible(const Position& pos) const
{
    const TilePtr& tile = getTile(pos);
    return tile && tile->isLookPossible();
}

// Climbs the diagonal on which higher floors hide lower ones, up to and including firstFloor. For
// (100, 100, 7) and firstFloor 5 it looks at (101, 101, 6) and (102, 102, 5); the position's own
// tile is not tested.
bool Map::isCovered(const Position& pos, int firstFloor) const
{
    Position p = pos;
    while (p.z > 0 && p.x < 65535 && p.y < 65535 && int(p.z) - 1 >= firstFloor) {
        p = Position(p.x + 1, p.y + 1, p.z - 1);
        const TilePtr& tile = getTile(p);
        if (tile && tile->isFullGround())
            return true;
    }
    return false;
}

bool Map::isCompletelyCovered(const Position& pos, int firstFloor) const
{
    const TilePtr& self = getTile(pos);
    // A position without a tile counts as small, so one opaque tile above is enough to cover it.
    const bool selfSmall = !self || self->isSingleDimension();
    Position p = pos;
    while (p.z > 0 && p.x < 65535 && p.y < 65535 && int(p.z) - 1 >= firstFloor) {
        p = Position(p.x + 1, p.y + 1, p.z - 1);
        const TilePtr& above = getTile(p);
        const bool opaque = above && above->isFullyOpaque();
        if (opaque && selfSmall)
            return true;
        // Something larger needs four opaque tiles on one floor: for (100, 100, 7) these are (101,
        // 101, 6), (101, 100, 6), (100, 101, 6) and (100, 100, 6). Partial cover from different
        // floors does not add up. The climb has already raised x and y by one, so the -1 cannot go
        // below 0.
        bool covering = opaque;
        for (const Position& q :
             {Position(p.x, p.y - 1, p.z), Position(p.x - 1, p.y, p.z), Position(p.x - 1, p.y - 1, p.z)}) {
            if (!covering)
                break;
            const TilePtr& tile = getTile(q);
            covering = tile && tile->isFullyOpaque();
        }
        if (covering)
            return true;
    }
    return false;
}

ItemsByPosition Map::findItemsById(uint16 clientId, uint32 max) const
{
    ItemsByPosition found;
    uint32 count = 0;
    for (const auto& floor : m_tileBlocks) {
        for (const auto& [key, block] : floor) {
            for (const TilePtr& tile : block.getTiles()) {
                if (!tile || tile->isEmpty())
                    continue;
                for (const ItemPtr& item : tile->getItems()) {
                    if (item->getId() != clientId)
                        continue;
                    found.emplace(tile->getPosition(), item);
                    // Leaves all the loops at once, so a common item does not cost a walk over the
                    // whole map.
                    if (++count >= max)
                        return found;
                }
            }
        }
    }
    return found;
}

void Map::setShowZone(uint32 zone, bool show)
{
    if (show)
        m_zoneFlags |= zone;
    else
        m_zoneFlags &= ~zone;
}

void Map::setShowZones(bool show)
{
    if (!show)
        m_zoneFlags = 0;
    else if (m_zoneFlags == 0)
        m_zoneFlags = ZonesShownByDefault;
}

void Map::setZoneColor(uint32 zone, const Color& color)
{
    // A colour is accepted only for a zone that showZone() reports as shown, so select the zone
    // before colouring it.
    if (showZone(zone))
        m_zoneColors[zone] = color;
}

Color Map::getZoneColor(uint32 zone) const
{
    const auto it = m_zoneColors.find(zone);
    // A zone without a colour of its own gets a fully transparent one.
    return it == m_zoneColors.end() ? Color(0, 0, 0, 0) : it->second;
}

void Map::setShowAnimations(bool show)
{
    if (show)
        m_animationFlags |= 1;
    else
        m_animationFlags &= ~1;
}

void Map::beginGhostMode(float opacity)
{
    g_painter->setOpacity(opacity);
}

void Map::endGhostMode()
{
    // Sets full opacity rather than the value from before beginGhostMode(), so ghost modes do not
    // nest.
    g_painter->setOpacity(1.0f);
}

void Map::debugEffects()
{
    g_logger.warning(stdext::format("Effects: %d/%d", Effect::createdCount(), Effect::destroyedCount()));
}

std::vector<std::string> Map::getDescriptions() const
{
    // All descriptions share one attribute, separated by line breaks.
    return stdext::split(m_attribs.get<std::string>(AttrDescription), "\n");
}
