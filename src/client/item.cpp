/*
 * Builds items from client or server ids, draws them and carries their attributes to and from map
 * files. The client id selects the appearance and the server id is what the map stores, so the
 * setters look up one from the other. Drawing works out phase and patterns afresh each time, and
 * also drives the id cycle: an item that is not drawn does not advance. One field,
 * m_countOrSubType, holds stack count, fluid or charges, and the item's type decides how it is
 * read.
 */
#include "item.h"
#include "animator.h"
#include "game.h"
#include "itemtype.h"
#include "thingtypemanager.h"
#include "tile.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/graphics/cachedtext.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/format.h>
#include <framework/stdext/math.h>

namespace {

// The ids that follow 22722 when the server starts its cycle, and how many
// animation phase changes each is shown for.
constexpr uint16 CycleFirstId = 22722;
constexpr uint16 CycleLastId = 22726;
const std::map<uint16, uint16> s_cycleLengths{{22722, 1}, {22723, 14}, {22724, 21}, {22725, 15}, {22726, 1}};

// The fluid colours of the data files for the server's fluid numbers (feature 47).
constexpr uint8 s_fluidMap[18] = {0, 1, 7, 3, 3, 2, 4, 3, 5, 6, 7, 2, 5, 3, 5, 6, 3, 3};

// Jitters by 1 to 4 pixels on each axis, rolled anew at most every 40 ms.
Point shake(SpecialEffect& effect)
{
    // The offset lives in the effect, so clones sharing it shake in step. A roll at 1000 ms holds
    // through 1039 and is replaced at 1040. resetOffset sets lastChange to 0, which lets a new
    // shake roll without waiting for the old interval.
    const int64 now = g_clock.millis();
    if (now - effect.lastChange >= 40) {
        effect.offsetX = stdext::random_range(1, 4);
        effect.offsetY = stdext::random_range(1, 4);
        effect.lastChange = now;
    }
    return Point(effect.offsetX, effect.offsetY);
}

// Id 0 stands for no appearance and is refused before the type table is asked.
bool isClientId(uint16 clientId)
{
    return clientId >= 1 && g_things.isValidDatId(clientId, ThingCategoryItem);
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares CachedText,
// and destroying the unique_ptr to it needs the complete type.
Item::Item() = default;
Item::~Item() = default;

ItemPtr Item::create(int clientId)
{
    ItemPtr item(new Item);
    item->setId(static_cast<uint32>(clientId));
    return item;
}

ItemPtr Item::createQzb(int serverId)
{
    ItemPtr item(new Item);
    item->setQzbId(static_cast<uint16>(serverId));
    return item;
}

// Has to build a LootItem itself: Item::create makes a plain Item, whose setInfoMap drops the
// texts.
LootItemPtr LootItem::create(int clientId)
{
    LootItemPtr item(new LootItem);
    item->setId(static_cast<uint32>(clientId));
    return item;
}

ItemPtr Item::clone()
{
    // The class must match the source, or the info map would be lost; for a plain item setInfoMap
    // does nothing. The fields are then copied directly rather than through setId, which would
    // derive the server id again. A field added to Item needs a line here too.
    ItemPtr item(isLootItem() ? new LootItem : new Item);
    item->setInfoMap(getInfoMap());
    item->m_position = m_position;
    item->m_specialEffect = m_specialEffect;
    item->m_clientId = m_clientId;
    item->m_serverId = m_serverId;
    item->m_countOrSubType = m_countOrSubType;
    item->m_attribs = m_attribs;
    item->m_containerItems = m_containerItems;
    item->m_color = m_color;
    item->m_isStash = m_isStash;
    item->m_cyclePhaseCounted = m_cyclePhaseCounted;
    item->m_cycling = m_cycling;
    item->m_cycleFirstId = m_cycleFirstId;
    item->m_cycleLastId = m_cycleLastId;
    item->m_cycleCounter = m_cycleCounter;
    item->m_cycleLastPhase = m_cycleLastPhase;
    item->m_cycleLengths = m_cycleLengths;
    item->m_lockState = m_lockState;
    item->m_canBeOpened = m_canBeOpened;
    item->m_virtual = m_virtual;
    item->m_name = m_name;
    item->m_label = m_label;
    // The cache has a single owner, so the clone gets its own copy and a later setLabel on either
    // item leaves the other's text alone.
    if (m_labelCache)
        item->m_labelCache = std::make_unique<CachedText>(*m_labelCache);
    return item;
}

void Item::setId(uint32 clientId)
{
    m_serverId = g_things.findItemTypeByClientId(static_cast<uint16>(clientId))->getServerId();
    m_clientId = static_cast<uint16>(clientId);
    // This is the one place that fills the cycle table. An item given its id through setQzbId has
    // an empty table, so setCycling leaves it still.
    if (m_clientId == CycleFirstId) {
        m_cycleFirstId = CycleFirstId;
        m_cycleLastId = CycleLastId;
        m_cycleLengths = s_cycleLengths;
    }
}

void Item::setQzbId(uint16 serverId)
{
    // An unknown server id becomes 0. The client id also falls to 0 when the type has none or the
    // client's data lacks it, and draw then shows nothing.
    if (!g_things.isValidQzbId(serverId))
        serverId = 0;
    m_serverId = serverId;
    const ItemTypePtr& type = g_things.findItemTypeByServerId(serverId);
    m_clientId = type->hasClientId() && isClientId(type->getClientId()) ? type->getClientId() : 0;
}

const ThingTypePtr& Item::getThingType()
{
    return g_things.getThingType(m_clientId, ThingCategoryItem);
}

ThingType* Item::rawGetThingType()
{
    return g_things.rawGetThingType(m_clientId, ThingCategoryItem);
}

int Item::getCount()
{
    // For an item that does not stack the field may hold charges or a fluid, so the count is given
    // as 1 whatever it contains.
    return isStackable() ? m_countOrSubType : 1;
}

int Item::getSubType()
{
    if (isSplash() || isFluidContainer())
        return m_countOrSubType;
    return g_game.getClientVersion() > 862 ? 0 : 1;
}

std::string Item::getName()
{
    if (!m_name.empty())
        return m_name;
    // A name set on this item wins over the one of its item type.
    return g_things.findItemTypeByClientId(m_clientId)->getName();
}

int Item::getClothSlot()
{
    const ThingType* type = rawGetThingType();
    return type ? type->getClothSlot() : 0;
}

ItemPtr Item::getContainerItem(int index) const
{
    if (index < 0 || std::size_t(index) >= m_containerItems.size())
        return nullptr;
    return m_containerItems[index];
}

void Item::addContainerItemIndexed(const ItemPtr& item, int index)
{
    // Replaces the entry at an existing index; it neither inserts nor lengthens the list.
    if (index >= 0 && std::size_t(index) < m_containerItems.size())
        m_containerItems[index] = item;
}

void Item::removeContainerItem(int index)
{
    // The slot is emptied, not erased, so the indexes of later items stay valid. Readers of the
    // list must expect null entries; serializeItem skips them.
    if (index >= 0 && std::size_t(index) < m_containerItems.size())
        m_containerItems[index] = nullptr;
}

void Item::onAppear()
{
    callLuaField("onAppear");
}

void Item::onDisappear()
{
    callLuaField("onDisappear");
}

void Item::setLabel(const std::string& text)
{
    // An empty text leaves the current label as it is.
    if (text.empty())
        return;
    m_label = text;
    if (!m_labelCache) {
        m_labelCache = std::make_unique<CachedText>();
        m_labelCache->setFont(g_fonts.getFont("creature-name-font-orange"));
    }
    m_labelCache->setText(text);
}

void Item::drawText(const Point& p)
{
    if (m_label.empty() || !m_labelCache)
        return;
    m_labelCache->draw(Rect(p, m_labelCache->getTextSize()));
}

// ---- patterns and animation ---------------------------------------------------

void Item::calculatePatterns(int& xPattern, int& yPattern, int& zPattern)
{
    // On this and the other early returns the patterns keep the caller's values, which is why draw
    // starts them at 0. The check also comes before the type is dereferenced below.
    if (!isClientId(m_clientId))
        return;
    ThingType* type = rawGetThingType();
    const FrameGroupPtr group = type->getFrameGroup(FrameGroupIdle);
    if (!group)
        return;
    // Raised to at least 1 because these counts are divisors in the remainders below.
    const int px = std::max(1, group->getNumPatternX());
    const int py = std::max(1, group->getNumPatternY());
    const int pz = std::max(1, group->getNumPatternZ());

    // Stack pictures in a 4 by 2 grid: the first row shows 1 to 4 pieces, the second 5, 10, 25 and
    // 50 upwards. A count of 30 gives x 2, y 1. Stackable items with another grid go on to the
    // branches below.
    if (type->isStackable() && px == 4 && py == 2) {
        const int count = m_countOrSubType;
        if (count == 0) {
            xPattern = 0, yPattern = 0;
        } else if (count < 5) {
            xPattern = count - 1, yPattern = 0;
        } else if (count < 10) {
            xPattern = 0, yPattern = 1;
        } else if (count < 25) {
            xPattern = 1, yPattern = 1;
        } else if (count < 50) {
            xPattern = 2, yPattern = 1;
        } else {
            xPattern = 3, yPattern = 1;
        }
    } else if (type->isHangable()) {
        // The hook side of the tile picks the picture: 1 for south, 2 for east, or 0 when the type
        // has too few patterns.
        const TilePtr tile = getTile();
        if (!tile)
            return;
        if (tile->mustHookSouth())
            xPattern = px > 1 ? 1 : 0;
        else if (tile->mustHookEast())
            xPattern = px > 2 ? 2 : 0;
    } else if (type->isSplash() || type->isFluidContainer()) {
        // The number is spread over rows of four. With the fluid table, fluid 6 maps to 4 and
        // gives x 0, y 1; without it, 6 gives x 2, y 1 on a 4 by 2 grid. Numbers past the table
        // count as 0.
        int fluid = m_countOrSubType;
        if (g_game.getFeature(Dvk::GameFluidTable))
            fluid = fluid < int(std::size(s_fluidMap)) ? s_fluidMap[fluid] : 0;
        xPattern = (fluid % 4) % px;
        yPattern = (fluid / 4) % py;
    } else {
        // Neighbouring tiles take neighbouring patterns, so large ground pictures join up: with
        // four x patterns, x 101 takes pattern 1 and x 102 pattern 2.
        xPattern = m_position.x % px;
        yPattern = m_position.y % py;
        zPattern = m_position.z % pz;
    }
}

int Item::calculateAnimationPhase(bool animate)
{
    ThingType* type = rawGetThingType();
    const FrameGroupPtr group = type ? type->getFrameGroup(FrameGroupIdle) : nullptr;
    const int phases = group ? group->getAnimationPhases() : 0;
    if (phases <= 1)
        return 0;
    // An item drawn without animation rests on its last phase, not its first.
    if (!animate)
        return phases - 1;
    if (const AnimatorPtr& animator = group->getAnimator())
        return animator->getPhase();
    // Every such item takes its phase from the clock, so all show the same.
    const int64 duration = std::max(1, type->getCurrentPhaseDuration());
    // With 4 phases of 100 ms, a clock at 1250 leaves 50 of the 400 ms round and gives phase 0;
    // 1350 gives phase 1.
    return static_cast<int>((g_clock.millis() % (phases * duration)) / duration);
}

int Item::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int, FrameGroupType)
{
    // The patterns passed in survive only where calculatePatterns sets none. The phase and group
    // arguments are ignored.
    calculatePatterns(xPattern, yPattern, zPattern);
    const int phase = calculateAnimationPhase(true);
    ThingType* type = rawGetThingType();
    return type ? type->getExactSize(layer, xPattern, yPattern, zPattern, phase, FrameGroupIdle) : 0;
}

// ---- drawing ------------------------------------------------------------------

void Item::draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView)
{
    if (m_clientId == 0)
        return;
    ThingType* type = rawGetThingType();
    if (!type)
        return;
    // Must precede the phase calculation: startCycleId restarts the animation, and this frame
    // should already show the new id from its start.
    if (m_cycling && !m_cyclePhaseCounted)
        startCycleId();

    const int phase = calculateAnimationPhase(animate);
    int xPattern = 0, yPattern = 0, zPattern = 0;
    calculatePatterns(xPattern, yPattern, zPattern);

    // Fully transparent black, the default colour, means no tint.
    const bool tinted = !(m_color == Color(0.0f, 0.0f, 0.0f, 0.0f));
    if (tinted)
        g_painter->setColor(m_color);
    Point offset;
    if (m_specialEffect && m_specialEffect->offsetProvider)
        offset = m_specialEffect->offsetProvider(*m_specialEffect);
    type->draw(dest, scaleFactor, 0, xPattern, yPattern, zPattern, phase, lightView, static_cast<int16>(offset.x),
               static_cast<int16>(offset.y));
    // The painter is shared, so a colour left set would tint whatever is drawn next.
    if (tinted)
        g_painter->resetColor();

    // Comes after drawing, so an id change takes effect with the next draw and the picture just
    // drawn matches its type and patterns.
    if (m_cycling)
        updateCycle();
}

void Item::drawToImage(Point dest, ImagePtr image)
{
    if (m_clientId == 0)
        return;
    int xPattern = 0, yPattern = 0, zPattern = 0;
    calculatePatterns(xPattern, yPattern, zPattern);
    if (ThingType* type = rawGetThingType())
        type->drawToImage(dest, xPattern, yPattern, zPattern, image);
}

// ---- the id cycle -------------------------------------------------------------

void Item::setCycling(bool cycling)
{
    // The counters are cleared even when stopping. With m_cyclePhaseCounted false, the next draw
    // of a cycling item goes through startCycleId first.
    m_cycling = cycling && !m_cycleLengths.empty();
    m_cycleCounter = 0;
    m_cycleLastPhase = 0;
    m_cyclePhaseCounted = false;
}

// Each id of the cycle shows its animation from the start; its phase changes
// are counted from there.
void Item::startCycleId()
{
    const AnimatorPtr animator = getAnimator();
    if (animator)
        animator->resetAnimation();
    m_cycleCounter = 0;
    // Records the phase the id starts on, so that only later changes count. Without an animator
    // the phase comes from the clock and cannot be restarted; counting then begins at whichever
    // phase is showing.
    m_cycleLastPhase = static_cast<uint16>(animator ? animator->getPhase() : calculateAnimationPhase(true));
    m_cyclePhaseCounted = true;
}

void Item::updateCycle()
{
    const AnimatorPtr animator = getAnimator();
    const uint16 phase = static_cast<uint16>(animator ? animator->getPhase() : calculateAnimationPhase(true));
    // Only a difference between two draws is seen, so several phases passing between them count as
    // one change.
    if (phase != m_cycleLastPhase) {
        ++m_cycleCounter;
        m_cycleLastPhase = phase;
    }
    const auto length = m_cycleLengths.find(m_clientId);
    // The id stays until its number of changes is reached: 22722 moves on after 1, 22723 after 14.
    if (length != m_cycleLengths.end() && m_cycleCounter < length->second)
        return;
    // An id outside the table, or one already at the end of the cycle, has nothing to move on to.
    if (length == m_cycleLengths.end() || m_clientId >= m_cycleLastId) {
        m_cycling = false;
        return;
    }
    // Only the client id moves; the server id, which serializeItem writes, stays that of the
    // starting id.
    ++m_clientId;
    m_cyclePhaseCounted = false;
    m_cycleCounter = 0;
    // The last id stays once it is reached.
    if (m_clientId == m_cycleLastId)
        m_cycling = false;
}

// ---- special effects ----------------------------------------------------------

void Item::setSpecialEffect(int type, int64 value)
{
    if (type < 0 || type >= Dvk::SpecialEffectLast) {
        g_logger.traceError(stdext::format("unknow item special effect type %d", type));
        return;
    }
    if (!m_specialEffect)
        m_specialEffect = SpecialEffectPtr(new SpecialEffect);
    // The scheduled callback holds its own reference, so the effect outlives the item if the item
    // goes first.
    const SpecialEffectPtr effect = m_specialEffect;
    if (type == Dvk::SpecialEffectShake) {
        effect->offsetProvider = shake;
        g_dispatcher.scheduleEvent(
            [effect] {
                effect->offsetProvider = nullptr;
                effect->resetOffset();
            },
            static_cast<int>(static_cast<uint32>(value)));
    } else if (type == Dvk::SpecialEffectStop) {
        // Takes effect at once: with no provider, draw uses a zero offset.
        effect->offsetProvider = nullptr;
        effect->resetOffset();
    }
    effect->type = type;
}

// ---- map-file attributes ------------------------------------------------------

void Item::unserializeItem(const BinaryTreePtr& in)
{
    try {
        // Each code fixes how many bytes follow it, so the cases are grouped by width. Reading a
        // wrong width would make the next value's bytes pass for a code.
        while (in->canRead()) {
            const uint8 attr = in->getU8();
            if (attr == ItemAttrEnd)
                break;
            switch (attr) {
            case 4:
            case 5:
            case 10:
                m_attribs.set(attr, in->getU16());
                break;
            case 6:
            case 7:
            case 19:
            case 30:
            case 41:
                m_attribs.set(attr, in->getString());
                break;
            case 8: {
                const uint16 x = in->getU16();
                const uint16 y = in->getU16();
                const uint8 z = in->getU8();
                m_attribs.set(attr, Position(x, y, z));
                break;
            }
            case 12:
            case 15:
                // Codes 12, 15 and 22 all land in the same field, and the last one in the node
                // wins.
                m_countOrSubType = in->getU8();
                break;
            case 14:
            case 17:
            case 42:
            case 43:
                m_attribs.set(attr, in->getU8());
                break;
            case 16:
            case 18:
            case 20:
            case 21:
            case 23:
            case 33:
            case 34:
            case 35:
            case 36:
            case 37:
            case 38:
            case 39:
            case 128:
                m_attribs.set(attr, in->getU32());
                break;
            case 22:
                m_countOrSubType = in->getU16();
                break;
            default:
                // The length of an unknown attribute cannot be known, so nothing after it can be
                // read either.
                throw stdext::exception(stdext::format("invalid item attribute %d", attr));
            }
        }
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to unserialize QZBM item: %s", e.what()));
    }
}

void Item::serializeItem(const OutputBinaryTreePtr& out)
{
    out->startNode(6);
    out->addU16(m_serverId);

    // Both forms are written, the 16-bit one last, so that it wins on reading. A stack of 300 is
    // stored as 44 in the 8-bit count and then as 300.
    out->addU8(ItemAttrCount);
    out->addU8(static_cast<uint8>(getCount()));
    out->addU8(ItemAttrCharges);
    out->addU16(m_countOrSubType);

    const Position destination = getTeleportDestination();
    if (destination.isValid()) {
        out->addU8(ItemAttrTeleportDestination);
        out->addPos(static_cast<uint16>(destination.x), static_cast<uint16>(destination.y), destination.z);
    }
    // Depot and door ids are tested by presence, since 0 is a usable value there; action and
    // unique ids of 0 are left out as unset.
    if (m_attribs.has(ItemAttrDepotId)) {
        out->addU8(ItemAttrDepotId);
        out->addU16(m_attribs.get<uint16>(ItemAttrDepotId));
    }
    if (m_attribs.has(ItemAttrHouseDoorId)) {
        out->addU8(ItemAttrHouseDoorId);
        out->addU8(getDoorId());
    }
    if (const uint16 actionId = getActionId()) {
        out->addU8(ItemAttrActionId);
        out->addU16(actionId);
    }
    if (const uint16 uniqueId = getUniqueId()) {
        out->addU8(ItemAttrUniqueId);
        out->addU16(uniqueId);
    }
    const std::string text = getText();
    // Text is kept only for types that can be written on, while a description is saved for any
    // item.
    if (!text.empty() && g_things.findItemTypeByServerId(m_serverId)->isWritable()) {
        out->addU8(ItemAttrText);
        out->addString(text);
    }
    const std::string description = getDescription();
    if (!description.empty()) {
        out->addU8(ItemAttrDesc);
        out->addString(description);
    }

    // The contents go inside the container's node, announced by their count,
    // where the map reader looks for them.
    ItemVector contents;
    // Emptied slots are left out before counting, so the announced number matches the nodes that
    // follow: two items with a gap between them are announced as 2.
    for (const ItemPtr& item : m_containerItems)
        if (item)
            contents.push_back(item);
    if (!contents.empty()) {
        out->addU8(ItemAttrContainerItems);
        out->addU32(static_cast<uint32>(contents.size()));
        // Containers inside containers are written by the same recursion. endNode must come after
        // it, or the contents would lie beside the container instead of within it.
        for (const ItemPtr& item : contents)
            item->serializeItem(out);
    }
    out->endNode();
}
