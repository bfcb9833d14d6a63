/*
 * Reads the records of the item-type data file into memory and answers questions about them. A
 * DatFormat, taken once from g_game, tells the readers which fields the file holds at a client
 * version. ThingType::unserialize translates each file code to a stored code, keeps the flags and
 * values, then lets a FrameGroup read each picture grid with its sprite ids. The records have no
 * field lengths to skip by, so every read must consume exactly the bytes its version stores, in
 * file order. Overrides from unserializeQzml are written over the same attributes or into extras
 * allocated on demand, and the getters fall back to zero or empty values where a type lacks
 * something.
 */
#include "thingtype.h"
#include "animator.h"
#include "game.h"

#include <framework/core/bytereader.h>
#include <framework/qzml/qzml.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <algorithm>
#include <bit>

// Takes a snapshot of the game's version and features at the time of the call. A format kept
// across a change of version goes on describing the old layout.
DatFormat DatFormat::current()
{
    DatFormat format;
    format.clientVersion = g_game.getClientVersion();
    format.spriteIdsU32 = g_game.getFeature(Dvk::GameSpritesU32);
    format.animations = g_game.getFeature(Dvk::GameItemAnimations);
    format.creatureGroups = g_game.getFeature(Dvk::GameCreatureFrameGroups);
    return format;
}

// Maps file codes to one stored numbering, so that the rest of the class can ignore the client
// version. The ranges are tested from newest to oldest, and the first match decides. Versions from
// 860 to 999 and those below 740 use the stored numbering as it is.
uint8 translateThingAttr(uint8 code, int clientVersion)
{
    if (clientVersion >= 1000) {
        if (code == 16)
            return ThingAttrVersionFlag253;
        // Code 16 is an extra one at these versions, so those above it move down by one: file code
        // 17 becomes 16, while 15 stays 15.
        return code > 16 ? code - 1 : code;
    }
    if (clientVersion >= 860)
        return code;
    if (clientVersion >= 780) {
        if (code == 8)
            return ThingAttrChargeable;
        // The same shift around code 8: file code 9 becomes 8 and 7 stays 7.
        return code > 8 ? code - 1 : code;
    }
    if (clientVersion >= 755)
        return code == 23 ? uint8(ThingAttrVersionFlag252) : code;
    if (clientVersion >= 740) {
        // Codes 5 and 6 must be tested before the range below, which would otherwise turn them
        // into 6 and 7.
        if (code == 5)
            return ThingAttrMultiUse;
        if (code == 6)
            return ThingAttrForceUse;
        // The rest of 1 to 15 moves up by one, so 1 becomes 2 and 15 becomes 16. Code 0 passes
        // through to the default of the switch and stays 0.
        if (code >= 1 && code <= 15)
            return code + 1;
        switch (code) {
        case 16:
            return ThingAttrLight;
        case 17:
            return ThingAttrVersionFlag252;
        case 18:
            return ThingAttrFullGround;
        case 19:
            return ThingAttrElevation;
        case 20:
            return ThingAttrDisplacement;
        case 22:
            return ThingAttrMinimapColor;
        case 23:
            return ThingAttrRotateable;
        case 24:
            return ThingAttrLyingCorpse;
        case 25:
            return ThingAttrHangable;
        case 26:
            return ThingAttrHookSouth;
        case 27:
            return ThingAttrHookEast;
        case 28:
            return ThingAttrAnimateAlways;
        // Code 21 and those above 28 keep their number.
        default:
            return code;
        }
    }
    return code;
}

// ---- FrameGroup ----------------------------------------------------------------

void FrameGroup::unserialize(uint16 id, ThingCategory category, ByteReader& fin, const DatFormat& format)
{
    // The grid's bytes, taken at once once the size says how many there are.
    const uint8* size = fin.take(2);
    const int width = size[0];
    const int height = size[1];
    // The real-size byte is stored just for pictures larger than one cell, and the z pattern from
    // version 755. A 1x1 group at 754 therefore takes 4 grid bytes and a 2x2 group at 860 takes 6.
    const bool hasRealSize = width > 1 || height > 1;
    const bool hasPatternZ = format.clientVersion >= 755;
    const uint8* grid = fin.take(4 + hasRealSize + hasPatternZ);
    const int realSize = hasRealSize ? *grid++ : 0;
    const int layers = *grid++;
    const int patternX = *grid++;
    const int patternY = *grid++;
    // An absent z pattern counts as 1, not 0, so that it passes the check below and leaves the
    // sprite count unchanged.
    const int patternZ = hasPatternZ ? *grid++ : 1;
    const int phases = *grid;

    // Drawing divides by every one of these and lays the cells out in an
    // atlas of at most 32 cells a side.
    if (width == 0 || height == 0 || width > MaxCellsPerSide || height > MaxCellsPerSide || layers == 0 ||
        patternX == 0 || patternY == 0 || patternZ == 0 || phases == 0)
        throw stdext::exception(stdext::format(
            "corrupt frame group (id: %d, category: %d, size: %dx%d, layers: %d, patterns: %dx%dx%d, phases: %d)", id,
            category, width, height, layers, patternX, patternY, patternZ, phases));
    m_width = static_cast<uint8>(width);
    m_height = static_cast<uint8>(height);
    m_realSize = static_cast<uint8>(realSize);
    // The real size is capped by the longer side in pixels: a 2x1 group with real size 80 gets 64,
    // and one with 40 keeps 40. As the real size is a byte, the result fits a uint8 even for 32
    // cells. A single cell is 32.
    m_exactSize = static_cast<uint8>(width > 1 || height > 1 ? std::min(realSize, std::max(width, height) * 32) : 32);
    m_layers = static_cast<uint8>(layers);
    m_numPatternX = static_cast<uint8>(patternX);
    m_numPatternY = static_cast<uint8>(patternY);
    m_numPatternZ = static_cast<uint8>(patternZ);
    m_animationPhases = static_cast<uint8>(phases);

    // The animator's data lies between the grid and the sprite ids, so it has to be read here for
    // the ids to start at the right byte.
    if (m_animationPhases > 1 && format.animations) {
        m_animator = AnimatorPtr(new Animator);
        m_animator->unserialize(m_animationPhases, fin);
    }

    // Seven bytes multiply past 32 bits.
    const uint64 count = uint64(width) * height * layers * patternX * patternY * patternZ * phases;
    // The largest product the checks above let through, 32 x 32 x 255^5, is about 1.1 x 10^15 and
    // fits 64 bits. Past this limit the list is at most 16384 bytes long.
    if (count > MaxSprites)
        throw stdext::exception("a thing type has more than 4096 sprites");
    // The whole list is checked at once, so the ids are read unchecked and
    // nothing is allocated for a list the file cannot hold.
    const std::size_t idSize = format.spriteIdsU32 ? 4 : 2;
    // On a little-endian machine 32-bit ids already have the byte order of an int and need no
    // conversion one by one. Otherwise each id is decoded, and 16-bit ids are widened to int.
    const uint8* ids = fin.take(count * idSize);
    if (format.spriteIdsU32 && std::endian::native == std::endian::little)
        m_spritesIndex = stdext::arena_array<int>::from_bytes(ids, count);
    else if (format.spriteIdsU32)
        m_spritesIndex = stdext::arena_array<int>(
            count, [ids](std::size_t i) { return static_cast<int>(stdext::readLE32(ids + i * 4)); });
    else
        m_spritesIndex =
            stdext::arena_array<int>(count, [ids](std::size_t i) { return int(stdext::readLE16(ids + i * 2)); });
}

// The width cell varies fastest, then height, layer, x, y and z pattern, and phase slowest. In a
// 2x2 group with one layer and 4 x patterns, w 1, h 0 and xPattern 2 give (2 * 2 + 0) * 2 + 1 = 9.
// The phase wraps round, but the other arguments are not checked and must lie inside the group.
// The group must have been read, since the phase count starts at 0 and is a divisor here.
int FrameGroup::getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern, int zPattern, int phase) const
{
    return ((((((phase % m_animationPhases) * m_numPatternZ + zPattern) * m_numPatternY + yPattern) * m_numPatternX +
              xPattern) *
                 m_layers +
             layer) *
                m_height +
            h) *
               m_width +
           w;
}

// ---- ThingType -----------------------------------------------------------------

namespace {

// The stored codes that a payload follows, each a bit.
constexpr uint64 PayloadCodes =
    uint64(1) << ThingAttrGround | uint64(1) << ThingAttrWritable | uint64(1) << ThingAttrWritableOnce |
    uint64(1) << ThingAttrLight | uint64(1) << ThingAttrDisplacement | uint64(1) << ThingAttrElevation |
    uint64(1) << ThingAttrMinimapColor | uint64(1) << ThingAttrLensHelp | uint64(1) << ThingAttrCloth |
    uint64(1) << ThingAttrMarket | uint64(1) << ThingAttrValue;

// translateThingAttr of every code at a version, made again only when the
// version changes: a data file reads it for every attribute.
const uint8* storedCodes(int clientVersion)
{
    // Each thread has its own table, so readers on different threads need no lock. The returned
    // pointer stays valid for the thread, but its contents change when that thread asks for
    // another version.
    thread_local int version = -1;
    thread_local std::array<uint8, 256> codes;
    if (clientVersion != version) {
        // The counter is an int because a uint8 would wrap to 0 before reaching 256.
        for (int code = 0; code < 256; ++code)
            codes[code] = translateThingAttr(static_cast<uint8>(code), clientVersion);
        version = clientVersion;
    }
    return codes.data();
}

} // namespace

void ThingType::unserialize(uint16 id, ThingCategory category, FileStream& fin, const DatFormat& format)
{
    ByteReader::readStream(fin, [&](ByteReader& reader) { unserialize(id, category, reader, format); });
}

void ThingType::unserialize(uint16 id, ThingCategory category, ByteReader& fin, const DatFormat& format)
{
    m_id = id;
    m_category = category;
    // Cleared before the first read, so a type whose record throws partway no longer counts as
    // null.
    m_null = false;

    int count = 0;
    uint8 attr = 0;
    const uint8* stored = storedCodes(format.clientVersion);
    // The end marker is compared with the code as the file stores it, since translation can change
    // a code's number.
    for (uint8 fileCode = fin.getU8(); fileCode != ThingLastAttr; fileCode = fin.getU8()) {
        // The bound of 64 below keeps the shift defined: a 64-bit value may not be shifted by 64
        // or more, and translated codes can be any byte.
        attr = stored[fileCode];
        // Most codes are flags with nothing after them.
        if (attr < 64 && (PayloadCodes >> attr & 1))
            readAttribute(attr, fin, format);
        else
            m_attrs.set(attr);
        // Stops a record that has lost its end marker: the 255th attribute throws, so 254 are
        // accepted.
        if (++count == 255)
            throw stdext::exception(stdext::format("corrupt data (id: %d, category: %d, count: %d, lastAttr: %d)", id,
                                                   category, count, attr));
    }

    // Creature records with frame groups store a group count, then a type byte before each group.
    // Any other record holds a single grid without either byte, which becomes the idle group. A
    // stored count of 0 leaves the type without groups.
    const bool hasGroups = category == ThingCategoryCreature && format.creatureGroups;
    const int groupCount = hasGroups ? fin.getU8() : 1;
    for (int i = 0; i < groupCount; ++i) {
        const FrameGroupType type = hasGroups ? static_cast<FrameGroupType>(fin.getU8()) : FrameGroupIdle;
        FrameGroupPtr group(new FrameGroup);
        group->setType(type);
        group->setThingType(this);
        if (!getImage().empty())
            group->setImage(getImage());
        // Read in full even when the type is not kept, because the next group starts where this
        // one ends. If a type occurs twice, the later group replaces the earlier.
        group->unserialize(id, category, fin, format);
        // No thing asks for a group of another type, so none is kept.
        if (type < FrameGroupTypeCount)
            m_frameGroups[type] = std::move(group);
    }
}

// Its cases with a payload must match PayloadCodes. A code listed there without a case here would
// leave its payload unread, and those bytes would then be taken for attribute codes.
void ThingType::readAttribute(uint8 attr, ByteReader& fin, const DatFormat& format)
{
    switch (attr) {
    case ThingAttrGround:
    case ThingAttrWritable:
    case ThingAttrWritableOnce:
    case ThingAttrMinimapColor:
    case ThingAttrLensHelp:
    case ThingAttrCloth:
    case ThingAttrValue:
        setValue(attr, fin.getU16());
        break;
    case ThingAttrLight:
        // Intensity and colour take two bytes each in the file, but just the low byte is kept: a
        // stored 263 becomes 7.
        m_light.intensity = static_cast<uint8>(fin.getU16());
        m_light.color = static_cast<uint8>(fin.getU16());
        m_attrs.set(attr);
        break;
    case ThingAttrDisplacement:
        if (format.clientVersion >= 755) {
            m_displacement.x = fin.getU16();
            m_displacement.y = fin.getU16();
        } else {
            // Before 755 the attribute has no payload, so nothing is read and a fixed shift
            // applies.
            m_displacement = Point(8, 8);
        }
        m_attrs.set(attr);
        break;
    case ThingAttrElevation:
        m_elevation = fin.getU16();
        m_attrs.set(attr);
        break;
    case ThingAttrMarket:
        // Shown only once the attribute is set: a record cut inside it shows
        // no market data.
        m_market.category = fin.getU16();
        m_market.tradeAs = fin.getU16();
        m_market.showAs = fin.getU16();
        m_market.name = fin.getString();
        m_market.restrictVocation = fin.getU16();
        m_market.requiredLevel = fin.getU16();
        m_attrs.set(attr);
        break;
    default:
        m_attrs.set(attr);
        break;
    }
}

namespace {

// Where the value of a code with a uint16 payload is kept; -1 for the others.
constexpr int valueSlot(uint8 attr)
{
    // The slots 0 to 6 fill the seven entries of m_values; another code with a value needs a
    // larger array as well.
    switch (attr) {
    case ThingAttrGround:
        return 0;
    case ThingAttrWritable:
        return 1;
    case ThingAttrWritableOnce:
        return 2;
    case ThingAttrMinimapColor:
        return 3;
    case ThingAttrLensHelp:
        return 4;
    case ThingAttrCloth:
        return 5;
    case ThingAttrValue:
        return 6;
    default:
        return -1;
    }
}

} // namespace

// The code must have a slot, because valueSlot's result is used as an index unchecked. The first
// group of cases in readAttribute passes exactly the seven that do.
void ThingType::setValue(uint8 attr, uint16 value)
{
    m_values[valueSlot(attr)] = value;
    m_attrs.set(attr);
}

// A result of 0 can mean an absent attribute or a stored 0; hasAttribute tells them apart.
uint16 ThingType::getValue(uint8 attr) const
{
    const int slot = valueSlot(attr);
    return slot >= 0 && hasAttribute(attr) ? m_values[slot] : 0;
}

// Changes just what the node names and skips unknown tags, so it has to run after the data file is
// read for its flags to win. When a tag is repeated, the last one counts.
void ThingType::unserializeQzml(const QZMLNodePtr& node)
{
    for (const QZMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "opacity")
            m_opacity = child->value<float>();
        else if (tag == "notprewalkable") {
            // Present whatever the value, false included; only presence is asked.
            static_cast<void>(child->value<bool>());
            m_attrs.set(ThingAttrNotPreWalkable);
        } else if (tag == "image")
            editExtras().image = child->value();
        else if (tag == "hpbar-offset" || tag == "healthbar-offset")
            editExtras().healthBarOffset = child->value<Point>();
        else if (tag == "name-offset" || tag == "nick-offset")
            editExtras().nameOffset = child->value<Point>();
        else if (tag == "badge-hpbar-offset" || tag == "badge-healthbar-offset")
            editExtras().badgeHealthBarOffset = child->value<Point>();
        else if (tag == "badge-name-offset")
            editExtras().badgeNameOffset = child->value<Point>();
        else if (tag == "full-ground") {
            // Here the value matters: false removes a flag that the data file set.
            m_attrs.set(ThingAttrFullGround, child->value<bool>());
        } else if (tag == "clipped-effect") {
            // The position of a name is its index in clippedEffects, which getClippedEffect looks
            // up by direction: "East" fills entry 1.
            static const char* const directions[] = {"North", "East", "South", "West"};
            for (const QZMLNodePtr& entry : child->children()) {
                if (entry->tag() == "offset") {
                    editExtras().clippedEffectOffset = entry->value<Point>();
                    continue;
                }
                for (uint8 direction = 0; direction < 4; ++direction)
                    if (entry->tag() == directions[direction])
                        editExtras().clippedEffects[direction] = entry->value<uint16>();
            }
        }
    }
}

// Shared by the types that have no extras of their own. Getters return references into it, so it
// has to live as long as the types and stay constant.
const ThingType::Extras ThingType::s_noExtras;

// Gives the type its own extras on the first write. A reference got from a getter before that
// still points at the shared empty values and does not show the change.
ThingType::Extras& ThingType::editExtras()
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

// The write-once length wins when both attributes are present; with neither the result is 0.
uint16 ThingType::getMaxTextLength() const
{
    return hasAttribute(ThingAttrWritableOnce) ? getValue(ThingAttrWritableOnce) : getValue(ThingAttrWritable);
}

Light ThingType::getLight() const
{
    return hasLight() ? m_light : Light();
}

MarketData ThingType::getMarketData() const
{
    return isMarketable() ? m_market : MarketData();
}

FrameGroupPtr ThingType::getFrameGroup(FrameGroupType type) const
{
    return type < FrameGroupTypeCount ? m_frameGroups[type] : nullptr;
}

// Counts the groups that were kept, which can be fewer than the file's count when a type was
// repeated or out of range.
int ThingType::getFrameGroupCount() const
{
    return static_cast<int>(std::count_if(m_frameGroups.begin(), m_frameGroups.end(),
                                          [](const FrameGroupPtr& group) { return group != nullptr; }));
}

namespace {

// One frame group's value, or the empty value when the type lacks the group.
template<typename R, typename F> R ofGroup(const ThingType& type, FrameGroupType group, F field)
{
    // The local pointer holds the group while the field is read. R() gives 0 for the numbers and
    // an empty vector for the sprites.
    const FrameGroupPtr frameGroup = type.getFrameGroup(group);
    return frameGroup ? R(field(*frameGroup)) : R();
}

} // namespace

// Names its empty value itself, where ofGroup would return a default-constructed Size.
Size ThingType::getSize(FrameGroupType type) const
{
    const FrameGroupPtr group = getFrameGroup(type);
    return group ? group->getSize() : Size(0, 0);
}

int ThingType::getWidth(FrameGroupType type) const
{
    return ofGroup<int>(*this, type, [](const FrameGroup& g) { return g.getWidth(); });
}
int ThingType::getHeight(FrameGroupType type) const
{
    return ofGroup<int>(*this, type, [](const FrameGroup& g) { return g.getHeight(); });
}
// Also 0 for a group of a single cell, for which the file stores no real size.
int ThingType::getRealSize(FrameGroupType type) const
{
    return ofGroup<int>(*this, type, [](const FrameGroup& g) { return g.getRealSize(); });
}
int ThingType::getLayers(FrameGroupType type) const
{
    return ofGroup<int>(*this, type, [](const FrameGroup& g) { return g.getLayers(); });
}
int ThingType::getNumPatternX(FrameGroupType type) const
{
    return ofGroup<int>(*this, type, [](const FrameGroup& g) { return g.getNumPatternX(); });
}
int ThingType::getNumPatternY(FrameGroupType type) const
{
    return ofGroup<int>(*this, type, [](const FrameGroup& g) { return g.getNumPatternY(); });
}
int ThingType::getNumPatternZ(FrameGroupType type) const
{
    return ofGroup<int>(*this, type, [](const FrameGroup& g) { return g.getNumPatternZ(); });
}
int ThingType::getAnimationPhases(FrameGroupType type) const
{
    return ofGroup<int>(*this, type, [](const FrameGroup& g) { return g.getAnimationPhases(); });
}
// Returns a copy, so the caller may change or keep it without touching the group.
std::vector<int> ThingType::getSprites(FrameGroupType type) const
{
    return ofGroup<std::vector<int>>(*this, type, [](const FrameGroup& g) {
        const std::span<const int> sprites = g.getSprites();
        return std::vector<int>(sprites.begin(), sprites.end());
    });
}

// Null without an idle group, and also when that group has a single phase or the file's format has
// no animations.
AnimatorPtr ThingType::getIdleAnimator() const
{
    const FrameGroupPtr group = getFrameGroup(FrameGroupIdle);
    return group ? group->getAnimator() : nullptr;
}

int ThingType::getCurrentPhaseDuration() const
{
    const AnimatorPtr animator = getIdleAnimator();
    if (!animator)
        return 500;
    return animator->getPhaseDuration(animator->getPhase());
}

// Directions 4 to 7 are clamped to entry 3, so 5 reads the same effect as 3. A type without extras
// reads the shared zeros and returns 0.
uint16 ThingType::getClippedEffect(int direction) const
{
    if (direction < 0 || direction > 7)
        return 0;
    // The diagonals show the west effect.
    return extras().clippedEffects[std::min(direction, 3)];
}
