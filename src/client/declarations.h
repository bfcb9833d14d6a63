#pragma once

#include <framework/stdext/shared_object.h>

#include <vector>

class Animator;
class FrameGroup;
class ThingType;

typedef stdext::shared_object_ptr<Animator> AnimatorPtr;
typedef stdext::shared_object_ptr<FrameGroup> FrameGroupPtr;
typedef stdext::shared_object_ptr<ThingType> ThingTypePtr;
typedef std::vector<ThingTypePtr> ThingTypeList;

class ItemType;
typedef stdext::shared_object_ptr<ItemType> ItemTypePtr;
typedef std::vector<ItemTypePtr> ItemTypeList;
