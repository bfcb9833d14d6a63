/*
 * Publishes C++ objects and classes to the Lua scripts. The globals g_game, g_things and g_sprites
 * become script singletons, while ItemType and ThingType become classes whose methods run on an
 * object the script already holds. A script usually takes a type from g_things and then asks that
 * type for its properties. Results that are value records, such as a light or market data, reach
 * the script as tables through the conversions in gamevaluecasts.h. The remaining registration is
 * handed on to registerThingBindings and registerMapBindings.
 */
#include "gamebindings.h"
#include "game.h"
#include "gamevaluecasts.h"
#include "itemtype.h"
#include "mapbindings.h"
#include "spritemanager.h"
#include "thingbindings.h"
#include "thingtype.h"
#include "thingtypemanager.h"

#include <framework/luaengine/luabindings.h>

// Each block below is one chained statement, so a new entry belongs before the semicolon that
// closes its chain. The quoted name is what scripts call and the member pointer is what runs.
// Renaming a C++ method therefore only needs the pointer changed here, while changing the string
// breaks the scripts that use it.
void registerGameBindings()
{
    // These functions take no object from the script: they act on the one global g_game. The
    // feature switches reach further than this block, because the Outfit conversions ask
    // g_game.getFeature each time they run. With feature 12 on, for example, an outfit table
    // carries "mount"; once it is off, the next table pushed has no such key, and a "mount" a
    // script passes in is not read.
    LuaSingleton("g_game", &g_game)
        .function("loginAuth", &Game::loginAuth)
        .function("setProtocolVersion", &Game::setProtocolVersion)
        .function("getProtocolVersion", &Game::getProtocolVersion)
        .function("setClientVersion", &Game::setClientVersion)
        .function("getClientVersion", &Game::getClientVersion)
        .function("getFeature", &Game::getFeature)
        .function("enableFeature", &Game::enableFeature)
        .function("disableFeature", &Game::disableFeature)
        .function("setFeature", &Game::setFeature)
        .function("getOs", &Game::getOs)
        .function("setCustomOs", &Game::setCustomOs)
        .function("setClientSignature", &Game::setClientSignature)
        .function("getClientSignature", &Game::getClientSignature)
        .function("setLanguage", &Game::setLanguage)
        .function("getLanguage", &Game::getLanguage);

    // Loading and lookup share this singleton, so a script has to load the data before a lookup
    // can find anything from it. isDatLoaded and isQzbLoaded are separate questions, and a yes to
    // one says nothing about the other. Mind the near twins: findItemTypeByName and
    // findItemTypesByName differ by one letter but are bound to two different methods.
    LuaSingleton("g_things", &g_things)
        .function("loadDat", &ThingTypeManager::loadDat)
        .function("loadQzml", &ThingTypeManager::loadQzml)
        .function("isDatLoaded", &ThingTypeManager::isDatLoaded)
        .function("getDatSignature", &ThingTypeManager::getDatSignature)
        .function("getContentRevision", &ThingTypeManager::getContentRevision)
        .function("getThingType", &ThingTypeManager::getThingType)
        .function("getThingTypes", &ThingTypeManager::getThingTypes)
        .function("findThingTypeByAttr", &ThingTypeManager::findThingTypeByAttr)
        .function("loadQzb", &ThingTypeManager::loadQzb)
        .function("loadXml", &ThingTypeManager::loadXml)
        .function("isQzbLoaded", &ThingTypeManager::isQzbLoaded)
        .function("getItemType", &ThingTypeManager::getItemType)
        .function("findItemTypeByClientId", &ThingTypeManager::findItemTypeByClientId)
        .function("findItemTypeByName", &ThingTypeManager::findItemTypeByName)
        .function("findItemTypesByName", &ThingTypeManager::findItemTypesByName)
        .function("findItemTypesByString", &ThingTypeManager::findItemTypesByString)
        .function("findItemTypeByCategory", &ThingTypeManager::findItemTypeByCategory);

    // Sprites are bound apart from the thing types and have their own load, state and signature
    // functions. Unlike g_things, this singleton also offers scripts an unload, so they should ask
    // isLoaded rather than assume that an earlier loadSpr still holds.
    LuaSingleton("g_sprites", &g_sprites)
        .function("loadSpr", &SpriteManager::loadSpr)
        .function("unload", &SpriteManager::unload)
        .function("isLoaded", &SpriteManager::isLoaded)
        .function("getSprSignature", &SpriteManager::getSprSignature)
        .function("getSpritesCount", &SpriteManager::getSpritesCount);

    // Scripts get item types from g_things only: the class has no factory.
    LuaClass<ItemType>()
        .method("getServerId", &ItemType::getServerId)
        .method("getClientId", &ItemType::getClientId)
        .method("isWritable", &ItemType::isWritable)
        .method("getName", &ItemType::getName)
        .method("getCategory", &ItemType::getCategory);

    // Unlike ItemType, this class can be created from scripts: "create" is a static function,
    // called without an object, and it wraps the new ThingType in a ThingTypePtr at once, so no
    // raw pointer leaves the lambda. The other entries need an existing object. getLight and
    // getMarketData give tables, which are built anew at each call, so a script that edits such a
    // table does not change the type.
    LuaClass<ThingType>()
        .staticFunction("create", [] { return ThingTypePtr(new ThingType); })
        .method("getId", &ThingType::getId)
        .method("getClothSlot", &ThingType::getClothSlot)
        .method("getCategory", &ThingType::getCategory)
        .method("getSize", &ThingType::getSize)
        .method("getWidth", &ThingType::getWidth)
        .method("getHeight", &ThingType::getHeight)
        .method("getDisplacement", &ThingType::getDisplacement)
        .method("getDisplacementX", &ThingType::getDisplacementX)
        .method("getDisplacementY", &ThingType::getDisplacementY)
        .method("getExactSize", &ThingType::getExactSize)
        .method("getRealSize", &ThingType::getRealSize)
        .method("getLayers", &ThingType::getLayers)
        .method("getNumPatternX", &ThingType::getNumPatternX)
        .method("getNumPatternY", &ThingType::getNumPatternY)
        .method("getNumPatternZ", &ThingType::getNumPatternZ)
        .method("getAnimationPhases", &ThingType::getAnimationPhases)
        .method("getGroundSpeed", &ThingType::getGroundSpeed)
        .method("getMaxTextLength", &ThingType::getMaxTextLength)
        .method("getLight", &ThingType::getLight)
        .method("getMinimapColor", &ThingType::getMinimapColor)
        .method("getLensHelp", &ThingType::getLensHelp)
        .method("getClothSlot", &ThingType::getClothSlot)
        .method("getElevation", &ThingType::getElevation)
        .method("isGround", &ThingType::isGround)
        .method("isGroundBorder", &ThingType::isGroundBorder)
        .method("isOnBottom", &ThingType::isOnBottom)
        .method("isOnTop", &ThingType::isOnTop)
        .method("isContainer", &ThingType::isContainer)
        .method("isStackable", &ThingType::isStackable)
        .method("isForceUse", &ThingType::isForceUse)
        .method("isMultiUse", &ThingType::isMultiUse)
        .method("isWritable", &ThingType::isWritable)
        .method("isChargeable", &ThingType::isChargeable)
        .method("isWritableOnce", &ThingType::isWritableOnce)
        .method("isFluidContainer", &ThingType::isFluidContainer)
        .method("isSplash", &ThingType::isSplash)
        .method("isNotWalkable", &ThingType::isNotWalkable)
        .method("isNotMoveable", &ThingType::isNotMoveable)
        .method("blockProjectile", &ThingType::blockProjectile)
        .method("isNotPathable", &ThingType::isNotPathable)
        .method("isPickupable", &ThingType::isPickupable)
        .method("isHangable", &ThingType::isHangable)
        .method("isHookSouth", &ThingType::isHookSouth)
        .method("isHookEast", &ThingType::isHookEast)
        .method("isRotateable", &ThingType::isRotateable)
        .method("hasLight", &ThingType::hasLight)
        .method("isDontHide", &ThingType::isDontHide)
        .method("isTranslucent", &ThingType::isTranslucent)
        .method("hasDisplacement", &ThingType::hasDisplacement)
        .method("hasElevation", &ThingType::hasElevation)
        .method("isLyingCorpse", &ThingType::isLyingCorpse)
        .method("isAnimateAlways", &ThingType::isAnimateAlways)
        .method("hasMiniMapColor", &ThingType::hasMiniMapColor)
        .method("hasLensHelp", &ThingType::hasLensHelp)
        .method("isFullGround", &ThingType::isFullGround)
        .method("isIgnoreLook", &ThingType::isIgnoreLook)
        .method("isCloth", &ThingType::isCloth)
        .method("isMarketable", &ThingType::isMarketable)
        .method("getMarketData", &ThingType::getMarketData)
        .method("getSprites", &ThingType::getSprites)
        .method("hasAttribute", &ThingType::hasAttribute)
        .method("setCooldownDuration", &ThingType::setCooldownDuration)
        .method("setCooldownGroup", &ThingType::setCooldownGroup)
        .method("setDrawCooldownBg", &ThingType::setDrawCooldownBg)
        // Scripts written for this name store a text, as setCooldownGroup
        // does; the end time comes from the server's item timer only.
        .method("setCooldownEnd", &ThingType::setCooldownGroup);

    // The two calls below complete the script interface, so a caller of registerGameBindings gets
    // the thing and map bindings as well. They run after the singletons and type classes above
    // have been registered.
    registerThingBindings();
    registerMapBindings();
}
