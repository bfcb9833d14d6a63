#pragma once

#include "const.h"
#include "declarations.h"
#include "gamevalues.h"

#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/point.h>
#include <framework/util/position.h>

class LightView;
class Thing;
typedef stdext::shared_object_ptr<Thing> ThingPtr;

// Whatever can lie on a map tile or in a container: items, creatures, effects,
// missiles and texts. Tiles, the map, the map view and scripts handle every
// thing through these operations; each kind answers for itself. The flag
// queries ask the thing's appearance type, the null type when it has none.
class Thing : public LuaObject
{
public:
    // Draws nothing: only the kinds that show a picture draw.
    virtual void draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView = nullptr) {}
    virtual void drawToImage(Point dest, ImagePtr image) {}

    virtual void setId(uint32 id) {}
    virtual uint32 getId() { return 0; }

    virtual bool isItem() { return false; }
    virtual bool isEffect() { return false; }
    virtual bool isMissile() { return false; }
    virtual bool isCreature() { return false; }
    virtual bool isNpc() { return false; }
    virtual bool isMonster() { return false; }
    virtual bool isPlayer() { return false; }
    virtual bool isLocalPlayer() { return false; }
    virtual bool isAnimatedText() { return false; }
    virtual bool isStaticText() { return false; }

    // Through the manager's checked lookup (an id outside logs).
    virtual const ThingTypePtr& getThingType();
    // The per-frame lookup: never null while the manager runs, the null
    // type for an id outside its table.
    virtual ThingType* rawGetThingType();
    virtual Point getDisplacement();
    virtual int getDisplacementX();
    virtual int getDisplacementY();
    // 0 when the type has no such frame group or frame.
    virtual int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0,
                             int animationPhase = 0, FrameGroupType group = FrameGroupIdle);

    virtual void onPositionChange(const Position& newPos, const Position& oldPos) {}
    virtual void onAppear() {}
    virtual void onDisappear() {}

    // Raises onPositionChange when the position differs from the current one.
    void setPosition(const Position& position);
    Position getPosition() const { return m_position; }
    // The order key of a tile's things: 0 ground, 1 border, 2 bottom, 3 top,
    // 4 creature, 5 anything else.
    int getStackPriority();
    // The slot in a container, the index in the tile's list, or -1 (logged
    // when there is no tile).
    int getStackPos();
    TilePtr getTile();
    // The open container whose slot the thing's position is; none for
    // creatures, which never lie in one.
    ContainerPtr getParentContainer();
    int getAnimationPhases(FrameGroupType group = FrameGroupIdle);
    AnimatorPtr getAnimator();
    bool hasTileParent() const { return m_hasTileParent; }
    // Set by the tile that takes the thing in and clears it on removal.
    void setHasTileParent(bool hasTileParent) { m_hasTileParent = hasTileParent; }

    bool isGround() { return hasTypeAttribute(ThingAttrGround); }
    bool isGroundBorder() { return hasTypeAttribute(ThingAttrGroundBorder); }
    bool isOnBottom() { return hasTypeAttribute(ThingAttrOnBottom); }
    bool isOnTop() { return hasTypeAttribute(ThingAttrOnTop); }
    bool isContainer() { return hasTypeAttribute(ThingAttrContainer); }
    bool isStackable() { return hasTypeAttribute(ThingAttrStackable); }
    bool isForceUse() { return hasTypeAttribute(ThingAttrForceUse); }
    bool isMultiUse() { return hasTypeAttribute(ThingAttrMultiUse); }
    bool isFluidContainer() { return hasTypeAttribute(ThingAttrFluidContainer); }
    bool isSplash() { return hasTypeAttribute(ThingAttrSplash); }
    bool isChargeable() { return hasTypeAttribute(ThingAttrChargeable); }
    bool isNotMoveable() { return hasTypeAttribute(ThingAttrNotMoveable); }
    bool isPickupable() { return hasTypeAttribute(ThingAttrPickupable); }
    bool isHangable() { return hasTypeAttribute(ThingAttrHangable); }
    bool isHookSouth() { return hasTypeAttribute(ThingAttrHookSouth); }
    bool isHookEast() { return hasTypeAttribute(ThingAttrHookEast); }
    bool isRotateable() { return hasTypeAttribute(ThingAttrRotateable); }
    bool isTranslucent() { return hasTypeAttribute(ThingAttrTranslucent); }
    bool isLyingCorpse() { return hasTypeAttribute(ThingAttrLyingCorpse); }
    bool isFullGround() { return hasTypeAttribute(ThingAttrFullGround); }
    bool isIgnoreLook() { return hasTypeAttribute(ThingAttrIgnoreLook); }
    bool isMarketable() { return hasTypeAttribute(ThingAttrMarket); }
    MarketData getMarketData();

protected:
    bool hasTypeAttribute(uint8 attr);

    Position m_position;
    bool m_hasTileParent = false;
};
