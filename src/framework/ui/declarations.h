#pragma once

#include <framework/stdext/shared_object.h>

#include <deque>

class UIWidget;
class UILayout;
class UIAnchorLayout;
class UIManager;

typedef stdext::shared_object_ptr<UIWidget> UIWidgetPtr;
typedef stdext::shared_object_ptr<UILayout> UILayoutPtr;
typedef stdext::shared_object_ptr<UIAnchorLayout> UIAnchorLayoutPtr;

// Children are held in drawing order; lowering a child inserts at the front.
typedef std::deque<UIWidgetPtr> UIWidgetList;
