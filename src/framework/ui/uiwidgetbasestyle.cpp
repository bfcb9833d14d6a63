// The base keys of a style node: "@" and "&" script fields, then position and
// size, behaviour flags, margins, paddings, the child layout and the anchors.
// Colours, backgrounds, icons and borders come with the widgets' drawing.
#include "uianchorlayout.h"
#include "uiboxlayout.h"
#include "uigridlayout.h"
#include "uitranslator.h"
#include "uiwidgetscript.h"

#include <framework/qzml/qzmlexception.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/string.h>

#include <functional>

namespace {

// "a b c d" as top right bottom left, three and two words sharing the
// missing sides, one word for all four; any other count sets nothing.
void parseEdges(const QZMLNodePtr& node, const std::function<void(int, int, int, int)>& set)
{
    const std::vector<int> v = stdext::split<int>(node->value(), " ");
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
    const QZMLNodeList children = styleNode->children();

    for (const QZMLNodePtr& node : children) {
        const std::string& tag = node->tag();
        if (stdext::starts_with(tag, "@")) {
            // Handlers come with the first application only: a state block
            // or a merge cannot swap them.
            if (!m_firstStyleApply)
                continue;
            g_lua.loadFunction(node->value(), styleChunkName(node));
            luaSetField(tag.substr(1));
        } else if (stdext::starts_with(tag, "&")) {
            g_lua.evaluateExpression(node->value(), styleChunkName(node));
            luaSetField(tag.substr(1));
        }
    }

    for (const QZMLNodePtr& node : children) {
        const std::string& tag = node->tag();
        if (tag == "x")
            move(node->value<int>(), getY());
        else if (tag == "y")
            move(getX(), node->value<int>());
        else if (tag == "pos")
            setPosition(node->value<Point>());
        else if (tag == "width")
            setWidth(node->value<int>());
        else if (tag == "width-percent") {
            const int percent = node->value<int>();
            if (m_parent)
                resize(m_parent->getWidth() * percent / 100, getHeight());
        } else if (tag == "height")
            resize(getWidth(), node->value<int>());
        else if (tag == "height-percent") {
            const int percent = node->value<int>();
            if (m_parent)
                resize(getWidth(), m_parent->getHeight() * percent / 100);
        } else if (tag == "rect")
            setRect(node->value<Rect>());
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
                setMarginTop(top);
                setMarginRight(right);
                setMarginBottom(bottom);
                setMarginLeft(left);
            });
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

void UIWidget::parseLayoutKey(const QZMLNodePtr& node)
{
    std::string type = node->value();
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
        setLayout(layout);
    }
    if (node->hasChildren() && m_layout)
        m_layout->applyStyle(node);
}

void UIWidget::parseAnchorKey(const QZMLNodePtr& node, const std::string& command)
{
    if (!m_parent) {
        if (m_firstStyleApply)
            throw QZMLException(*node, "cannot create anchor, there is no parent widget!");
        return;
    }
    if (!getAnchoredLayout())
        throw QZMLException(*node, "cannot create anchor, the parent widget doesn't use anchor layout!");

    const std::string value = node->value();
    if (command == "fill") {
        fill(value);
    } else if (command == "centerIn") {
        centerIn(value);
    } else if (command == "fillHorizontally") {
        fillHorizontally(value);
    } else {
        const auto anchoredEdge = static_cast<Fw::AnchorEdge>(translateAnchorEdge(command));
        if (value == "none") {
            removeAnchor(anchoredEdge);
            return;
        }
        const std::vector<std::string> parts = stdext::split(value, ".");
        if (parts.size() != 2)
            throw QZMLException(*node, "invalid anchor description");
        const auto hookedEdge = static_cast<Fw::AnchorEdge>(translateAnchorEdge(parts[1]));
        if (anchoredEdge == Fw::AnchorNone)
            throw QZMLException(*node, "invalid anchor edge");
        if (hookedEdge == Fw::AnchorNone)
            throw QZMLException(*node, "invalid anchor target edge");
        addAnchor(anchoredEdge, parts[0], hookedEdge);
    }
}
