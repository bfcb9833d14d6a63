#pragma once

#include "creature.h"
#include "declarations.h"
#include "effect.h"
#include "thing.h"

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/packed_vector.h>
#include <framework/ui/uiwidget.h>
#include <framework/util/position.h>

#include <string>
#include <vector>

// One square of one floor: its things in stack order (grounds, borders,
// bottom items, top items, creatures, other items), the effects playing on
// it and the creatures walking onto it. The map view draws it in passes.
class Tile : public LuaObject
{
public:
    enum DrawFlags {
        DrawGround = 0x1,
        DrawGroundBorders = 0x2,
        DrawOnBottom = 0x4,
        DrawOnTop = 0x8,
        DrawItems = 0x10,
        DrawCreatures = 0x20,
        DrawEffects = 0x40,
        DrawAnimations = 0x800,
        DrawAttachedEffects = 0x8000,
    };
    enum : uint32 { HouseFlag = 0x40, LitFromAboveFlag = 0x800000 };
    static constexpr int MaxElevation = 24;

    explicit Tile(const Position& position) : m_position(position) {}

    void draw(const Point& dest, float scaleFactor, int drawFlags, const Position& cameraPosition,
              const Point& viewOffset, int tileSize, LightView* lightView = nullptr);
    void drawLocalPlayerProjection(const Point& dest, float scaleFactor, bool animate);

    // Removes the things (not the effects or walking creatures).
    void clean();
    // By stack priority for -1 (or any negative other than -2, which puts the
    // thing after its equals); at min(stackPos, count) otherwise. A full list
    // refuses the thing with a logged error.
    void addThing(const ThingPtr& thing, int stackPos = -1);
    // False, and nothing happens to the thing, when this tile does not hold it.
    bool removeThing(const ThingPtr& thing);
    void addWalkingCreature(const CreaturePtr& creature);
    void removeWalkingCreature(const CreaturePtr& creature);

    ThingPtr getThing(int stackPos) const;
    ThingPtr getThingById(uint32 id) const;
    EffectPtr getEffect(uint16 id) const;
    std::vector<ThingPtr> getThings() const { return {m_things.begin(), m_things.end()}; }
    // The list itself, for the map's scans.
    const stdext::packed_vector<ThingPtr>& getThingList() const { return m_things; }
    std::vector<ItemPtr> getItems() const;
    std::vector<CreaturePtr> getCreatures() const;
    std::vector<CreaturePtr> getWalkingCreatures() const
    {
        return {m_walkingCreatures.begin(), m_walkingCreatures.end()};
    }
    bool hasWalkingCreatures() const { return !m_walkingCreatures.empty(); }
    const stdext::packed_vector<EffectPtr>& getEffects() const { return m_effects; }
    // -1 when the thing is not in the list.
    int getThingStackPos(const ThingPtr& thing) const;
    // Things and effects.
    int getThingCount() const { return int(m_things.size() + m_effects.size()); }

    ThingPtr getTopThing() const;
    ThingPtr getTopLookThing() const;
    ThingPtr getTopUseThing() const;
    CreaturePtr getTopCreature() const { return topCreature(nullptr); }
    // As getTopCreature, passing over the non-players of those names.
    CreaturePtr getTopCreatureWhitelisted(const std::vector<std::string>& names) const { return topCreature(&names); }
    ThingPtr getTopMoveThing() const;
    ThingPtr getTopMultiUseThing() const;

    const Position& getPosition() const { return m_position; }
    int getDrawElevation() const { return m_drawElevation; }
    ItemPtr getGround() const;
    uint16 getGroundSpeed() const;
    uint8 getMinimapColorByte() const;
    std::vector<ItemPtr> getItemsWithText() const;
    // Item types carry no mark yet.
    bool hasMarkedItem() const { return false; }

    bool isWalkable(bool ignoreCreatures = false) const;
    bool isPathable() const { return !anyThingHas(ThingAttrNotPathable); }
    bool isFullGround() const;
    bool isFullyOpaque() const;
    bool isSingleDimension() const;
    bool isLookPossible() const { return !anyThingHas(ThingAttrBlockProjectile); }
    bool isClickable() const;
    bool isEmpty() const { return m_things.empty(); }
    bool hasCreature() const;
    bool mustHookSouth() const { return anyThingHas(ThingAttrHookSouth); }
    bool mustHookEast() const { return anyThingHas(ThingAttrHookEast); }
    bool limitsFloorsView(bool isFreeView = false) const;
    bool hasElevation() const;
    bool isNuvoPassable() const;
    bool isHouseTile() const { return m_houseId != 0 && hasFlag(HouseFlag); }
    bool isDroppable() const
    {
        return m_things.empty() && m_effects.empty() && m_walkingCreatures.empty() && m_flags == 0 &&
               m_minimapColor == 0;
    }

    void overwriteMinimapColor(uint8 color) { m_minimapColor = color; }
    void select() { m_selected = true; }
    void unselect() { m_selected = false; }
    bool isSelected() const { return m_selected; }
    void setFlag(uint32 bits) { m_flags |= bits; }
    void remFlag(uint32 bits) { m_flags &= ~bits; }
    void setFlags(uint32 flags) { m_flags = flags; }
    uint32 getFlags() const { return m_flags; }
    bool hasFlag(uint32 bits) const { return (m_flags & bits) == bits; }
    void setHouseId(uint32 id) { m_houseId = id; }
    uint32 getHouseId() const { return m_houseId; }

    void setWidget(const UIWidgetPtr& widget) { m_widget = widget; }
    const UIWidgetPtr& getWidget() const { return m_widget; }
    void removeWidget();

    // Lights or darkens the tile below a translucent ground-floor tile.
    void updateTileBelow();

private:
    bool anyThingHas(uint8 attr) const;
    void logFull(const char* what) const;
    CreaturePtr topCreature(const std::vector<std::string>* names) const;
    void raiseElevation(const ThingPtr& thing);
    void shadeByFloor(const Position& position) const;

    stdext::packed_vector<CreaturePtr> m_walkingCreatures;
    stdext::packed_vector<EffectPtr> m_effects;
    stdext::packed_vector<ThingPtr> m_things;
    Position m_position;
    uint32 m_flags = 0;
    uint32 m_houseId = 0;
    UIWidgetPtr m_widget;
    uint8 m_drawElevation = 0;
    uint8 m_minimapColor = 0;
    bool m_selected = false;
};
