/*
 * Paints the visible part of the map into a frame buffer, copies the part around the camera to the
 * screen and lays names, bars, lights, texts and attached widgets over it. Setters mostly change
 * state and raise a request; the next draw rebuilds the tile list from that state, lowest floor
 * first, and the list is painted in that order. The tile size and grid must be chosen before this,
 * as the conversions between map position, buffer pixel and screen point rest on them. A huge view
 * may fill its list over several draws, keeping the picture and the place reached in between.
 */
#include "mapview.h"
#include "animatedtext.h"
#include "creature.h"
#include "game.h"
#include "item.h"
#include "map.h"
#include "missile.h"
#include "shadermanager.h"
#include "statictext.h"
#include "tile.h"

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/graphics/framebuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/opengl.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/ogl/paintershaderprogram.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/assert.h>
#include <framework/ui/uiwidget.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int MaxZ = Map::MaxZ;
// Floors are numbered downwards, so a z above 7 lies below ground: such a camera sees other floors
// and takes no light from the map.
constexpr int GroundFloor = 7;
// A driver that has not told its limit yet (no graphics) is taken to allow this.
constexpr int AssumedTextureLimit = 4096;

// Wall-clock time, unlike the g_clock the shader fades use, so a change of the system clock moves
// the end of timed widgets.
uint32 secondsSinceEpoch()
{
    return uint32(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

} // namespace

MapView::MapView()
{
    m_awareRange = g_map.getAwareRange();
    // The aware range in pixels at 32 per tile, with 1 added for the camera's own row and column.
    // It has to be set before setVisibleDimension below, which hands it to updateGeometry.
    m_optimizedSize =
        Size((m_awareRange.right + m_awareRange.left + 1) * 32, (m_awareRange.top + m_awareRange.bottom + 1) * 32);
    // Without graphics the view still gets its geometry and tile list; draw makes the buffer once
    // graphics are there.
    if (g_graphics.isOk())
        m_frameBuffer = g_framebuffers.createFrameBuffer();
    setVisibleDimension(Size(23, 19));
    m_shader = g_shaders.getDefaultMapShader();
    m_fadeStart = g_clock.millis();
}

MapView::~MapView()
{
    // Views hold textures: they must go while the graphics still exist.
    if (g_graphics.isApplicationTerminated())
        stdext::assert_failed("!g_app.isTerminated()", __FILE__, __LINE__);
}

// Both sides must be odd so that one tile is the exact centre, and the grid of 3 more tiles per
// side is then even, as the centre offsets expect. A refused size leaves the old geometry in
// force.
void MapView::setVisibleDimension(const Size& visibleDimension)
{
    if (visibleDimension == m_visibleDimension)
        return;
    if (visibleDimension.width() % 2 != 1 || visibleDimension.height() % 2 != 1) {
        g_logger.traceError("visible dimension must be odd");
        return;
    }
    if (visibleDimension.width() < 3 || visibleDimension.height() < 3) {
        g_logger.traceError("reach max zoom in");
        return;
    }
    updateGeometry(visibleDimension, m_optimizedSize);
}

// Picks the tile size and, in auto mode, the view mode. No member is written until a tile size is
// found, so a view too large for the texture limit keeps its former state whole.
void MapView::updateGeometry(const Size& visibleDimension, const Size& optimizedSize)
{
    int limit = g_graphics.getMaxTextureSize();
    if (limit <= 0)
        limit = AssumedTextureLimit;

    // In 64 bits: a dimension near the int limit must not wrap below the texture limit.
    const int64 drawWidth = int64(visibleDimension.width()) + 3, drawHeight = int64(visibleDimension.height()) + 3;
    int tileSize = 0;
    // Tries 1, 2, 4, 8, 16 and 32 pixels per tile and keeps the last that fits. With a limit of
    // 4096 and 201 x 201 visible tiles, 204 * 16 = 3264 fits but 204 * 32 = 6528 does not, so 16
    // is the most it can be.
    for (int candidate = 1; candidate <= 32; candidate *= 2) {
        const int64 width = drawWidth * candidate;
        const int64 height = drawHeight * candidate;
        if (width > limit || height > limit)
            break;
        tileSize = candidate;
        // The size is accepted before this test: the search ends with the first one at which the
        // visible tiles, without the 3 extra, exceed optimizedSize in both directions. Larger
        // tiles would only cost buffer space.
        if (optimizedSize.width() < width - 3 * candidate && optimizedSize.height() < height - 3 * candidate)
            break;
    }
    if (tileSize == 0) {
        g_logger.traceError("reached max zoom out");
        return;
    }
    const Size drawDimension{int(drawWidth), int(drawHeight)};

    // Both the tile size and the tile count must qualify. 23 x 19 is 437 tiles: near at 32 pixels,
    // but mid at 16. Far and huge views give up the other floors, and whatever setViewMode or
    // setMultifloor chose is overwritten here.
    if (m_autoViewMode) {
        const int64 tiles = int64(visibleDimension.width()) * visibleDimension.height();
        if (tileSize >= 32 && tiles <= 1024) {
            m_viewMode = ViewModeNear;
            m_multifloor = true;
        } else if (tileSize >= 16 && tiles <= 4096) {
            m_viewMode = ViewModeMid;
            m_multifloor = true;
        } else if (tileSize >= 8 && tiles <= 16384) {
            m_viewMode = ViewModeFar;
            m_multifloor = false;
        } else {
            m_viewMode = ViewModeHuge;
            m_multifloor = false;
        }
    }

    m_visibleDimension = visibleDimension;
    m_drawDimension = drawDimension;
    m_tileSize = tileSize;
    // The grid cell the camera stands in. For 23 x 19 visible tiles the grid is 26 x 22 and the
    // cell is (12, 10): one spare column and row before the visible part and two after it, which
    // walking and move offsets scroll into.
    m_virtualCenterOffset = Point(int(drawDimension.width() * 0.5) - 1, int(drawDimension.height() * 0.5) - 1);
    m_visibleCenterOffset = m_virtualCenterOffset;
    m_optimizedSize = optimizedSize;
    if (m_frameBuffer && g_graphics.isOk())
        m_frameBuffer->resize(getFrameBufferSize());
    requestVisibleTilesCacheUpdate();
}

Position MapView::getCameraPosition()
{
    if (isFollowingCreature())
        return m_followingCreature->getPosition();
    return m_customCameraPosition;
}

// The range is narrower than the aware range by one tile on the left and top and by two on the
// right and bottom: 8 left and 9 right would both become 7. Other floors are never in range.
bool MapView::isInRange(const Position& pos)
{
    const Position camera = getCameraPosition();
    return camera.z == pos.z && camera.isInRange(pos, m_awareRange.left - 1, m_awareRange.right - 2,
                                                 m_awareRange.top - 1, m_awareRange.bottom - 2);
}

// Gives the top left buffer pixel of a tile. Each floor above the camera is drawn one tile further
// left and up: with the camera at (100, 100, 7) in cell (12, 10) and 32 pixel tiles, (100, 100, 6)
// lands at (11 * 32, 9 * 32) = (352, 288). cellPosition is the inverse and must change with it.
Point MapView::transformPositionTo2D(const Position& position, const Position& relativePosition) const
{
    const int dz = int(position.z) - int(relativePosition.z);
    return Point((m_virtualCenterOffset.x + position.x - relativePosition.x + dz) * m_tileSize,
                 (m_virtualCenterOffset.y + position.y - relativePosition.y + dz) * m_tileSize);
}

// Finds the uppermost floor to draw. A lock wins, then a single floor view takes the camera's
// floor; otherwise the search starts as high as allowed and comes down whenever a tile over the
// camera limits the view. An invalid camera gives floor 7.
int MapView::computeFirstVisibleFloor()
{
    int z;
    if (m_lockedFirstVisibleFloor != -1) {
        z = m_lockedFirstVisibleFloor;
    } else {
        z = GroundFloor;
        const Position camera = getCameraPosition();
        if (camera.isValid() && !m_multifloor) {
            z = camera.z;
        } else if (camera.isValid()) {
            const int cameraZ = camera.z;
            // At ground level or above, everything up to floor 0 may show. Below ground it is two
            // floors up at most and never the ground floor: a camera on 10 starts at 8, and one on
            // 8 also at 8.
            int first = cameraZ > GroundFloor ? std::max(cameraZ - 2, GroundFloor + 1) : 0;
            for (int dx = -1; dx <= 1 && first < cameraZ; ++dx) {
                for (int dy = -1; dy <= 1 && first < cameraZ; ++dy) {
                    const bool center = dx == 0 && dy == 0;
                    // The camera cell and its four orthogonal neighbours.
                    if (!center && std::abs(dx) == std::abs(dy))
                        continue;
                    const Position pos = camera.translated(dx, dy);
                    if (!center && !g_map.isLookPossible(pos))
                        continue;
                    const TilePtr& tile = g_map.getTile(pos);
                    const bool look = tile && tile->isLookPossible();
                    // Climbs two columns at once: the tiles straight above, and those one further
                    // right and down per floor, which are drawn over the same cell. From (100,
                    // 100, 7) that is (100, 100, 6) with (101, 101, 6), then (100, 100, 5) with
                    // (102, 102, 5).
                    int64 upperZ = pos.z, coveredX = pos.x, coveredY = pos.y, coveredZ = pos.z;
                    while (true) {
                        if (coveredX + 1 > 65535 || coveredY + 1 > 65535 || coveredZ - 1 < 0 || upperZ - 1 < 0)
                            break;
                        ++coveredX, ++coveredY, --coveredZ, --upperZ;
                        // Floors above the limit an earlier cell set cannot matter any more, so
                        // first only ever grows towards the camera's floor.
                        if (upperZ < first)
                            break;
                        const TilePtr& upper = g_map.getTile(Position(pos.x, pos.y, uint8(upperZ)));
                        if (upper && upper->limitsFloorsView(!look)) {
                            // The limiting tile's own floor is left out too: one on floor 5 makes
                            // 6 the first floor drawn.
                            first = int(upperZ) + 1;
                            break;
                        }
                        const TilePtr& covered = g_map.getTile(Position(int(coveredX), int(coveredY), uint8(coveredZ)));
                        if (covered && covered->limitsFloorsView(look)) {
                            first = int(coveredZ) + 1;
                            break;
                        }
                    }
                }
            }
            z = first;
        }
    }
    // A locked floor is stored as it was given, so it is brought into the map's range here.
    return std::clamp(z, 0, MaxZ);
}

// Finds the lowest floor to draw: the ground floor for a camera at or above it, otherwise two
// floors below the camera, so 8 gives 10. A lock below that pulls it down as well, since the last
// floor may not lie above the first.
int MapView::computeLastVisibleFloor()
{
    if (!m_multifloor)
        return computeFirstVisibleFloor();
    const Position camera = getCameraPosition();
    int z = GroundFloor;
    if (camera.isValid() && camera.z > GroundFloor)
        z = camera.z + 2;
    if (m_lockedFirstVisibleFloor != -1)
        z = std::max(m_lockedFirstVisibleFloor, z);
    return std::clamp(z, 0, MaxZ);
}

Position MapView::cellPosition(int ix, int iy, const Position& camera, int z) const
{
    const int64 x = int64(camera.x) + ix - m_virtualCenterOffset.x;
    const int64 y = int64(camera.y) + iy - m_virtualCenterOffset.y;
    // Undoes the shift of transformPositionTo2D: with the camera at (100, 100, 7) in cell (12,
    // 10), that cell shows (101, 101, 6) one floor up. The sums are made in 64 bits and checked
    // before they are narrowed to a position.
    const int64 n = int64(camera.z) - z;
    // A cell whose floor-shifted place lies off the map has no tile: keeping
    // it on the camera floor would list a tile of another floor here.
    if (x + n < 0 || y + n < 0 || x + n > 65535 || y + n > 65535 || z < 0 || z > MaxZ)
        return Position();
    return Position(int(x + n), int(y + n), uint8(z));
}

void MapView::considerCell(int ix, int iy, const Position& camera, int z, int start)
{
    if (m_updateTilesPos < start) {
        ++m_updateTilesPos;
        return;
    }
    const Position pos = cellPosition(ix, iy, camera, z);
    const TilePtr& tile = g_map.getTile(pos);
    if (!tile) {
        ++m_updateTilesPos;
        return;
    }
    // A tile with effects is listed even when it is completely covered, and even when it holds
    // nothing else. Walking creatures also keep an otherwise empty tile in the list.
    const bool hasEffects = !tile->getEffects().empty();
    if (tile->isEmpty() && !tile->hasWalkingCreatures() && !hasEffects)
        return;
    // Nothing lies above the first visible floor to cover a tile on it.
    if (!hasEffects && z > m_cachedFirstVisibleFloor && g_map.isCompletelyCovered(pos, m_cachedFirstVisibleFloor))
        return;
    m_cachedVisibleTiles.push_back(tile);
    ++m_updateTilesPos;
}

// Lists the grid's cells in rings from the camera's cell outwards, so that a huge view built in
// steps shows its middle first.
void MapView::buildSpiral()
{
    m_spiral.clear();
    const int w = m_drawDimension.width(), h = m_drawDimension.height();
    m_spiral.reserve(std::size_t(w) * std::size_t(h));
    const auto add = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            m_spiral.emplace_back(x, y);
    };
    add(w / 2 - 1, h / 2 - 1);
    for (int r = 0;; ++r) {
        // Each of the four sides adds k cells and leaves its last corner to the next side, so no
        // cell comes twice. In a grid 26 wide, ring 0 has x0 = 11 and k = 2 and surrounds cell 12
        // with 8 cells; add drops those outside the grid.
        const int k = 2 * (r + 1);
        const int x0 = w / 2 - 2 - r, y0 = h / 2 - 2 - r;
        for (int x = x0; x < x0 + k; ++x)
            add(x, y0);
        for (int y = y0; y < y0 + k; ++y)
            add(x0 + k, y);
        for (int x = x0 + 1; x <= x0 + k; ++x)
            add(x, y0 + k);
        for (int y = y0 + 1; y <= y0 + k; ++y)
            add(x0, y);
        // The ring in which both starts first go negative still holds the
        // last row and column of the grid.
        if (x0 < 0 && y0 < 0)
            break;
    }
}

// A start of 0 rebuilds everything; any other value carries on a huge view after that many cells.
// Resuming relies on the floors and m_spiral staying as they were, as the place is found by
// counting cells in the same order.
void MapView::updateVisibleTilesCache(int start)
{
    if (start == 0) {
        m_cachedFirstVisibleFloor = computeFirstVisibleFloor();
        m_cachedLastVisibleFloor = computeLastVisibleFloor();
        VALIDATE(m_cachedFirstVisibleFloor >= 0 && m_cachedLastVisibleFloor >= 0 && m_cachedFirstVisibleFloor <= MaxZ &&
                 m_cachedLastVisibleFloor <= MaxZ);
        if (m_cachedLastVisibleFloor < m_cachedFirstVisibleFloor)
            m_cachedLastVisibleFloor = m_cachedFirstVisibleFloor;
        m_cachedFloorCreatures.clear();
        m_cachedVisibleTiles.clear();
        m_mustDrawVisibleTiles = true;
        m_mustCleanFrameBuffer = true;
        m_mustUpdateVisibleTilesCache = false;
        m_updateTilesPos = 0;
    } else {
        // The tiles painted by earlier steps exist only in the frame buffer by now, so clearing it
        // would lose them.
        m_mustCleanFrameBuffer = false;
    }

    const Position camera = getCameraPosition();
    // With no valid camera a fresh rebuild ends with an empty list. A resumed one returns before
    // m_updateTilesPos is touched, so the next draw tries again from the same place.
    if (!camera.isValid())
        return;

    m_cachedVisibleTiles.clear();
    m_mustDrawVisibleTiles = true;
    m_updateTilesPos = 0;

    const int w = m_drawDimension.width(), h = m_drawDimension.height();
    bool stopped = false;
    if (m_viewMode == ViewModeHuge && (start == 0 || m_spiral.empty()))
        buildSpiral();
    // Lowest floor first, so that upper floors paint over lower ones. drawFrameBuffer goes through
    // the list once and depends on this order.
    for (int z = m_cachedLastVisibleFloor; z >= m_cachedFirstVisibleFloor && !stopped; --z) {
        if (m_viewMode != ViewModeHuge) {
            // Goes along the diagonals from the top left corner, so a tile comes after its left
            // and upper neighbours and may overlap them. In a grid 22 high, diagonal 30 starts at
            // column 9, row 21; the last diagonal is the bottom right cell alone.
            for (int d = 0; d <= w + h - 2; ++d) {
                // The diagonal's first cell lies inside the grid: its row is at most h - 1.
                int ix = std::max(d - (h - 1), 0), iy = d - ix;
                for (; iy >= 0 && ix < w; --iy, ++ix)
                    considerCell(ix, iy, camera, z, start);
            }
        } else {
            for (const Point& cell : m_spiral) {
                // Stops before the cell is counted, so the next step begins with this very cell.
                // As the test is for more than MaxTilesPerFrame, a step can list one tile above
                // that number.
                if (int(m_cachedVisibleTiles.size()) > MaxTilesPerFrame) {
                    stopped = true;
                    break;
                }
                if (m_updateTilesPos < start) {
                    ++m_updateTilesPos;
                    continue;
                }
                // Unlike considerCell this makes no cover test, as a huge view chosen by
                // updateGeometry has a single floor.
                const TilePtr& tile = g_map.getTile(cellPosition(cell.x, cell.y, camera, z));
                if (tile && (!tile->isEmpty() || tile->hasWalkingCreatures() || !tile->getEffects().empty()))
                    m_cachedVisibleTiles.push_back(tile);
                ++m_updateTilesPos;
            }
        }
    }
    if (!stopped) {
        // Zero tells draw that nothing is left to resume. The rings go too, and are built again
        // for the next rebuild.
        m_updateTilesPos = 0;
        m_spiral.clear();
    }

    // Only the near view draws names and bars. The list is taken at a rebuild and serves the draws
    // until the next one.
    if (start == 0 && m_viewMode == ViewModeNear)
        m_cachedFloorCreatures = g_map.getSightSpectators(camera);
}

// The part of the frame buffer to show: the visible tiles, shifted by walking and dragging, then
// cut around the middle to the target's proportions so that the picture is not stretched.
Rect MapView::getSourceRect(const Size& destSize)
{
    const float scale = m_tileSize / 32.0f;
    // The spare tiles before the visible part: (26 - 23 - 1) / 2 = 1 tile, or 32 pixels at full
    // size.
    Point offset(int((m_drawDimension.width() - m_visibleDimension.width() - 1) * 0.5) * m_tileSize,
                 int((m_drawDimension.height() - m_visibleDimension.height() - 1) * 0.5) * m_tileSize);
    if (isFollowingCreature()) {
        const Point walk = m_followingCreature->getWalkOffset();
        offset += Point(int(walk.x * scale), int(walk.y * scale));
    }
    if (m_moveOffset != Point(0, 0))
        offset += Point(int(m_moveOffset.x * scale), int(m_moveOffset.y * scale));

    const Size visible(m_visibleDimension.width() * m_tileSize, m_visibleDimension.height() * m_tileSize);
    Size size = visible;
    // Visible tiles of 736 x 608 pixels on a 1600 x 800 target would need a width of 1216, so the
    // height is cut instead, to 736 * 800 / 1600 = 368. An 800 x 800 target cuts the width to 608.
    // An empty target gets the whole visible part.
    if (destSize.width() > 0 && destSize.height() > 0) {
        const int64 w = int64(visible.height()) * destSize.width() / destSize.height();
        if (w <= visible.width())
            size = Size(int(w), visible.height());
        else
            size = Size(visible.width(), int(int64(visible.width()) * destSize.height() / destSize.width()));
    }
    const int left = int(std::floor((visible.width() - size.width()) * 0.5) + offset.x);
    const int top = int(std::floor((visible.height() - size.height()) * 0.5) + offset.y);
    return Rect(left, top, size.width(), size.height());
}

// Turns a point of the widget into a position on the camera's floor; what upper floors show at
// that point is not considered. Uses the same source rectangle as draw, so walking and dragging
// are allowed for.
Position MapView::getPosition(const Point& point, const Size& mapSize)
{
    const Position camera = getCameraPosition();
    if (!camera.isValid() || mapSize.width() <= 0 || mapSize.height() <= 0 || m_tileSize <= 0)
        return Position();
    const Rect src = getSourceRect(mapSize);
    const int fx = int((float(src.width()) / mapSize.width()) * point.x) + src.left();
    const int fy = int((float(src.height()) / mapSize.height()) * point.y) + src.top();
    // The grid is twice the centre plus 2, so the added terms come to minus the centre: with 32
    // pixel tiles, fx = 389 is cell 12, and 12 + 12 - 26 + 2 = 0 is the camera's own column.
    const int tx = int(float(fx) / m_tileSize) + m_visibleCenterOffset.x - m_drawDimension.width() + 2;
    const int ty = int(float(fy) / m_tileSize) + m_visibleCenterOffset.y - m_drawDimension.height() + 2;
    const int64 x = int64(camera.x) + tx, y = int64(camera.y) + ty;
    // Off either edge of the map there is no position: a wrapped sum would
    // name one at the far side.
    if (x < 0 || y < 0 || x > 65535 || y > 65535)
        return Position();
    const Position pos(int(x), int(y), camera.z);
    return pos.isValid() ? pos : Position();
}

// Collects drags at 32 pixels per tile, whatever the zoom, and turns whole tiles into camera
// steps. A total of 70 moves two tiles and keeps 6; -70 moves two back and keeps -6, as division
// and remainder both round towards zero.
void MapView::movePixels(int x, int y)
{
    m_moveOffset += Point(x, y);
    const int tilesX = m_moveOffset.x / 32;
    if (tilesX != 0) {
        m_customCameraPosition.x += tilesX;
        m_moveOffset.x %= 32;
        requestVisibleTilesCacheUpdate();
    }
    const int tilesY = m_moveOffset.y / 32;
    if (tilesY != 0) {
        m_customCameraPosition.y += tilesY;
        m_moveOffset.y %= 32;
        requestVisibleTilesCacheUpdate();
    }
}

void MapView::followCreature(const CreaturePtr& creature)
{
    m_follow = true;
    m_followingCreature = creature;
    requestVisibleTilesCacheUpdate();
}

void MapView::setCameraPosition(const Position& pos)
{
    m_follow = false;
    m_customCameraPosition = pos;
    requestVisibleTilesCacheUpdate();
}

// Takes -1 to release the lock. The last visible floor follows a lock that lies deeper.
void MapView::lockFirstVisibleFloor(int firstVisibleFloor)
{
    m_lockedFirstVisibleFloor = firstVisibleFloor;
    requestVisibleTilesCacheUpdate();
}

// Lasts only until the next updateGeometry while the auto view mode is on.
void MapView::setMultifloor(bool enable)
{
    m_multifloor = enable;
    requestVisibleTilesCacheUpdate();
}

// The auto view mode, if on, replaces this choice at the next change of the visible dimension.
void MapView::setViewMode(ViewMode viewMode)
{
    m_viewMode = viewMode;
    requestVisibleTilesCacheUpdate();
}

void MapView::setAutoViewMode(bool enable)
{
    m_autoViewMode = enable;
    // Chooses the mode at once; setVisibleDimension would return early on an unchanged size.
    // Turning auto mode off keeps the mode last chosen.
    if (enable)
        updateGeometry(m_visibleDimension, m_optimizedSize);
}

void MapView::setDrawFlags(int drawFlags)
{
    m_drawFlags = drawFlags;
    requestVisibleTilesCacheUpdate();
}

void MapView::setAnimated(bool animated)
{
    m_animated = animated;
    requestVisibleTilesCacheUpdate();
}

// Sets the offset as given, without carrying whole tiles into the camera position as movePixels
// does.
void MapView::setMoveOffset(const Point& offset)
{
    if (offset == m_moveOffset)
        return;
    m_moveOffset = offset;
    requestVisibleTilesCacheUpdate();
}

void MapView::setDrawLights(bool enable)
{
    if (enable == m_drawLights)
        return;
    // The light view exists only while lights are drawn. resetLightView gives a new one its size
    // and global light before its first use.
    m_lightView = enable ? LightViewPtr(new LightView) : nullptr;
    m_drawLights = enable;
}

void MapView::setShader(const PainterShaderProgramPtr& shader, float fadein, float fadeout)
{
    // A shader already in place or already on its way is left alone, so that repeated calls do not
    // restart its fade.
    if ((shader == m_shader && m_shaderSwitchDone) || (m_nextShader && shader == m_nextShader))
        return;
    // A fade-out needs a shader to fade: the old one stays in use until updateShaderFade swaps in
    // the next. Without one the switch is immediate and only the fade-in runs.
    if (fadeout > 0.0f && m_shader) {
        m_nextShader = shader;
        m_shaderSwitchDone = false;
    } else {
        m_shader = shader;
        m_nextShader = nullptr;
        m_shaderSwitchDone = true;
    }
    m_fadeStart = g_clock.millis();
    m_fadeInTime = fadein;
    m_fadeOutTime = fadeout;
}

// Called once per draw, and also carries out the pending switch. With a fade-out of 0.5 seconds,
// 200 ms give 1 - 0.2 / 0.5 = 0.6; once the value is below 0 the shaders change, the clock
// restarts and the fade-in begins from 0.
float MapView::updateShaderFade()
{
    float opacity = 1.0f;
    if (!m_shaderSwitchDone && m_fadeOutTime > 0.0f) {
        opacity = 1.0f - float(g_clock.millis() - m_fadeStart) / 1000.0f / m_fadeOutTime;
        if (opacity < 0.0f) {
            m_shader = m_nextShader;
            m_nextShader = nullptr;
            m_shaderSwitchDone = true;
            m_fadeStart = g_clock.millis();
        }
    }
    if (m_shaderSwitchDone && m_shader && m_fadeInTime > 0.0f)
        opacity = std::min(1.0f, float(g_clock.millis() - m_fadeStart) / 1000.0f / m_fadeInTime);
    return opacity;
}

void MapView::addWidget(const std::string& id, const UIWidgetPtr& widget, const Position& position, uint32 seconds,
                        const Point& offset, bool flag)
{
    if (!widget) {
        g_logger.traceWarning("no widget to attach");
        return;
    }
    // 0 stands for no end. A widget added at second 100 for 5 seconds gets 105 and is dropped from
    // 106 on, as the time must be past the expiry.
    const uint32 expiry = seconds > 0 ? secondsSinceEpoch() + seconds : 0;
    // An id already in the list keeps its old entry, and the new widget is not attached.
    m_attachedWidgets.try_emplace(id, AttachedWidget{widget, expiry, position, offset, flag});
}

UIWidgetPtr MapView::getWidgetById(const std::string& id) const
{
    const auto it = m_attachedWidgets.find(id);
    return it == m_attachedWidgets.end() ? nullptr : it->second.widget;
}

void MapView::destroyWidgets()
{
    // Destroying a widget may run scripts that change the list: work on a copy.
    const auto entries = std::move(m_attachedWidgets);
    // A moved-from map is valid but its contents are unspecified, so it is emptied before scripts
    // can reach it.
    m_attachedWidgets.clear();
    for (const auto& [id, entry] : entries) {
        if (entry.widget && !entry.widget->isDestroyed())
            entry.widget->destroy();
    }
}

void MapView::resetLightView(const Position& camera)
{
    if (!m_lightView)
        return;
    // Every pass, not only those that clear the picture: a huge view that
    // rebuilds in steps would otherwise pile up its sources frame after frame.
    m_lightView->reset();
    m_lightView->resize(getFrameBufferSize());
    Light light = m_lightView->getGlobalLight();
    const CreaturePtr& player = g_game.getLocalPlayer();
    if (player && player->isBlinded()) {
        // Blindness dims from the light view's current value by 5, but not below 40: 200 becomes
        // 195, and 42 becomes 40.
        light.color = 215;
        light.intensity = uint8(std::max(int(light.intensity) - 5, 40));
    } else {
        // Below ground, or with no valid camera, the map's light does not count and only the
        // ambient minimum below remains.
        light.intensity = camera.isValid() && camera.z <= GroundFloor ? g_map.getLight().intensity : 0;
    }
    // m_minimumAmbientLight is a share from 0 to 1, so 0.5 gives at least 127; above 1 the product
    // would no longer fit in 8 bits.
    light.intensity = uint8(std::max(int(light.intensity), int(m_minimumAmbientLight * 255)));
    m_lightView->setGlobalLight(light);
}

void MapView::drawFrameBuffer(const Position& camera, int drawFlags, float scaleFactor)
{
    const Size bufferSize = getFrameBufferSize();
    m_frameBuffer->bind();
    if (m_mustCleanFrameBuffer) {
        g_painter->setColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
        g_painter->drawFilledRect(Rect(0, 0, bufferSize.width(), bufferSize.height()));
    }
    resetLightView(camera);
    g_painter->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));

    LightView* lightView = m_lightView.get();
    const bool animate = drawFlags & Tile::DrawAnimations;
    // Effects are held back from the first pass and drawn at the end of their floor, over its
    // tiles, missiles and the player's projection.
    const int tileFlags = drawFlags & ~Tile::DrawEffects;
    const auto pixelOf = [&](const Position& pos) { return transformPositionTo2D(pos, camera); };
    const auto drawTile = [&](const TilePtr& tile, int flags) {
        const Position& pos = tile->getPosition();
        // Covered tiles are drawn without the light view, so they add no light to the scene.
        if (g_map.isCovered(pos, m_cachedFirstVisibleFloor))
            tile->draw(pixelOf(pos), scaleFactor, flags, Position(0, 0, 0), Point(0, 0), 0, nullptr);
        else
            tile->draw(pixelOf(pos), scaleFactor, flags, camera, m_virtualCenterOffset, m_tileSize, lightView);
    };

    // Runs on across all floors instead of searching the list for each. It relies on the tiles
    // being sorted from the lowest floor up: one out of order would stop it, and the rest would
    // not be drawn.
    std::size_t next = 0;
    for (int z = m_cachedLastVisibleFloor; z >= m_cachedFirstVisibleFloor; --z) {
        std::vector<TilePtr> effectTiles, groundTiles;
        for (; next < m_cachedVisibleTiles.size() && m_cachedVisibleTiles[next]->getPosition().z == z; ++next) {
            const TilePtr& tile = m_cachedVisibleTiles[next];
            if ((drawFlags & Tile::DrawEffects) && !tile->getEffects().empty())
                effectTiles.push_back(tile);
            if ((drawFlags & Tile::DrawCreatures) && tile->getGround())
                groundTiles.push_back(tile);
            drawTile(tile, tileFlags);
        }
        if (drawFlags & 0x80) {
            for (const MissilePtr& missile : g_map.getFloorMissiles(z))
                missile->draw(pixelOf(missile->getPosition()), scaleFactor, animate, lightView);
        }
        if (drawFlags & Tile::DrawCreatures) {
            // Waits until the whole floor is drawn, as tiles later in the list would otherwise
            // paint over the projection.
            for (const TilePtr& tile : groundTiles)
                tile->drawLocalPlayerProjection(pixelOf(tile->getPosition()), scaleFactor, animate);
        }
        if (drawFlags & Tile::DrawEffects) {
            for (const TilePtr& tile : effectTiles)
                drawTile(tile, Tile::DrawEffects | Tile::DrawAnimations);
        }
    }
    m_frameBuffer->release();
    m_mustDrawVisibleTiles = false;
}

void MapView::draw(const Rect& rect)
{
    // The tile list is brought up to date even when nothing can be drawn below. A requested
    // rebuild takes precedence over resuming, so a half-built huge view starts again.
    if (m_mustUpdateVisibleTilesCache)
        updateVisibleTilesCache(0);
    else if (m_updateTilesPos > 0)
        updateVisibleTilesCache(m_updateTilesPos);

    if (!g_graphics.isOk() || !g_painter || !rect.isValid())
        return;
    if (!m_frameBuffer)
        m_frameBuffer = g_framebuffers.createFrameBuffer();
    const Size bufferSize = getFrameBufferSize();
    if (bufferSize.width() <= 0 || bufferSize.height() <= 0)
        return;
    m_frameBuffer->resize(bufferSize);

    const float scaleFactor = m_tileSize / 32.0f;
    // A followed creature that left the map mid-frame still answers its last position.
    const Position camera = getCameraPosition();
    // The near view's 0xFF includes the 0x80 that drawFrameBuffer tests before it draws missiles.
    const int drawFlags = m_viewMode == ViewModeNear ? (0xFF | Tile::DrawAnimations) : (0x1F | Tile::DrawAnimations);

    drawFrameBuffer(camera, drawFlags, scaleFactor);

    const float opacity = updateShaderFade();

    const Rect src = getSourceRect(rect.size());
    const bool useShader =
        m_shader && g_painter->hasShaders() && g_graphics.shouldUseShaders() && m_viewMode == ViewModeNear;
    if (useShader) {
        const float fw = float(bufferSize.width()), fh = float(bufferSize.height());
        const Point center = src.center();
        m_shader->bind();
        m_shader->setUniformValue("u_MapCenterCoord", center.x / fw, 1.0f - center.y / fh);
        m_shader->setUniformValue("u_MapGlobalCoord", (camera.x - m_drawDimension.width() / 2) * m_tileSize / fh,
                                  (m_drawDimension.height() / 2 - camera.y) * m_tileSize / fh);
        m_shader->setUniformValue("u_MapZoom", scaleFactor);
        g_painter->setShaderProgram(m_shader);
    }

    g_painter->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    g_painter->setOpacity(opacity);
    glDisable(GL_BLEND);
    g_painter->drawTexturedRect(rect, m_frameBuffer->getTexture(), src);
    g_painter->resetShaderProgram();
    g_painter->setOpacity(1.0f);
    // Flushed before blending returns, so that whatever the painter still holds is drawn with
    // blending off.
    g_painter->flush();
    glEnable(GL_BLEND);

    // Everything that follows is placed relative to the camera; without one, only the picture
    // itself is shown.
    if (!camera.isValid())
        return;

    // Screen pixels per buffer pixel: a source of 736 x 608 on a target of 1472 x 1216 gives 2
    // both ways.
    const float hs = float(rect.width()) / src.width();
    const float vs = float(rect.height()) / src.height();
    const auto screenPoint = [&](const Position& pos) {
        const Point p = transformPositionTo2D(pos, camera);
        return Point(int((p.x - src.left()) * hs) + rect.left(), int((p.y - src.top()) * vs) + rect.top());
    };

    if (m_viewMode == ViewModeNear) {
        const int infoFlags = (m_drawNames ? Creature::DrawNames : 0) | (m_drawHealthBars ? Creature::DrawBars : 0);
        for (const CreaturePtr& creature : m_cachedFloorCreatures) {
            if (!creature->canBeSeen())
                continue;
            const Position& pos = creature->getPosition();
            const Point p = transformPositionTo2D(pos, camera);
            const PointF jump = creature->getJumpOffset() * scaleFactor;
            const Point drawOffset = creature->getDrawOffset();
            const Point displacement = creature->getDisplacement();
            // Half of a 32 pixel tile is added to aim at its middle. For the camera's own tile at
            // 384, a source starting at 32, no offsets and a scale of 2, that is (384 - 32 + 16) *
            // 2 = 736, the middle of a target 1472 wide.
            const Point point(int((p.x - src.left() + int((drawOffset.x + 16 - displacement.x) * scaleFactor) -
                                   int(std::round(jump.x))) *
                                  hs) +
                                  rect.left(),
                              int((p.y - src.top() + int((drawOffset.y - 2 - displacement.y) * scaleFactor) -
                                   int(std::round(jump.y))) *
                                  vs) +
                                  rect.top());
            creature->drawInformation(point, g_map.isCovered(pos, m_cachedFirstVisibleFloor), rect, infoFlags);
        }
    }

    // Comes after names and bars and before texts, so the lights cover the former and the latter
    // stay on top.
    if (m_drawLights && m_lightView)
        m_lightView->draw(rect, src);

    if (m_viewMode != ViewModeNear || !m_drawTexts)
        return;

    for (const StaticTextPtr& text : g_map.getStaticTexts()) {
        Position pos = text->getPosition();
        // A text tied to a creature moves with it, and falls back to its own position once the map
        // no longer finds that creature.
        if (text->getCid() != 0) {
            if (const CreaturePtr creature = g_map.getCreatureById(text->getCid()))
                pos = creature->getPosition();
        }
        // Only texts of mode 0 are limited to the camera's floor; those of other modes show from
        // any floor.
        if (pos.z != camera.z && text->getMessageMode() == 0)
            continue;
        text->drawText(screenPoint(pos), rect);
    }

    for (const TilePtr& tile : m_cachedVisibleTiles) {
        const Position& pos = tile->getPosition();
        if (g_map.isCovered(pos, m_cachedFirstVisibleFloor))
            continue;
        const std::vector<ItemPtr> items = tile->getItemsWithText();
        if (!items.empty()) {
            const Point p = transformPositionTo2D(pos, camera);
            // The 48 is taken off after scaling, so item texts stand the same number of screen
            // pixels above the tile at any zoom.
            const Point point(int((p.x - src.left()) * hs) + rect.left(),
                              int((p.y - src.top()) * vs - 48) + rect.top());
            for (const ItemPtr& item : items)
                item->drawText(point);
        }
        if (pos.z == camera.z && tile->getWidget())
            tile->getWidget()->move(screenPoint(pos).x, screenPoint(pos).y);
    }

    for (const AnimatedTextPtr& text : g_map.getAnimatedTexts()) {
        if (text->getPosition().z == camera.z)
            text->drawText(screenPoint(text->getPosition()), rect);
    }

    drawAttachedWidgets(camera, rect, src);
}

void MapView::drawAttachedWidgets(const Position& camera, const Rect& dest, const Rect& src)
{
    const float hs = float(dest.width()) / src.width();
    const float vs = float(dest.height()) / src.height();
    const uint32 now = secondsSinceEpoch();
    for (auto it = m_attachedWidgets.begin(); it != m_attachedWidgets.end();) {
        AttachedWidget& entry = it->second;
        if (!entry.widget || entry.widget->isDestroyed()) {
            ++it;
            continue;
        }
        // A widget out of view is only hidden and keeps its entry, so it appears again when its
        // position does.
        if (entry.position.z != camera.z || g_map.isCovered(entry.position, m_cachedFirstVisibleFloor)) {
            entry.widget->setVisible(false);
            ++it;
            continue;
        }
        if (entry.expiry != 0 && now > entry.expiry) {
            it = m_attachedWidgets.erase(it);
            continue;
        }
        const Point p = transformPositionTo2D(entry.position, camera);
        // The entry's offset is in buffer pixels and is scaled with the picture: 10 becomes 20 on
        // the screen at a scale of 2.
        entry.widget->move(int((entry.offset.x + p.x - src.left()) * hs) + dest.left(),
                           int((entry.offset.y + p.y - src.top()) * vs) + dest.top());
        entry.widget->setVisible(true);
        ++it;
    }
}
