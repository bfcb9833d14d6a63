/*
 * Names the widget and layout classes and their counted pointer types, so that headers can refer
 * to each other's classes without including the definitions.
 */
#pragma once

#include <framework/stdext/shared_object.h>

#include <deque>

class UIWidget;
class UILayout;
class UIAnchorLayout;
class UIBoxLayout;
class UIHorizontalLayout;
class UIVerticalLayout;
class UIGridLayout;
class UIAnchor;
class UIAnchorGroup;
class UIManager;

// Naming these typedefs works with an incomplete class, but code that copies or destroys such a
// pointer needs the full definition, since counting casts to shared_object.
typedef stdext::shared_object_ptr<UIWidget> UIWidgetPtr;
typedef stdext::shared_object_ptr<UILayout> UILayoutPtr;
typedef stdext::shared_object_ptr<UIAnchorLayout> UIAnchorLayoutPtr;
typedef stdext::shared_object_ptr<UIBoxLayout> UIBoxLayoutPtr;
typedef stdext::shared_object_ptr<UIHorizontalLayout> UIHorizontalLayoutPtr;
typedef stdext::shared_object_ptr<UIVerticalLayout> UIVerticalLayoutPtr;
typedef stdext::shared_object_ptr<UIGridLayout> UIGridLayoutPtr;
typedef stdext::shared_object_ptr<UIAnchor> UIAnchorPtr;
typedef stdext::shared_object_ptr<UIAnchorGroup> UIAnchorGroupPtr;

// Children are held in drawing order; lowering a child inserts at the front.
typedef std::deque<UIWidgetPtr> UIWidgetList;
