// How a creature draws: its outfit with mount, addons and colour masks, an
// item or effect outfit, its shader, texture effect, clipped effect and light,
// and the information above it (name, marks, bars and icons).
#include "animator.h"
#include "creature.h"
#include "effect.h"
#include "game.h"
#include "lightview.h"
#include "map.h"
#include "shadermanager.h"
#include "thingtype.h"
#include "thingtypemanager.h"

#include <framework/core/clock.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>

#include <algorithm>
#include <cmath>

namespace {

// The painter's neutral colour. Code here sets it back after each tint, because the painter keeps
// its last colour for whatever draws next.
const Color White(1.0f, 1.0f, 1.0f, 1.0f);

// A missing font falls back to the default one without a log line each frame.
void useFont(CachedText& text, const std::string& name)
{
    // Called on every draw, so a font already in place is left alone.
    if (text.getFont() && text.getFont()->getName() == name)
        return;
    // When the name is missing, the default font's own name fails the check above every frame. The
    // pointer comparison below then keeps that same font from being set again.
    const BitmapFontPtr font = g_fonts.fontExists(name) ? g_fonts.getFont(name) : g_fonts.getDefaultFont();
    if (font && font != text.getFont())
        text.setFont(font);
}

// Draws at the picture's own size, unscaled. A null or zero-width texture draws nothing, so
// callers may pass a lookup result straight in.
void drawAt(const TexturePtr& texture, const Point& at)
{
    if (texture && texture->getWidth() > 0)
        g_painter->drawTexture(Rect(at, texture->getSize()), texture);
}

// Folds the diagonals into East and West and lets other values through unchanged. internalDraw
// uses the result as the x pattern.
Dvk::Direction patternDirection(Dvk::Direction direction)
{
    if (direction == Dvk::NorthEast || direction == Dvk::SouthEast)
        return Dvk::East;
    if (direction == Dvk::SouthWest || direction == Dvk::NorthWest)
        return Dvk::West;
    return direction;
}

// Truncates each axis toward zero: (-5, 7) at scale 0.5 becomes (-2, 3).
Point scaledPoint(const Point& p, float scaleFactor)
{
    return Point(int(float(p.x) * scaleFactor), int(float(p.y) * scaleFactor));
}

} // namespace

// Paints from the bottom up: squares, then the body under its shader, then the clipped effect, and
// last the light. Offsets are in unscaled pixels and are scaled before being added to dest.
void Creature::draw(const Point& dest, float scaleFactor, bool animate, LightView* lightView)
{
    if (!canBeSeen() || m_outfit.getId() == 600)
        return;

    // The step offset counts only when animate is set. A dash replaces it, and a path walk
    // replaces both, whatever animate says.
    Point o = animate ? m_walkOffset : Point();
    if (m_dashing)
        o = m_dashOffset;
    if (m_pathWalking)
        o = m_pathOffset;
    // At least one pixel, since a scale such as 0.4 would truncate to a width of 0.
    const int lineWidth = std::max(1, int(2 * scaleFactor));
    const Point d = getDisplacement();
    const bool moving = animate || m_dashing || m_pathWalking;

    // Inset by 2 with a side of 28, so it sits evenly inside the 32 pixel static square (2 + 28 +
    // 2) and both can show together.
    if (m_showTimedSquare && moving) {
        g_painter->setColor(m_timedSquareColor);
        const int side = int(28 * scaleFactor);
        const Point at = dest + Point(int(float(o.x - d.x + 2) * scaleFactor), int(float(o.y - d.y + 2) * scaleFactor));
        g_painter->drawBoundingRect(Rect(at, Size(side, side)), lineWidth);
        g_painter->setColor(White);
    }
    if (m_showStaticSquare && moving) {
        g_painter->setColor(m_staticSquareColor);
        const int side = int(32 * scaleFactor);
        const Point at = dest + Point(int(float(o.x - d.x) * scaleFactor), int(float(o.y - d.y) * scaleFactor));
        g_painter->drawBoundingRect(Rect(at, Size(side, side)), lineWidth);
        g_painter->setColor(White);
    }

    // Only places the rectangle, which getDirectionArrowRect hands out; draw does not paint the
    // arrow. The angle is in degrees: 0 puts it 32 scaled pixels to the right and 90 the same
    // distance below, as y grows downward.
    if (m_directionArrowTexture) {
        const float angle = float(m_directionArrow) * std::numbers::pi_v<float> / 180.0f;
        const int x = int(std::cos(angle) * 32 * scaleFactor + float(dest.x)) + int(float(o.x - d.x) * scaleFactor);
        const int y = int(std::sin(angle) * 32 * scaleFactor + float(dest.y)) + int(float(o.y - d.y) * scaleFactor);
        const int side = int(24 * scaleFactor);
        m_directionArrowRect = Rect(x, y, side, side);
    }

    const ticks_t now = g_clock.millis();
    // The shader gets the seconds since m_shaderStart. If the lookup finds no program, the
    // creature is drawn plain.
    if (!m_shader.empty() && g_graphics.isAdvancedShaders()) {
        if (const PainterShaderProgramPtr program = g_shaders.getShader(m_shader)) {
            program->bind();
            program->setUniformValue("time", float(now - m_shaderStart) / 1000.0f);
            g_painter->setShaderProgram(program);
        }
    }
    // Set after the creature's own shader, so when both programs are found this one replaces it
    // for the body.
    if (m_textureEffectId != 0 && !m_textureEffectPath.empty() && g_graphics.isAdvancedShaders()) {
        if (const PainterShaderProgramPtr program = g_shaders.getShader("TextureEffect")) {
            // The program is looked up under one fixed name for every creature, so textures left
            // from an earlier draw are cleared before this creature's picture is added.
            program->clearMultiTextures();
            program->addMultiTexture(m_textureEffectPath);
            program->bind();
            program->setUniformValue("time", float(now - m_textureEffectStart) / 1000.0f);
            program->setUniformValue("duration", float(m_textureEffectDuration) / 1000.0f);
            g_painter->setShaderProgram(program);
        }
    }

    // These outfits are drawn a tile further on when facing north or west.
    Point shifted = o;
    // Only the body uses the shifted point; squares, clipped effect and light keep the plain
    // offset. Both western diagonals count as west, while the northern ones do not count as north.
    if (m_outfit.getId() >= 340 && m_outfit.getId() <= 349) {
        if (m_direction == Dvk::North)
            shifted.y += 32;
        else if (m_direction == Dvk::West || m_direction == Dvk::SouthWest || m_direction == Dvk::NorthWest)
            shifted.x += 32;
    }
    // An item or effect outfit animates by the clock; a creature outfit ignores the flag and takes
    // its phase from getFrameGroupAndPhase.
    internalDraw(dest + scaledPoint(shifted, scaleFactor), scaleFactor, m_outfit.getCategory() != ThingCategoryCreature,
                 m_direction);
    // Without this the clipped effect, and whatever is painted next, would still go through the
    // creature's shader.
    g_painter->setShaderProgram(nullptr);

    ThingType* type = outfitType();
    if (const uint16 effectId = type->getClippedEffect(m_direction); effectId != 0) {
        // Created on first need and then kept, so one looping effect serves all directions and
        // only its id changes when the creature turns to a side with a different effect.
        if (!m_clippedEffect) {
            m_clippedEffect = EffectPtr(new Effect);
            m_clippedEffect->setLoopAnimation(true);
        }
        if (m_clippedEffect->getId() != effectId)
            m_clippedEffect->setId(effectId);
        m_clippedEffect->drawEffect(dest + type->getClippedEffectOffset() + scaledPoint(o, scaleFactor), scaleFactor,
                                    true, 0, 0, lightView);
    }

    if (!lightView)
        return;
    // The light set on the creature replaces the outfit type's light completely once its intensity
    // is above 0; the two are not mixed.
    Light light = type->getLight();
    if (m_light.intensity > 0)
        light = m_light;
    // The middle of the 32 pixel tile the creature stands on, moved with its walk but without its
    // displacement.
    const Point center = dest + Point(int(float(o.x + 16) * scaleFactor), int(float(o.y + 16) * scaleFactor));
    // The effect's light wins a tie and ends the method, so neither the creature's own light nor
    // the local player's minimum is added.
    if (m_textureEffectLight.intensity > 0 && m_textureEffectLight.intensity >= light.intensity) {
        lightView->addLightSource(center, scaleFactor, m_textureEffectLight);
        return;
    }
    if (light.color == 1)
        lightView->addDarkSource(center, scaleFactor, light);
    // The player's own character always lights its surroundings a little
    // in the dark and underground.
    if (isLocalPlayer() && (g_map.getLight().intensity < 64 || m_position.z > 7)) {
        // With no light of its own (intensity 0, colour 0) the local player ends up with intensity
        // 3 and colour 215, which passes the test below. A stronger light keeps its intensity, and
        // a colour from 1 to 215 is kept.
        light.intensity = std::max<uint8>(3, light.intensity);
        if (light.color == 0 || light.color > 215)
            light.color = 215;
    }
    if (light.intensity > 0)
        lightView->addLightSource(center, scaleFactor, light);
}

// Asked separately for the rider and for the mount, so each may be in a different group with a
// different number of phases.
std::pair<FrameGroupPtr, int> Creature::getFrameGroupAndPhase(ThingType* type, bool resetAnimation)
{
    if (!type)
        return {nullptr, 0};
    const FrameGroupPtr walking = type->getFrameGroup(FrameGroupMoving);
    // The moving group is taken only while the walk timer runs. The phase is clamped because rider
    // and mount share one walk phase: phase 6 on a group of three phases gives 2.
    if (!type->isAnimateAlways() && walking && walking->getAnimationPhases() > 1 && !m_walkTimerStopped)
        return {walking, std::min(walking->getAnimationPhases() - 1, m_walkAnimationPhase)};

    // A type without an idle group stands still in its moving group; with neither, callers get no
    // group and must check for it.
    FrameGroupPtr group = type->getFrameGroup(FrameGroupIdle);
    if (!group)
        group = walking;
    if (!group)
        return {nullptr, 0};
    // Kept at 1 or more so that the division further down is never by zero.
    const int phases = std::max(1, group->getAnimationPhases());
    if (phases == 1)
        return {group, 0};
    if (const AnimatorPtr& animator = group->getAnimator()) {
        // The animator belongs to the frame group, not to the creature, so the reset acts on the
        // group's own state.
        if (resetAnimation)
            animator->resetAnimationState();
        return {group, animator->getPhase()};
    }
    // Without an animator the phases share about one second. With 4 phases each lasts 250 ms, so a
    // clock of 1600 gives 1600 % 1000 = 600, which is phase 2.
    const ticks_t t = 1000 / phases;
    return {group, int((g_clock.millis() % (t * phases)) / t)};
}

// Shared by draw on the map and drawOutfit in widgets; only the scale, the point and the direction
// differ. It leaves the painter's colour white, not as it found it.
void Creature::internalDraw(Point dest, float scaleFactor, bool animateItem, Dvk::Direction direction)
{
    // The shadow replaces the outfit tint instead of mixing with it. A creature with id 0 is never
    // shadowed.
    const CreaturePtr& local = g_game.getLocalPlayer();
    // A creature on a deeper floor than the player's stands in shadow.
    if (g_graphics.isFloorShadowing() && m_id != 0 && local && m_position.z > local->getPosition().z)
        g_painter->setColor(Color(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1.0f));
    else
        g_painter->setColor(m_outfitColor);

    if (m_outfit.getCategory() == ThingCategoryCreature) {
        ThingType* type = outfitType();
        const int xPattern = patternDirection(direction);
        // The rider's group (and its z patterns) is chosen before the mount
        // draws: the mounted pattern belongs to the rider's picture.
        const auto [group, phase] = getFrameGroupAndPhase(type, m_resetAnimation);
        // Becomes 1 only when a mount was really drawn and the rider has a second z pattern. A
        // rider with a single z pattern stays at 0 instead of reading past its group.
        int zPattern = 0;
        if (m_outfit.getMount() != 0) {
            if (ThingType* mount = mountType()) {
                const auto [mountGroup, mountPhase] = getFrameGroupAndPhase(mount, false);
                if (mountGroup) {
                    // The mount is drawn first so that the rider covers it. dest is moved back by
                    // this creature's own displacement before the rider uses it.
                    dest -= scaledPoint(mount->getDisplacement(), scaleFactor);
                    mount->draw(dest, scaleFactor, 0, xPattern, 0, 0, mountPhase, nullptr, 0, 0, mountGroup);
                    dest += scaledPoint(getDisplacement(), scaleFactor);
                    zPattern = group ? std::min(1, group->getNumPatternZ() - 1) : 0;
                }
            }
        }
        // Taken off after the mount has drawn, so the jump moves only the rider's picture. A
        // positive y offset lifts it.
        dest.y -= int(std::lround(m_jumpOffset.y * scaleFactor));
        dest.x -= int(std::lround(m_jumpOffset.x * scaleFactor));

        if (group) {
            const FrameGroupPtr idle = type->getFrameGroup(FrameGroupIdle);
            // Masks are looked for in the idle group even while the moving group is being drawn.
            const bool masked = idle && idle->getLayers() > 1;
            for (int y = 0; y < group->getNumPatternY(); ++y) {
                // Pattern 0 is the base and always drawn; pattern y needs addon bit y - 1. Addons
                // value 2 therefore draws patterns 0 and 2.
                if (y > 0 && !(m_outfit.getAddons() & (1 << (y - 1))))
                    continue;
                type->draw(dest, scaleFactor, 0, xPattern, y, zPattern, phase, nullptr, 0, 0, group);
                if (!masked)
                    continue;
                // Saved because the next addon's base layer needs the same tint or shadow and the
                // normal blending again.
                const Color color = g_painter->getColor();
                const Painter::CompositionMode mode = g_painter->getCompositionMode();
                g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
                // Pairs of mask layer and outfit colour. Multiplying tints pixels that are already
                // there, so layer 0 has to be drawn before these.
                const std::pair<int, const Color*> masks[] = {{4, &m_outfit.getHeadColor()},
                                                              {1, &m_outfit.getBodyColor()},
                                                              {2, &m_outfit.getLegsColor()},
                                                              {3, &m_outfit.getFeetColor()}};
                for (const auto& [layer, maskColor] : masks) {
                    g_painter->setColor(*maskColor);
                    type->draw(dest, scaleFactor, layer, xPattern, y, zPattern, phase, nullptr, 0, 0, group);
                }
                g_painter->setColor(color);
                g_painter->setCompositionMode(mode);
            }
        }
        // The reset is used up by one draw; left set, it would restart the animation every frame.
        m_resetAnimation = false;
    } else {
        const int auxId = m_outfit.getAuxId();
        // The range is checked before the cast, which would otherwise wrap: 65536 would turn into
        // id 0.
        ThingType* type = auxId >= 0 && auxId <= 0xFFFF
                              ? g_things.rawGetThingType(uint16(auxId), m_outfit.getCategory())
                              : g_things.getNullThingType().get();
        if (const FrameGroupPtr group = type->getFrameGroup(FrameGroupIdle)) {
            const int phases = group->getAnimationPhases();
            int phase = 0;
            if (phases > 1) {
                // At least 1 ms, so the modulo never divides by zero. With 8 phases of 100 ms, a
                // clock of 1250 gives 1250 % 800 = 450 and phase 4. Without animateItem the last
                // phase is held.
                const ticks_t p = std::max(1, type->getCurrentPhaseDuration());
                phase = animateItem ? int((g_clock.millis() % (phases * p)) / p) : phases - 1;
            }
            type->draw(dest - scaledPoint(getDisplacement(), scaleFactor), scaleFactor, 0, 0, 0, 0, phase);
        }
    }
    g_painter->setColor(White);
}

std::string Creature::hpBarPath(const std::string& style, const std::string& name) const
{
    return "/images/game/hpbar/" + style + "/" + name;
}

// Settles bar style, tag and fonts first, then measures and places the texts, then paints. That
// order matters, because the rectangles depend on the fonts and the icons depend on the
// rectangles.
void Creature::drawInformation(const Point& point, bool useGray, const Rect& parentRect, int drawFlags)
{
    if (m_healthPercent == 0 || m_outfit.getId() == 600)
        return;

    const CreaturePtr& local = g_game.getLocalPlayer();
    // The bar style in use: 0 is the small bar, anything else the larger one with a strip below. 7
    // marks a level difference and 8 a shared team.
    int s = m_barStyle;
    if (m_levelDifferenceMark && local && local->getLevel() < g_game.getLevelLimit()) {
        // The creature must lead by more than a third of its own level, and by more than 15. Level
        // 60 against 30 gives a difference of 30 and a limit of 19, so it is marked; 30 against 15
        // is not, since 15 does not exceed 15.
        const int diff = std::max(1, int(m_level) - int(local->getLevel()));
        const int limit = std::max(15, int(m_level * 0.33));
        if (limit < diff)
            s = 7;
    }
    // Checked after the level difference, so a shared team wins over it. The tag is read here
    // before the monster branch below can rewrite it.
    if (local) {
        const std::string& team = getTagText();
        if ((team == "RED" || team == "BLUE") && team == local->getTagText())
            s = 8;
    }

    const bool normal = s == 0;
    const std::string style = normal ? "normal" : "difficulty";
    const Size barSize = normal ? Size(37, 7) : Size(53, 9);
    const Point barOffset = normal ? Point(-6, -3) : Point(-14, 0);
    const int lift = normal ? 0 : 28;

    ThingType* type = outfitType();
    Point h = type->getHealthBarOffset(), n = type->getNameOffset();
    // The badge offsets apply only once the skin's texture is loaded, the same condition under
    // which the skin is drawn.
    if (m_healthBarSkin != 0 && m_hpBarSkinTexture) {
        h += type->getBadgeHealthBarOffset();
        n += type->getBadgeNameOffset();
    }

    // Monsters show the quest mark, else the level difference, else their level.
    if (isMonster()) {
        if (g_game.isMarkedQuestMonster(m_name)) {
            m_tagText.setText("[Q]");
            m_tagFontName = "creature-name-font-orange";
        } else if (s == 7) {
            m_tagText.setText("Lvl Diff");
            m_tagFontName = "creature-name-font-red";
        } else {
            chooseTagForLevel();
        }
    } else if (s == 7) {
        m_tagText.setText("Lvl Diff");
        m_tagFontName = "creature-name-font-red";
    }
    // Must come after the tag's text and font name are chosen and before its size is read for
    // tagRect.
    useFont(m_tagText, m_tagFontName);

    // The name font follows the bar; set before the name is measured.
    const int health = m_healthPercent;
    std::string emptyTexture = hpBarPath(style, "empty");
    std::string fillTexture;
    std::string nameFont;
    // The same limits as the fill colours below, so name and bar agree unless something overrides
    // them. Each limit belongs to the higher band: 39 is light red, 40 is orange.
    if (health < 20)
        nameFont = "creature-name-font-red";
    else if (health < 40)
        nameFont = "creature-name-font-lightred";
    else if (health < 60)
        nameFont = "creature-name-font-orange";
    else if (health < 80)
        nameFont = "creature-name-font-yellow";
    else
        nameFont = "creature-name-font-green";
    const bool animatedPurple = local && health <= 40 && local->getVocation() == 1 && local->getLevel() >= 150 &&
                                local.get() != this && local->hasTessilPassive();
    // Mode 1 changes only the fill, and the name keeps its health colour. In modes 2 and above
    // fillTexture stays empty and the fill is skipped later.
    if (m_healthBarFillMode == 1) {
        fillTexture = hpBarPath(style, "gray");
    } else if (m_healthBarFillMode == 0) {
        // The first match wins: styles 4 to 6, then the custom image, then purple, then the health
        // colours.
        if (s >= 4 && s <= 6) {
            emptyTexture = hpBarPath(style, "advanced_empty");
            fillTexture = hpBarPath(style, "advanced_full");
            nameFont = "creature-name-font-orange";
        } else if (!m_customHpBarImage.empty()) {
            fillTexture = m_customHpBarImage;
        } else if ((local && health <= 30 && (local->getVocation() == 5 || local->getVocation() == 7)) ||
                   animatedPurple) {
            fillTexture = hpBarPath(style, "purple_animated");
            nameFont = "creature-name-font-purple";
        } else {
            fillTexture = hpBarPath(style, health < 20   ? "red"
                                           : health < 40 ? "light_red"
                                           : health < 60 ? "orange"
                                           : health < 80 ? "yellow"
                                                         : "green");
        }
    }
    // Applied after the bar's choice so that it overrides it; the dummy names below override even
    // this.
    if (!m_customHpBarFont.empty())
        nameFont = m_customHpBarFont;
    if ((isMonster() && m_name.find("Dummy Monster") != std::string::npos) ||
        (isPlayer() && m_name.find("Dummy Player") != std::string::npos))
        nameFont = "opensans-semibold-16px";
    useFont(m_nameCache, nameFont);
    // Clears the flag in the local copy, which also drops the tag, rank and crown and is what
    // drawInformationExtra receives.
    if (m_hideName == 1)
        drawFlags &= ~DrawNames;

    const Point path = m_pathOffset;
    // A reference box for placement, not the size of the painted bar. With barOffset and the extra
    // 1 the bar comes out centred: -13.5 - 6 + 1 is -18.5, half of 37, and -13.5 - 14 + 1 is
    // -26.5, half of 53.
    Rect barRect(int(float(point.x) - 13.5f + float(h.x)), point.y + h.y - lift, 27, 4);
    barRect.bind(parentRect);
    const Size tagSize = m_tagText.getTextSize();
    Rect tagRect(Point(point.x - tagSize.width() / 2 + path.x + n.x, point.y + n.y + path.y - lift - 33), tagSize);
    tagRect.bind(parentRect);
    const Size nameSize = m_nameCache.getTextSize();
    Rect nameRect(Point(point.x - nameSize.width() / 2 + path.x + n.x, point.y + n.y - lift + path.y - 17), nameSize);
    nameRect.bind(parentRect);
    // Each box was fitted into the parent by itself, so at an edge they could overlap. At the top
    // the name leads and the bar goes 12 below it; at the bottom the bar leads and the name goes
    // 12 above.
    if (nameRect.top() == parentRect.top())
        barRect.moveTop(nameRect.top() + 12);
    if (barRect.bottom() == parentRect.bottom())
        nameRect.moveTop(barRect.top() - 12);

    // barRect does not contain the path offset, unlike the name and tag boxes, so it is added
    // here.
    const Point fill(barRect.x() + barOffset.x + path.x + 1, barRect.y() + barOffset.y + path.y + 1);
    // Whole pixels, rounded down: health 50 on the small bar gives 18, and health 2 gives 0, so no
    // fill is drawn.
    const int fillWidth = barSize.width() * health / 100;

    if (animatedPurple) {
        const ticks_t now = g_clock.millis();
        // Moves on by at most one of ten frames per draw, at least 70 ms apart, so slow drawing
        // slows the animation rather than skipping frames.
        if (now - m_barFrameTime > 69) {
            m_barFrame = uint8((m_barFrame + 1) % 10);
            m_barFrameTime = now;
        }
    } else {
        // The purple fill for vocations 5 and 7 uses the same picture but stays on its first frame
        // unless animatedPurple holds too.
        m_barFrame = 0;
    }

    g_painter->setColor(White);
    const bool bars = (drawFlags & DrawBars) && !(isNpc() && g_game.getFeature(Dvk::GameHideNpcNames));
    if (bars) {
        g_painter->drawTexture(Rect(fill, barSize), g_textures.getTexture(emptyTexture));
        // Cuts the fill from its picture instead of squeezing it. Frames are stacked by bar
        // height, so frame 3 of the small bar starts at y 21.
        if (!fillTexture.empty() && fillWidth > 0)
            g_painter->drawTexturedRect(Rect(fill, Size(fillWidth, barSize.height())),
                                        g_textures.getTexture(fillTexture),
                                        Rect(0, m_barFrame * barSize.height(), fillWidth, barSize.height()));
        if (!normal) {
            if (!m_difficultyTexture)
                m_difficultyTexture = g_textures.getTexture("/images/game/hpbar/difficulty/difficulty_levels");
            // The rows are stored in reverse: style 8 is at y 0, style 7 at 14 and style 1 at 98.
            g_painter->drawTexturedRect(Rect(fill.x + 1, fill.y + 9, 51, 14), m_difficultyTexture,
                                        Rect(0, 112 - 14 * s, 51, 14));
        }
        if (m_barrierPercent > 0) {
            const int barrier = m_barrierPercent;
            // On the small bar, health 80 and barrier 40 give a fill of 29 and a barrier of 14.
            // The 20 percent too much moves the start back by 7, so the barrier covers 22 to 36 of
            // the 37 pixels.
            const int width = std::min(barSize.width(), barrier * barSize.width() / 100);
            int start = fill.x + fillWidth;
            // A barrier that would run past the bar ends with it instead.
            if (health + barrier > 100)
                start -= std::min(fillWidth + 1, (health + barrier - 100) * barSize.width() / 100);
            if (width > 0)
                g_painter->drawTexturedRect(Rect(start, fill.y, width, barSize.height()),
                                            g_textures.getTexture(hpBarPath(style, "gray")),
                                            Rect(start - fill.x, 0, width, barSize.height()));
        }
    }

    if (m_healthBarSkin != 0 && m_hpBarSkinTexture)
        drawAt(m_hpBarSkinTexture, Point(barRect.x() - 12, barRect.y() - 7));

    if (drawFlags & DrawNames) {
        g_painter->setColor(White);
        m_nameCache.draw(nameRect);
        if (!m_tagText.getText().empty())
            m_tagText.draw(tagRect);
    }

    if (m_progressBarShown) {
        const std::string folder =
            std::string("/images/game/progressbar/") + (m_progressBarColor == 1 ? "blue/" : "default/");
        const Point at(int(float(point.x) - 35.5f + float(m_progressBarOffset.x)),
                       point.y + m_progressBarOffset.y - 62);
        g_painter->drawTexture(Rect(at, Point(at.x + 70, at.y + 14)), g_textures.getTexture(folder + "empty_rect"));
        // One segment for each full ten percent: 37 shows three, and below 10 only the empty frame
        // is seen. The cap holds for values above 100.
        const int segments = std::min(10, m_progressBarPercent / 10);
        for (int k = 0; k < segments; ++k) {
            const TexturePtr segment = g_textures.getTexture(folder + (k == 0   ? "fullrect_left"
                                                                       : k == 9 ? "fullrect_right"
                                                                                : "fullrect_center"));
            if (!segment)
                continue;
            // The position multiplies the segment's own width, and the right end piece is then
            // pulled back by 9 pixels.
            Point segmentAt(at.x + k * segment->getWidth(), at.y);
            if (k == 9)
                segmentAt.x -= 9;
            drawAt(segment, segmentAt);
        }
    }

    if (drawFlags & DrawNames) {
        if (m_pvpRank != 0 && m_pvpIconTexture)
            drawAt(m_pvpIconTexture, Point(nameRect.x() + nameRect.width() + 5, nameRect.y()));
        if (m_rankedCrown != 0 && m_crownTexture)
            drawAt(m_crownTexture, Point(nameRect.x() - m_crownTexture->getWidth() - 3, nameRect.y() - 1));
    }
    if (m_disconnected)
        drawAt(g_textures.getTexture("/images/game/disconnected"),
               Point(nameRect.x() + nameRect.width() + 5, nameRect.y() + 16));
    if (!m_interactionIcon.empty()) {
        const TexturePtr icon = g_textures.getTexture("/images/game/interaction/" + m_interactionIcon);
        // Tested here although drawAt accepts null, because the icon's size is read to build the
        // point.
        if (icon)
            drawAt(icon,
                   Point(nameRect.x() + nameRect.width() / 2 - icon->getWidth() / 2, nameRect.y() - icon->getHeight()));
    }

    const bool skull = m_skull != 0 && m_skullTexture;
    if (skull)
        drawAt(m_skullTexture, Point(barRect.x() + 24, barRect.y() + 8));
    // m_showShieldTexture lets the shield be hidden while its value and texture stay set.
    if (m_shield != 0 && m_shieldTexture && m_showShieldTexture) {
        // Beside the skull when there is one.
        Point at(barRect.x() + 24 + (skull ? 13 : 0), barRect.y() + 7);
        // Moves clear of the larger bar; the emblem below gets the same shift.
        if (!normal)
            at += Point(2, 5);
        drawAt(m_shieldTexture, at);
    }
    if ((drawFlags & DrawBars) && m_emblem != 0 && m_emblemTexture) {
        Point at(barRect.right() + 11, barRect.y() + 7);
        if (!normal)
            at += Point(2, 5);
        drawAt(m_emblemTexture, at);
    }
    if (m_icon != 0 && m_iconTexture)
        drawAt(m_iconTexture, Point(barRect.x() + 25, barRect.y() + 5));

    // Runs last, so a derived class paints over everything above and gets barRect after its edge
    // correction.
    drawInformationExtra(point, useGray, parentRect, barRect, drawFlags);
}

// Turns a widget rectangle into a scale and an anchor point for internalDraw. The direction comes
// from the caller, so the creature's own facing is neither used nor changed.
void Creature::drawOutfit(const Rect& destRect, bool resize, Dvk::Direction direction, const OutfitPlacement* placement)
{
    if (!g_things.isDatLoaded())
        return;
    // Stays null for an item or effect id outside the 16 bit range, and then nothing is drawn.
    ThingType* type = nullptr;
    if (m_outfit.getCategory() == ThingCategoryCreature) {
        type = outfitType();
    } else if (m_outfit.getAuxId() >= 0 && m_outfit.getAuxId() <= 0xFFFF) {
        type = g_things.rawGetThingType(uint16(m_outfit.getAuxId()), m_outfit.getCategory());
    }
    if (!type || type->isNull())
        return;
    FrameGroupPtr group = type->getFrameGroup(FrameGroupIdle);
    if (!group)
        group = type->getFrameGroup(FrameGroupMoving);
    if (!group)
        return;

    const bool mounted = m_outfit.getCategory() == ThingCategoryCreature && m_outfit.getMount() != 0;
    int size = group->getExactSize(0, 0, 0, 0, 0);
    // Without resize, or with a mount, the reference is three quarters of the frame but at least
    // 48: 32 gives 48 and 96 gives 72. Otherwise the frame's exact size spans the widget.
    if (!resize || mounted)
        size = std::max(48, int(float(size) * 0.75f));
    else if (size == 0)
        return;
    // A larger reference makes a smaller picture: an adjustment of 0.5 turns 48 into 72. An
    // adjustment of -1 gives 0, which the next check stops before the division.
    if (placement)
        size = int(float(size) * (placement->sizeAdjustment + 1));
    if (size <= 0)
        return;

    // Only the width sets the scale; the height of the rectangle affects just the position.
    const float scaleFactor = float(destRect.width()) / float(size);
    const Point d = getDisplacement();
    Point dest;
    if (placement && placement->centered) {
        dest = Point(destRect.center().x + int(float(d.x) * scaleFactor),
                     destRect.center().y + int(float(d.y) * scaleFactor) + placement->marginTop);
        if (mounted)
            dest.x += int(4 * scaleFactor);
    } else {
        // Puts a 32 pixel tile's corner at the rectangle's bottom-right, corrected by the
        // displacement. At scale 2 with a displacement of 8, the point lies 48 pixels left of the
        // right edge.
        dest = Point(destRect.right() - int(float(32 - d.x) * scaleFactor),
                     destRect.bottom() - int(float(32 - d.y) * scaleFactor) - (placement ? placement->marginTop : 0));
        if (mounted)
            dest.x -= int(4 * scaleFactor);
    }
    internalDraw(dest, scaleFactor, true, direction);
}
