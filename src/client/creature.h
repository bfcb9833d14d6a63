#pragma once

#include "gamevalues.h"
#include "outfit.h"
#include "thing.h"

#include <framework/core/scheduledevent.h>
#include <framework/graphics/cachedtext.h>
#include <framework/graphics/declarations.h>
#include <framework/util/color.h>
#include <framework/util/direction.h>
#include <framework/util/rect.h>

#include <string>
#include <utility>
#include <vector>

// How a creature widget wants an outfit placed in its rectangle; the widget
// fills it in from its own settings.
struct OutfitPlacement
{
    float sizeAdjustment = 0.0f; // the reference size grows by this factor
    bool centered = false;       // centred in the rect instead of anchored at its bottom-right
    int marginTop = 0;           // lowers a centred outfit, raises an anchored one
};

// Every moving thing on the map: players, monsters, non-player characters and
// the player's own character. Holds what the server tells about it, the
// decorations that scripts and the protocol add, and the state of its step,
// dash and path walk. Almost every setter announces its change as a Lua event
// on the creature's own script fields, so the game's modules can follow it.
class Creature : public Thing
{
public:
    enum { DrawBars = 0x1000, DrawNames = 0x2000 };

    Creature();
    ~Creature() override;

    static CreaturePtr create() { return CreaturePtr(new Creature); }

    // --- Thing -----------------------------------------------------------
    void draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView = nullptr) override;
    void setId(uint32 id) override { m_id = id; }
    uint32 getId() override { return m_id; }
    bool isCreature() override { return true; }
    // Always the creature category, looked up by the outfit id.
    const ThingTypePtr& getThingType() override;
    ThingType* rawGetThingType() override;
    Point getDisplacement() override;
    // A mounted creature is placed by its mount's displacement.
    int getDisplacementX() override;
    int getDisplacementY() override;
    // The largest frame of the idle group over its layers and the drawn y
    // patterns (the base and each worn addon), facing south.
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0,
                     FrameGroupType group = FrameGroupIdle) override;
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    void onAppear() override;
    void onDisappear() override;

    // --- Overridden by the derived classes, in this order ---------------
    virtual void drawInformationExtra(const Point& point, bool useGray, const Rect& parentRect, const Rect& barRect,
                                      int drawFlags)
    {
    }
    virtual void setOutfit(const Outfit& outfit, bool resetAnimation = false);
    virtual void setQuillo(bool) {}
    virtual void setCamera(bool) {}
    virtual void walk(const Position& from, const Position& to);
    virtual void dashWalk(const Position& from, const Position& to);
    virtual void pathWalk(int duration, const std::vector<Point>& points);
    virtual void stopWalk();
    virtual bool isQuillo() { return false; }
    virtual bool isCamera() { return false; }
    virtual void onDeath();

    // --- What the local player answers (its own class); others say no ---
    virtual bool isBlinded() const { return false; }
    virtual int getVocation() const { return 0; }
    virtual bool hasTessilPassive() const { return false; }

    // --- State and events -------------------------------------------------
    void setName(const std::string& name);
    const std::string& getName() const { return m_name; }
    // What the name plate shows: the name, or a dummy's second text.
    const std::string& getShownName() const { return m_nameCache.getText(); }
    void setHealthPercent(uint8 percent);
    uint8 getHealthPercent() const { return m_healthPercent; }
    void setEnergyPercent(uint8 percent);
    uint8 getEnergyPercent() const { return m_energyPercent; }
    void setBarrierPercent(uint8 percent);
    uint8 getBarrierPercent() const { return m_barrierPercent; }
    void setLevel(uint16 level);
    uint16 getLevel() const { return m_level; }
    void setLevelHidden(bool hidden) { m_levelHidden = hidden; }
    bool isLevelHidden() const { return m_levelHidden; }
    // Directions 0..7 only; anything else is ignored.
    void setDirection(Dvk::Direction direction);
    Dvk::Direction getDirection() const { return m_direction; }
    void turn(Dvk::Direction direction);
    const Outfit& getOutfit() const { return m_outfit; }
    // Fades the tint over the duration; 0 or less sets it at once.
    void setOutfitColor(const Color& color, int duration);
    const Color& getOutfitColor() const { return m_outfitColor; }
    void setSpeed(uint16 speed);
    uint16 getSpeed() const { return m_speed; }
    void setBaseSpeed(double baseSpeed);
    double getBaseSpeed() const { return m_baseSpeed; }
    void setSkull(uint8 skull);
    uint8 getSkull() const { return m_skull; }
    void setShield(uint8 shield);
    uint8 getShield() const { return m_shield; }
    void setEmblem(uint8 emblem);
    uint8 getEmblem() const { return m_emblem; }
    void setIcon(uint8 icon);
    uint8 getIcon() const { return m_icon; }
    void setPvpRank(uint8 rank, bool flag);
    uint8 getPvpRank() const { return m_pvpRank; }
    void setHealthBarSkin(uint8 skin);
    uint8 getHealthBarSkin() const { return m_healthBarSkin; }
    void setRankedCrown(uint8 crown);
    uint8 getRankedCrown() const { return m_rankedCrown; }
    void setSupport(bool support);
    bool getSupport() const { return m_support; }
    void setPartyId(uint32 id) { m_partyId = id; }
    uint32 getPartyId() const { return m_partyId; }
    void notifyPartyChange();
    void setDirectionArrow(int angle);
    int getDirectionArrow() const { return m_directionArrow; }
    void setShowDirectionArrow(bool show) { m_showDirectionArrow = show; }
    bool isShowingDirectionArrow() const { return m_showDirectionArrow; }
    const Rect& getDirectionArrowRect() const { return m_directionArrowRect; }
    const TexturePtr& getDirectionArrowTexture() const { return m_directionArrowTexture; }
    void setBossBarColor(bool set) { m_bossBarColor = set; }
    bool getBossBarColor() const { return m_bossBarColor; }
    void setBossStatsBar(bool shown) { m_bossStatsBar = shown; }
    bool hasBossStatsBar() const { return m_bossStatsBar; }
    void setLevelDifferenceMark(bool set) { m_levelDifferenceMark = set; }
    void setBarStyle(uint8 style) { m_barStyle = style; }
    uint8 getBarStyle() const { return m_barStyle; }
    void setCustomHpBarImage(const std::string& image) { m_customHpBarImage = image; }
    void setCustomHpBarFont(const std::string& font) { m_customHpBarFont = font; }
    void setTagFont(const std::string& fontName);
    void setTagText(const std::string& text) { m_tagText.setText(text); }
    const std::string& getTagText() const { return m_tagText.getText(); }
    // The name plate and the tag as last drawn (texts and fonts).
    const CachedText& getNameCache() const { return m_nameCache; }
    const CachedText& getTagCache() const { return m_tagText; }
    void setDisconnected(bool disconnected) { m_disconnected = disconnected; }
    void setInteractionIcon(const std::string& icon) { m_interactionIcon = icon; }
    void setPassable(bool passable) { m_passable = passable; }
    bool isPassable() const { return m_passable; }
    void setCreatureValue(uint32 value) { m_creatureValue = value; }
    uint32 getCreatureValue() const { return m_creatureValue; }
    void setLight(const Light& light) { m_light = light; }
    const Light& getLight() const { return m_light; }
    void setInvisible(bool invisible) { m_invisible = invisible; }
    // The health-bar style message: 0 fills by health, 1 grey, 2 and above nothing.
    void setHealthBarStyle(uint8 fillMode, uint8 hideName)
    {
        m_healthBarFillMode = fillMode;
        m_hideName = hideName;
    }
    void setProgressBar(bool shown, uint8 percent, uint8 color, const Point& offset);

    void showStaticSquare(const Color& color);
    void hideStaticSquare();
    bool hasStaticSquare() const { return m_showStaticSquare; }
    const Color& getStaticSquareColor() const { return m_staticSquareColor; }
    void addTimedSquare(uint8 colorIndex);
    bool hasTimedSquare() const { return m_showTimedSquare; }

    void setShader(const std::string& name);
    const std::string& getShader() const { return m_shader; }
    void setTextureEffect(uint16 id, uint16 duration, const Light& light);
    uint16 getTextureEffectId() const { return m_textureEffectId; }
    const std::string& getTextureEffectPath() const { return m_textureEffectPath; }

    void setSkullTexture(const std::string& path);
    void setCrownTexture(const std::string& path);
    void setHpBarSkinTexture(const std::string& path);
    void setDirectionArrowTexture(const std::string& path);
    void setPvpIconTexture(const std::string& path);
    void setEmblemTexture(const std::string& path);
    void setIconTexture(const std::string& path);
    // blink: "true" blinks while there is a shield, "false" shows it steadily,
    // anything else names a second picture.
    void setShieldTexture(const std::string& path, const std::string& blink);
    bool isShowingShieldTexture() const { return m_showShieldTexture; }

    // Heights and durations of 0 or less are ignored, as is a jump in the air.
    void jump(float height, float duration);
    const PointF& getJumpOffset() const { return m_jumpOffset; }

    bool isRemoved() const { return m_removed; }
    bool isDead() const { return m_healthPercent == 0; }
    bool isInvisible() const;
    bool canBeSeen();

    // The creature-move message marks the next appearance as a walk or a dash.
    void allowAppearWalk() { m_allowAppearWalk = true; }
    void setDashPending() { m_dashPending = true; }

    // --- Walking ------------------------------------------------------------
    // The step's length in ms on the tile ahead in that direction (the last
    // step's destination without one); 0 for a speed below 1.
    int getStepDuration(bool ignoreDiagonal = false, Dvk::Direction direction = Dvk::InvalidDirection,
                        bool noRounding = false);
    void setSpeedFormula(double a, double b, double c);
    bool hasSpeedFormula() const { return m_speedA != -1 && m_speedB != -1 && m_speedC != -1; }
    double getSpeedFormula(int index) const { return index == 0 ? m_speedA : index == 1 ? m_speedB : m_speedC; }
    int getStepTicksLeft();
    int getStepProgress();
    ticks_t getWalkTicksElapsed() const;
    const Point& getWalkOffset() const { return m_walkOffset; }
    const Point& getDashOffset() const { return m_dashOffset; }
    const Point& getPathOffset() const { return m_pathOffset; }
    Point getDrawOffset();
    bool isWalking() const { return m_walking; }
    bool isDashing() const { return m_dashing; }
    bool isPathWalking() const { return m_pathWalking; }
    int getWalkedPixels() const { return m_walkedPixels; }
    int getWalkAnimationPhase() const { return m_walkAnimationPhase; }
    const TilePtr& getWalkingTile() const { return m_walkingTile; }
    const Position& getLastStepFromPosition() const { return m_lastStepFromPosition; }
    const Position& getLastStepToPosition() const { return m_lastStepToPosition; }
    Dvk::Direction getLastStepDirection() const { return m_lastStepDirection; }
    int getDashDirection() const { return m_dashDirection; }

    // --- Drawing --------------------------------------------------------------
    void drawInformation(const Point& point, bool useGray, const Rect& parentRect, int drawFlags);
    // Into a widget's rect, scaled so the outfit's reference size spans it.
    void drawOutfit(const Rect& destRect, bool resize, Dvk::Direction direction,
                    const OutfitPlacement* placement = nullptr);
    void internalDraw(Point dest, float scaleFactor, bool animateItem, Dvk::Direction direction);
    // (frame group, phase) of the type for this frame; (none, 0) without a type.
    std::pair<FrameGroupPtr, int> getFrameGroupAndPhase(ThingType* type, bool resetAnimation);

protected:
    virtual void updateWalkAnimation(int totalPixelsWalked);
    virtual void updateWalkOffset(int totalPixelsWalked);
    virtual void updateDashWalkOffset(int pixels);
    virtual void updatePathWalkOffset(int pixels);
    virtual void nextWalkUpdate();
    virtual void nextDashWalkUpdate();
    virtual void nextPathWalkUpdate();
    virtual void updateWalk();
    virtual void updateDashWalk();
    virtual void updatePathWalk();
    virtual void terminateWalk();
    virtual void terminateDashWalk();
    virtual void terminatePathWalk();
    void updateWalkingTile();
    void updateDashWalkingTile();

    // The outfit type, the null type for an id outside the table.
    ThingType* outfitType() const;
    ThingType* mountType() const;

    uint32 m_id = 0;
    std::string m_name;
    Outfit m_outfit;
    Dvk::Direction m_direction = Dvk::South;
    uint16 m_speed = 200;
    double m_baseSpeed = -1;
    double m_speedA = -1, m_speedB = -1, m_speedC = -1;
    uint16 m_level = 0;

private:
    void moveWalkingTile(const Point& offset);
    void leaveWalkingTile();
    void updateOutfitColor(const Color& start, const Color& target, int duration, ticks_t begin);
    void updateShield();
    void updateJump();
    void chooseTagForLevel();
    std::string hpBarPath(const std::string& style, const std::string& name) const;

    uint32 m_partyId = 0;
    uint8 m_healthPercent = 100;
    uint8 m_energyPercent = 0;
    uint8 m_barrierPercent = 0;
    bool m_levelHidden = false;
    bool m_bossStatsBar = false;
    bool m_bossBarColor = false;
    bool m_levelDifferenceMark = false;
    bool m_support = false;
    Light m_light;
    uint8 m_skull = 0, m_shield = 0, m_emblem = 0, m_icon = 0;
    uint8 m_pvpRank = 0;
    uint8 m_rankedCrown = 0, m_healthBarSkin = 0;
    uint8 m_barStyle = 0;
    uint8 m_healthBarFillMode = 0;
    uint8 m_hideName = 0;
    int m_directionArrow = 0;
    bool m_showDirectionArrow = false;
    Rect m_directionArrowRect;
    bool m_showShieldTexture = true;
    std::string m_shieldBlink;
    bool m_shieldBlinkRunning = false;
    bool m_disconnected = false;
    bool m_passable = false;
    uint32 m_creatureValue = 1000;
    CachedText m_tagText;
    std::string m_tagFontName = "creature-name-font-red";
    CachedText m_nameCache;
    bool m_showTimedSquare = false;
    Color m_timedSquareColor;
    bool m_showStaticSquare = false;
    Color m_staticSquareColor;
    Color m_informationColor;
    Color m_outfitColor;
    ScheduledEventPtr m_outfitColorEvent;
    std::string m_customHpBarImage, m_customHpBarFont;
    std::string m_interactionIcon;
    std::string m_shader;
    ticks_t m_shaderStart = 0;
    uint16 m_textureEffectId = 0;
    std::string m_textureEffectPath;
    Light m_textureEffectLight;
    ticks_t m_textureEffectStart = 0;
    uint16 m_textureEffectDuration = 0;
    ScheduledEventPtr m_textureEffectEvent;
    TexturePtr m_skullTexture, m_shieldTexture, m_shieldBlinkTexture, m_emblemTexture, m_iconTexture, m_pvpIconTexture,
        m_directionArrowTexture, m_hpBarSkinTexture, m_crownTexture, m_difficultyTexture;
    EffectPtr m_clippedEffect;
    float m_jumpHeight = 0, m_jumpDuration = 0;
    ticks_t m_jumpStart = 0;
    PointF m_jumpOffset;
    bool m_removed = true;
    Position m_oldPosition;
    EventPtr m_disappearEvent;
    bool m_invisible = false;
    bool m_allowAppearWalk = false;
    bool m_dashPending = false;
    bool m_resetAnimation = false;
    bool m_progressBarShown = false;
    uint8 m_progressBarPercent = 0;
    uint8 m_progressBarColor = 0;
    Point m_progressBarOffset;
    uint8 m_barFrame = 0;
    ticks_t m_barFrameTime = 0;

protected:
    // The walk state, for the local player's own stepping.
    // Step.
    bool m_walking = false;
    ticks_t m_walkStart = 0;
    bool m_walkTimerStopped = true;
    int m_walkedPixels = 0;
    Point m_walkOffset;
    Dvk::Direction m_lastStepDirection = Dvk::InvalidDirection;
    Position m_lastStepFromPosition, m_lastStepToPosition;
    Dvk::Direction m_walkTurnDirection = Dvk::InvalidDirection;
    TilePtr m_walkingTile;
    int m_walkAnimationPhase = 0;
    ticks_t m_footTime = 0;
    ScheduledEventPtr m_walkUpdateEvent, m_walkFinishEvent;
    // Dash.
    bool m_dashing = false;
    ticks_t m_dashStart = 0;
    int m_dashDirection = 0;
    int m_dashDistance = 1;
    Position m_dashFrom, m_dashTo;
    int m_dashWalkedPixels = 0;
    Point m_dashOffset;
    ScheduledEventPtr m_dashUpdateEvent;
    // Path walk.
    bool m_pathWalking = false;
    ticks_t m_pathStart = 0;
    int m_pathDuration = 0;
    std::vector<Point> m_pathPoints;
    int m_pathLength = 0;
    std::size_t m_pathSegment = 0;
    float m_segmentEnd = 0;
    int m_segmentStart = 0;
    float m_pathAngle = -1;
    int m_pathWalkedPixels = 0;
    Point m_pathOffset;
    ScheduledEventPtr m_pathUpdateEvent;
};
