/*
 * Makes the methods of containers, things, items and loot items callable from Lua, along with one
 * outfit function. It is a single pass of registrations that pair a script name with a C++
 * function. Script names are plain strings, so the compiler checks that the C++ member exists but
 * not that a script uses the right name.
 */
#include "thingbindings.h"
#include "container.h"
#include "gamevaluecasts.h"
#include "item.h"
#include "outfit.h"
#include "tile.h"

#include <framework/luaengine/luabindings.h>

// Classes are registered from the base down: Thing, then Item, then LootItem, each after the base
// it names.
void registerThingBindings()
{
    // A global function, called without an object. Scripts have to use the name exactly as the
    // string spells it, so changing the string breaks its callers.
    LuaGlobals().function("getOufitColor", &Outfit::getColor);

    LuaClass<Container>().method("getId", &Container::getId);

    // A pointer to a virtual member still dispatches on the object: isItem is bound as Thing's,
    // which returns false, yet gives true for a kind that overrides it so. The list is chosen by
    // hand, and a new query in Thing stays out of it until added here. For example, isHangable,
    // isHookEast, isSplash and isChargeable have no entry, and isFluidContainer has one under Item
    // only.
    LuaClass<Thing>()
        .method("setId", &Thing::setId)
        .method("setPosition", &Thing::setPosition)
        .method("getId", &Thing::getId)
        .method("getPosition", &Thing::getPosition)
        .method("getStackPriority", &Thing::getStackPriority)
        .method("getStackPos", &Thing::getStackPos)
        .method("getAnimationPhases", &Thing::getAnimationPhases)
        .method("getTile", &Thing::getTile)
        .method("isItem", &Thing::isItem)
        .method("isMonster", &Thing::isMonster)
        .method("isNpc", &Thing::isNpc)
        .method("isCreature", &Thing::isCreature)
        .method("isEffect", &Thing::isEffect)
        .method("isMissile", &Thing::isMissile)
        .method("isPlayer", &Thing::isPlayer)
        .method("isLocalPlayer", &Thing::isLocalPlayer)
        .method("isAnimatedText", &Thing::isAnimatedText)
        .method("isStaticText", &Thing::isStaticText)
        .method("isGround", &Thing::isGround)
        .method("isGroundBorder", &Thing::isGroundBorder)
        .method("isOnBottom", &Thing::isOnBottom)
        .method("isOnTop", &Thing::isOnTop)
        .method("isContainer", &Thing::isContainer)
        .method("isForceUse", &Thing::isForceUse)
        .method("isMultiUse", &Thing::isMultiUse)
        .method("isRotateable", &Thing::isRotateable)
        .method("isNotMoveable", &Thing::isNotMoveable)
        .method("isPickupable", &Thing::isPickupable)
        .method("isIgnoreLook", &Thing::isIgnoreLook)
        .method("isStackable", &Thing::isStackable)
        .method("isHookSouth", &Thing::isHookSouth)
        .method("isTranslucent", &Thing::isTranslucent)
        .method("isFullGround", &Thing::isFullGround)
        .method("isMarketable", &Thing::isMarketable)
        .method("isLyingCorpse", &Thing::isLyingCorpse)
        .method("getParentContainer", &Thing::getParentContainer)
        .method("getMarketData", &Thing::getMarketData)
        .method("hasTileParent", &Thing::hasTileParent);

    // The second template argument names the base class. The create functions are static and need
    // no item to be called on, unlike the methods after them. Names such as getId, isStackable and
    // getMarketData are bound here as well as for Thing, this time through Item, so a version that
    // Item declares itself is the one taken.
    LuaClass<Item, Thing>()
        .staticFunction("create", &Item::create)
        .staticFunction("createQzb", &Item::createQzb)
        .method("clone", &Item::clone)
        .method("isLootItem", &Item::isLootItem)
        .method("getInfoMap", &Item::getInfoMap)
        .method("getContainerItems", &Item::getContainerItems)
        .method("getContainerItem", &Item::getContainerItem)
        .method("addContainerItem", &Item::addContainerItem)
        .method("addContainerItemIndexed", &Item::addContainerItemIndexed)
        .method("removeContainerItem", &Item::removeContainerItem)
        .method("clearContainerItems", &Item::clearContainerItems)
        .method("getContainerItem", &Item::getContainerItem)
        .method("setCount", &Item::setCount)
        .method("getCount", &Item::getCount)
        .method("getSubType", &Item::getSubType)
        .method("getId", &Item::getId)
        .method("getServerId", &Item::getServerId)
        .method("getName", &Item::getName)
        .method("getDescription", &Item::getDescription)
        .method("getText", &Item::getText)
        .method("setDescription", &Item::setDescription)
        .method("setText", &Item::setText)
        .method("getUniqueId", &Item::getUniqueId)
        .method("getActionId", &Item::getActionId)
        .method("setUniqueId", &Item::setUniqueId)
        .method("setActionId", &Item::setActionId)
        .method("getTeleportDestination", &Item::getTeleportDestination)
        .method("setTeleportDestination", &Item::setTeleportDestination)
        .method("isStackable", &Item::isStackable)
        .method("isMarketable", &Item::isMarketable)
        .method("isFluidContainer", &Item::isFluidContainer)
        .method("getMarketData", &Item::getMarketData)
        .method("getClothSlot", &Item::getClothSlot)
        .method("getLockState", &Item::getLockState)
        .method("canBeOpened", &Item::canBeOpened)
        .method("getSpecialEffectType", &Item::getSpecialEffectType)
        .method("isStash", &Item::isStash)
        .method("isVirtual", &Item::isVirtual);

    // Binds its own create and getInfoMap under the names Item uses, so that each class name leads
    // to its own functions.
    LuaClass<LootItem, Item>().staticFunction("create", &LootItem::create).method("getInfoMap", &LootItem::getInfoMap);
}
