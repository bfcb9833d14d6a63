#pragma once

#include "declarations.h"
#include "gamevalues.h"
#include "lightview.h"
#include "tile.h"

#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/ui/declarations.h>
#include <framework/util/point.h>
#include <framework/util/position.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <string>
#include <unordered_map>
#include <vector>

// What the screen shows of the map: which tiles and floors fit the area at
// which tile size, where the camera stands, how screen points and map
// positions convert, and the picture of the visible tiles drawn floor by
// floor into a frame buffer. The map asks every view to rebuild its list of
// visible tiles when tiles change; the view does it at its next frame.
class MapView : public LuaObject
{
public:
    enum ViewMode { ViewModeNear = 0, ViewModeMid = 1, ViewModeFar = 2, ViewModeHuge = 3 };
    // A huge view lists at most this many tiles a frame and goes on in the next.
    static constexpr int MaxTilesPerFrame = 0x1C00;

    MapView();
    ~MapView() override;

    void draw(const Rect& rect);

    void setVisibleDimension(const Size& visibleDimension);
    void updateGeometry(const Size& visibleDimension, const Size& optimizedSize);
    void updateVisibleTilesCache(int start = 0);

    int computeFirstVisibleFloor();
    int computeLastVisibleFloor();

    Position getCameraPosition();
    bool isInRange(const Position& pos);
    Point transformPositionTo2D(const Position& position, const Position& relativePosition) const;
    Position getPosition(const Point& point, const Size& mapSize);
    Rect getSourceRect(const Size& destSize);
    void movePixels(int x, int y);

    void requestVisibleTilesCacheUpdate() { m_mustUpdateVisibleTilesCache = true; }
    bool mustUpdateVisibleTilesCache() const { return m_mustUpdateVisibleTilesCache; }
    // The view rebuilt its list.
    void onVisibleTilesCacheUpdated() { m_mustUpdateVisibleTilesCache = false; }

    void followCreature(const CreaturePtr& creature);
    CreaturePtr getFollowingCreature() const { return m_followingCreature; }
    bool isFollowingCreature() const { return m_followingCreature && m_follow; }
    void setCameraPosition(const Position& pos);
    Position getCustomCameraPosition() const { return m_customCameraPosition; }

    void lockFirstVisibleFloor(int firstVisibleFloor);
    void unlockFirstVisibleFloor() { lockFirstVisibleFloor(-1); }
    int getLockedFirstVisibleFloor() const { return m_lockedFirstVisibleFloor; }
    void setMultifloor(bool enable);
    bool isMultifloor() const { return m_multifloor; }
    void setViewMode(ViewMode viewMode);
    ViewMode getViewMode() const { return m_viewMode; }
    void setAutoViewMode(bool enable);
    bool isAutoViewModeEnabled() const { return m_autoViewMode; }
    void setDrawFlags(int drawFlags);
    int getDrawFlags() const { return m_drawFlags; }
    void setAnimated(bool animated);
    bool isAnimating() const { return m_animated; }
    void setMoveOffset(const Point& offset);
    Point getMoveOffset() const { return m_moveOffset; }

    void setDrawTexts(bool enable) { m_drawTexts = enable; }
    bool isDrawingTexts() const { return m_drawTexts; }
    void setDrawNames(bool enable) { m_drawNames = enable; }
    bool isDrawingNames() const { return m_drawNames; }
    void setDrawHealthBars(bool enable) { m_drawHealthBars = enable; }
    bool isDrawingHealthBars() const { return m_drawHealthBars; }
    void setDrawLights(bool enable);
    bool isDrawingLights() const { return m_drawLights; }
    void setMinimumAmbientLight(float intensity) { m_minimumAmbientLight = intensity; }
    float getMinimumAmbientLight() const { return m_minimumAmbientLight; }
    const LightViewPtr& getLightView() const { return m_lightView; }

    void setShader(const PainterShaderProgramPtr& shader, float fadein, float fadeout);
    const PainterShaderProgramPtr& getShader() const { return m_shader; }
    // The opacity the picture is composed with this frame; completes a
    // fade-out by switching to the next shader.
    float updateShaderFade();

    // Widgets that scripts pin to map positions; an expiry of 0 never runs out.
    void addWidget(const std::string& id, const UIWidgetPtr& widget, const Position& position, uint32 seconds,
                   const Point& offset, bool flag);
    UIWidgetPtr getWidgetById(const std::string& id) const;
    void removeWidgetById(const std::string& id) { m_attachedWidgets.erase(id); }
    void destroyWidgets();

    Size getVisibleDimension() const { return m_visibleDimension; }
    Size getDrawDimension() const { return m_drawDimension; }
    Size getOptimizedSize() const { return m_optimizedSize; }
    Size getFrameBufferSize() const
    {
        return Size(m_drawDimension.width() * m_tileSize, m_drawDimension.height() * m_tileSize);
    }
    int getTileSize() const { return m_tileSize; }
    Point getVisibleCenterOffset() const { return m_visibleCenterOffset; }
    Point getVirtualCenterOffset() const { return m_virtualCenterOffset; }
    int getCachedFirstVisibleFloor() const { return m_cachedFirstVisibleFloor; }
    int getCachedLastVisibleFloor() const { return m_cachedLastVisibleFloor; }
    const std::vector<TilePtr>& getCachedVisibleTiles() const { return m_cachedVisibleTiles; }
    const std::vector<CreaturePtr>& getCachedFloorCreatures() const { return m_cachedFloorCreatures; }
    int getUpdateResumeIndex() const { return m_updateTilesPos; }
    bool mustDrawVisibleTiles() const { return m_mustDrawVisibleTiles; }
    bool mustCleanFrameBuffer() const { return m_mustCleanFrameBuffer; }
    const FrameBufferPtr& getFrameBuffer() const { return m_frameBuffer; }

private:
    struct AttachedWidget
    {
        UIWidgetPtr widget;
        uint32 expiry;
        Position position;
        Point offset;
        bool flag;
    };

    Position cellPosition(int ix, int iy, const Position& camera, int z) const;
    // Lists the tile of one cell; false when the huge view's cap is reached.
    void considerCell(int ix, int iy, const Position& camera, int z, int start);
    void buildSpiral();
    void drawFrameBuffer(const Position& camera, int drawFlags, float scaleFactor);
    void resetLightView(const Position& camera);
    void drawAttachedWidgets(const Position& camera, const Rect& dest, const Rect& src);

    std::unordered_map<std::string, AttachedWidget> m_attachedWidgets;
    int m_lockedFirstVisibleFloor = -1;
    int m_cachedFirstVisibleFloor = 7;
    int m_cachedLastVisibleFloor = 7;
    int m_tileSize = 0;
    int m_updateTilesPos = 0;
    Size m_drawDimension{-1, -1};
    Size m_visibleDimension{-1, -1};
    Size m_optimizedSize;
    Point m_virtualCenterOffset;
    Point m_visibleCenterOffset;
    Point m_moveOffset;
    Position m_customCameraPosition;
    bool m_mustUpdateVisibleTilesCache = true;
    bool m_mustDrawVisibleTiles = true;
    bool m_mustCleanFrameBuffer = true;
    bool m_multifloor = true;
    bool m_animated = true;
    bool m_autoViewMode = true;
    bool m_drawTexts = true;
    bool m_drawNames = true;
    bool m_drawHealthBars = true;
    bool m_drawLights = false;
    bool m_follow = false;
    AwareRange m_awareRange;
    std::vector<TilePtr> m_cachedVisibleTiles;
    std::vector<CreaturePtr> m_cachedFloorCreatures;
    CreaturePtr m_followingCreature;
    FrameBufferPtr m_frameBuffer;
    PainterShaderProgramPtr m_shader;
    ViewMode m_viewMode = ViewModeNear;
    int m_drawFlags = 0;
    std::vector<Point> m_spiral;
    LightViewPtr m_lightView;
    float m_minimumAmbientLight = 0.0f;
    ticks_t m_fadeStart = 0;
    PainterShaderProgramPtr m_nextShader;
    float m_fadeInTime = 0.0f;
    float m_fadeOutTime = 0.0f;
    bool m_shaderSwitchDone = true;
    // Tiles listed by the current rebuild, for the huge view's cap.
    int m_listedTiles = 0;
    bool m_stoppedAtCap = false;
};
