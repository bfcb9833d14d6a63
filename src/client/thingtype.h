#pragma once

#include "const.h"
#include "declarations.h"
#include "gamevalues.h"

#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/qzml/declarations.h>
#include <framework/stdext/arena.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <array>
#include <bitset>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ByteReader;
class FileStream;
class LightView;

// What the item-type data file's layout depends on. Taken from g_game by
// current(); the readers take it as an argument, so they depend on nothing
// but their bytes.
struct DatFormat
{
    int clientVersion = 0;
    bool spriteIdsU32 = false;   // feature 18
    bool animations = false;     // feature 59
    bool creatureGroups = false; // feature 71

    static DatFormat current();
};

// The stored attribute code of a code read from the file at a client version.
uint8 translateThingAttr(uint8 fileCode, int clientVersion);

// One picture grid of a thing type: cells of 32 x 32 pixels, layers, x, y and
// z patterns and animation phases, with the sprite id of every cell, and the
// atlases drawing builds from it: one texture per phase holding every frame
// (layer and pattern combination), each frame's cell and the box of its
// visible pixels.
class FrameGroup : public LuaObject, public stdext::arena_object<FrameGroup>
{
public:
    enum { MaxSprites = 4096, MaxCellsPerSide = 32, MaxAtlasCells = 1024 };
    // A colour template's atlas keeps the picture and one mask per outfit part.
    enum { TemplateTextureLayers = 5 };

    FrameGroup();
    ~FrameGroup() override;

    // The atlas of a phase, built on first use; null for a phase outside the
    // group or one that does not fit an atlas.
    const TexturePtr& getTexture(int animationPhase);
    // max(cell width - offset x, cell height - offset y) of that frame; 0 for
    // a null type or arguments outside the group.
    int getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase);
    // The atlas size in cells for width x height cells and that many frames;
    // Size(0, 0) when they need more than 1024 cells or 32 a side.
    static Size getBestTextureDimension(int width, int height, int count);

    // 5 for a creature colour template, 1 for everything else.
    int getTextureLayers() const;
    int getFrameCount() const { return m_numPatternZ * m_numPatternX * getTextureLayers() * m_numPatternY; }
    // -1 when an argument lies outside the group.
    int getFrameIndex(int layer, int xPattern, int yPattern, int zPattern) const;

    // What the atlas of a built phase holds per frame; empty before.
    const std::vector<Rect>& getDrawnRects(int animationPhase) const;
    const std::vector<Rect>& getCellRects(int animationPhase) const;
    const std::vector<Point>& getOffsets(int animationPhase) const;

    // Reads the group's grid after its type byte. Zero or oversized
    // dimensions and more than 4096 sprites are refused with stdext::exception.
    void unserialize(uint16 id, ThingCategory category, ByteReader& fin, const DatFormat& format);

    FrameGroupType getType() const { return m_type; }
    void setType(FrameGroupType type) { m_type = type; }
    Size getSize() const { return Size(m_width, m_height); }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getRealSize() const { return m_realSize; }
    int getExactSize() const { return m_exactSize; }
    int getLayers() const { return m_layers; }
    int getNumPatternX() const { return m_numPatternX; }
    int getNumPatternY() const { return m_numPatternY; }
    int getNumPatternZ() const { return m_numPatternZ; }
    int getAnimationPhases() const { return m_animationPhases; }
    const AnimatorPtr& getAnimator() const { return m_animator; }
    std::span<const int> getSprites() const { return m_spritesIndex.span(); }
    // The sprite list's index of a cell; (w, h) count from the bottom-right.
    int getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern, int zPattern, int phase) const;

    ThingType* getThingType() const { return m_thingType; }
    void setThingType(ThingType* owner) { m_thingType = owner; }
    const std::string& getImage() const;
    void setImage(const std::string& image);

private:
    struct PhaseAtlas
    {
        bool built = false;
        TexturePtr texture;
        std::vector<Rect> drawnRects;
        std::vector<Rect> cellRects;
        std::vector<Point> offsets;
    };
    // The phase's atlas, built when missing; null for a phase outside the group.
    const PhaseAtlas* atlas(int animationPhase);
    void buildAtlas(int animationPhase, PhaseAtlas& atlas);
    // A custom picture that covers the atlas, or null (logged).
    ImagePtr customImage(const Size& atlasPixels) const;

    // What only a drawn group needs, made on first use: most of the groups
    // of a data file are never drawn in a session.
    struct Drawing
    {
        std::string image;
        std::vector<PhaseAtlas> atlases;
        // The sprite file the atlases were made from; a new one makes them anew.
        uint32 atlasSprites = 0;
    };
    Drawing& drawing();
    // The atlas of a phase when it was built; null before.
    const PhaseAtlas* builtAtlas(int animationPhase) const;

    // Every dimension of the file is a byte (the exact size is at most the
    // real size or 32), so a group stays small.
    FrameGroupType m_type = FrameGroupIdle;
    uint8 m_width = 0;
    uint8 m_height = 0;
    uint8 m_realSize = 0;
    uint8 m_exactSize = 0;
    uint8 m_layers = 0;
    uint8 m_numPatternX = 0;
    uint8 m_numPatternY = 0;
    uint8 m_numPatternZ = 0;
    uint8 m_animationPhases = 0;
    AnimatorPtr m_animator;
    stdext::arena_array<int> m_spritesIndex;
    // The owner holds the group, so the group only points back.
    ThingType* m_thingType = nullptr;
    std::unique_ptr<Drawing> m_drawing;
};

// The appearance of one item, creature outfit, effect or missile: its
// attributes and its frame groups. A new type is null (never read) until the
// data file fills it. The types of one data file share an arena (see
// readDat), so loading and dropping them makes no allocation per type.
class ThingType : public LuaObject, public stdext::arena_object<ThingType>
{
public:
    // Reads one record of the data file: its attributes up to 255, then its
    // frame groups. Throws stdext::exception on data it cannot read.
    void unserialize(uint16 id, ThingCategory category, ByteReader& fin, const DatFormat& format);
    // The same from the stream's position, which moves past what was read.
    void unserialize(uint16 id, ThingCategory category, FileStream& fin, const DatFormat& format);
    // Applies the overrides of one type's node of the overrides file.
    void unserializeQzml(const QZMLNodePtr& node);

    // Draws one frame so that its bottom-right cell covers the 32 x 32 pixels
    // at dest, shifted by the displacement, all scaled; with a light view the
    // type's light is placed at the frame's centre. Without a group the idle
    // group is drawn (creatures need theirs given). A missing group, phase,
    // frame or atlas draws nothing.
    void draw(const Point& dest, float scaleFactor, int layer, int xPattern, int yPattern, int zPattern,
              int animationPhase, LightView* lightView = nullptr, int16 offsetX = 0, int16 offsetY = 0,
              const FrameGroupPtr& group = nullptr);
    // Blits the sprites of phase 0 of the idle group, every layer, into the
    // image with the bottom-right cell at dest; no masks, no displacement.
    void drawToImage(const Point& dest, int xPattern, int yPattern, int zPattern, const ImagePtr& image);
    // The group's exact frame size; 0 without the group.
    int getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
                     FrameGroupType group = FrameGroupIdle);

    uint16 getId() const { return m_id; }
    ThingCategory getCategory() const { return m_category; }
    bool isNull() const { return m_null; }
    bool hasAttribute(uint8 attr) const { return m_attrs.test(attr); }
    // The stored value of a code with a uint16 payload (0, 8, 9, 28, 29, 32,
    // 34); 0 when absent.
    uint16 getValue(uint8 attr) const;

    uint16 getGroundSpeed() const { return getValue(ThingAttrGround); }
    uint16 getMaxTextLength() const;
    uint16 getMinimapColor() const { return getValue(ThingAttrMinimapColor); }
    uint16 getLensHelp() const { return getValue(ThingAttrLensHelp); }
    uint16 getClothSlot() const { return getValue(ThingAttrCloth); }
    int getElevation() const { return m_elevation; }
    const Point& getDisplacement() const { return m_displacement; }
    int getDisplacementX() const { return m_displacement.x; }
    int getDisplacementY() const { return m_displacement.y; }
    Light getLight() const;
    MarketData getMarketData() const;

    bool isGround() const { return hasAttribute(ThingAttrGround); }
    bool isGroundBorder() const { return hasAttribute(ThingAttrGroundBorder); }
    bool isOnBottom() const { return hasAttribute(ThingAttrOnBottom); }
    bool isOnTop() const { return hasAttribute(ThingAttrOnTop); }
    bool isContainer() const { return hasAttribute(ThingAttrContainer); }
    bool isStackable() const { return hasAttribute(ThingAttrStackable); }
    bool isForceUse() const { return hasAttribute(ThingAttrForceUse); }
    bool isMultiUse() const { return hasAttribute(ThingAttrMultiUse); }
    bool isWritable() const { return hasAttribute(ThingAttrWritable); }
    bool isChargeable() const { return hasAttribute(ThingAttrChargeable); }
    bool isWritableOnce() const { return hasAttribute(ThingAttrWritableOnce); }
    bool isFluidContainer() const { return hasAttribute(ThingAttrFluidContainer); }
    bool isSplash() const { return hasAttribute(ThingAttrSplash); }
    bool isNotWalkable() const { return hasAttribute(ThingAttrNotWalkable); }
    bool isNotMoveable() const { return hasAttribute(ThingAttrNotMoveable); }
    bool blockProjectile() const { return hasAttribute(ThingAttrBlockProjectile); }
    bool isNotPathable() const { return hasAttribute(ThingAttrNotPathable); }
    bool isPickupable() const { return hasAttribute(ThingAttrPickupable); }
    bool isHangable() const { return hasAttribute(ThingAttrHangable); }
    bool isHookSouth() const { return hasAttribute(ThingAttrHookSouth); }
    bool isHookEast() const { return hasAttribute(ThingAttrHookEast); }
    bool isRotateable() const { return hasAttribute(ThingAttrRotateable); }
    bool hasLight() const { return hasAttribute(ThingAttrLight); }
    bool isDontHide() const { return hasAttribute(ThingAttrDontHide); }
    bool isTranslucent() const { return hasAttribute(ThingAttrTranslucent); }
    bool hasDisplacement() const { return hasAttribute(ThingAttrDisplacement); }
    bool hasElevation() const { return hasAttribute(ThingAttrElevation); }
    bool isLyingCorpse() const { return hasAttribute(ThingAttrLyingCorpse); }
    bool isAnimateAlways() const { return hasAttribute(ThingAttrAnimateAlways); }
    bool hasMiniMapColor() const { return hasAttribute(ThingAttrMinimapColor); }
    bool hasLensHelp() const { return hasAttribute(ThingAttrLensHelp); }
    bool isFullGround() const { return hasAttribute(ThingAttrFullGround); }
    bool isIgnoreLook() const { return hasAttribute(ThingAttrIgnoreLook); }
    bool isCloth() const { return hasAttribute(ThingAttrCloth); }
    bool isMarketable() const { return hasAttribute(ThingAttrMarket); }

    // Per frame group; a type without the group gives zeros or nothing.
    FrameGroupPtr getFrameGroup(FrameGroupType type) const;
    // Indexed by FrameGroupType; null where the type has no such group.
    const std::array<FrameGroupPtr, FrameGroupTypeCount>& getFrameGroups() const { return m_frameGroups; }
    int getFrameGroupCount() const;
    Size getSize(FrameGroupType type) const;
    int getWidth(FrameGroupType type) const;
    int getHeight(FrameGroupType type) const;
    int getRealSize(FrameGroupType type) const;
    int getLayers(FrameGroupType type) const;
    int getNumPatternX(FrameGroupType type) const;
    int getNumPatternY(FrameGroupType type) const;
    int getNumPatternZ(FrameGroupType type) const;
    int getAnimationPhases(FrameGroupType type) const;
    std::vector<int> getSprites(FrameGroupType type) const;

    AnimatorPtr getIdleAnimator() const;
    // The current phase's length in ms; 500 without an idle animator.
    int getCurrentPhaseDuration() const;

    float getOpacity() const { return m_opacity; }
    const std::string& getImage() const { return extras().image; }
    // The effect drawn over a creature facing that way; diagonals count as west.
    uint16 getClippedEffect(int direction) const;
    const Point& getClippedEffectOffset() const { return extras().clippedEffectOffset; }
    const Point& getHealthBarOffset() const { return extras().healthBarOffset; }
    const Point& getNameOffset() const { return extras().nameOffset; }
    const Point& getBadgeHealthBarOffset() const { return extras().badgeHealthBarOffset; }
    const Point& getBadgeNameOffset() const { return extras().badgeNameOffset; }

    int getCooldownDuration() const { return extras().cooldownDuration; }
    void setCooldownDuration(int ms) { editExtras().cooldownDuration = ms; }
    int64 getCooldownEnd() const { return extras().cooldownEnd; }
    void setCooldownEnd(int64 msSinceEpoch) { editExtras().cooldownEnd = msSinceEpoch; }
    bool getDrawCooldownBg() const { return extras().drawCooldownBg; }
    void setDrawCooldownBg(bool draw) { editExtras().drawCooldownBg = draw; }
    const std::string& getCooldownGroup() const { return extras().cooldownGroup; }
    void setCooldownGroup(const std::string& group) { editExtras().cooldownGroup = group; }

private:
    // What overrides and scripts set on a few types, apart from what the data
    // file gives every type, so that tens of thousands of types stay small.
    struct Extras
    {
        std::string image;
        int cooldownDuration = 0;
        int64 cooldownEnd = 0;
        bool drawCooldownBg = false;
        std::string cooldownGroup;
        // North, east, south and west; 0 where none is set.
        std::array<uint16, 4> clippedEffects{};
        Point clippedEffectOffset;
        Point healthBarOffset;
        Point nameOffset;
        Point badgeHealthBarOffset;
        Point badgeNameOffset;
    };
    static const Extras s_noExtras;
    const Extras& extras() const { return m_extras ? *m_extras : s_noExtras; }
    Extras& editExtras();

    // Reads the payload of one stored attribute code and keeps its value.
    void readAttribute(uint8 attr, ByteReader& fin, const DatFormat& format);
    void setValue(uint8 attr, uint16 value);

    ThingCategory m_category = ThingInvalidCategory;
    uint16 m_id = 0;
    bool m_null = true;
    // Which codes are present; a flag needs nothing more. The few codes with
    // a value keep it beside, so loading tens of thousands of types makes no
    // allocation per attribute.
    std::bitset<256> m_attrs;
    std::array<uint16, 7> m_values{};
    Light m_light;
    MarketData m_market;
    std::array<FrameGroupPtr, FrameGroupTypeCount> m_frameGroups;

    Point m_displacement;
    int m_elevation = 0;
    float m_opacity = 1.0f;
    std::unique_ptr<Extras> m_extras;
};
