// The base keys of a style node: "@" and "&" script fields, then colours,
// position and size, background, icon, behaviour flags, borders, margins,
// paddings, the child layout and the anchors; and the drawing of the
// background, the icon and the border.
#include "uianchorlayout.h"
#include "uiboxlayout.h"
#include "uigridlayout.h"
#include "uitranslator.h"
#include "uiwidgetscript.h"

#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qzml/qzmlexception.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <functional>

namespace {

// "a b c d" as top right bottom left, three and two words sharing the
// missing sides, one word for all four; any other count sets nothing.
void parseEdges(const QZMLNodePtr& node, const std::function<void(int, int, int, int)>& set)
{
    // Conversion finishes before the switch runs, so one bad word leaves all four sides as they
    // were.
    std::vector<int> v;
    try {
        v = stdext::split<int>(node->value(), " ");
    } catch (const stdext::exception& e) {
        // Named with the node, so the log points at the style's line.
        throw QZMLException(*node, e.what());
    }
    // The callback receives the sides clockwise from the top. "4 8" gives top 4, right 8, bottom
    // 4, left 8, and "1 2 3" gives top 1, right 2, bottom 3, left 2.
    switch (v.size()) {
    case 4:
        set(v[0], v[1], v[2], v[3]);
        break;
    case 3:
        set(v[0], v[1], v[2], v[1]);
        break;
    case 2:
        set(v[0], v[1], v[0], v[1]);
        break;
    case 1:
        set(v[0], v[0], v[0], v[0]);
        break;
    default:
        break;
    }
}

} // namespace

void UIWidget::parseBaseStyle(const QZMLNodePtr& styleNode)
{
    // Both passes walk this one list. Script fields are set in the first pass, so they are in
    // place before any setter of the second pass runs, wherever they stand in the style.
    const QZMLNodeList children = styleNode->children();

    for (const QZMLNodePtr& node : children) {
        const std::string& tag = node->tag();
        if (stdext::starts_with(tag, "@")) {
            // Handlers come with the first application only: a state block
            // or a merge cannot swap them.
            if (!m_firstStyleApply)
                continue;
            // The compiled function is handed over on the Lua stack, where luaSetField picks it
            // up, so nothing that touches the stack may come between the two calls. The field name
            // is the tag without its first character: "@onClick" fills "onClick".
            g_lua.loadFunction(node->value(), styleChunkName(node));
            luaSetField(tag.substr(1));
        } else if (stdext::starts_with(tag, "&")) {
            // Unlike "@", this is an expression whose result is stored, and it is evaluated at
            // each application, so a later one overwrites whatever a script put in the field
            // meanwhile.
            g_lua.evaluateExpression(node->value(), styleChunkName(node));
            luaSetField(tag.substr(1));
        }
    }

    // Keys are applied in the order the node lists them, so when two keys touch the same value the
    // later one wins. A tag that matches no branch is passed over without an error, which also
    // covers the script tags handled above.
    for (const QZMLNodePtr& node : children) {
        const std::string& tag = node->tag();
        if (tag == "color")
            setColor(node->value<Color>());
        else if (tag == "x")
            move(node->value<int>(), getY());
        else if (tag == "y")
            move(getX(), node->value<int>());
        else if (tag == "pos")
            setPosition(node->value<Point>());
        else if (tag == "width")
            setWidth(node->value<int>());
        else if (tag == "width-percent")
            setWidthPercent(node->value<int>());
        else if (tag == "height")
            resize(getWidth(), node->value<int>());
        else if (tag == "height-percent")
            setHeightPercent(node->value<int>());
        else if (tag == "rect")
            setRect(node->value<Rect>());
        else if (tag == "background" || tag == "background-color")
            setBackgroundColor(node->value<Color>());
        else if (tag == "background-offset-x")
            setBackgroundOffsetX(node->value<int>());
        else if (tag == "background-offset-y")
            setBackgroundOffsetY(node->value<int>());
        else if (tag == "background-offset")
            setBackgroundOffset(node->value<Point>());
        else if (tag == "background-width")
            setBackgroundWidth(node->value<int>());
        else if (tag == "background-height")
            setBackgroundHeight(node->value<int>());
        else if (tag == "background-size")
            setBackgroundSize(node->value<Size>());
        else if (tag == "background-rect")
            setBackgroundRect(node->value<Rect>());
        else if (tag == "icon" || tag == "icon-source")
            setIcon(stdext::resolve_path(node->value(), node->source()));
        else if (tag == "icon-color")
            setIconColor(node->value<Color>());
        else if (tag == "icon-offset-x")
            setIconOffsetX(node->value<int>());
        else if (tag == "icon-offset-y")
            setIconOffsetY(node->value<int>());
        else if (tag == "icon-offset")
            setIconOffset(node->value<Point>());
        else if (tag == "icon-width")
            setIconWidth(node->value<int>());
        else if (tag == "icon-height")
            setIconHeight(node->value<int>());
        else if (tag == "icon-size")
            setIconSize(node->value<Size>());
        else if (tag == "icon-rect")
            setIconRect(node->value<Rect>());
        else if (tag == "icon-clip")
            setIconClip(node->value<Rect>());
        else if (tag == "icon-align")
            setIconAlign(static_cast<Fw::AlignmentFlag>(translateAlignment(node->value())));
        else if (tag == "opacity")
            setOpacity(node->value<float>());
        else if (tag == "rotation")
            setRotation(node->value<float>());
        else if (tag == "enabled")
            setEnabled(node->value<bool>());
        else if (tag == "visible")
            setVisible(node->value<bool>());
        else if (tag == "checked")
            setChecked(node->value<bool>());
        else if (tag == "draggable")
            setDraggable(node->value<bool>());
        else if (tag == "on")
            setOn(node->value<bool>());
        else if (tag == "focusable")
            setFocusable(node->value<bool>());
        else if (tag == "auto-focus")
            setAutoFocusPolicy(static_cast<Fw::AutoFocusPolicy>(translateAutoFocusPolicy(node->value())));
        else if (tag == "phantom")
            setPhantom(node->value<bool>());
        else if (tag == "draw-outside")
            setDrawOutside(node->value<bool>());
        else if (tag == "size")
            setSize(node->value<Size>());
        else if (tag == "z-index")
            setZIndex(node->value<int>());
        else if (tag == "fixed-size")
            setFixedSize(node->value<bool>());
        else if (tag == "clipping")
            setClipping(node->value<bool>());
        else if (tag == "border") {
            // Exactly two words are accepted, width first, as in "1 red". A colour written with a
            // space inside it would make three words and be refused.
            const std::vector<std::string> split = stdext::split(node->value(), " ");
            if (split.size() != 2)
                throw QZMLException(*node, "border param must have its width followed by its color");
            // Both words are cast into locals before either setter runs, so a wrong colour does
            // not leave a new width behind.
            int width = 0;
            Color color;
            if (!stdext::cast(split[0], width) || !stdext::cast(split[1], color))
                throw QZMLException(*node, stdext::format("failed to cast node value '%s' to type '%s'", node->value(),
                                                          "int and Color"));
            // This covers all four sides at once, so a key such as "border-width-top" must come
            // after "border" in the style to keep its effect.
            setBorderWidth(width);
            setBorderColor(color);
        } else if (tag == "border-width")
            setBorderWidth(node->value<int>());
        else if (tag == "border-width-top")
            setBorderWidthTop(node->value<int>());
        else if (tag == "border-width-right")
            setBorderWidthRight(node->value<int>());
        else if (tag == "border-width-bottom")
            setBorderWidthBottom(node->value<int>());
        else if (tag == "border-width-left")
            setBorderWidthLeft(node->value<int>());
        else if (tag == "border-color")
            setBorderColor(node->value<Color>());
        else if (tag == "border-color-top")
            setBorderColorTop(node->value<Color>());
        else if (tag == "border-color-right")
            setBorderColorRight(node->value<Color>());
        else if (tag == "border-color-bottom")
            setBorderColorBottom(node->value<Color>());
        else if (tag == "border-color-left")
            setBorderColorLeft(node->value<Color>());
        else if (tag == "margin-top")
            setMarginTop(node->value<int>());
        else if (tag == "margin-right")
            setMarginRight(node->value<int>());
        else if (tag == "margin-bottom")
            setMarginBottom(node->value<int>());
        else if (tag == "margin-left")
            setMarginLeft(node->value<int>());
        else if (tag == "margin")
            parseEdges(node, [this](int top, int right, int bottom, int left) {
                // All four margins are replaced here, so a single-side key has to follow "margin"
                // to survive.
                setMarginTop(top);
                setMarginRight(right);
                setMarginBottom(bottom);
                setMarginLeft(left);
            });
        else if (tag == "always-colorize")
            setAlwaysColorize(node->value<bool>());
        else if (tag == "padding-top")
            setPaddingTop(node->value<int>());
        else if (tag == "padding-right")
            setPaddingRight(node->value<int>());
        else if (tag == "padding-bottom")
            setPaddingBottom(node->value<int>());
        else if (tag == "padding-left")
            setPaddingLeft(node->value<int>());
        else if (tag == "padding")
            parseEdges(node, [this](int top, int right, int bottom, int left) {
                // As with margins, a single-side padding key listed earlier is overwritten.
                setPaddingTop(top);
                setPaddingRight(right);
                setPaddingBottom(bottom);
                setPaddingLeft(left);
            });
        else if (tag == "layout")
            parseLayoutKey(node);
        else if (stdext::starts_with(tag, "anchors."))
            parseAnchorKey(node, tag.substr(8));
    }
}

// Accepts the layout type either as the node's own value or as a "type" child, and treats the
// node's children as settings for the layout.
void UIWidget::parseLayoutKey(const QZMLNodePtr& node)
{
    std::string type = node->value();
    // The empty default makes the type optional: a node with neither form creates nothing, and its
    // children then restyle the layout the widget already has.
    if (type.empty())
        type = node->valueAt("type", std::string());
    if (!type.empty()) {
        const UIWidgetPtr self = static_self_cast<UIWidget>();
        UILayoutPtr layout;
        if (type == "horizontalBox")
            layout = UIHorizontalLayout::create(self);
        else if (type == "verticalBox")
            layout = UIVerticalLayout::create(self);
        else if (type == "grid")
            layout = UIGridLayout::create(self);
        else if (type == "anchor")
            layout = UIAnchorLayout::create(self);
        else
            throw QZMLException(*node, "cannot determine layout type");
        // Reached only with a known type, since an unknown one throws first and leaves the current
        // layout in place.
        setLayout(layout);
    }
    // This must follow setLayout, so that the settings reach the new layout and not the one it
    // replaces. Without a layout the children are ignored.
    if (node->hasChildren() && m_layout)
        m_layout->applyStyle(node);
}

// The command is the tag after its "anchors." prefix, so "anchors.top" arrives as "top". It names
// either a whole-widget placement or one edge.
void UIWidget::parseAnchorKey(const QZMLNodePtr& node, const std::string& command)
{
    // A missing parent is an error only on the first application. Later ones, such as a state
    // change on a detached widget, skip the anchor quietly.
    if (!m_parent) {
        if (m_firstStyleApply)
            throw QZMLException(*node, "cannot create anchor, there is no parent widget!");
        return;
    }
    if (!getAnchoredLayout())
        throw QZMLException(*node, "cannot create anchor, the parent widget doesn't use anchor layout!");

    const std::string value = node->value();
    // These three commands take the whole value as the target, with no edge part, while the edge
    // commands below need a target and an edge.
    if (command == "fill") {
        fill(value);
    } else if (command == "centerIn") {
        centerIn(value);
    } else if (command == "fillHorizontally") {
        fillHorizontally(value);
    } else {
        const auto anchoredEdge = static_cast<Fw::AnchorEdge>(translateAnchorEdge(command));
        // Tested before the split because "none" has no dot and would otherwise fail the two-part
        // check.
        if (value == "none") {
            removeAnchor(anchoredEdge);
            return;
        }
        // "parent.left" splits into the target "parent" and the edge "left". A target name
        // containing a dot gives three parts and is refused.
        const std::vector<std::string> parts = stdext::split(value, ".");
        if (parts.size() != 2)
            throw QZMLException(*node, "invalid anchor description");
        const auto hookedEdge = static_cast<Fw::AnchorEdge>(translateAnchorEdge(parts[1]));
        if (anchoredEdge == Fw::AnchorNone)
            throw QZMLException(*node, "invalid anchor edge");
        if (hookedEdge == Fw::AnchorNone)
            throw QZMLException(*node, "invalid anchor target edge");
        // Both edges are known to be valid by now. The target goes on as a name and is not looked
        // up here.
        addAnchor(anchoredEdge, parts[0], hookedEdge);
    }
}

// Takes the share from the parent's width at the moment of the call. The percentage itself is not
// stored, and without a parent nothing changes.
void UIWidget::setWidthPercent(int percent)
{
    // Multiplying first matters in integer arithmetic: 333 * 50 / 100 gives 166, the fraction
    // being dropped, while 50 / 100 alone would be 0.
    if (m_parent)
        resize(m_parent->getWidth() * percent / 100, getHeight());
}

// The height counterpart, keeping the current width: a parent height of 75 at 33 percent gives
// 2475 / 100 = 24.
void UIWidget::setHeightPercent(int percent)
{
    if (m_parent)
        resize(getWidth(), m_parent->getHeight() * percent / 100);
}

void UIWidget::setColor(const Color& color)
{
    m_color = color;
    // Text glyphs have to be marked stale together with the colour; assigning m_color alone would
    // not do that.
    m_textGlyphsDirty = true;
}

void UIWidget::setIcon(const std::string& iconFile)
{
    // An empty name drops only the texture. Clip and rectangle stay, and drawIcon returns early
    // while there is no icon.
    if (iconFile.empty()) {
        m_icon = nullptr;
        return;
    }
    m_icon = g_textures.getTexture(iconFile);
    // A clip given first means the style places the icon itself.
    if (m_icon && !m_iconClip.isValid()) {
        // For a 16 by 16 texture both become 0, 0, 16, 16, so the icon appears unscaled at the
        // widget's top left corner. The clip is valid from then on, so a later icon keeps it until
        // resetIconClip or a new clip replaces it.
        m_iconClip = Rect(0, 0, m_icon->getWidth(), m_icon->getHeight());
        m_iconRect = m_iconClip;
    }
}

// Sets the clip to the full current texture even if a valid one exists, which setIcon would not
// do. The icon rectangle is left alone.
void UIWidget::resetIconClip()
{
    m_iconClip = m_icon ? Rect(0, 0, m_icon->getWidth(), m_icon->getHeight()) : Rect();
}

void UIWidget::setBorderWidth(int width)
{
    // Widths set for single sides before this call are lost.
    m_borderWidth.fill(width);
    updateLayout();
}

void UIWidget::setBorderColor(const Color& color)
{
    m_borderColor.fill(color);
    updateLayout();
}

void UIWidget::drawBackground(const Rect& screenRect)
{
    // A fully transparent colour costs no draw call.
    if (m_backgroundColor.aF() <= 0.0f)
        return;
    Rect drawRect = screenRect;
    // The offset applies even when the background has no valid size; the fill then keeps the
    // widget's size. With the widget at 100, 50 and a background of 20 by 10 at 5, 5, the fill is
    // 20 by 10 at 105, 55.
    drawRect.translate(m_backgroundRect.topLeft());
    if (m_backgroundRect.isValid())
        drawRect.setSize(m_backgroundRect.size());
    g_painter->setColor(m_backgroundColor);
    g_painter->drawFilledRect(drawRect);
}

void UIWidget::drawBorder(const Rect& screenRect)
{
    const Rect& r = screenRect;
    // The strips are indexed by side, so their order must match Top, Right, Bottom, Left. Right
    // and bottom coordinates are inclusive, hence the ones added and subtracted: a left width of 2
    // from x 10 covers columns 10 and 11.
    const std::array<Rect, 4> strips{
        Rect(r.topLeft(), Point(r.right(), r.top() + m_borderWidth[Top] - 1)),
        Rect(Point(r.right() - m_borderWidth[Right] + 1, r.top()), r.bottomRight()),
        Rect(Point(r.left(), r.bottom() - m_borderWidth[Bottom] + 1), r.bottomRight()),
        Rect(r.topLeft(), Point(r.left() + m_borderWidth[Left] - 1, r.bottom())),
    };
    // The strips overlap in the corners, where the later side paints over the earlier: left covers
    // top and bottom at its ends, right covers top, and bottom covers right.
    for (int side = Top; side <= Left; ++side) {
        if (m_borderWidth[side] <= 0)
            continue;
        g_painter->setColor(m_borderColor[side]);
        g_painter->drawFilledRect(strips[side]);
    }
}

void UIWidget::drawIcon(const Rect& screenRect)
{
    if (!m_icon)
        return;
    Rect drawRect;
    // A valid icon rectangle is relative to the widget and takes precedence, so the alignment
    // counts only when there is none.
    if (m_iconRect.isValid()) {
        drawRect = m_iconRect;
        drawRect.translate(screenRect.topLeft());
    } else {
        // Without a rectangle the icon takes the size of its clip, and is centred if no alignment
        // is set.
        drawRect.setSize(m_iconClip.size());
        if (m_iconAlign != Fw::AlignNone)
            drawRect.alignIn(screenRect, m_iconAlign);
        else
            drawRect.moveCenter(screenRect.center());
    }
    // The offset is added last, so it shifts the icon however it was placed.
    drawRect.translate(m_iconOffset);
    g_painter->setColor(m_iconColor);
    g_painter->drawTexturedRect(drawRect, m_icon, m_iconClip);
}
