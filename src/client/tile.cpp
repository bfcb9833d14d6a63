/*
 * Keeps the things on one map square in a pile, draws them, and picks the one that a look, use,
 * move or attack is meant for. The pile m_things is sorted by stack priority, low ones in front,
 * and both the drawing passes and the pickers depend on that order; effects and walking creatures
 * have lists of their own. m_drawElevation is shared by the passes: the ground pass resets it,
 * things raise it, and later passes place their things by it. addThing and removeThing also keep
 * each thing's position and parent flag up to date, and the light flag of the tile below.
 */
#include "tile.h"
#include "game.h"
#include "item.h"
#include "lightview.h"
#include "map.h"
#include "thingtype.h"

#include <framework/core/logger.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>

#include <algorithm>
#include <unordered_map>

namespace {

// Mounts that show another look type on the floor below while their rider
// stands over empty space.
const std::unordered_map<int, int> s_projections = {
    {177, 178}, {714, 178}, {715, 178}, {716, 178}, {179, 180}, {186, 187}, {189, 185}, {190, 185}, {191, 185},
    {194, 254}, {252, 254}, {253, 254}, {255, 188}, {264, 188}, {268, 188}, {321, 324}, {322, 324}, {323, 324},
    {327, 331}, {328, 331}, {329, 331}, {303, 304}, {357, 360}, {358, 360}, {359, 360}, {431, 360}, {836, 360},
    {364, 373}, {365, 373}, {366, 373}, {687, 373}, {378, 380}, {379, 380}, {401, 402}, {403, 404}, {405, 406},
    {411, 412}, {837, 412}, {913, 412}, {414, 417}, {415, 417}, {416, 417}, {606, 417}, {426, 429}, {427, 429},
    {428, 429}, {557, 429}, {558, 429}, {437, 439}, {438, 439}, {440, 443}, {441, 443}, {442, 443}, {589, 443},
    {590, 443}, {444, 445}, {534, 535}, {502, 503}, {536, 537}, {878, 537}, {735, 736}, {738, 539}, {739, 741},
    {740, 741}, {745, 749}, {746, 749}, {747, 749}, {748, 749}, {775, 777}, {776, 777}, {783, 784}, {788, 789},
    {790, 789}, {792, 793}, {804, 806}, {805, 807}, {844, 845}, {846, 847}, {848, 849}, {857, 861}, {858, 861},
    {859, 861}, {860, 861}, {870, 871}, {888, 896}, {889, 896}, {890, 896}, {891, 896}, {897, 900}, {898, 900},
    {899, 900}, {906, 909}, {907, 909}, {908, 909}, {914, 412}, {915, 918}, {916, 918}, {917, 918}, {922, 923},
};

// Items that are always used first, wherever they lie in the pile.
constexpr uint32 s_useFirstIds[] = {4353, 4357, 4361, 4369, 4373, 4377, 4381, 4385, 4389};

// Zone bits in the order they tint a ground.
constexpr uint32 s_zoneOrder[] = {0x40, 0x1, 0x4, 0x10, 0x20, 0x8, 0x1000000};

// The line between the lower part of a pile and the rest: the item pass stops at such things, and
// most pickers step over them.
bool isBelowCreatures(Thing& thing)
{
    return thing.isGround() || thing.isGroundBorder() || thing.isOnBottom() || thing.isOnTop();
}

bool isVirtualItem(Thing& thing)
{
    // The kind is tested first because the cast is only valid for an item.
    return thing.isItem() && static_cast<Item&>(thing).isVirtual();
}

// Height is shown by moving up and left by the same amount: an elevation of 24 at scale 0.5 moves
// the thing 12 pixels each way.
Point elevated(const Point& dest, int elevation, float scaleFactor)
{
    const int lift = int(elevation * scaleFactor);
    return dest - Point(lift, lift);
}

Point scaled(const Point& dest, int dx, int dy, float scaleFactor)
{
    return dest + Point(int(dx * scaleFactor), int(dy * scaleFactor));
}

// Things answer through their type; one without a type has no attributes.
bool typeHas(Thing& thing, uint8 attr)
{
    const ThingType* type = thing.rawGetThingType();
    return type && type->hasAttribute(attr);
}

int elevationOf(Thing& thing)
{
    // A thing without a type counts as flat.
    const ThingType* type = thing.rawGetThingType();
    return type ? type->getElevation() : 0;
}

// The direction that effects of these ids take from their creature; the draw
// offset is set only for the four-sided one.
void turnWithCreature(Effect& effect, Dvk::Direction direction)
{
    // Every id set here belongs to the same group as the one it replaces, so the effect is
    // recognised again at the next draw and goes on turning with its creature.
    const uint32 id = effect.getId();
    if (id >= 93 && id <= 96) {
        switch (direction) {
        case Dvk::North:
            effect.setId(94), effect.setDrawOffset(Point(80, 0));
            break;
        case Dvk::South:
            effect.setId(93), effect.setDrawOffset(Point(80, 144));
            break;
        case Dvk::East:
        case Dvk::NorthEast:
        case Dvk::SouthEast:
            effect.setId(95), effect.setDrawOffset(Point(144, 80));
            break;
        case Dvk::West:
        case Dvk::SouthWest:
        case Dvk::NorthWest:
            effect.setId(96), effect.setDrawOffset(Point(0, 80));
            break;
        default:
            break;
        }
        return;
    }
    // Each pair: the id along the north-south axis first, then east-west.
    static constexpr std::pair<uint32, uint32> s_pairs[] = {{1005, 1004}, {1030, 1031}, {1034, 1035}};
    for (const auto& [vertical, horizontal] : s_pairs) {
        if (id != vertical && id != horizontal)
            continue;
        // Diagonals match neither test, so the effect keeps the id it last had; the four-sided
        // group above counts them as east or west.
        if (direction == Dvk::North || direction == Dvk::South)
            effect.setId(vertical);
        else if (direction == Dvk::East || direction == Dvk::West)
            effect.setId(horizontal);
        return;
    }
}

} // namespace

void Tile::logFull(const char* what) const
{
    // The lists count in one byte: one more would corrupt the tile.
    g_logger.error(stdext::format("tile (%d, %d, %d) holds as many %s as it can, one more is dropped", m_position.x,
                                  m_position.y, int(m_position.z), what));
}

// Runs the passes in a fixed order, each only if its flag is set: ground part, items, creatures,
// free effects, attached effects, top things, light from above. The camera position, view offset
// and tile size matter only to attached effects.
void Tile::draw(const Point& dest, float scaleFactor, int drawFlags, const Position& cameraPosition,
                const Point& viewOffset, int tileSize, LightView* lightView)
{
    const bool animate = drawFlags & DrawAnimations;

    if (drawFlags & (DrawGround | DrawGroundBorders | DrawOnBottom)) {
        // Reset only when part of the ground is asked for. A later call for creatures or effects
        // alone goes on from the height that the last one left.
        m_drawElevation = 0;
        for (const ThingPtr& thing : m_things) {
            int ownFlag;
            if (thing->isGround())
                ownFlag = DrawGround;
            else if (thing->isGroundBorder())
                ownFlag = DrawGroundBorders;
            else if (thing->isOnBottom())
                ownFlag = DrawOnBottom;
            else
                break;

            // The zone tint goes only onto a ground that draws: set for one
            // left out, it would stay on the painter for what follows.
            const bool drawn = drawFlags & ownFlag;
            bool tinted = false;
            if (drawn && ownFlag == DrawGround && g_map.showZones()) {
                // Only the first zone in the order that is both set on the tile and switched on
                // gives the tint: with 0x1 and 0x4 both shown, 0x1 wins.
                for (uint32 zone : s_zoneOrder) {
                    if ((m_flags & zone) && g_map.showZone(zone)) {
                        g_painter->setOpacity(g_map.getZoneOpacity());
                        g_painter->setColor(g_map.getZoneColor(zone));
                        tinted = true;
                        break;
                    }
                }
            }
            if (m_selected)
                g_painter->setColor(Color(0.0f, 1.0f, 1.0f, 1.0f));
            if (drawn) {
                shadeByFloor(m_position);
                thing->draw(elevated(dest, m_drawElevation, scaleFactor), scaleFactor, animate, lightView);
                if (tinted) {
                    g_painter->resetOpacity();
                    g_painter->resetColor();
                }
            }
            if (m_selected)
                g_painter->resetColor();
            // Done for things left out by the flags too, so that a call for the bottom things
            // alone still stacks them on the ground's height.
            raiseElevation(thing);
        }
    }

    if (drawFlags & DrawItems) {
        int corpseWidth = 0, corpseHeight = 0;
        // Runs from the back, so the item nearest the front is drawn last and lies on top.
        // Ordinary items come behind the creatures in the pile, so the first creature or lower
        // thing ends the pass.
        for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
            const ThingPtr& thing = *it;
            if (thing->isCreature() || isBelowCreatures(*thing))
                break;
            thing->draw(elevated(dest, m_drawElevation, scaleFactor), scaleFactor, animate, lightView);
            // The largest lying corpse decides how far the redraw below reaches.
            if (thing->isLyingCorpse()) {
                const ThingType* type = thing->rawGetThingType();
                corpseWidth = std::max(corpseWidth, type ? type->getWidth(FrameGroupIdle) : 0);
                corpseHeight = std::max(corpseHeight, type ? type->getHeight(FrameGroupIdle) : 0);
            }
            raiseElevation(thing);
        }
        // A corpse larger than its tile covers the neighbours to the north
        // and west: their creatures and top items draw again above it.
        const int redraw = drawFlags & (DrawCreatures | DrawOnTop | DrawAnimations);
        // A corpse of 2x2 cells makes both loops run from -2 to 0, which redraws eight neighbours.
        // They get no light view, so their lights aren't added from here.
        if ((corpseWidth > 0 || corpseHeight > 0) && !(drawFlags & DrawEffects) && redraw) {
            for (int dx = -corpseWidth; dx <= 0; ++dx) {
                for (int dy = -corpseHeight; dy <= 0; ++dy) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const TilePtr& neighbour = g_map.getTile(m_position.translated(dx, dy));
                    if (neighbour)
                        neighbour->draw(scaled(dest, dx * 32, dy * 32, scaleFactor), scaleFactor, redraw,
                                        Position(0, 0, 0), Point(), 0, nullptr);
                }
            }
        }
    }

    if (drawFlags & DrawCreatures) {
        if (animate) {
            // A walking creature may be listed on a tile other than the one it stands on, so it is
            // placed by its own position. One tile east with an elevation of 8 gives (32 - 8, 0 -
            // 8) = (24, -8) before scaling.
            for (const CreaturePtr& creature : m_walkingCreatures) {
                const Position& at = creature->getPosition();
                shadeByFloor(at);
                creature->draw(scaled(dest, (at.x - m_position.x) * 32 - m_drawElevation,
                                      (at.y - m_position.y) * 32 - m_drawElevation, scaleFactor),
                               scaleFactor, animate, lightView);
            }
        }
        // Back to front again, so the creature nearest the front of the pile ends up on top.
        for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
            const ThingPtr& thing = *it;
            if (!thing->isCreature())
                continue;
            // When animating, walkers are left to the loop above; without animation that loop
            // doesn't run and they are drawn here like standing ones.
            if (animate && static_cast<Creature&>(*thing).isWalking())
                continue;
            shadeByFloor(thing->getPosition());
            thing->draw(elevated(dest, m_drawElevation, scaleFactor), scaleFactor, animate, lightView);
        }
    }

    if (drawFlags & DrawEffects) {
        const Position& central = g_map.getCentralPosition();
        for (const EffectPtr& effect : m_effects) {
            // Effects bound to a creature have a pass of their own, because they follow it instead
            // of this tile.
            if (effect->getCreatureId() != 0)
                continue;
            // An elevation of 255 means the effect has none of its own and takes the tile's. Other
            // values count in steps of 6 pixels, so 3 lifts it by 18 at scale 1.
            const Point at = effect->getElevation() != 255 ? elevated(dest, effect->getElevation() * 6, scaleFactor)
                                                           : elevated(dest, m_drawElevation, scaleFactor);
            effect->drawEffect(at, scaleFactor, animate, m_position.x - central.x, m_position.y - central.y, lightView);
        }
    }

    if (drawFlags & DrawAttachedEffects) {
        for (const EffectPtr& effect : m_effects) {
            if (effect->getCreatureId() == 0)
                continue;
            const CreaturePtr& player = g_game.getLocalPlayer();
            // The player's floor is needed to tell whether the creature is covered, so without a
            // player none of these effects can be drawn.
            if (!player)
                break;
            // Looked up at every draw, so an effect whose creature the map no longer knows is
            // passed over.
            const CreaturePtr creature = g_map.getCreatureById(effect->getCreatureId());
            if (!creature)
                continue;
            const Position c = creature->getPosition();
            const Position p = c.translated(effect->getTileOffsetX(), effect->getTileOffsetY());
            if (g_map.isCovered(c, player->getPosition().z))
                continue;
            // Changes the effect itself, and must come before the drawing so that it already shows
            // the creature's present direction.
            turnWithCreature(*effect, creature->getDirection());
            const int lift = effect->getElevation() != 255 ? int(effect->getElevation() * 6 * scaleFactor)
                                                           : int(m_drawElevation * scaleFactor);
            const Point walk = creature->getWalkOffset();
            // dest isn't used, because the creature may be on another tile; the place is worked
            // out from the camera. With view offset 8, creature x 102, camera x 100 and 32-pixel
            // tiles that is (8 + 2) * 32 = 320, and a floor one deeper than the camera's shifts it
            // one more tile, to 352.
            const Point at((viewOffset.x + p.x - cameraPosition.x + p.z - cameraPosition.z) * tileSize + walk.x - lift,
                           (viewOffset.y + p.y - cameraPosition.y + p.z - cameraPosition.z) * tileSize + walk.y - lift);
            effect->drawEffect(at, scaleFactor, animate, 0, 0, lightView);
        }
    }

    // Top things are drawn at the plain position, whatever height the pile has reached.
    if (drawFlags & DrawOnTop) {
        for (const ThingPtr& thing : m_things) {
            if (thing->isOnTop())
                thing->draw(dest, scaleFactor, animate, lightView);
        }
    }

    // The flag is kept up by the tile one floor above, in updateTileBelow. The light goes to the
    // middle of the square, 16 pixels in.
    if (hasFlag(LitFromAboveFlag) && lightView && !(drawFlags & DrawEffects)) {
        Light light;
        light.intensity = 1;
        light.color = 215;
        lightView->addLightSource(scaled(dest, 16, 16, scaleFactor), scaleFactor, light);
    }
}

// Draws creatures from higher floors onto this ground when their mount has a projection and
// nothing with ground lies between.
void Tile::drawLocalPlayerProjection(const Point& dest, float scaleFactor, bool animate)
{
    if (!getGround())
        return;
    std::vector<CreaturePtr> candidates;
    if (const CreaturePtr& player = g_game.getLocalPlayer())
        candidates.push_back(player);
    // Counted in an int, since an unsigned floor would wrap past 0 and the loop would not end. On
    // floor 0 it doesn't run at all.
    for (int z = int(m_position.z) - 1; z >= 0; --z) {
        if (const TilePtr& above = g_map.getTile(Position(m_position.x, m_position.y, uint8(z))))
            for (const CreaturePtr& creature : above->getCreatures())
                candidates.push_back(creature);
    }
    for (const CreaturePtr& creature : candidates) {
        const Position at = creature->getPosition();
        // The player was added without regard to place, so its position has to be tested here.
        if (at.x != m_position.x || at.y != m_position.y || at.z >= m_position.z)
            continue;
        bool open = true;
        // Begins at the creature's own floor: one on floor 5 above a tile on floor 7 needs floors
        // 5 and 6 both without ground.
        for (int z = at.z; z < m_position.z && open; ++z) {
            const TilePtr& between = g_map.getTile(Position(at.x, at.y, uint8(z)));
            open = !between || !between->getGround();
        }
        if (!open)
            continue;
        const auto projection = s_projections.find(creature->getOutfit().getMount());
        if (projection == s_projections.end())
            continue;
        // Has to be a copy, as the creature wears the projection's look for just one draw and gets
        // this one back right after it.
        const Outfit outfit = creature->getOutfit();
        Outfit shown;
        shown.setId(projection->second);
        creature->setOutfit(shown);
        creature->draw(elevated(dest, m_drawElevation, scaleFactor), scaleFactor, animate, nullptr);
        creature->setOutfit(outfit);
    }
}

// Empties the pile from the back. Each removal takes out a thing that is listed, so the loop ends.
// Effects and walking creatures stay.
void Tile::clean()
{
    // A copy: the list's own element goes away with the removal.
    while (!m_things.empty()) {
        const ThingPtr last = m_things.back();
        removeThing(last);
    }
}

// A stackPos from 0 up, except 255, is an exact place; the others sort by priority, with -2
// forcing the place behind equals. Effects ignore it and go to the end of their list.
void Tile::addThing(const ThingPtr& thing, int stackPos)
{
    if (!thing)
        return;

    if (thing->isEffect()) {
        if (m_effects.size() == m_effects.max_size()) {
            logFull("effects");
            return;
        }
        m_effects.push_back(EffectPtr(static_cast<Effect*>(thing.get())));
    } else {
        // A creature the map knows moves here from wherever it stood; only a
        // creature's id names a known creature.
        const CreaturePtr known = thing->isCreature() ? g_map.getCreatureById(thing->getId()) : nullptr;
        // A creature already on this tile frees its slot when it is taken out below, so even a
        // full pile has room for it.
        const bool knownHere = known && known->hasTileParent() && getThingStackPos(known) >= 0;
        // Tested before the creature leaves its old tile; otherwise a refused one would be on no
        // tile at all.
        if (m_things.size() == m_things.max_size() && !knownHere) {
            logFull("things");
            return;
        }
        // Goes through the map because the creature may stand on another tile. It must precede the
        // search for the index, which a removal from this pile could shift.
        if (known && known->hasTileParent())
            g_map.removeThing(known);

        std::size_t index;
        if (stackPos >= 0 && stackPos != 255) {
            // A position past the end is cut to the end: 5 on a pile of three becomes 3.
            index = std::min<std::size_t>(stackPos, m_things.size());
        } else {
            const int priority = thing->getStackPriority();
            // Low priorities go behind their equals, the rest in front of them, so the newest
            // ordinary item lies first. In a pile of priorities 0, 2, 5, 5 a new 2 goes to index 2
            // behind the old 2, and a new 5 goes to index 2 before the old ones. Priority 4
            // changes sides at client version 854.
            const bool append = stackPos == -2 || priority <= 3 || (priority == 4 && g_game.getClientVersion() >= 854);
            index = m_things.size();
            for (std::size_t i = 0; i < m_things.size(); ++i) {
                const int other = m_things[i]->getStackPriority();
                if (append ? other > priority : other >= priority) {
                    index = i;
                    break;
                }
            }
        }
        m_things.insert(m_things.begin() + index, thing);
    }

    // The thing is in its list and knows its tile before onAppear, so the handler finds it in
    // place.
    thing->setHasTileParent(true);
    thing->setPosition(m_position);
    thing->onAppear();
    // Comes after the insertion, because updateTileBelow judges by what the pile holds now.
    if (thing->isTranslucent())
        updateTileBelow();
}

// Finds the thing by identity, not by id. Callers must pass a pointer of their own: a reference to
// the list's element would change under this function once it is erased.
bool Tile::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    bool removed = false;
    if (thing->isEffect()) {
        const auto it = std::find(m_effects.begin(), m_effects.end(), thing);
        if (it != m_effects.end()) {
            m_effects.erase(it);
            removed = true;
        }
    } else {
        const auto it = std::find(m_things.begin(), m_things.end(), thing);
        if (it != m_things.end()) {
            m_things.erase(it);
            removed = true;
        }
    }
    // A thing that lies elsewhere keeps its place and its events.
    if (!removed)
        return false;
    thing->setHasTileParent(false);
    thing->onDisappear();
    // The pile no longer holds the thing here, so the flag below goes out if this was the last one
    // to let light through.
    if (thing->isTranslucent())
        updateTileBelow();
    return true;
}

// Affects only where the creature is drawn and found; its position and its place in a pile are
// untouched.
void Tile::addWalkingCreature(const CreaturePtr& creature)
{
    if (!creature)
        return;
    if (m_walkingCreatures.size() == m_walkingCreatures.max_size()) {
        logFull("walking creatures");
        return;
    }
    m_walkingCreatures.push_back(creature);
}

void Tile::removeWalkingCreature(const CreaturePtr& creature)
{
    // Takes out one entry; a creature that isn't listed is ignored.
    const auto it = std::find(m_walkingCreatures.begin(), m_walkingCreatures.end(), creature);
    if (it != m_walkingCreatures.end())
        m_walkingCreatures.erase(it);
}

ThingPtr Tile::getThing(int stackPos) const
{
    return stackPos >= 0 && std::size_t(stackPos) < m_things.size() ? m_things[stackPos] : nullptr;
}

ThingPtr Tile::getThingById(uint32 id) const
{
    for (const ThingPtr& thing : m_things)
        if (thing->getId() == id)
            return thing;
    return nullptr;
}

EffectPtr Tile::getEffect(uint16 id) const
{
    for (const EffectPtr& effect : m_effects)
        if (effect->getId() == id)
            return effect;
    return nullptr;
}

std::vector<ItemPtr> Tile::getItems() const
{
    std::vector<ItemPtr> items;
    for (const ThingPtr& thing : m_things)
        if (thing->isItem())
            items.emplace_back(static_cast<Item*>(thing.get()));
    return items;
}

std::vector<CreaturePtr> Tile::getCreatures() const
{
    std::vector<CreaturePtr> creatures;
    for (const ThingPtr& thing : m_things)
        if (thing->isCreature())
            creatures.emplace_back(static_cast<Creature*>(thing.get()));
    return creatures;
}

// Gives -1 for a thing that isn't in the pile, which includes effects and creatures listed only as
// walking.
int Tile::getThingStackPos(const ThingPtr& thing) const
{
    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    return it == m_things.end() ? -1 : int(it - m_things.begin());
}

// The first ordinary item is the topmost one, since new items are put in front of old ones.
// Without any, the back of the pile is the highest thing, a creature for example.
ThingPtr Tile::getTopThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const ThingPtr& thing : m_things)
        if (!isBelowCreatures(*thing) && !thing->isCreature())
            return thing;
    return m_things.back();
}

ThingPtr Tile::getTopLookThing() const
{
    if (m_things.empty())
        return nullptr;
    // Unlike in getTopThing a creature counts here, and as it lies before the items it is found
    // first.
    for (const ThingPtr& thing : m_things)
        if (!isBelowCreatures(*thing) && !thing->isIgnoreLook())
            return thing;
    return m_things.front();
}

ThingPtr Tile::getTopUseThing() const
{
    if (m_things.empty())
        return nullptr;
    // These ids win over everything else, so they are searched through the whole pile before any
    // other rule applies.
    for (const ThingPtr& thing : m_things)
        if (std::find(std::begin(s_useFirstIds), std::end(s_useFirstIds), thing->getId()) != std::end(s_useFirstIds))
            return thing;
    // A thing marked for forced use counts wherever it lies; others must be ordinary items and no
    // splash.
    for (const ThingPtr& thing : m_things)
        if (!isVirtualItem(*thing) &&
            (thing->isForceUse() || (!isBelowCreatures(*thing) && !thing->isCreature() && !thing->isSplash())))
            return thing;
    // The second, looser try also lets bottom and top things through, which the loop above left
    // out.
    for (const ThingPtr& thing : m_things)
        if (!isVirtualItem(*thing) && !thing->isGround() && !thing->isGroundBorder() && !thing->isCreature() &&
            !thing->isSplash())
            return thing;
    return m_things.front();
}

// Tries the pile, then the local player, then the last walking creature, then one just leaving.
// Creatures in the pile whose name is listed are skipped, but players never are; null means no
// names.
CreaturePtr Tile::topCreature(const std::vector<std::string>* names) const
{
    CreaturePtr localPlayer;
    for (const ThingPtr& thing : m_things) {
        if (!thing->isCreature())
            continue;
        // Only remembered, so that any other creature on the same tile is preferred to the
        // player's own.
        if (thing->isLocalPlayer()) {
            if (!localPlayer)
                localPlayer = CreaturePtr(static_cast<Creature*>(thing.get()));
            continue;
        }
        auto& creature = static_cast<Creature&>(*thing);
        if (names && !creature.isPlayer() &&
            std::find(names->begin(), names->end(), creature.getName()) != names->end())
            continue;
        return CreaturePtr(&creature);
    }
    if (localPlayer)
        return localPlayer;
    if (!m_walkingCreatures.empty())
        return m_walkingCreatures.back();

    // A creature that has just stepped away still answers for this tile
    // during the first three quarters of its step.
    CreaturePtr leaving;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const TilePtr& neighbour = g_map.getTile(m_position.translated(dx, dy));
            if (!neighbour)
                continue;
            for (const CreaturePtr& creature : neighbour->getCreatures()) {
                const int duration = creature->getStepDuration(true);
                // The test for a positive duration must stand before the division. A step of 400
                // ticks counts for this tile while fewer than 300 have passed. If several
                // creatures qualify, the last one found is returned.
                if (creature->isWalking() && creature->getLastStepFromPosition() == m_position && duration > 0 &&
                    float(creature->getWalkTicksElapsed()) / float(duration) < 0.75f)
                    leaving = creature;
            }
        }
    }
    return leaving;
}

ThingPtr Tile::getTopMoveThing() const
{
    if (m_things.empty())
        return nullptr;
    for (std::size_t i = 0; i < m_things.size(); ++i) {
        const ThingPtr& thing = m_things[i];
        if (isBelowCreatures(*thing) || thing->isCreature())
            continue;
        // Something that can't be moved gives way to the thing just before it: with ground, a
        // creature and a fixed item, the creature is returned. At index 0 there is nothing before
        // it, so it is returned itself.
        if (i > 0 && thing->isNotMoveable())
            return m_things[i - 1];
        return thing;
    }
    // Reached when the pile has no ordinary items; a creature is then preferred to the front
    // thing.
    for (const ThingPtr& thing : m_things)
        if (thing->isCreature())
            return thing;
    return m_things.front();
}

ThingPtr Tile::getTopMultiUseThing() const
{
    if (m_things.empty())
        return nullptr;
    // A creature comes before any item, even one marked for forced use.
    if (const CreaturePtr creature = getTopCreature())
        return creature;
    for (const ThingPtr& thing : m_things)
        if (thing->isForceUse())
            return thing;
    for (std::size_t i = 0; i < m_things.size(); ++i) {
        const ThingPtr& thing = m_things[i];
        if (thing->isGround() || thing->isOnBottom() || thing->isOnTop())
            continue;
        // A splash passes the use on to what lies just before it: for a splash directly on the
        // ground that is the ground.
        if (i > 0 && thing->isSplash())
            return m_things[i - 1];
        return thing;
    }
    // Reached only when the pile is all ground, bottom and top things, so this finds the first
    // bottom thing.
    for (const ThingPtr& thing : m_things)
        if (!thing->isGround() && !thing->isOnTop())
            return thing;
    return m_things.front();
}

// Only the front of the pile can be the ground; a ground item further back doesn't count.
ItemPtr Tile::getGround() const
{
    if (m_things.empty() || !m_things.front()->isItem() || !m_things.front()->isGround())
        return nullptr;
    return ItemPtr(static_cast<Item*>(m_things.front().get()));
}

uint16 Tile::getGroundSpeed() const
{
    const ItemPtr ground = getGround();
    const ThingType* type = ground ? ground->rawGetThingType() : nullptr;
    // 100 stands in when there is no ground or it has no type.
    return type ? type->getGroundSpeed() : 100;
}

// A colour set on the tile overrides the things. Otherwise the last coloured thing of the lower
// part wins: ground 24, border 0 and bottom thing 86 give 86. Without any the result is 255.
uint8 Tile::getMinimapColorByte() const
{
    if (m_minimapColor != 0)
        return m_minimapColor;
    uint8 color = 255;
    for (const ThingPtr& thing : m_things) {
        if (!isBelowCreatures(*thing))
            break;
        const ThingType* type = thing->rawGetThingType();
        if (type && uint8(type->getMinimapColor()) != 0)
            color = uint8(type->getMinimapColor());
    }
    return color;
}

std::vector<ItemPtr> Tile::getItemsWithText() const
{
    std::vector<ItemPtr> items;
    for (const ItemPtr& item : getItems())
        if (!item->getLabel().empty())
            items.push_back(item);
    return items;
}

bool Tile::isWalkable(bool ignoreCreatures) const
{
    if (!getGround() || anyThingHas(ThingAttrNotWalkable))
        return false;
    if (ignoreCreatures)
        return true;
    for (const ThingPtr& thing : m_things) {
        if (!thing->isCreature())
            continue;
        auto& creature = static_cast<Creature&>(*thing);
        // A monster in the middle of a step doesn't block the tile, even if it isn't passable.
        if (!creature.isPassable() && !(creature.isMonster() && creature.isWalking()))
            return false;
    }
    return true;
}

bool Tile::isFullGround() const
{
    const ItemPtr ground = getGround();
    return ground && ground->isFullGround();
}

// Unlike isFullGround this asks whatever thing is in front, without requiring it to be a ground
// item.
bool Tile::isFullyOpaque() const
{
    return !m_things.empty() && m_things.front()->isFullGround();
}

// True when everything here stays within one cell. Walking creatures rule it out because they are
// drawn off their square; a tile without things or walkers passes.
bool Tile::isSingleDimension() const
{
    if (!m_walkingCreatures.empty())
        return false;
    for (const ThingPtr& thing : m_things) {
        const ThingType* type = thing->rawGetThingType();
        // The idle group is tested first, as the width and height asked for after it belong to
        // that group.
        if (!type || !type->getFrameGroup(FrameGroupIdle) || type->getWidth(FrameGroupIdle) != 1 ||
            type->getHeight(FrameGroupIdle) != 1)
            return false;
    }
    return true;
}

bool Tile::isClickable() const
{
    return std::any_of(m_things.begin(), m_things.end(),
                       [](const ThingPtr& thing) { return thing->isGround() || thing->isOnBottom(); });
}

bool Tile::hasCreature() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& thing) { return thing->isCreature(); });
}

// Decided by the front thing alone. In free view any ground or bottom thing there hides the floors
// beyond; otherwise a bottom thing must also block projectiles.
bool Tile::limitsFloorsView(bool isFreeView) const
{
    if (m_things.empty())
        return false;
    Thing& first = *m_things.front();
    if (typeHas(first, ThingAttrDontHide))
        return false;
    if (isFreeView)
        return first.isGround() || first.isOnBottom();
    return first.isGround() || (first.isOnBottom() && typeHas(first, ThingAttrBlockProjectile));
}

bool Tile::hasElevation() const
{
    // Counts the things that have height, not how high they are: three low ones are enough and two
    // tall ones aren't.
    return std::count_if(m_things.begin(), m_things.end(),
                         [](const ThingPtr& thing) { return elevationOf(*thing) > 0; }) >= 3;
}

// Differs from isWalkable in that blocking full grounds and borders are tolerated, creatures are
// ignored, and a tile without any ground passes while one with a partial ground fails.
bool Tile::isNuvoPassable() const
{
    for (const ThingPtr& thing : m_things) {
        if (typeHas(*thing, ThingAttrNotWalkable) && !typeHas(*thing, ThingAttrFullGround) &&
            !typeHas(*thing, ThingAttrGroundBorder))
            return false;
    }
    return isFullGround() || !getGround();
}

void Tile::removeWidget()
{
    if (m_widget)
        m_widget->destroy();
    m_widget = nullptr;
}

// Applies only between floors 7 and 8, and creates the tile below if it isn't there so that the
// flag has a place.
void Tile::updateTileBelow()
{
    if (m_position.z != 7)
        return;
    const TilePtr& below = g_map.getOrCreateTile(Position(m_position.x, m_position.y, 8));
    if (!below)
        return;
    // Worked out anew from the whole pile, so removing one of two translucent things leaves the
    // flag set.
    if (anyThingHas(ThingAttrTranslucent) || anyThingHas(ThingAttrLensHelp))
        below->setFlag(LitFromAboveFlag);
    else
        below->remFlag(LitFromAboveFlag);
}

bool Tile::anyThingHas(uint8 attr) const
{
    return std::any_of(m_things.begin(), m_things.end(),
                       [attr](const ThingPtr& thing) { return typeHas(*thing, attr); });
}

void Tile::raiseElevation(const ThingPtr& thing)
{
    // Added and capped as an int before it is narrowed, so a high pile stops at the limit instead
    // of wrapping to a low byte.
    m_drawElevation = uint8(std::min(m_drawElevation + elevationOf(*thing), int(MaxElevation)));
}

// The shade stays on the painter after the return and applies to what is drawn next. With floor
// shadowing off the painter isn't touched.
void Tile::shadeByFloor(const Position& position) const
{
    if (!g_graphics.isFloorShadowing())
        return;
    const CreaturePtr& player = g_game.getLocalPlayer();
    // Without a player the position counts as being on the player's floor and gets full
    // brightness. Deeper floors, which have larger z, are made darker than higher ones.
    const int playerFloor = player ? player->getPosition().z : position.z;
    float grey = 1.0f;
    if (position.z > playerFloor)
        grey = 100.0f / 255.0f;
    else if (position.z < playerFloor)
        grey = 180.0f / 255.0f;
    g_painter->setColor(Color(grey, grey, grey, 1.0f));
}
