#pragma once

#include "thing.h"

#include <framework/core/binarytree.h>
#include <framework/stdext/packed_storage.h>
#include <framework/util/color.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CachedText;

namespace Dvk {

// What a special effect does to an item.
enum SpecialEffects : int {
    SpecialEffectNone = 0,
    SpecialEffectShake = 4,
    SpecialEffectStop = 5,
    SpecialEffectLast = 6
};

} // namespace Dvk

// The state of an item's running special effect: the offset it adds to the
// item's picture and when that offset last changed.
class SpecialEffect : public LuaObject
{
public:
    typedef std::function<Point(SpecialEffect&)> OffsetProvider;

    OffsetProvider offsetProvider;
    int type = Dvk::SpecialEffectNone;
    int offsetX = 0;
    int offsetY = 0;
    int64 lastChange = 0;

    void resetOffset()
    {
        offsetX = offsetY = 0;
        lastChange = 0;
    }
};

// The map file's codes of item attributes.
enum ItemAttr : uint8 {
    ItemAttrEnd = 0,
    ItemAttrActionId = 4,
    ItemAttrUniqueId = 5,
    ItemAttrText = 6,
    ItemAttrDesc = 7,
    ItemAttrTeleportDestination = 8,
    ItemAttrDepotId = 10,
    ItemAttrRuneCharges = 12,
    ItemAttrHouseDoorId = 14,
    ItemAttrCount = 15,
    ItemAttrCharges = 22,
    ItemAttrContainerItems = 23,
};

// One object of the world: an appearance (client id), an item type (server
// id), a count or fluid, the map file's attributes and the items inside it.
// It picks its pattern from count, fluid, hook or position, animates, may
// run through a fixed cycle of ids, shake, and carry a label.
class Item : public Thing
{
public:
    Item();
    ~Item() override;

    static ItemPtr create(int clientId);
    static ItemPtr createQzb(int serverId);
    // Every field copied; the attributes are the clone's own, the contained
    // items and the special effect are shared.
    ItemPtr clone();

    void draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView = nullptr) override;
    void drawToImage(Point dest, ImagePtr image) override;
    // Draws the label above the item at p.
    void drawText(const Point& p);

    void setId(uint32 clientId) override;
    uint32 getId() override { return m_clientId; }
    bool isItem() override { return true; }
    const ThingTypePtr& getThingType() override;
    ThingType* rawGetThingType() override;
    // The item's own patterns and animated phase, of its idle group.
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0,
                     FrameGroupType group = FrameGroupIdle) override;
    void onAppear() override;
    void onDisappear() override;

    virtual bool isLootItem() { return false; }
    virtual void setInfoMap(const std::map<std::string, std::string>& infoMap) {}
    virtual std::map<std::string, std::string> getInfoMap() { return {}; }

    // The client id becomes that of the item type of the server id.
    void setQzbId(uint16 serverId);

    void setCount(int count) { m_countOrSubType = static_cast<uint16>(count); }
    int getCount();
    int getSubType();
    int getCountOrSubType() const { return m_countOrSubType; }
    uint16 getServerId() const { return m_serverId; }
    std::string getName();
    void setName(const std::string& name) { m_name = name; }

    std::string getText() const { return m_attribs.get<std::string>(ItemAttrText); }
    void setText(const std::string& text) { m_attribs.set(ItemAttrText, text); }
    std::string getDescription() const { return m_attribs.get<std::string>(ItemAttrDesc); }
    void setDescription(const std::string& text) { m_attribs.set(ItemAttrDesc, text); }
    uint16 getUniqueId() const { return m_attribs.get<uint16>(ItemAttrUniqueId); }
    void setUniqueId(uint16 id) { m_attribs.set(ItemAttrUniqueId, id); }
    uint16 getActionId() const { return m_attribs.get<uint16>(ItemAttrActionId); }
    void setActionId(uint16 id) { m_attribs.set(ItemAttrActionId, id); }
    Position getTeleportDestination() const { return m_attribs.get<Position>(ItemAttrTeleportDestination); }
    void setTeleportDestination(const Position& position) { m_attribs.set(ItemAttrTeleportDestination, position); }
    uint8 getDoorId() const { return m_attribs.get<uint8>(ItemAttrHouseDoorId); }
    void setDoorId(uint8 id) { m_attribs.set(ItemAttrHouseDoorId, id); }
    bool hasAttr(ItemAttr attr) const { return m_attribs.has(attr); }
    int getClothSlot();

    // Indexes outside the list give none and change nothing.
    ItemVector getContainerItems() const { return m_containerItems; }
    ItemPtr getContainerItem(int index) const;
    void addContainerItem(const ItemPtr& item) { m_containerItems.push_back(item); }
    void addContainerItemIndexed(const ItemPtr& item, int index);
    void removeContainerItem(int index);
    void clearContainerItems() { m_containerItems.clear(); }

    uint32 getLockState() const { return m_lockState; }
    void setLockState(uint32 lockState) { m_lockState = lockState; }
    bool canBeOpened() const { return m_canBeOpened; }
    bool isStash() const { return m_isStash; }
    void setStash(bool stash) { m_isStash = stash; }
    bool isVirtual() const { return m_virtual; }
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    bool isMoveable() { return !isNotMoveable(); }
    const Color& getColor() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }

    // Starts or stops the cycle through the ids that follow this one; an
    // item whose id has no cycle never starts one.
    void setCycling(bool cycling);
    bool isCycling() const { return m_cycling; }

    void setLabel(const std::string& text);
    const std::string& getLabel() const { return m_label; }

    // 4 shakes the item for value ms, 5 stops it; 6 and above are refused.
    void setSpecialEffect(int type, int64 value);
    int getSpecialEffectType() const { return m_specialEffect ? m_specialEffect->type : 0; }

    // The map file's attributes of the item's node. A code the format does
    // not know or a read past the node ends the list with a logged error;
    // what was read stays.
    void unserializeItem(const BinaryTreePtr& in);
    // The item's node, its contents as nodes inside it.
    void serializeItem(const OutputBinaryTreePtr& out);

    void calculatePatterns(int& xPattern, int& yPattern, int& zPattern);
    int calculateAnimationPhase(bool animate);

private:
    void updateCycle();
    void startCycleId();

    SpecialEffectPtr m_specialEffect;
    uint16 m_clientId = 0;
    uint16 m_serverId = 0;
    uint16 m_countOrSubType = 1;
    stdext::packed_storage<uint8> m_attribs;
    ItemVector m_containerItems;
    Color m_color{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_isStash = false;
    bool m_cyclePhaseCounted = false;
    bool m_cycling = false;
    uint16 m_cycleFirstId = 0;
    uint16 m_cycleLastId = 0;
    uint16 m_cycleCounter = 0;
    uint16 m_cycleLastPhase = 0;
    std::map<uint16, uint16> m_cycleLengths;
    uint32 m_lockState = 0;
    bool m_canBeOpened = false;
    bool m_virtual = false;
    std::string m_name;
    std::string m_label;
    // Made with the first label: most items never get one.
    std::unique_ptr<CachedText> m_labelCache;
};

// An item of a loot list, with the texts the server sent about it.
class LootItem : public Item
{
public:
    static LootItemPtr create(int clientId);

    bool isLootItem() override { return true; }
    void setInfoMap(const std::map<std::string, std::string>& infoMap) override { m_infoMap = infoMap; }
    std::map<std::string, std::string> getInfoMap() override { return m_infoMap; }

private:
    std::map<std::string, std::string> m_infoMap;
};
