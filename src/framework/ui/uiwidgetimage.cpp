// The image of a widget: a texture drawn into the widget's rect, cut from a
// clip, tinted, kept at a fixed ratio, tiled, or as a nine-slice frame whose
// corners keep their size while the edges and the centre tile. The quads are
// cached for the rect they were built for.
#include "uiwidget.h"

#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/string.h>

#include <algorithm>

// Turns a widget's image settings into textured quads and draws them. The style parser hands
// values to setters, and the setters defined here store them and raise m_imageMustRebuild instead
// of computing geometry. drawImage is where that flag is lowered: it refills m_imageCoords when
// the flag is up or the rect differs from the cached one, picking nine-slice, fixed ratio, tiling
// or a plain stretch, and otherwise draws the stored quads again. A new setter that affects
// geometry therefore has to raise the flag, or the old quads stay on screen.
void UIWidget::parseImageStyle(const QZMLNodePtr& styleNode)
{
    // Nodes are applied in the order they stand, so a later one wins: "image-border" placed after
    // "image-border-top" overwrites the top as well. Likewise setImageSource sees
    // m_imageAutoResize as it is when the source node is reached.
    for (const QZMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "image-source") {
            // An empty value leaves the current texture alone; a direct call of setImageSource
            // with an empty string drops it.
            if (!node->value().empty())
                setImageSource(stdext::resolve_path(node->value(), node->source()));
        } else if (tag == "image-offset-x")
            setImageOffsetX(node->value<int>());
        else if (tag == "image-offset-y")
            setImageOffsetY(node->value<int>());
        else if (tag == "image-offset")
            setImageOffset(node->value<Point>());
        else if (tag == "image-width")
            setImageWidth(node->value<int>());
        else if (tag == "image-height")
            setImageHeight(node->value<int>());
        else if (tag == "image-size")
            setImageSize(node->value<Size>());
        else if (tag == "image-rect")
            setImageRect(node->value<Rect>());
        else if (tag == "image-clip")
            setImageClip(node->value<Rect>());
        else if (tag == "image-fixed-ratio")
            setImageFixedRatio(node->value<bool>());
        else if (tag == "image-repeated")
            setImageRepeated(node->value<bool>());
        else if (tag == "image-smooth")
            setImageSmooth(node->value<bool>());
        else if (tag == "image-color")
            setImageColor(node->value<Color>());
        else if (tag == "image-opacity")
            setImageOpacity(node->value<float>());
        else if (tag == "image-border-top")
            setImageBorderTop(node->value<int>());
        else if (tag == "image-border-right")
            setImageBorderRight(node->value<int>());
        else if (tag == "image-border-bottom")
            setImageBorderBottom(node->value<int>());
        else if (tag == "image-border-left")
            setImageBorderLeft(node->value<int>());
        else if (tag == "image-border")
            setImageBorder(node->value<int>());
        else if (tag == "image-auto-resize")
            setImageAutoResize(node->value<bool>());
    }
}

void UIWidget::setImageSource(const std::string& source)
{
    if (source.empty()) {
        m_imageTexture = nullptr;
    } else {
        m_imageTexture = g_textures.getTexture(source);
        // The texture supplies the size on an axis that has none, or on both with auto-resize.
        // With a 64x32 texture, a widget 0 wide and 20 high becomes 64x20, or 64x32 with
        // auto-resize. A null texture leaves the size untouched.
        if (m_imageTexture && (!m_rect.isValid() || m_imageAutoResize)) {
            const Size textureSize = m_imageTexture->getSize();
            const int width = m_rect.width() <= 0 || m_imageAutoResize ? textureSize.width() : m_rect.width();
            const int height = m_rect.height() <= 0 || m_imageAutoResize ? textureSize.height() : m_rect.height();
            resize(width, height);
        }
    }
    // Raised on both branches, since the cached quads were cut to the size of the previous
    // texture.
    m_imageMustRebuild = true;
}

// An invalid clip means the whole texture: drawImage then cuts from (0, 0) to the texture's size.
// The fixed-ratio path works from the full texture and does not read the clip.
void UIWidget::setImageClip(const Rect& clip)
{
    m_imageClip = clip;
    m_imageMustRebuild = true;
}

// The position in m_imageRect is relative: drawImage adds it to the top-left of the widget's rect.
void UIWidget::setImageOffsetX(int x)
{
    m_imageRect.setX(x);
    m_imageMustRebuild = true;
}

void UIWidget::setImageOffsetY(int y)
{
    m_imageRect.setY(y);
    m_imageMustRebuild = true;
}

void UIWidget::setImageOffset(const Point& pos)
{
    m_imageRect.moveTo(pos);
    m_imageMustRebuild = true;
}

// The width counts in drawImage only while m_imageRect as a whole is valid; with a height that
// makes it invalid, the image keeps the widget's size.
void UIWidget::setImageWidth(int width)
{
    m_imageRect.setWidth(width);
    m_imageMustRebuild = true;
}

void UIWidget::setImageHeight(int height)
{
    m_imageRect.setHeight(height);
    m_imageMustRebuild = true;
}

void UIWidget::setImageSize(const Size& size)
{
    m_imageRect.setSize(size);
    m_imageMustRebuild = true;
}

void UIWidget::setImageRect(const Rect& rect)
{
    m_imageRect = rect;
    m_imageMustRebuild = true;
}

void UIWidget::setImageColor(const Color& color)
{
    m_imageColor = color;
    m_imageMustRebuild = true;
}

void UIWidget::setImageFixedRatio(bool fixedRatio)
{
    m_imageFixedRatio = fixedRatio;
    m_imageMustRebuild = true;
}

void UIWidget::setImageRepeated(bool repeated)
{
    m_imageRepeated = repeated;
    m_imageMustRebuild = true;
}

void UIWidget::setImageBorderTop(int border)
{
    // addNineSlice reads this array by position, 0 to 3 as top, right, bottom and left, so the
    // index names must keep that order.
    m_imageBorder[Top] = border;
    markImageBorders();
}

void UIWidget::setImageBorderRight(int border)
{
    m_imageBorder[Right] = border;
    markImageBorders();
}

void UIWidget::setImageBorderBottom(int border)
{
    m_imageBorder[Bottom] = border;
    markImageBorders();
}

void UIWidget::setImageBorderLeft(int border)
{
    m_imageBorder[Left] = border;
    markImageBorders();
}

void UIWidget::setImageBorder(int border)
{
    m_imageBorder.fill(border);
    markImageBorders();
}

// Recomputed from all four borders, so setting one back to 0 keeps the frame while another is
// non-zero. A negative border counts as set here and is clamped to 0 in addNineSlice.
void UIWidget::markImageBorders()
{
    m_imageMustRebuild = true;
    m_imageBordered = false;
    for (int border : m_imageBorder)
        m_imageBordered = m_imageBordered || border != 0;
}

int UIWidget::getImageTextureWidth() const
{
    return m_imageTexture ? m_imageTexture->getWidth() : 0;
}

// Returns 0 without a texture, so a caller that divides by it needs its own check.
int UIWidget::getImageTextureHeight() const
{
    return m_imageTexture ? m_imageTexture->getHeight() : 0;
}

std::string UIWidget::getImageSource() const
{
    // The name comes from the texture rather than the string given to setImageSource, so a source
    // that yielded no texture reads back as empty.
    return m_imageTexture ? m_imageTexture->getFileName() : std::string();
}

namespace {

// Beyond this many tiles a piece is stretched instead: a huge widget over a
// tiny source would otherwise ask for unbounded vertex memory.
constexpr long long MaxTiles = 1 << 14;

void addTiles(CoordsBuffer& coords, const Rect& dest, const Rect& src)
{
    // Also keeps the divisions below from dividing by zero.
    if (!dest.isValid() || !src.isValid())
        return;
    // Division rounded up, so a partial tile counts: 100 over 32 is (100 + 31) / 32 = 4. The
    // 64-bit type keeps the sum and the later product from overflowing.
    const long long columns = (static_cast<long long>(dest.width()) + src.width() - 1) / src.width();
    const long long rows = (static_cast<long long>(dest.height()) + src.height() - 1) / src.height();
    // 128 x 128 tiles is exactly 16384 and still tiles; 256 x 256 is 65536 and becomes one
    // stretched quad.
    if (columns * rows > MaxTiles)
        coords.addRectTriangles(dest, src);
    else
        coords.addRepeatedRects(dest, src);
}

// The nine pieces in drawing order: centre, then the corners and edges row
// by row. A piece whose rect is invalid adds nothing, so a destination
// smaller than its borders loses the pieces that cannot fit (a centre with
// both sizes negative included) instead of drawing them mirrored.
void addNineSlice(CoordsBuffer& coords, const Rect& dest, const Rect& src, const std::array<int, 4>& border)
{
    // Borders from a style are untrusted: negative or huge widths are held to
    // what the source can give, so no sum below overflows.
    const auto clampBorder = [](int value, int extent) { return std::clamp(value, 0, extent); };
    // Borders are clamped one by one, so together they may exceed the source. In a source 10 wide
    // with left and right at 8, the top edge would run from 8 to 1, an invalid rect that addTiles
    // skips.
    const int top = clampBorder(border[0], src.height()), right = clampBorder(border[1], src.width());
    const int bottom = clampBorder(border[2], src.height()), left = clampBorder(border[3], src.width());
    const int sx1 = src.left(), sy1 = src.top(), sx2 = src.right(), sy2 = src.bottom();
    const int x = dest.x(), y = dest.y();
    // May be zero or negative. For 20 pixels with borders of 12 and 12, cw is -4: the edges and
    // centre drop out, and the right corner starts at x + 8, overlapping the left one but still
    // ending at the destination's edge.
    const int cw = dest.width() - left - right;
    const int ch = dest.height() - top - bottom;

    // right() and bottom() are inclusive, hence the corrections by one. A source spanning 0 to 29
    // with side borders of 10 splits into 0-9, 10-19 and 20-29. A border of 0 ends before it
    // starts and is skipped as invalid.
    const Rect srcTopLeft(Point(sx1, sy1), Point(sx1 + left - 1, sy1 + top - 1));
    const Rect srcTopRight(Point(sx2 - right + 1, sy1), Point(sx2, sy1 + top - 1));
    const Rect srcBottomLeft(Point(sx1, sy2 - bottom + 1), Point(sx1 + left - 1, sy2));
    const Rect srcBottomRight(Point(sx2 - right + 1, sy2 - bottom + 1), Point(sx2, sy2));
    const Rect srcTop(Point(sx1 + left, sy1), Point(sx2 - right, sy1 + top - 1));
    const Rect srcBottom(Point(sx1 + left, sy2 - bottom + 1), Point(sx2 - right, sy2));
    const Rect srcLeft(Point(sx1, sy1 + top), Point(sx1 + left - 1, sy2 - bottom));
    const Rect srcRight(Point(sx2 - right + 1, sy1 + top), Point(sx2, sy2 - bottom));
    const Rect srcCenter(Point(sx1 + left, sy1 + top), Point(sx2 - right, sy2 - bottom));

    // Corners take this path too: source and destination have equal size there, so they come out
    // as a single tile.
    const auto add = [&coords](const Rect& d, const Rect& s) { addTiles(coords, d, s); };
    if (cw > 0 && ch > 0)
        add(Rect(x + left, y + top, cw, ch), srcCenter);
    add(Rect(x, y, left, top), srcTopLeft);
    add(Rect(x + left, y, cw, top), srcTop);
    add(Rect(x + left + cw, y, right, top), srcTopRight);
    add(Rect(x, y + top, left, ch), srcLeft);
    add(Rect(x + left + cw, y + top, right, ch), srcRight);
    add(Rect(x, y + top + ch, left, bottom), srcBottomLeft);
    add(Rect(x + left, y + top + ch, cw, bottom), srcBottom);
    add(Rect(x + left + cw, y + top + ch, right, bottom), srcBottomRight);
}

// The part of the texture with the destination's aspect ratio, centred on
// the axis that is cropped.
Rect fixedRatioSource(const Size& dest, const Size& texture)
{
    const int w = dest.width(), h = dest.height();
    const int W = texture.width(), H = texture.height();
    Size size(W, H);
    if (w != 0 && h != 0) {
        // Keep the full height if the matching width fits, else keep the full width. For a 100x50
        // texture, a 100x100 destination gives nw = 50 and a 50x50 cut; a 200x50 one gives nw =
        // 200, too wide, and so a 100x25 cut.
        const int nw = static_cast<int>(static_cast<long long>(H) * w / h);
        size = nw <= W ? Size(nw, H) : Size(W, static_cast<int>(static_cast<long long>(W) * h / w));
    }
    // At most one axis is shorter than the texture. The 100x25 cut above starts at y = 25 / 2 =
    // 12.
    Point start(0, 0);
    if (H > size.height())
        start = Point(0, (H - size.height()) / 2);
    else if (W > size.width())
        start = Point((W - size.width()) / 2, 0);
    return Rect(start, size);
}

} // namespace

void UIWidget::drawImage(const Rect& screenRect)
{
    // Returns before the cache is touched, so a pending rebuild survives until there is something
    // to draw.
    if (!m_imageTexture || !screenRect.isValid())
        return;

    // The quads are in screen coordinates, so a mere move of the widget rebuilds them too.
    if (screenRect != m_imageCachedRect || m_imageMustRebuild) {
        m_imageCoords.clear();
        m_imageCachedRect = screenRect;
        m_imageMustRebuild = false;

        // The offset shifts the widget's rect, and a valid image size then replaces its size. A
        // 40x40 widget at (100, 50) with an image rect of 16x16 at (4, 4) draws 16x16 at (104,
        // 54).
        Rect dest = screenRect;
        dest.translate(m_imageRect.topLeft());
        if (m_imageRect.isValid())
            dest.setSize(m_imageRect.size());
        const Size textureSize = m_imageTexture->getSize();
        const Rect src = m_imageClip.isValid() ? m_imageClip : Rect(Point(0, 0), textureSize);

        // The modes exclude each other in this order: borders win over fixed ratio, and fixed
        // ratio over tiling.
        if (m_imageBordered)
            addNineSlice(m_imageCoords, dest, src, m_imageBorder);
        else if (m_imageFixedRatio)
            m_imageCoords.addRectTriangles(dest, fixedRatioSource(dest.size(), textureSize));
        else if (m_imageRepeated)
            addTiles(m_imageCoords, dest, src);
        else
            m_imageCoords.addRectTriangles(dest, src);
    }

    // The image's own opacity never brightens what a fading parent dims, and
    // whatever the painter had is put back for the icon, text and border.
    const float oldOpacity = g_painter->getOpacity();
    // A negative opacity means the image has none of its own. Otherwise the smaller value wins:
    // 0.8 under a parent at 0.5 draws at 0.5, and 0.3 draws at 0.3.
    if (m_imageOpacity >= 0.0f)
        g_painter->setOpacity(std::min(oldOpacity, m_imageOpacity));
    // The colour is not put back afterwards; drawText sets its own before drawing a batch.
    g_painter->setColor(m_imageColor);
    g_painter->drawTextureCoords(m_imageCoords, m_imageTexture);
    if (m_imageOpacity >= 0.0f)
        g_painter->setOpacity(oldOpacity);
}
