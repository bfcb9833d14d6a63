/*
 * Publishes a handful of MapView methods to Lua under their C++ names, with LuaObject named as the
 * base class; through them scripts project positions to 2D and pin widgets.
 */
#include "mapviewbindings.h"
#include "mapview.h"

#include <framework/luaengine/luabindings.h>
#include <framework/ui/uiwidget.h>

void registerMapViewBindings()
{
    // Made by map widgets only: no create.
    LuaClass<MapView, LuaObject>()
        .method("transformPositionTo2D", &MapView::transformPositionTo2D)
        .method("getCustomCameraPosition", &MapView::getCustomCameraPosition)
        .method("addWidget", &MapView::addWidget)
        .method("getWidgetById", &MapView::getWidgetById)
        .method("removeWidgetById", &MapView::removeWidgetById)
        .method("destroyWidgets", &MapView::destroyWidgets);
}
