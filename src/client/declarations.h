/*
 * Declares the client's game classes without defining them and names the pointer and list types
 * built on them, so that headers can mention one another's types without including one another.
 * Code that creates such an object or calls its members still needs the header that defines the
 * class. Game, for instance, keeps its containers and creatures through these pointers and
 * includes the full classes in its source file.
 */
#pragma once

#include <framework/stdext/shared_object.h>

#include <vector>

// Thing and its pointer are declared in thing.h only: the test writers of the
// data files have a Thing of their own.

class Animator;
class AnimatedText;
class Container;
class Creature;
class Effect;
class FrameGroup;
class Item;
class LocalPlayer;
class ItemType;
class LootItem;
class MapView;
class LightView;
class Minimap;
class Missile;
class ProtocolGame;
class SpecialEffect;
class StaticText;
class ThingType;
class Tile;

typedef stdext::shared_object_ptr<Animator> AnimatorPtr;
typedef stdext::shared_object_ptr<FrameGroup> FrameGroupPtr;
typedef stdext::shared_object_ptr<ThingType> ThingTypePtr;
// An entry can be null: the walk over the item types at the end of a game tests each one before
// using it.
typedef std::vector<ThingTypePtr> ThingTypeList;
typedef stdext::shared_object_ptr<AnimatedText> AnimatedTextPtr;
typedef stdext::shared_object_ptr<Container> ContainerPtr;
typedef stdext::shared_object_ptr<Creature> CreaturePtr;
typedef stdext::shared_object_ptr<Effect> EffectPtr;
typedef stdext::shared_object_ptr<MapView> MapViewPtr;
typedef stdext::shared_object_ptr<LightView> LightViewPtr;
typedef stdext::shared_object_ptr<Minimap> MinimapPtr;
typedef stdext::shared_object_ptr<Missile> MissilePtr;
typedef stdext::shared_object_ptr<StaticText> StaticTextPtr;
typedef stdext::shared_object_ptr<Item> ItemPtr;
typedef stdext::shared_object_ptr<LocalPlayer> LocalPlayerPtr;
typedef stdext::shared_object_ptr<ProtocolGame> ProtocolGamePtr;
typedef stdext::shared_object_ptr<ItemType> ItemTypePtr;
typedef stdext::shared_object_ptr<LootItem> LootItemPtr;
typedef stdext::shared_object_ptr<SpecialEffect> SpecialEffectPtr;
typedef stdext::shared_object_ptr<Tile> TilePtr;
typedef std::vector<ItemPtr> ItemVector;
typedef std::vector<ItemTypePtr> ItemTypeList;
