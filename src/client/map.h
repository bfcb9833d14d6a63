#pragma once

#include "animatedtext.h"
#include "creature.h"
#include "declarations.h"
#include "effect.h"
#include "gamevalues.h"
#include "mapview.h"
#include "minimap.h"
#include "missile.h"
#include "statictext.h"
#include "tile.h"

#include <framework/core/filestream.h>
#include <framework/stdext/packed_storage.h>
#include <framework/util/color.h>
#include <framework/util/position.h>
#include <framework/util/size.h>

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// Positions in floor, row, column order, for maps keyed by position.
struct PositionOrder
{
    bool operator()(const Position& a, const Position& b) const
    {
        return std::tie(a.z, a.y, a.x) < std::tie(b.z, b.y, b.x);
    }
};
typedef std::map<Position, ItemPtr, PositionOrder> ItemsByPosition;

// The tiles of one 32 x 32 square of one floor.
class TileBlock
{
public:
    static constexpr int Size = 32;

    // Map coordinates of a valid position; the caller checks validity.
    static uint32 keyOf(const Position& pos) { return uint32(pos.y / Size) * 2048u + uint32(pos.x / Size); }
    static int slotOf(const Position& pos) { return (pos.x % Size) + (pos.y % Size) * Size; }

    // A new tile replaces whatever the slot held.
    const TilePtr& create(const Position& pos);
    const TilePtr& getOrCreate(const Position& pos);
    const TilePtr& get(const Position& pos) const { return m_tiles[slotOf(pos)]; }
    void remove(const Position& pos) { m_tiles[slotOf(pos)] = nullptr; }
    const std::array<TilePtr, Size * Size>& getTiles() const { return m_tiles; }
    bool isEmpty() const;

private:
    std::array<TilePtr, Size * Size> m_tiles;
};

// The part of the world the client knows (g_map): tiles of 16 floors in
// blocks, the creatures the server described, missiles, texts and effects
// that follow creatures. Every changed tile is told to the views and the
// minimaps that listen.
class Map
{
public:
    enum { MaxZ = 15, FloorCount = 16 };
    enum : uint32 { ZonesShownByDefault = 65 };

    static bool isValidTilePosition(const Position& pos)
    {
        // One unsigned comparison each also refuses negative coordinates.
        return uint32(pos.x) <= 65534u && uint32(pos.y) <= 65534u && pos.z <= MaxZ;
    }

    void addMapView(const MapViewPtr& mapView) { m_mapViews.push_back(mapView); }
    void removeMapView(const MapViewPtr& mapView);
    MapViewPtr getFirstMapView() const { return m_mapViews.empty() ? nullptr : m_mapViews.front(); }
    void addTileListener(const MinimapPtr& minimap) { m_tileListeners.push_back(minimap); }
    void removeTileListener(const MinimapPtr& minimap);
    void notifyTileUpdate(const Position& pos);

    void clean();
    void cleanDynamicThings();
    void cleanTexts();
    void cleanTile(const Position& pos);

    void addThing(const ThingPtr& thing, const Position& pos, int stackPos = -1);
    ThingPtr getThing(const Position& pos, int stackPos) const;
    bool removeThing(const ThingPtr& thing);
    bool removeThingByPos(const Position& pos, int stackPos);
    void colorizeThing(const ThingPtr& thing, const Color& color);
    void removeThingColor(const ThingPtr& thing) { colorizeThing(thing, Color(0, 0, 0, 0)); }

    // The null tile for a position that cannot hold one.
    const TilePtr& createTile(const Position& pos);
    const TilePtr& getOrCreateTile(const Position& pos);
    // Never creates: the null tile where there is none.
    const TilePtr& getTile(const Position& pos) const;
    // One floor, or all 16 for a negative floor.
    std::vector<TilePtr> getTiles(int floor = -1) const;

    void addCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32 id) const;
    void removeCreatureById(uint32 id);

    void setCentralPosition(const Position& pos);
    const Position& getCentralPosition() const { return m_centralPosition; }
    void setAwareRange(const AwareRange& range);
    const AwareRange& getAwareRange() const { return m_awareRange; }
    bool isAwareOfPosition(const Position& pos) const;
    void removeUnawareThings();

    std::vector<CreaturePtr> getSpectators(const Position& centerPos, bool multiFloor) const;
    std::vector<CreaturePtr> getSightSpectators(const Position& centerPos) const;
    std::vector<CreaturePtr> getSpectatorsInRange(const Position& centerPos, bool multiFloor, int xRange,
                                                  int yRange) const;
    std::vector<CreaturePtr> getSpectatorsInRangeEx(const Position& centerPos, bool multiFloor, int minXRange,
                                                    int maxXRange, int minYRange, int maxYRange) const;

    bool isLookPossible(const Position& pos) const;
    bool isCovered(const Position& pos, int firstFloor = 0) const;
    bool isCompletelyCovered(const Position& pos, int firstFloor = 0) const;
    // At most max matches, one entry a position.
    ItemsByPosition findItemsById(uint16 clientId, uint32 max) const;

    // Empty for a floor the map does not have.
    const std::vector<MissilePtr>& getFloorMissiles(int z) const;
    std::vector<AnimatedTextPtr> getAnimatedTexts() const { return m_animatedTexts; }
    std::vector<StaticTextPtr> getStaticTexts() const { return m_staticTexts; }
    const std::vector<EffectPtr>& getAttachedEffects() const { return m_attachedEffects; }

    void setShowZone(uint32 zone, bool show);
    void setShowZones(bool show);
    bool showZone(uint32 zone) const { return (m_zoneFlags & zone) == zone; }
    bool showZones() const { return m_zoneFlags != 0; }
    void setZoneColor(uint32 zone, const Color& color);
    Color getZoneColor(uint32 zone) const;
    void setZoneOpacity(float opacity) { m_zoneOpacity = opacity; }
    float getZoneOpacity() const { return m_zoneOpacity; }

    void setShowAnimations(bool show);
    bool isShowingAnimations() const { return m_animationFlags & 1; }
    void setForceShowAnimations(bool) {}
    bool isForcingAnimations() const { return true; }
    void beginGhostMode(float opacity);
    void endGhostMode();
    void debugEffects();

    void setLight(const Light& light) { m_light = light; }
    const Light& getLight() const { return m_light; }

    void setDescription(const std::string& description) { m_attribs.set(AttrDescription, description); }
    void clearDescriptions() { m_attribs.remove(AttrDescription); }
    std::vector<std::string> getDescriptions() const;
    void setSpawnFile(const std::string& file) { m_attribs.set(AttrSpawnFile, file); }
    std::string getSpawnFile() const { return m_attribs.get<std::string>(AttrSpawnFile); }
    void setHouseFile(const std::string& file) { m_attribs.set(AttrHouseFile, file); }
    std::string getHouseFile() const { return m_attribs.get<std::string>(AttrHouseFile); }
    void setWidth(uint16 width) { m_attribs.set(AttrWidth, width); }
    void setHeight(uint16 height) { m_attribs.set(AttrHeight, height); }
    Size getSize() const { return Size(m_attribs.get<uint16>(AttrWidth), m_attribs.get<uint16>(AttrHeight)); }

    // The map files (mapio.cpp). QZBM holds a whole map by server ids, QZCM
    // the client's cache of seen tiles by client ids. Failures are logged and
    // give false; what was read before an error stays in the map.
    bool loadQzbm(const std::string& fileName);
    bool saveQzbm(const std::string& fileName);
    bool loadQzcm(const std::string& fileName);
    bool saveQzcm(const std::string& fileName);
    // The readers and writers over a stream, for the loaders, fuzzing and
    // benchmarks; they throw stdext::exception. directory is where the
    // companion files named in a QZBM file lie, with its trailing "/".
    void readQzbm(const FileStreamPtr& fin, const std::string& directory);
    void writeQzbm(const FileStreamPtr& fout, const std::string& fileName);
    void readQzcm(const FileStreamPtr& fin);
    void writeQzcm(const FileStreamPtr& fout);
    const std::unordered_map<Position, std::string>& getWaypoints() const { return m_waypoints; }

private:
    enum : uint8 { AttrDescription = 1, AttrSpawnFile = 11, AttrHouseFile = 13, AttrWidth = 129, AttrHeight = 130 };

    void requestVisibleTilesCacheUpdate();
    bool addStaticText(const StaticTextPtr& text, const Position& pos);
    void addAnimatedText(const AnimatedTextPtr& text, const Position& pos);

    std::array<std::unordered_map<uint32, TileBlock>, FloorCount> m_tileBlocks;
    std::unordered_map<uint32, CreaturePtr> m_knownCreatures;
    std::array<std::vector<MissilePtr>, FloorCount> m_floorMissiles;
    std::vector<AnimatedTextPtr> m_animatedTexts;
    std::vector<StaticTextPtr> m_staticTexts;
    std::vector<MapViewPtr> m_mapViews;
    std::vector<MinimapPtr> m_tileListeners;
    std::unordered_map<Position, std::string> m_waypoints;
    MinimapPtr m_baseMinimap;
    uint8 m_animationFlags = 0;
    uint32 m_zoneFlags = 0;
    std::map<uint32, Color> m_zoneColors;
    float m_zoneOpacity = 0.0f;
    Light m_light;
    std::vector<EffectPtr> m_attachedEffects;
    Position m_centralPosition;
    stdext::packed_storage<uint8> m_attribs;
    AwareRange m_awareRange;
};

extern Map g_map;
