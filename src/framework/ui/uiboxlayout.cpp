/*
 * Places the visible children of a widget one after another, in a row or in a column. Each setter
 * stores its value and asks for a pass through update, which ends in internalUpdate of the row or
 * the column. A pass moves a cursor along the axis, gives each child its rect and sums the steps;
 * with fit-children on, fittedExtent turns that sum into the size a later event gives the parent.
 * The two passes mirror each other on swapped axes.
 */
#include "uiboxlayout.h"
#include "uiwidget.h"

#include <framework/qzml/qzmlnode.h>

#include <algorithm>

void UIBoxLayout::applyStyle(const QZMLNodePtr& styleNode)
{
    for (const QZMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "spacing")
            setSpacing(node->value<int>());
        else if (node->tag() == "fit-children")
            setFitChildren(node->value<bool>());
    }
}

void UIBoxLayout::setSpacing(int spacing)
{
    m_spacing = spacing;
    update();
}

void UIBoxLayout::setFitChildren(bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

// From the near edge, sizes 20 and 30 with spacing 5 and no margins step 0, 25, 0, 35: the sum 60
// gives 55. From the far edge they step -20, 5, -30, 5: the sum -40 gives 45.
int UIBoxLayout::fittedExtent(int advances, bool reversed) const
{
    // Laid out from the far edge every advance is negative, and the spacing
    // of each advance narrows the gaps: the children span minus the sum, and
    // one spacing fewer than there are advances.
    return reversed ? m_spacing - advances : advances - m_spacing;
}

// ---- horizontal ------------------------------------------------------------------

UIHorizontalLayoutPtr UIHorizontalLayout::create(const UIWidgetPtr& parentWidget)
{
    return UIHorizontalLayoutPtr(new UIHorizontalLayout(parentWidget));
}

void UIHorizontalLayout::applyStyle(const QZMLNodePtr& styleNode)
{
    // The base takes the keys that rows and columns share. Both loops pass over tags they do not
    // know, so they can walk the same node.
    UIBoxLayout::applyStyle(styleNode);
    for (const QZMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "align-right")
            setAlignRight(node->value<bool>());
    }
}

void UIHorizontalLayout::setAlignRight(bool alignRight)
{
    m_alignRight = alignRight;
    update();
}

bool UIHorizontalLayout::internalUpdate()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;
    // A copy, so the reversal leaves the parent's own order alone. From the right edge the last
    // child is placed first, which keeps the row in the parent's order from left to right.
    UIWidgetList children = parent->getChildren();
    if (m_alignRight)
        std::reverse(children.begin(), children.end());

    const Rect area = parent->getPaddingRect();
    const Point offset = parent->getVirtualOffset();
    const int top = area.top(), bottom = area.bottom();
    int x = m_alignRight ? area.right() : area.left();
    int advances = 0;
    bool changed = false;
    for (const UIWidgetPtr& child : children) {
        if (!child->isExplicitlyVisible())
            continue;
        const int w = child->getWidth(), h = child->getHeight();
        const int mt = child->getMarginTop(), mr = child->getMarginRight();
        const int mb = child->getMarginBottom(), ml = child->getMarginLeft();

        // x is the left edge of the rect to set: from the right the cursor has to pass the child's
        // width first, from the left only its margin.
        int advance = m_alignRight ? -(w + mr) : ml;
        x += advance;
        advances += advance;

        int y, height;
        if (child->isFixedSize()) {
            height = h;
            // Top wins over bottom, and neither means centred. In an area from 0 to 99 a height of
            // 40 without margins lands at 30; a height of 120 would land at -10 and is held at 0.
            const int align = child->getTextAlign();
            if (align & Fw::AlignTop)
                y = top + mt;
            else if (align & Fw::AlignBottom)
                y = std::max(bottom - mb - h, top);
            else
                y = std::max(top + (bottom - top + 1 - mb - h - mt) / 2, top);
        } else {
            height = (bottom - top + 1) - mb - mt;
            y = top + (mt + mb) / 2;
        }
        // The |= still calls setRect once changed is true; a short-circuiting || would leave the
        // remaining children unplaced.
        changed |= child->setRect(Rect(x - offset.x, y - offset.y, w, height));

        // The width is read again after setRect, so the next child follows the width this one has
        // now, not the earlier w.
        advance = (m_alignRight ? -ml : child->getWidth() + mr) + m_spacing;
        x += advance;
        advances += advance;
    }

    if (m_fitChildren)
        resizeParentLater(fittedExtent(advances, m_alignRight) + parent->getPaddingLeft() + parent->getPaddingRight(),
                          true);
    return changed;
}

// ---- vertical --------------------------------------------------------------------

UIVerticalLayoutPtr UIVerticalLayout::create(const UIWidgetPtr& parentWidget)
{
    return UIVerticalLayoutPtr(new UIVerticalLayout(parentWidget));
}

void UIVerticalLayout::applyStyle(const QZMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QZMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "align-bottom") {
            setAlignBottom(node->value<bool>());
        } else if (node->tag() == "align-center") {
            m_alignCenter = node->value<bool>();
            update();
        }
    }
}

void UIVerticalLayout::setAlignBottom(bool alignBottom)
{
    m_alignBottom = alignBottom;
    update();
}

bool UIVerticalLayout::internalUpdate()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;
    UIWidgetList children = parent->getChildren();
    if (m_alignBottom)
        std::reverse(children.begin(), children.end());

    const Rect area = parent->getPaddingRect();
    const Point offset = parent->getVirtualOffset();
    const int left = area.left(), right = area.right();
    int y = m_alignBottom ? area.bottom() : area.top();
    // The middle replaces either edge as the start, but with both flags set the order and the
    // steps still follow m_alignBottom.
    if (m_alignCenter)
        y = (area.top() + area.bottom()) / 2;
    int advances = 0;
    bool changed = false;
    for (const UIWidgetPtr& child : children) {
        if (!child->isExplicitlyVisible())
            continue;
        const int w = child->getWidth(), h = child->getHeight();
        const int mt = child->getMarginTop(), mr = child->getMarginRight();
        const int mb = child->getMarginBottom(), ml = child->getMarginLeft();

        int advance = m_alignBottom ? -(h + mb) : m_alignCenter ? h / 2 + mt : mt;
        y += advance;
        advances += advance;

        int x, width;
        if (child->isFixedSize()) {
            width = w;
            const int align = child->getTextAlign();
            if (align & Fw::AlignLeft)
                x = left + ml;
            else if (align & Fw::AlignRight)
                x = std::max(right - mr - w, left);
            else
                x = std::max(left + (right - left + 1 - mr - w - ml) / 2, left);
        } else {
            width = (right - left + 1) - mr - ml;
            x = left + (ml + mr) / 2;
        }
        changed |= child->setRect(Rect(x - offset.x, y - offset.y, width, h));

        const int placedHeight = child->getHeight();
        advance = (m_alignBottom ? -mt : m_alignCenter ? placedHeight / 2 + mb : placedHeight + mb) + m_spacing;
        y += advance;
        advances += advance;
    }

    // The resize is an event of its own and is not posted when the height already matches, so
    // repeated passes come to rest.
    if (m_fitChildren)
        resizeParentLater(fittedExtent(advances, m_alignBottom) + parent->getPaddingTop() + parent->getPaddingBottom(),
                          false);
    return changed;
}
