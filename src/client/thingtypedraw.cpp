// Drawing of thing types: the atlas of each animation phase, built once from
// the sprites, and the placement of one frame of it on the screen.
#include "animator.h"
#include "lightview.h"
#include "spritemanager.h"
#include "thingtype.h"

#include <framework/core/logger.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/format.h>

namespace {

// Atlas layouts are worked out in cells; this turns them into pixels and is also the step between
// the sprites of one frame.
constexpr int CellPixels = 32;

// The colour each mask layer of a colour template keeps from layer 1.
Color maskColor(int textureLayer)
{
    // Layer 0 never gets here, since buildAtlas masks only layers above it; every layer past 3
    // takes the last colour.
    switch (textureLayer) {
    case 1:
        return Color(1.0f, 0.0f, 0.0f, 1.0f);
    case 2:
        return Color(0.0f, 1.0f, 0.0f, 1.0f);
    case 3:
        return Color(0.0f, 0.0f, 1.0f, 1.0f);
    default:
        return Color(1.0f, 1.0f, 0.0f, 1.0f);
    }
}

// Shared empty values for the getters that return references: a missing phase must still give them
// something that outlives the call.
const std::vector<Rect> s_noRects;
const std::vector<Point> s_noOffsets;
const TexturePtr s_noTexture;
const std::string s_noImage;

} // namespace

// Defined where textures are complete types.
FrameGroup::FrameGroup() = default;
FrameGroup::~FrameGroup() = default;

// Searches the power-of-two sizes, in cells, for the smallest area that holds all frames. For 12
// frames of 2x2 cells it needs 48 cells; the next possible area is 64, and of 4x16, 8x8 and the
// like it takes 8x8. Rounding the frame's sides up first makes each atlas side a multiple of them,
// so whole frames always fit beside and below each other.
Size FrameGroup::getBestTextureDimension(int width, int height, int count)
{
    const int w = nextPowerOfTwo(width);
    const int h = nextPowerOfTwo(height);
    // Widened before the multiplication, so a large frame count is compared with the limit at its
    // true size.
    const int64 cells = int64(w) * h * count;
    // The 0x0 size is the failure value that buildAtlas tests for; a count of zero or less gives
    // it too.
    if (w > MaxCellsPerSide || h > MaxCellsPerSide || cells > MaxAtlasCells || count <= 0)
        return Size(0, 0);

    Size best(MaxCellsPerSide, MaxCellsPerSide);
    for (int i = w; i <= MaxCellsPerSide; i <<= 1) {
        for (int j = h; j <= MaxCellsPerSide; j <<= 1) {
            const int area = i * j;
            const int bestArea = best.width() * best.height();
            // Among equal areas the smaller sum of sides wins, which is the squarest shape.
            if (area >= cells && (area < bestArea || (area == bestArea && i + j < best.width() + best.height())))
                best = Size(i, j);
        }
    }
    return best;
}

// Counts the layers of the texture, not those of the sprite data: a colour template gets more of
// them than it has sprite layers, and other groups get one.
int FrameGroup::getTextureLayers() const
{
    const bool colourTemplate = m_thingType && m_thingType->getCategory() == ThingCategoryCreature && m_layers >= 2;
    return colourTemplate ? TemplateTextureLayers : 1;
}

int FrameGroup::getFrameIndex(int layer, int xPattern, int yPattern, int zPattern) const
{
    // The layer is checked against the texture layers, so a group that is no colour template has
    // frames for layer 0 only, whatever its m_layers says.
    if (layer < 0 || layer >= getTextureLayers() || xPattern < 0 || xPattern >= m_numPatternX || yPattern < 0 ||
        yPattern >= m_numPatternY || zPattern < 0 || zPattern >= m_numPatternZ)
        return -1;
    // The x pattern runs fastest, then y, z and the layer. With 4 x, 3 y and 1 z patterns, layer
    // 1, y 2, x 3 is ((1 * 1 + 0) * 3 + 2) * 4 + 3 = 23. buildAtlas and draw both rely on this one
    // numbering.
    return ((layer * m_numPatternZ + zPattern) * m_numPatternY + yPattern) * m_numPatternX + xPattern;
}

// Builds a phase on its first use and gives null only for a phase out of range. A phase that could
// not be built still gives its slot, with no texture and empty lists.
const FrameGroup::PhaseAtlas* FrameGroup::atlas(int animationPhase)
{
    if (animationPhase < 0 || animationPhase >= m_animationPhases)
        return nullptr;
    // Atlases show the sprites they were made of; another sprite file makes
    // every phase anew.
    Drawing& state = drawing();
    if (state.atlasSprites != g_sprites.getGeneration() || state.atlases.size() != std::size_t(m_animationPhases)) {
        // Clears the built flag of every phase along with its lists, so nothing taken from an
        // atlas may be kept across a change of the sprite file.
        state.atlases.assign(m_animationPhases, PhaseAtlas());
        state.atlasSprites = g_sprites.getGeneration();
    }
    PhaseAtlas& phase = state.atlases[animationPhase];
    if (!phase.built) {
        // Set before the work, so that a phase that fails is not tried and logged again at every
        // draw.
        phase.built = true;
        buildAtlas(animationPhase, phase);
    }
    return &phase;
}

// Of the getters here this is the one that builds; the lists of rectangles and offsets are filled
// once it has run for the phase.
const TexturePtr& FrameGroup::getTexture(int animationPhase)
{
    const PhaseAtlas* phase = atlas(animationPhase);
    return phase ? phase->texture : s_noTexture;
}

// Made at the first need, so a group that is never drawn and has no custom image carries no
// drawing state.
FrameGroup::Drawing& FrameGroup::drawing()
{
    if (!m_drawing)
        m_drawing = std::make_unique<Drawing>();
    return *m_drawing;
}

const std::string& FrameGroup::getImage() const
{
    return m_drawing ? m_drawing->image : s_noImage;
}

void FrameGroup::setImage(const std::string& image)
{
    // Clearing the name of a group without drawing state would only allocate the state to store
    // nothing. The name is read when phase 0 is built.
    if (m_drawing || !image.empty())
        drawing().image = image;
}

// Tells only that the phase has a slot. One that is not built yet, or failed, has empty lists, so
// callers must compare the frame with the list's size.
const FrameGroup::PhaseAtlas* FrameGroup::builtAtlas(int animationPhase) const
{
    const bool built = m_drawing && animationPhase >= 0 && std::size_t(animationPhase) < m_drawing->atlases.size();
    return built ? &m_drawing->atlases[animationPhase] : nullptr;
}

// Never builds anything: call getTexture for the same phase first, as draw does. The same holds
// for the cell rectangles and the offsets.
const std::vector<Rect>& FrameGroup::getDrawnRects(int animationPhase) const
{
    const PhaseAtlas* built = builtAtlas(animationPhase);
    return built ? built->drawnRects : s_noRects;
}

const std::vector<Rect>& FrameGroup::getCellRects(int animationPhase) const
{
    const PhaseAtlas* built = builtAtlas(animationPhase);
    return built ? built->cellRects : s_noRects;
}

const std::vector<Point>& FrameGroup::getOffsets(int animationPhase) const
{
    const PhaseAtlas* built = builtAtlas(animationPhase);
    return built ? built->offsets : s_noOffsets;
}

// Gives null for a picture that can't be used, and buildAtlas then falls back to the sprites. A
// larger picture is accepted; the frames are cut from its top-left part.
ImagePtr FrameGroup::customImage(const Size& atlasPixels) const
{
    const std::string& file = getImage();
    const ImagePtr image = Image::load(file);
    // Four bytes a pixel are required because buildAtlas steps through the rows by four and reads
    // the alpha from the last of them.
    if (image && image->getBpp() == 4 && image->getWidth() >= atlasPixels.width() &&
        image->getHeight() >= atlasPixels.height())
        return image;
    // Frames are cut out of the picture by the atlas layout; a smaller one
    // would leave them outside it.
    g_logger.error(stdext::format("custom image '%s' of thing type %d refused: it is missing or smaller than its "
                                  "%dx%d pixel atlas; the sprites are drawn instead",
                                  file, m_thingType ? m_thingType->getId() : 0, atlasPixels.width(),
                                  atlasPixels.height()));
    return nullptr;
}

// Gives each frame its place in the atlas, left to right and then down, fills it from the sprites
// unless a custom picture is used, and then measures its visible pixels. The three lists are
// indexed by getFrameIndex.
void FrameGroup::buildAtlas(int animationPhase, PhaseAtlas& atlas)
{
    const int textureLayers = getTextureLayers();
    const int frameCount = getFrameCount();
    const int width = m_width;
    const int height = m_height;
    const Size cells = getBestTextureDimension(width, height, frameCount);
    if (cells.width() <= 0) {
        g_logger.error(stdext::format("thing type %d: phase %d of %d frames of %dx%d cells does not fit an atlas "
                                      "of %d cells, %d a side; it is not drawn",
                                      m_thingType ? m_thingType->getId() : 0, animationPhase, frameCount, width, height,
                                      int(MaxAtlasCells), int(MaxCellsPerSide)));
        // The texture stays null and the lists empty, which draw and getExactSize take as nothing
        // to show.
        return;
    }
    const Size atlasPixels(cells.width() * CellPixels, cells.height() * CellPixels);

    ImagePtr image;
    // Only phase 0 can take the custom picture; the other phases are always made from the sprites.
    if (animationPhase == 0 && !getImage().empty())
        image = customImage(atlasPixels);
    // Must be settled before the blank image is made below, after which the pointer is set either
    // way.
    const bool fromSprites = !image;
    if (fromSprites)
        image = ImagePtr(new Image(atlasPixels));

    atlas.drawnRects.resize(frameCount);
    atlas.cellRects.resize(frameCount);
    atlas.offsets.resize(frameCount);

    const bool creature = m_thingType && m_thingType->getCategory() == ThingCategoryCreature;
    // Divides by the frame's real width, not the rounded one. That gives at least as many frames
    // in a row as the size search counted on, so the rows never run past the bottom.
    const int framesPerRow = cells.width() / width;
    // Taken from the image and not from the atlas size, because a custom picture may be wider than
    // the atlas.
    const int rowPixels = image->getWidth() * 4;
    // Fetched once before the sprites are drawn, so blit must go on writing into this same buffer
    // for the scan below to see them.
    const uint8* pixels = image->getPixelData();
    for (int z = 0; z < m_numPatternZ; ++z) {
        for (int y = 0; y < m_numPatternY; ++y) {
            for (int x = 0; x < m_numPatternX; ++x) {
                for (int l = 0; l < textureLayers; ++l) {
                    const int frame = getFrameIndex(l, x, y, z);
                    // With 4 frames in a row and frames of 2x2 cells, frame 6 is in column 2 of
                    // row 1 and starts at pixel (128, 64).
                    const Point cell((frame % framesPerRow) * width * CellPixels,
                                     (frame / framesPerRow) * height * CellPixels);
                    if (fromSprites) {
                        // All mask layers of a creature are made from sprite layer 1; maskColor
                        // then decides which part of it each one keeps.
                        const int spriteLayer = creature && l > 0 ? 1 : l;
                        for (int h = 0; h < height; ++h) {
                            for (int w = 0; w < width; ++w) {
                                const int index = getSpriteIndex(w, h, spriteLayer, x, y, z, animationPhase);
                                // The mask is applied to this very image, so it must not be one
                                // that others share. drawToImage changes nothing and takes the
                                // cached image instead.
                                const ImagePtr sprite = g_sprites.getSpriteImage(m_spritesIndex[index]);
                                if (!sprite)
                                    continue;
                                if (l > 0)
                                    sprite->overwriteMask(maskColor(l));
                                // Cell (0, 0) of the data is the frame's bottom-right.
                                image->blit(cell + Point((width - w - 1) * CellPixels, (height - h - 1) * CellPixels),
                                            sprite);
                            }
                        }
                    }

                    // The box of the visible pixels; an invisible frame keeps
                    // the empty box, right of and below its left and top.
                    const Rect cellRect(cell, width * CellPixels, height * CellPixels);
                    // Starts inside out, so that the first visible pixel sets all four sides. For
                    // a 32x32 cell at (0, 0) the left and top start at 31, the right and bottom at
                    // 0; a first pixel at (5, 7) makes the box that single pixel.
                    Rect drawn(cellRect.bottomRight(), cellRect.topLeft());
                    for (int py = cellRect.top(); py <= cellRect.bottom(); ++py) {
                        const uint8* row = pixels + py * rowPixels;
                        for (int px = cellRect.left(); px <= cellRect.right(); ++px) {
                            // Any alpha above zero counts as visible, in sprites and custom
                            // pictures alike.
                            if (row[px * 4 + 3] == 0)
                                continue;
                            drawn.setLeft(std::min(drawn.left(), px));
                            drawn.setTop(std::min(drawn.top(), py));
                            drawn.setRight(std::max(drawn.right(), px));
                            drawn.setBottom(std::max(drawn.bottom(), py));
                        }
                    }
                    atlas.drawnRects[frame] = drawn;
                    atlas.cellRects[frame] = cellRect;
                    // How far the visible box starts inside its cell; draw adds it back, so a
                    // trimmed frame lands where the whole one would.
                    atlas.offsets[frame] = drawn.topLeft() - cellRect.topLeft();
                }
            }
        }
    }

    atlas.texture = TexturePtr(new Texture(image, true));
    atlas.texture->setSmooth(true);
}

// Measures from the left or top edge of the visible pixels to the far edge of the cell and takes
// the larger. A 64x64 cell whose pixels start at (20, 10) gives max(44, 54) = 54. Builds the phase
// if need be.
int FrameGroup::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase)
{
    if (!m_thingType || m_thingType->isNull())
        return 0;
    const int frame = getFrameIndex(layer, xPattern, yPattern, zPattern);
    const PhaseAtlas* phase = frame < 0 ? nullptr : atlas(animationPhase);
    if (!phase || std::size_t(frame) >= phase->cellRects.size())
        return 0;
    const Rect& cell = phase->cellRects[frame];
    const Point& offset = phase->offsets[frame];
    return std::max(cell.width() - offset.x, cell.height() - offset.y);
}

// ---- ThingType -----------------------------------------------------------------

void ThingType::draw(const Point& dest, float scaleFactor, int layer, int xPattern, int yPattern, int zPattern,
                     int animationPhase, LightView* lightView, int16 offsetX, int16 offsetY, const FrameGroupPtr& group)
{
    if (m_null)
        return;
    FrameGroup* frameGroup = group.get();
    if (!frameGroup) {
        // A creature's group depends on whether it walks; only it can tell.
        if (m_category == ThingCategoryCreature)
            return;
        // Without a group the idle one is meant.
        frameGroup = m_frameGroups[FrameGroupIdle].get();
        if (!frameGroup)
            return;
    }

    // Checked before the texture is asked for, so a bad pattern does not cause an atlas to be
    // built.
    const int frame = frameGroup->getFrameIndex(layer, xPattern, yPattern, zPattern);
    if (frame < 0)
        return;
    // Has to come before the lists are read: this call builds the phase, or builds it again after
    // a change of sprites.
    const TexturePtr& texture = frameGroup->getTexture(animationPhase);
    if (!texture)
        return;
    const std::vector<Rect>& drawnRects = frameGroup->getDrawnRects(animationPhase);
    // One check serves all three lists, as buildAtlas gives them the same size.
    if (std::size_t(frame) >= drawnRects.size())
        return;

    // At scale 1 only the visible pixels are drawn; scaled frames keep their
    // whole cell so that they keep their size.
    Rect source;
    // Stays at zero for a scaled frame, whose source begins at the cell's own corner.
    Point offset;
    if (scaleFactor == 1.0f) {
        source = drawnRects[frame];
        offset = frameGroup->getOffsets(animationPhase)[frame];
    } else {
        source = frameGroup->getCellRects(animationPhase)[frame];
    }
    // A positive offset from the caller moves the frame left and up, as the displacement does.
    offset -= Point(offsetX, offsetY);

    // dest is the corner of the thing's bottom-right cell, so wider things reach to the left of
    // it. With width 2, displacement 8, offset 5 and scale 1 the shift is 5 - 8 - 32 = -35. The
    // top works the same way with the height.
    const int left =
        dest.x +
        static_cast<int>((offset.x - m_displacement.x - static_cast<int>((frameGroup->getWidth() - 1) * 32.0)) *
                         scaleFactor);
    const int top =
        dest.y +
        static_cast<int>((offset.y - m_displacement.y - static_cast<int>((frameGroup->getHeight() - 1) * 32.0)) *
                         scaleFactor);
    const Rect screenRect(left, top, static_cast<int>(source.width() * scaleFactor),
                          static_cast<int>(source.height() * scaleFactor));

    // An invisible frame has its box inside out and is not drawn, yet its light is still added
    // below.
    if (source.isValid()) {
        // An opaque thing leaves the painter's colour alone, so a shade the caller has set, as
        // Tile does for other floors, still applies.
        const bool translucent = m_opacity < 1.0f;
        if (translucent)
            g_painter->setColor(Color(1.0f, 1.0f, 1.0f, m_opacity));
        g_painter->drawTexturedRect(screenRect, texture, source);
        if (translucent)
            g_painter->resetColor();
    }

    if (lightView && hasLight()) {
        const Point center((screenRect.left() + screenRect.right()) / 2, (screenRect.top() + screenRect.bottom()) / 2);
        // The two tests are independent: a light of colour 1 with some intensity adds both a dark
        // and a light source.
        if (m_light.color == 1)
            lightView->addDarkSource(center, scaleFactor, m_light);
        if (m_light.intensity != 0)
            lightView->addLightSource(center, scaleFactor, m_light);
    }
}

// Draws phase 0 straight from the sprites, without an atlas or masks. dest is the corner of the
// bottom-right cell, and larger things grow left and up from it.
void ThingType::drawToImage(const Point& dest, int xPattern, int yPattern, int zPattern, const ImagePtr& image)
{
    const FrameGroup* group = m_frameGroups[FrameGroupIdle].get();
    if (m_null || !group || !image)
        return;
    // The patterns go straight into an index of the sprite list, which getSpriteIndex's caller
    // here doesn't check again.
    if (xPattern < 0 || xPattern >= group->getNumPatternX() || yPattern < 0 || yPattern >= group->getNumPatternY() ||
        zPattern < 0 || zPattern >= group->getNumPatternZ())
        return;
    // The layers are the outer loop so that each one covers all cells of those before it.
    for (int l = 0; l < group->getLayers(); ++l) {
        for (int w = 0; w < group->getWidth(); ++w) {
            for (int h = 0; h < group->getHeight(); ++h) {
                const Point target = dest - Point(w * CellPixels, h * CellPixels);
                // A cell that would begin left of or above the image is left out whole, not
                // clipped.
                if (target.x < 0 || target.y < 0)
                    continue;
                const int index = group->getSpriteIndex(w, h, l, xPattern, yPattern, zPattern, 0);
                image->blit(target, g_sprites.getCachedSpriteImage(group->getSprites()[index]));
            }
        }
    }
}

int ThingType::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
                            FrameGroupType group)
{
    const FrameGroupPtr frameGroup = getFrameGroup(group);
    return frameGroup ? frameGroup->getExactSize(layer, xPattern, yPattern, zPattern, animationPhase) : 0;
}
