/*
 * Keeps a creature's client-side state and turns its position changes into movement on screen.
 * Many setters store a value and then report it to Lua. Map changes arrive through onDisappear and
 * onAppear, which together tell a step, a dash, a longer move and a real departure apart. Walks,
 * dashes and paths share one pattern: a start method fills the state, a next...Update method
 * cancels the pending event, runs one update and schedules another, and a terminate method clears
 * up. Pixel progress comes from elapsed time, not from the number of updates, so a late event
 * makes the creature catch up. Walks and dashes share m_walkingTile.
 */
#include "creature.h"
#include "effect.h"
#include "game.h"
#include "gamevaluecasts.h"
#include "map.h"
#include "thingtype.h"
#include "thingtypemanager.h"
#include "tile.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/graphics/texturemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// InvalidDirection serves as the "none" value for steps and pending turns, and this range test is
// what filters it out. It relies on the eight directions being consecutive in the enum.
bool isValidDirection(Dvk::Direction direction)
{
    return direction >= Dvk::North && direction <= Dvk::NorthWest;
}

// Relies on the four diagonals being the last consecutive block of the directions, from NorthEast
// to NorthWest.
bool isDiagonal(Dvk::Direction direction)
{
    return direction >= Dvk::NorthEast && direction <= Dvk::NorthWest;
}

// An empty path means "no texture", so the texture setters below clear an icon when they are given
// one, without asking the texture manager.
TexturePtr textureOrNone(const std::string& path)
{
    return path.empty() ? nullptr : g_textures.getTexture(path);
}

// The limits are tested from the top down, so the first match wins: 61 still gives (80, 161, 80),
// while 60 falls through to (161, 161, 0). The order of the tests must stay descending.
Color healthColor(int percent)
{
    if (percent >= 93)
        return Color(0, 188, 0);
    if (percent >= 61)
        return Color(80, 161, 80);
    if (percent >= 31)
        return Color(161, 161, 0);
    if (percent >= 9)
        return Color(191, 10, 10);
    if (percent >= 4)
        return Color(145, 15, 15);
    return Color(133, 12, 12);
}

} // namespace

Creature::Creature() = default;

Creature::~Creature()
{
    // Pending events hold a reference to the creature, so none is left here
    // but those already run or canceled.
}

// --- Thing -------------------------------------------------------------------

const ThingTypePtr& Creature::getThingType()
{
    // The range is checked before the id is narrowed to uint16. Without that, 65536 would wrap to
    // 0 and pick the type of another id.
    const int id = m_outfit.getId();
    if (id < 0 || id > 0xFFFF)
        return g_things.getNullThingType();
    return g_things.getThingType(uint16(id), ThingCategoryCreature);
}

ThingType* Creature::rawGetThingType()
{
    return outfitType();
}

// The raw-pointer twin of getThingType(), with the same range check. Callers here use the result
// without a null test, so both paths have to yield an object; an id out of range gets the null
// thing type.
ThingType* Creature::outfitType() const
{
    const int id = m_outfit.getId();
    if (id < 0 || id > 0xFFFF)
        return g_things.getNullThingType().get();
    return g_things.rawGetThingType(uint16(id), ThingCategoryCreature);
}

// Unlike outfitType(), this answers nullptr when there is no usable mount (id 0, out of range or
// unknown to the loaded things), so callers must test the result.
ThingType* Creature::mountType() const
{
    const int id = m_outfit.getMount();
    if (id <= 0 || id > 0xFFFF || !g_things.isValidDatId(uint16(id), ThingCategoryCreature))
        return nullptr;
    return g_things.rawGetThingType(uint16(id), ThingCategoryCreature);
}

// Leaves the mount out of account. getDisplacementX() and getDisplacementY() are the ones that let
// a mount's displacement replace the outfit's.
Point Creature::getDisplacement()
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return Point(8, 8);
    if (m_outfit.getCategory() == ThingCategoryItem)
        return Point(0, 0);
    return outfitType()->getDisplacement();
}

// A mounted creature is placed by its mount. If the mount's type can't be found, the rider's own
// displacement is used, as if there were no mount.
int Creature::getDisplacementX()
{
    if (m_outfit.getCategory() == ThingCategoryCreature && m_outfit.getMount() != 0)
        if (ThingType* mount = mountType())
            return mount->getDisplacementX();
    return getDisplacement().x;
}

int Creature::getDisplacementY()
{
    if (m_outfit.getCategory() == ThingCategoryCreature && m_outfit.getMount() != 0)
        if (ThingType* mount = mountType())
            return mount->getDisplacementY();
    return getDisplacement().y;
}

// Ignores its arguments and measures the current outfit in a fixed pose: idle group, facing south,
// first frame. The result is the largest size over all layers and the addons being worn.
int Creature::getExactSize(int, int, int, int, int, FrameGroupType)
{
    ThingType* type = outfitType();
    const FrameGroupPtr group = type->getFrameGroup(FrameGroupIdle);
    if (!group)
        return 0;
    // Each index is checked against the group's counts by the group itself,
    // which answers 0 outside them.
    const int zPattern = m_outfit.getMount() != 0 ? std::min(1, group->getNumPatternZ() - 1) : 0;
    // Groups with fewer directions than South needs fall back to their last X pattern.
    const int xPattern = std::min(int(Dvk::South), group->getNumPatternX() - 1);
    int size = 0;
    for (int layer = 0; layer < group->getLayers(); ++layer) {
        for (int yPattern = 0; yPattern < group->getNumPatternY(); ++yPattern) {
            // Y pattern 0 is the body and is always measured; pattern n stands for addon bit n -
            // 1. With addons = 2, pattern 1 is skipped (2 & 1 is 0) and pattern 2 is measured (2 &
            // 2 is not).
            if (yPattern > 0 && !(m_outfit.getAddons() & (1 << (yPattern - 1))))
                continue;
            size = std::max(size, group->getExactSize(layer, xPattern, yPattern, zPattern, 0));
        }
    }
    return size;
}

void Creature::onPositionChange(const Position& newPos, const Position& oldPos)
{
    callLuaField("onPositionChange", newPos, oldPos);
}

void Creature::onAppear()
{
    // The creature came back before the event queued by onDisappear() ran, so it only moved. Left
    // pending, that event would mark it as removed and wipe its position.
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent = nullptr;
    }

    const Position& p = m_position;
    const Position& o = m_oldPosition;
    // The order of the cases matters. A creature that had really gone appears afresh, even if it
    // is next to its old position; only then are a neighboring step on the same floor, a dash and
    // finally any other change of position considered.
    if (m_removed) {
        stopWalk();
        m_removed = false;
        callLuaField("onAppear");
    } else if ((p != o && o.isInRange(p, 1, 1) && o.z == p.z) || m_allowAppearWalk) {
        m_allowAppearWalk = false;
        // A copy, because o refers to m_oldPosition, and the callback must get the same start as
        // walk() even if the member changes in between.
        const Position from = o;
        walk(from, p);
        callLuaField("onWalk", from, p);
    } else if (p != o && m_dashPending) {
        m_dashPending = false;
        dashWalk(o, p);
    } else if (p != o) {
        // Any other move is shown as a jump from place to place: the step in progress is dropped
        // and Lua sees a disappearance, with true as its argument, followed by an appearance.
        stopWalk();
        callLuaField("onDisappear", true);
        callLuaField("onAppear");
    }
}

void Creature::onDisappear()
{
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent = nullptr;
    }

    if (const TilePtr& tile = g_map.getTile(m_oldPosition))
        if (const EffectPtr effect = tile->getEffect(893))
            g_map.removeThing(effect);

    // Remembers where the creature stood, so that a following onAppear() can compare it with the
    // new position.
    m_oldPosition = m_position;

    // A move is a removal and an addition in one message: only a creature
    // that is not added again before the next poll has really gone.
    const CreaturePtr self(this);
    // The callback runs before the position is reset, so Lua can still read where the creature was
    // last seen. The local player keeps its position. m_removed makes the next onAppear() treat
    // the creature as new.
    m_disappearEvent = g_dispatcher.addEvent([self] {
        self->m_disappearEvent = nullptr;
        if (g_game.getAttackingCreature() == self)
            g_game.cancelAttackAndFollow();
        self->m_removed = true;
        self->stopWalk();
        self->callLuaField("onDisappear");
        if (!self->isLocalPlayer())
            self->setPosition(Position());
        self->m_oldPosition = Position();
    });
}

// --- State and events --------------------------------------------------------

void Creature::setName(const std::string& name)
{
    // Dummies carry their statistics in the name. "Dummy Player 3|Total: 50" splits into two
    // parts: the first goes to m_name and the second becomes the drawn text. With any other number
    // of parts the whole name is kept and a zeroed statistics text is drawn.
    const bool dummyMonster = isMonster() && name.starts_with("Dummy Monster");
    const bool dummyPlayer = isPlayer() && name.starts_with("Dummy Player");
    if (!dummyMonster && !dummyPlayer) {
        m_name = name;
        m_nameCache.setText(name);
        return;
    }
    const std::vector<std::string> parts = stdext::split(name, "|");
    if (parts.size() == 2) {
        m_name = parts[0];
        m_nameCache.setText(parts[1]);
    } else {
        m_name = name;
        m_nameCache.setText("Last Hit: 0\nDPS: 0\nTotal: 0");
    }
    // Cuts numbered dummy players back to the common name, so "Dummy Player 3" becomes "Dummy
    // Player". The cast to unsigned char is needed because std::isdigit is undefined for negative
    // char values.
    if (dummyPlayer && !m_name.empty() && std::isdigit(static_cast<unsigned char>(m_name.back())))
        m_name = "Dummy Player";
}

// The color and value are updated before Lua is told, so the callback sees the new state. Each
// report of 0 percent also calls onDeath(), after the health callback.
void Creature::setHealthPercent(uint8 percent)
{
    const uint8 old = m_healthPercent;
    m_healthPercent = percent;
    m_informationColor = healthColor(percent);
    callLuaField("onHealthPercentChange", int(percent), int(old));
    if (percent == 0)
        onDeath();
}

void Creature::setEnergyPercent(uint8 percent)
{
    const uint8 old = m_energyPercent;
    m_energyPercent = percent;
    callLuaField("onEnergyPercentChange", int(percent), int(old));
}

void Creature::setBarrierPercent(uint8 percent)
{
    const uint8 old = m_barrierPercent;
    m_barrierPercent = percent;
    callLuaField("onBarrierChange", int(percent), int(old));
}

void Creature::setLevel(uint16 level)
{
    m_level = level;
    if (isMonster())
        chooseTagForLevel();
}

// Colors the level tag by how far the creature is above the local player. Both a fixed gap and a
// ratio must be exceeded: the gap decides at low levels, the ratio at high ones. For a player of
// level 10, level 25 is yellow (over 20 and 14) but not red (not over 30). For level 100, red
// starts above 180. Without a local player the comparison is against 0.
void Creature::chooseTagForLevel()
{
    if (m_level == 0 || m_levelHidden) {
        m_tagText.setText("");
        return;
    }
    const CreaturePtr& local = g_game.getLocalPlayer();
    const double own = local ? local->getLevel() : 0;
    std::string font = "creature-name-font-green";
    if (m_level > own + 20 && m_level > own * 1.8)
        font = "creature-name-font-red";
    else if (m_level > own + 10 && m_level > own * 1.4)
        font = "creature-name-font-yellow";
    // Replaces whatever font setTagFont() chose earlier.
    m_tagFontName = font;
    m_tagText.setText("[" + std::to_string(m_level) + "]");
}

void Creature::onDeath()
{
    callLuaField("onDeath");
}

// Changes the facing silently and ignores invalid values. turn() is the variant that waits for a
// step to end and tells Lua.
void Creature::setDirection(Dvk::Direction direction)
{
    if (isValidDirection(direction))
        m_direction = direction;
}

void Creature::turn(Dvk::Direction direction)
{
    if (!isValidDirection(direction))
        return;
    // A turn asked for during a step shows when the step ends.
    if (m_walking) {
        m_walkTurnDirection = direction;
        return;
    }
    m_direction = direction;
    callLuaField("onInPlaceDirectionChange", int(direction));
}

void Creature::setOutfit(const Outfit& outfit, bool resetAnimation)
{
    // Copied before the assignment, since the callback gets both the new and the old outfit.
    const Outfit old = m_outfit;
    m_outfit = outfit;
    if (resetAnimation) {
        m_walkAnimationPhase = 0;
        m_resetAnimation = true;
    }
    callLuaField("onOutfitChange", m_outfit, old);
}

// Fades from the color shown now, even if that is halfway through an earlier fade. The earlier
// fade's event has to be canceled first, or two chains would write m_outfitColor in turn.
void Creature::setOutfitColor(const Color& color, int duration)
{
    if (m_outfitColorEvent) {
        m_outfitColorEvent->cancel();
        m_outfitColorEvent = nullptr;
    }
    if (duration <= 0) {
        m_outfitColor = color;
        return;
    }
    updateOutfitColor(m_outfitColor, color, duration, g_clock.millis());
}

// Mixes start and target by the share of time passed and runs again every 100 ms. With a duration
// of 250 and prompt events, the shares are 0, 0.4 and 0.8, and the update at 300 ms sets the exact
// target and ends the chain.
void Creature::updateOutfitColor(const Color& start, const Color& target, int duration, ticks_t begin)
{
    const ticks_t elapsed = g_clock.millis() - begin;
    if (elapsed >= duration) {
        m_outfitColor = target;
        m_outfitColorEvent = nullptr;
        return;
    }
    const float f = float(elapsed) / float(duration);
    m_outfitColor = Color(start.rF() + (target.rF() - start.rF()) * f, start.gF() + (target.gF() - start.gF()) * f,
                          start.bF() + (target.bF() - start.bF()) * f, start.aF() + (target.aF() - start.aF()) * f);
    const CreaturePtr self(this);
    m_outfitColorEvent = g_dispatcher.scheduleEvent(
        [self, start, target, duration, begin] { self->updateOutfitColor(start, target, duration, begin); }, 100);
}

// nextWalkUpdate() recomputes the step's length and replaces the pending event, so the interval
// changes too. At speed 0 the step has no length and ends right here.
void Creature::setSpeed(uint16 speed)
{
    const uint16 old = m_speed;
    m_speed = speed;
    // The step in progress continues at the new pace.
    if (m_walking)
        nextWalkUpdate();
    callLuaField("onSpeedChange", int(speed), int(old));
}

void Creature::setBaseSpeed(double baseSpeed)
{
    // Only a real change is reported, unlike the other setters here that call Lua on every call.
    if (m_baseSpeed == baseSpeed)
        return;
    const double old = m_baseSpeed;
    m_baseSpeed = baseSpeed;
    callLuaField("onBaseSpeedChange", baseSpeed, old);
}

void Creature::setSkull(uint8 skull)
{
    m_skull = skull;
    callLuaField("onSkullChange", int(skull));
}

void Creature::setShield(uint8 shield)
{
    m_shield = shield;
    callLuaField("onShieldChange", int(shield));
}

void Creature::setEmblem(uint8 emblem)
{
    m_emblem = emblem;
    callLuaField("onEmblemChange", int(emblem));
}

void Creature::setIcon(uint8 icon)
{
    m_icon = icon;
    callLuaField("onIconChange", int(icon));
}

void Creature::setPvpRank(uint8 rank, bool flag)
{
    m_pvpRank = rank;
    callLuaField("onPvpRankChange", int(rank), flag);
}

void Creature::setHealthBarSkin(uint8 skin)
{
    m_healthBarSkin = skin;
    callLuaField("onHealthBarSkinChange", int(skin));
}

void Creature::setRankedCrown(uint8 crown)
{
    m_rankedCrown = crown;
    callLuaField("onCrownSkinChange", int(crown));
}

void Creature::setSupport(bool support)
{
    m_support = support;
    callLuaField("onIsSupportChange", support);
}

void Creature::notifyPartyChange()
{
    callLuaField("onPartyChange", m_partyId);
}

void Creature::setDirectionArrow(int angle)
{
    m_directionArrow = angle;
    callLuaField("onDirectionArrowChange", angle);
}

void Creature::setTagFont(const std::string& fontName)
{
    m_tagFontName = fontName;
}

void Creature::setProgressBar(bool shown, uint8 percent, uint8 color, const Point& offset)
{
    m_progressBarShown = shown;
    m_progressBarPercent = percent;
    m_progressBarColor = color;
    m_progressBarOffset = offset;
}

void Creature::showStaticSquare(const Color& color)
{
    m_showStaticSquare = true;
    m_staticSquareColor = color;
}

void Creature::hideStaticSquare()
{
    m_showStaticSquare = false;
    callLuaField("onHideStaticSquare");
}

void Creature::addTimedSquare(uint8 colorIndex)
{
    m_showTimedSquare = true;
    m_timedSquareColor = Color::from8bit(colorIndex);
    // Every square hides a second after it was asked for, whatever came later.
    const CreaturePtr self(this);
    g_dispatcher.scheduleEvent([self] { self->m_showTimedSquare = false; }, 1000);
}

// Setting the same name again still restarts the shader's time.
void Creature::setShader(const std::string& name)
{
    m_shader = name;
    m_shaderStart = g_clock.millis();
}

void Creature::setTextureEffect(uint16 id, uint16 duration, const Light& light)
{
    // The old timer goes first; otherwise it would remove the effect that is about to be set. Id 0
    // means "no effect" and is also how the timer ends one.
    if (m_textureEffectEvent) {
        m_textureEffectEvent->cancel();
        m_textureEffectEvent = nullptr;
    }
    if (id == 0) {
        m_textureEffectId = 0;
        m_textureEffectPath.clear();
        m_textureEffectLight = light;
        m_textureEffectDuration = 0;
        m_textureEffectStart = 0;
        return;
    }
    const std::string path = "/images/game/textureeffects/" + std::to_string(id);
    m_textureEffectId = id;
    const TexturePtr texture = g_textures.getTexture(path);
    if (!texture || texture == g_textures.getEmptyTexture()) {
        g_logger.error(stdext::format("TextureEffect with id %d does not exist. File path: %s", id, path));
        m_textureEffectPath.clear();
        return;
    }
    m_textureEffectPath = path;
    m_textureEffectLight = light;
    m_textureEffectDuration = duration;
    m_textureEffectStart = g_clock.millis();
    // Found again by id: a creature the map has forgotten keeps nothing alive.
    const uint32 creatureId = m_id;
    m_textureEffectEvent = g_dispatcher.scheduleEvent(
        [creatureId] {
            if (const CreaturePtr creature = g_map.getCreatureById(creatureId)) {
                // The running event lets go of its own pointer first, so the call below doesn't
                // try to cancel it.
                creature->m_textureEffectEvent = nullptr;
                creature->setTextureEffect(0, 0, Light());
            }
        },
        duration);
}

void Creature::setSkullTexture(const std::string& path)
{
    m_skullTexture = textureOrNone(path);
}

void Creature::setCrownTexture(const std::string& path)
{
    m_crownTexture = textureOrNone(path);
}

void Creature::setHpBarSkinTexture(const std::string& path)
{
    m_hpBarSkinTexture = textureOrNone(path);
}

void Creature::setDirectionArrowTexture(const std::string& path)
{
    m_directionArrowTexture = textureOrNone(path);
}

void Creature::setPvpIconTexture(const std::string& path)
{
    m_pvpIconTexture = textureOrNone(path);
}

void Creature::setEmblemTexture(const std::string& path)
{
    m_emblemTexture = textureOrNone(path);
}

void Creature::setIconTexture(const std::string& path)
{
    m_iconTexture = textureOrNone(path);
}

// blink is a mode in text form: "true" blinks the shield texture, "false" shows it steadily, and
// any other value is the path of a second texture.
void Creature::setShieldTexture(const std::string& path, const std::string& blink)
{
    m_shieldTexture = textureOrNone(path);
    if (blink != "true" && blink != "false")
        m_shieldBlinkTexture = textureOrNone(blink);
    else
        m_shieldBlinkTexture = nullptr;
    m_showShieldTexture = true;
    // This test reads the previous mode, so m_shieldBlink may only be assigned afterwards.
    // m_shieldBlinkRunning keeps a second chain of events from starting beside one already
    // running, which would make the shield flip too often.
    if (blink != "false" && m_shieldBlink != "true" && !m_shieldBlinkRunning) {
        const CreaturePtr self(this);
        g_dispatcher.scheduleEvent([self] { self->updateShield(); }, 500);
        m_shieldBlinkRunning = true;
    }
    m_shieldBlink = blink;
}

void Creature::updateShield()
{
    // A creature that has left the map for good stops blinking: the blink's
    // events would otherwise keep it alive for ever.
    if (m_removed && !g_map.getCreatureById(m_id)) {
        m_shieldBlinkRunning = false;
        return;
    }
    // "steady" is the case in which the mode is a texture path: the shield stays shown, yet the
    // events go on. Only "true" flips it, every 500 ms.
    const bool steady = m_shieldBlink != "true" && m_shieldBlink != "false";
    if (m_shield != 0 && (m_shieldBlink == "true" || steady)) {
        m_showShieldTexture = m_shieldBlink == "true" ? !m_showShieldTexture : true;
        const CreaturePtr self(this);
        g_dispatcher.scheduleEvent([self] { self->updateShield(); }, 500);
        return;
    }
    if (m_shieldBlink == "false")
        m_showShieldTexture = true;
    if (m_shield == 0)
        m_shieldBlinkRunning = false;
}

void Creature::jump(float height, float duration)
{
    // A jump without height or time would divide by nothing.
    if (height == 0 || !(duration > 0))
        return;
    // A jump in progress is never restarted. updateJump() sets m_jumpDuration back to 0 at the
    // end, which allows the next one.
    if (m_jumpOffset.x != 0 || m_jumpOffset.y != 0 || m_jumpDuration > 0)
        return;
    m_jumpHeight = height;
    m_jumpDuration = duration;
    m_jumpStart = g_clock.millis();
    updateJump();
}

// The height follows a parabola that is 0 at both ends and reaches m_jumpHeight halfway. For
// height 20 and duration 400, a is -0.0005 and b is 0.2, so t = 100 gives 15 and t = 200 gives 20.
void Creature::updateJump()
{
    const double h = m_jumpHeight, d = m_jumpDuration;
    const double t = double(g_clock.millis() - m_jumpStart);
    const double a = -4 * h / (d * d), b = 4 * h / d;
    const double height = a * t * t + b * t;
    const double r = std::round(height);
    if (t >= d) {
        m_jumpOffset = PointF(0, 0);
        m_jumpDuration = 0;
        return;
    }
    m_jumpOffset = PointF(float(height), float(height));

    // The next update is due when the drawn (rounded) height changes.
    const int half = int(d / 2);
    auto side = [half](double at, int current) { return at < half ? 1 : at > half ? -1 : current; };
    int s = t < half ? 1 : t > half ? -1 : 0;
    double next = t;
    for (int i = 1; i <= 2; ++i) {
        // Solves the parabola for the time at which the height reaches the next whole pixel; s is
        // 1 while rising and -1 while falling and so picks the root. In the example at t = 100,
        // height 16 is reached at about 111, so the next update comes in 11 ms. max() keeps the
        // root real when the wanted height lies above the peak.
        next = std::round((-b + std::sqrt(std::max(b * b + 4 * a * (r + s * i), 0.0)) * s) / (2 * a));
        if (next != t)
            break;
        // The time found rounds to the present one, so the search goes one pixel further, with the
        // side of the peak checked again.
        s = side(next, s);
    }
    const int delay = int(std::clamp(next - t, 1.0, d - t));
    const CreaturePtr self(this);
    g_dispatcher.scheduleEvent([self] { self->updateJump(); }, delay);
}

bool Creature::isInvisible() const
{
    return m_invisible || (m_outfit.getCategory() == ThingCategoryEffect && m_outfit.getAuxId() == 13) ||
           m_outfit.getId() == 600;
}

// The local player is always seen, and a blinded local player sees nobody else. Otherwise
// invisibility hides creatures but not players.
bool Creature::canBeSeen()
{
    if (isLocalPlayer())
        return true;
    const CreaturePtr& local = g_game.getLocalPlayer();
    if (local && local->isBlinded())
        return false;
    return !isInvisible() || isPlayer();
}

// --- Walking -----------------------------------------------------------------

void Creature::setSpeedFormula(double a, double b, double c)
{
    m_speedA = a;
    m_speedB = b;
    m_speedC = c;
}

// Gives the length of a step in milliseconds: ground speed * 1000 / pace, where a higher ground
// speed means slower ground. Without a formula, speed 220 on ground 150 gives 681, rounded up to
// 700. Speed 0 gives 0, which callers must handle before dividing by it.
int Creature::getStepDuration(bool ignoreDiagonal, Dvk::Direction direction, bool noRounding)
{
    int64 speed = m_speed;
    if (speed < 1)
        return 0;
    if (g_game.getFeature(Dvk::GameDoubledSpeed))
        speed *= 2;

    // The formula is set on the local player, so other creatures copy it from there when they
    // first need it.
    if (!hasSpeedFormula())
        if (const CreaturePtr& local = g_game.getLocalPlayer();
            local && local.get() != this && local->hasSpeedFormula())
            setSpeedFormula(local->m_speedA, local->m_speedB, local->m_speedC);

    // Without a formula (before the login message) the speed itself paces
    // the step; the formula's logarithm runs only on a positive argument and
    // its result stays a positive 32-bit number.
    int64 s = speed;
    if (hasSpeedFormula()) {
        s = 1;
        const double base = double(speed / 2) + m_speedB;
        if (base > 0) {
            const double v = std::floor(m_speedA * std::log(base) + m_speedC + 0.5);
            s = int64(std::clamp(v, 1.0, double(std::numeric_limits<int32>::max())));
        }
    }

    // Without a valid direction, the ground is that of the last step's target, which is the tile a
    // step in progress leads to. If no step was ever made, the creature's own tile counts.
    Position pos = isValidDirection(direction) ? m_position.translatedToDirection(direction) : m_lastStepToPosition;
    if (!pos.isValid())
        pos = m_position;
    uint64 groundSpeed = 100;
    if (const TilePtr& tile = g_map.getTile(pos)) {
        groundSpeed = tile->getGroundSpeed();
        if (groundSpeed == 0)
            groundSpeed = 150;
    }

    // The division can't fail: s is at least 1 on both paths. Adding 49 before dividing rounds up
    // to the next multiple of 50, while exact multiples stay as they are.
    uint64 interval = groundSpeed * 1000 / uint64(s);
    if (!noRounding)
        interval = (interval + 49) / 50 * 50;
    // No step is shorter than the server beat. The inner max() matters because a negative beat
    // would become a huge unsigned number.
    interval = std::max<uint64>(interval, uint64(std::max(0, g_game.getServerBeat())));
    int result = int(std::min<uint64>(interval, uint64(std::numeric_limits<int>::max())));
    // Comes after rounding, so diagonal steps need not be multiples of 50: 700 becomes 989.
    if (!ignoreDiagonal && isDiagonal(m_lastStepDirection))
        result = int(float(result) * std::numbers::sqrt2_v<float>);
    return result;
}

// Negative once a step has run over its time. While the walk timer is stopped no time counts as
// elapsed, so the full step duration is returned.
int Creature::getStepTicksLeft()
{
    return int(getStepDuration(false, Dvk::InvalidDirection, true) - getWalkTicksElapsed());
}

int Creature::getStepProgress()
{
    const int d = getStepDuration(false, Dvk::InvalidDirection, true);
    return d > 0 ? int(getWalkTicksElapsed() / d) : 0;
}

ticks_t Creature::getWalkTicksElapsed() const
{
    return m_walkTimerStopped ? 0 : g_clock.millis() - m_walkStart;
}

// The shift is relative to the tile the creature now belongs to, not the one it left. Elevation
// moves the drawing up and to the left, and during a step it is taken from the tile that draws the
// creature at that moment.
Point Creature::getDrawOffset()
{
    if (m_walking) {
        const int elevation = m_walkingTile ? m_walkingTile->getDrawElevation() : 0;
        return m_walkOffset - Point(elevation, elevation);
    }
    const TilePtr& tile = g_map.getTile(m_position);
    const int elevation = tile ? tile->getDrawElevation() : 0;
    return Point(-elevation, -elevation);
}

// Starts a step whose target is already the creature's position: the offset begins a full tile
// back and shrinks to 0. All state must be set before nextWalkUpdate(), which computes the first
// offset at once.
void Creature::walk(const Position& from, const Position& to)
{
    if (from == to)
        return;
    m_lastStepDirection = getDirectionFromPos(from, to);
    m_lastStepFromPosition = from;
    m_lastStepToPosition = to;
    setDirection(m_lastStepDirection);

    m_walkStart = g_clock.millis();
    m_walkTimerStopped = false;
    m_walking = true;
    m_walkedPixels = 0;
    // A step that follows soon after another cancels the pending animation reset, so the legs keep
    // moving across both steps.
    if (m_walkFinishEvent) {
        m_walkFinishEvent->cancel();
        m_walkFinishEvent = nullptr;
    }
    // A turn still waiting from an earlier step is dropped, as the new step sets the direction
    // itself.
    m_walkTurnDirection = Dvk::InvalidDirection;
    nextWalkUpdate();
}

void Creature::stopWalk()
{
    if (m_walking)
        terminateWalk();
}

// Updates at once and then about once per pixel: a step of 500 ms gets an event every 15 ms.
// updateWalk() may end the step, so m_walking is checked before anything is scheduled.
void Creature::nextWalkUpdate()
{
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    updateWalk();
    if (!m_walking)
        return;
    const CreaturePtr self(this);
    m_walkUpdateEvent = g_dispatcher.scheduleEvent(
        [self] {
            self->m_walkUpdateEvent = nullptr;
            self->nextWalkUpdate();
        },
        getStepDuration(false, Dvk::InvalidDirection, true) / 32);
}

void Creature::updateWalk()
{
    const int d = getStepDuration(false, Dvk::InvalidDirection, true);
    const ticks_t t = getWalkTicksElapsed();
    // A step of no length (speed 0) is over at once.
    const int px = d > 0 ? std::min(32, int(float(t) / (float(d) * 0.03125f))) : 32;
    // Progress never runs backwards. If the creature slows down mid-step, the longer duration
    // would give fewer pixels than already shown, and the creature would jump back.
    m_walkedPixels = std::max(m_walkedPixels, px);
    // The order counts: the walking tile is chosen from the offset computed just before it, and
    // the step may end only after its last position has been applied.
    updateWalkAnimation(px);
    updateWalkOffset(m_walkedPixels);
    updateWalkingTile();
    if (m_walking && t >= d)
        terminateWalk();
}

// Counts from a full tile back down to 0. After 10 pixels north, y is 22, still below the target;
// after 10 pixels east, x is -22. Diagonals set both axes.
void Creature::updateWalkOffset(int totalPixelsWalked)
{
    m_walkOffset = Point();
    const int px = totalPixelsWalked;
    if (m_direction == Dvk::North || m_direction == Dvk::NorthEast || m_direction == Dvk::NorthWest)
        m_walkOffset.y = 32 - px;
    else if (m_direction == Dvk::South || m_direction == Dvk::SouthEast || m_direction == Dvk::SouthWest)
        m_walkOffset.y = px - 32;
    if (m_direction == Dvk::East || m_direction == Dvk::NorthEast || m_direction == Dvk::SouthEast)
        m_walkOffset.x = px - 32;
    else if (m_direction == Dvk::West || m_direction == Dvk::SouthWest || m_direction == Dvk::NorthWest)
        m_walkOffset.x = 32 - px;
}

void Creature::updateWalkAnimation(int totalPixelsWalked)
{
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return;
    ThingType* type = outfitType();
    // One foot cycle takes at least 600 ms, however fast the step. A step of 500 ms with 8 phases
    // changes the phase every 75 ms; one of 700 ms uses 750 / 8 = 93.
    const int footDelayBase = std::max(600, getStepDuration(true, Dvk::InvalidDirection, true) + 50);
    if (!type->isAnimateAlways() && !m_walkTimerStopped) {
        int phases = type->getAnimationPhases(FrameGroupMoving);
        int delay = footDelayBase / std::max(1, phases);
        // A mount that isn't always animated sets the number of phases and the pace in place of
        // the rider.
        if (m_outfit.getMount() != 0)
            if (ThingType* mount = mountType(); mount && !mount->isAnimateAlways()) {
                phases = mount->getAnimationPhases(FrameGroupMoving);
                delay = footDelayBase / std::max(1, phases);
            }
        // Also keeps the modulo below from dividing by zero.
        if (phases == 0) {
            m_walkAnimationPhase = 0;
        } else if (g_clock.millis() - m_footTime >= delay) {
            m_walkAnimationPhase = (m_walkAnimationPhase + 1) % phases;
            m_footTime = g_clock.millis();
        }
    }

    // Standing still is shown only 50 ms after the last pixel, so that a step following directly
    // doesn't flash the idle frame. walk() cancels the event in that case.
    if (totalPixelsWalked == 32 && !m_walkFinishEvent) {
        const CreaturePtr self(this);
        m_walkFinishEvent = g_dispatcher.scheduleEvent(
            [self] {
                const int base = std::max(600, self->getStepDuration(true, Dvk::InvalidDirection, true) + 50);
                if (!self->m_walking || self->getWalkTicksElapsed() >= base)
                    self->m_walkAnimationPhase = 0;
                self->m_walkFinishEvent = nullptr;
            },
            50);
    }
}

void Creature::updateWalkingTile()
{
    moveWalkingTile(m_walkOffset);
}

void Creature::updateDashWalkingTile()
{
    moveWalkingTile(m_dashOffset);
}

// The middle cell covers 32 to 63 on both axes. Without displacement, offset 0 puts the corner at
// 63, in the creature's own tile; at the start of a step east, offset -32 puts it at 31, in the
// tile to the west. If the corner lies outside the grid, no tile draws the creature this way.
void Creature::moveWalkingTile(const Point& offset)
{
    // The cell of the 3 x 3 grid around the tile that holds the bottom-right
    // pixel of the creature's 32 x 32 box draws it.
    const Point corner(32 + offset.x - getDisplacementX() + 31, 32 + offset.y - getDisplacementY() + 31);
    TilePtr newTile;
    for (int dx = -1; dx <= 1 && !newTile; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (Rect((dx + 1) * 32, (dy + 1) * 32, 32, 32).contains(corner)) {
                newTile = g_map.getOrCreateTile(m_position.translated(dx, dy));
                break;
            }
        }
    }
    if (newTile == m_walkingTile)
        return;
    // The creature leaves the old tile before joining the new one, so it is never listed, and
    // drawn, by both.
    const CreaturePtr self(this);
    if (m_walkingTile)
        m_walkingTile->removeWalkingCreature(self);
    if (newTile) {
        newTile->addWalkingCreature(self);
        // A tile without things may exist only because of getOrCreateTile() above, so the map is
        // told about it.
        if (newTile->getThingCount() == 0)
            g_map.notifyTileUpdate(newTile->getPosition());
    }
    m_walkingTile = newTile;
}

void Creature::leaveWalkingTile()
{
    if (m_walkingTile) {
        m_walkingTile->removeWalkingCreature(CreaturePtr(this));
        m_walkingTile = nullptr;
    }
}

// Applies a turn asked for during the step without calling onInPlaceDirectionChange.
// m_walkFinishEvent is deliberately left pending, since it still has to reset the animation phase.
void Creature::terminateWalk()
{
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    if (isValidDirection(m_walkTurnDirection)) {
        m_direction = m_walkTurnDirection;
        m_walkTurnDirection = Dvk::InvalidDirection;
    }
    leaveWalkingTile();
    m_walking = false;
    m_walkedPixels = 0;
    m_walkStart = g_clock.millis();
    m_walkTimerStopped = true;
    m_walkOffset = Point();
}

void Creature::dashWalk(const Position& from, const Position& to)
{
    if (from == to)
        return;
    if (m_walking)
        terminateWalk();
    m_dashDirection = getDirectionFromPos16(from, to);
    m_dashFrom = from;
    m_dashTo = to;
    const int dx = std::abs(int(to.x) - int(from.x)), dy = std::abs(int(to.y) - int(from.y));
    // Distance is 1 for neighboring tiles and 2 for anything further, so even a longer dash slides
    // over two tiles at most. It is never 0, which the divisions in the updates rely on.
    m_dashDistance = dx > 1 || dy > 1 ? 2 : 1;
    m_dashStart = g_clock.millis();
    m_dashing = true;
    m_dashWalkedPixels = 0;
    nextDashWalkUpdate();
}

// Restarting during a dash is covered as well: the pending event is replaced, so only one chain
// runs. Updates come once per pixel, every 10 ms for one tile and every 5 ms for two.
void Creature::nextDashWalkUpdate()
{
    if (m_dashUpdateEvent) {
        m_dashUpdateEvent->cancel();
        m_dashUpdateEvent = nullptr;
    }
    updateDashWalk();
    if (!m_dashing)
        return;
    const CreaturePtr self(this);
    m_dashUpdateEvent = g_dispatcher.scheduleEvent(
        [self] {
            self->m_dashUpdateEvent = nullptr;
            self->nextDashWalkUpdate();
        },
        320 / (m_dashDistance * 32));
}

// A dash takes 320 ms whatever its length or the creature's speed. Over two tiles, 160 ms gives 32
// of the 64 pixels.
void Creature::updateDashWalk()
{
    const int total = m_dashDistance * 32;
    const ticks_t elapsed = g_clock.millis() - m_dashStart;
    const int px = std::min(total, int(float(elapsed) / (320.0f / float(total))));
    m_dashWalkedPixels = std::max(m_dashWalkedPixels, px);
    updateDashWalkOffset(m_dashWalkedPixels);
    updateDashWalkingTile();
    if (m_dashing && elapsed >= 320)
        terminateDashWalk();
}

void Creature::updateDashWalkOffset(int p)
{
    const int D = m_dashDistance * 32, h = p / 2;
    // One row per sector of 22.5 degrees, counterclockwise from east: row 0 starts D pixels to the
    // west, row 4 starts D pixels below and moves north. The odd rows cover two tiles on one axis
    // and one on the other, so their short axis uses h, which reaches 32 when p reaches 64.
    const int table[16][2] = {
        {p - D, 0},     {p - D, 32 - h}, {p - D, D - p}, {h - 32, D - p}, {0, D - p},     {32 - h, D - p},
        {D - p, D - p}, {D - p, 32 - h}, {D - p, 0},     {D - p, h - 32}, {D - p, p - D}, {32 - h, p - D},
        {0, p - D},     {h - 32, p - D}, {p - D, p - D}, {p - D, h - 32},
    };
    const int sector = std::clamp(m_dashDirection, 0, 15);
    m_dashOffset = Point(table[sector][0], table[sector][1]);
}

void Creature::terminateDashWalk()
{
    if (m_dashUpdateEvent) {
        m_dashUpdateEvent->cancel();
        m_dashUpdateEvent = nullptr;
    }
    leaveWalkingTile();
    m_dashing = false;
    m_dashWalkedPixels = 0;
    m_dashOffset = Point();
}

// The points are positions in pixels relative to the start, not steps from one to the next. For
// (32, 0) and (32, 32) in 640 ms, the length is 64, the first segment ends at 320 ms and updates
// come every 10 ms.
void Creature::pathWalk(int duration, const std::vector<Point>& points)
{
    // Nothing to walk along, or no time to walk it in.
    if (points.empty() || duration <= 0)
        return;
    if (m_walking)
        terminateWalk();
    // Read before m_pathWalking is set below: a path that replaces one still running is stretched
    // by half.
    const float factor = m_pathWalking ? 1.5f : 1.0f;

    m_pathStart = g_clock.millis();
    m_pathWalking = true;
    m_pathWalkedPixels = 0;
    m_pathDuration = duration;
    m_pathLength = 0;
    m_segmentStart = 0;
    m_pathPoints.clear();
    for (const Point& point : points)
        m_pathPoints.emplace_back(int(float(point.x) * factor), int(float(point.y) * factor));

    m_pathSegment = 0;
    Point previous;
    for (const Point& point : m_pathPoints) {
        const float dx = float(point.x - previous.x), dy = float(point.y - previous.y);
        m_pathLength = int(float(m_pathLength) + std::sqrt(dx * dx + dy * dy));
        previous = point;
    }
    // Rates in floating point with divisors of at least 1: a path of no
    // length or a first point at the origin divides by nothing otherwise.
    const Point& first = m_pathPoints.front();
    const float firstLength = std::sqrt(float(first.x * first.x + first.y * first.y));
    const float pathLength = float(std::max(1, m_pathLength));
    // The first segment gets the share of the time that matches its share of the length.
    // updatePathWalk() adds the later segments' shares as it reaches them.
    m_segmentEnd = float(duration) / (pathLength / std::max(1.0f, firstLength));
    if (first.x == 0 && first.y == 0) {
        m_pathAngle = -1;
    } else {
        // y is negated because it grows downwards on screen, so a first point straight up at (0,
        // -32) gives a quarter turn, pi / 2. Negative angles are moved into 0 to 2 pi.
        m_pathAngle = std::atan2(-float(first.y), float(first.x));
        if (m_pathAngle < 0)
            m_pathAngle += 2 * std::numbers::pi_v<float>;
    }

    if (m_pathUpdateEvent) {
        m_pathUpdateEvent->cancel();
        m_pathUpdateEvent = nullptr;
    }
    nextPathWalkUpdate();
}

void Creature::nextPathWalkUpdate()
{
    if (m_pathUpdateEvent) {
        m_pathUpdateEvent->cancel();
        m_pathUpdateEvent = nullptr;
    }
    updatePathWalk();
    if (!m_pathWalking)
        return;
    const CreaturePtr self(this);
    m_pathUpdateEvent = g_dispatcher.scheduleEvent(
        [self] {
            self->m_pathUpdateEvent = nullptr;
            self->nextPathWalkUpdate();
        },
        m_pathDuration / std::max(1, m_pathLength));
}

void Creature::updatePathWalk()
{
    const ticks_t t = g_clock.millis() - m_pathStart;
    const float pathLength = float(std::max(1, m_pathLength));
    const int px = std::min(m_pathLength, int(float(t) / (float(m_pathDuration) / pathLength)));
    m_pathWalkedPixels = std::max(m_pathWalkedPixels, px);

    // Moves on by at most one segment per update. m_segmentStart keeps the pixels walked so far,
    // so that the distance passed to updatePathWalkOffset() counts from the start of the current
    // segment.
    if (float(t) >= m_segmentEnd && m_pathSegment + 1 < m_pathPoints.size()) {
        m_segmentStart = m_pathWalkedPixels;
        ++m_pathSegment;
        const Point& a = m_pathPoints[m_pathSegment - 1];
        const Point& b = m_pathPoints[m_pathSegment];
        const float dx = float(b.x - a.x), dy = float(b.y - a.y);
        const float segment = std::max(1.0f, std::sqrt(dx * dx + dy * dy));
        m_segmentEnd += float(m_pathDuration) / (pathLength / segment);
    }

    updatePathWalkOffset(m_pathWalkedPixels - m_segmentStart);
    if (m_pathWalking && t >= m_pathDuration)
        terminatePathWalk();
}

void Creature::updatePathWalkOffset(int q)
{
    const float angle = m_pathAngle;
    if (m_pathSegment == 0) {
        // The first segment starts at the origin, and the minus sign turns the angle back into
        // screen coordinates: with an angle of pi / 2, 10 pixels give y = -10 up to truncation.
        m_pathOffset = Point(int(std::cos(angle) * float(q)), int(-(std::sin(angle) * float(q))));
        return;
    }
    const Point& p = m_pathPoints[m_pathSegment - 1];
    m_pathOffset = Point(int(float(p.x) - std::cos(angle) * float(q)), int(std::sin(angle) * float(q) + float(p.y)));
}

// Clearing the offset puts the creature back on its own position at once, wherever the path ended.
void Creature::terminatePathWalk()
{
    if (m_pathUpdateEvent) {
        m_pathUpdateEvent->cancel();
        m_pathUpdateEvent = nullptr;
    }
    leaveWalkingTile();
    m_pathSegment = 0;
    m_pathWalking = false;
    m_pathWalkedPixels = 0;
    m_segmentStart = 0;
    m_pathOffset = Point();
}
