#pragma once

#include <framework/luaengine/luaobject.h>

// What the screen shows of the map. The map asks every view to rebuild its
// list of visible tiles when tiles change; the view does it at its next frame.
class MapView : public LuaObject
{
public:
    void requestVisibleTilesCacheUpdate() { m_mustUpdateVisibleTilesCache = true; }
    bool mustUpdateVisibleTilesCache() const { return m_mustUpdateVisibleTilesCache; }
    // The view rebuilt its list.
    void onVisibleTilesCacheUpdated() { m_mustUpdateVisibleTilesCache = false; }

private:
    bool m_mustUpdateVisibleTilesCache = true;
};
