// Widget geometry (rect, margins, paddings, offsets), its one deferred change
// event per turn, the entry points into the layouts and the drawing of a
// subtree: clipping, transform, opacity and the debug outlines.
#include "uianchorlayout.h"
#include "uimanager.h"
#include "uiwidgetscript.h"

#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/graphics/painter.h>
#include <framework/platform/platformwindow.h>
#include <framework/stdext/format.h>

namespace {

// Compared with the background's alpha and with a child's opacity. An alpha of 1/255, about
// 0.0039, still counts as visible.
constexpr float MinVisibleOpacity = 0.003f;

} // namespace

// ---- rectangle -----------------------------------------------------------------

bool UIWidget::setRect(const Rect& rect)
{
    if (rect == m_rect)
        return false;
    const Rect oldRect = m_rect;
    m_rect = rect;
    updateLayout();

    // Only the first change of a turn queues an event, and it carries the rect from before that
    // change. Widths going 100, 120, 150 give one event from 100 to 150; going back to 100 before
    // it runs gives none.
    if (!m_geometryEventPending) {
        m_geometryEventPending = true;
        const UIWidgetPtr self = static_self_cast<UIWidget>();
        // The captured self keeps the widget alive until the queued event has run.
        g_dispatcher.addEvent([self, oldRect] { self->onGeometryEvent(oldRect); });
    }
    // The widget may have moved under a resting pointer, which sends no mouse move of its own to
    // refresh the hover.
    if (rect.contains(g_window.getMousePosition()))
        g_ui.updateHoveredWidget();
    return true;
}

void UIWidget::onGeometryEvent(const Rect& oldRect)
{
    // Cleared before the handler runs, so a setRect made inside it can queue a new event instead
    // of being swallowed.
    m_geometryEventPending = false;
    if (m_rect != oldRect)
        onGeometryChange(oldRect, m_rect);
}

void UIWidget::move(int x, int y)
{
    setRect(Rect(x, y, getWidth(), getHeight()));
}

// The unnamed flag is ignored. The position stays, and the result is that of setRect.
bool UIWidget::resize(int width, int height, bool)
{
    return setRect(Rect(getPosition(), width, height));
}

void UIWidget::setWidth(int width)
{
    if (width == getWidth())
        return;
    // Raised before the resize, so a handler gets both widths as arguments but still reads the old
    // one from the widget.
    raiseEvent("onWidthChange", getWidth(), width);
    resize(width, getHeight());
}

Rect UIWidget::getPaddingRect() const
{
    Rect rect = m_rect;
    // Negative amounts shrink the rect: a width of 100 with paddings of 10 on the left and right
    // leaves 80.
    rect.expand(-m_padding.top, -m_padding.right, -m_padding.bottom, -m_padding.left);
    return rect;
}

Rect UIWidget::getMarginRect() const
{
    Rect rect = m_rect;
    rect.expand(m_margin.top, m_margin.right, m_margin.bottom, m_margin.left);
    return rect;
}

// Gives the area that the visible children take up with their margins, never smaller in size than
// the padding rect when valid. Children hidden by their own flag or without a valid rect do not
// count.
Rect UIWidget::getChildrenRect() const
{
    const Rect paddingRect = getPaddingRect();
    Rect childrenRect;
    bool any = false;
    for (const UIWidgetPtr& child : m_children) {
        if (!child->isExplicitlyVisible() || !child->getRect().isValid())
            continue;
        const Rect marginRect = child->getMarginRect();
        // The first child's rect is taken as it is, because uniting it with the default rect would
        // mix in an area that no child covers.
        childrenRect = any ? childrenRect.united(marginRect) : marginRect;
        any = true;
    }
    if (!any)
        return paddingRect;
    if (childrenRect.isValid()) {
        // With a padding rect 200 wide, children spanning 150 are reported as 200, and children
        // spanning 260 stay at 260.
        if (childrenRect.width() < paddingRect.width())
            childrenRect.setWidth(paddingRect.width());
        if (childrenRect.height() < paddingRect.height())
            childrenRect.setHeight(paddingRect.height());
    }
    return childrenRect;
}

// With no parent the rect goes back unchanged, and setRect then returns without a layout or an
// event.
void UIWidget::bindRectToParent()
{
    if (m_destroyed)
        return;
    Rect boundRect = m_rect;
    if (m_parent)
        boundRect.bind(m_parent->getPaddingRect());
    setRect(boundRect);
}

// ---- margins, paddings and offsets ------------------------------------------------

namespace {

// Shared by the margin setters. The value is stored even in a destroyed widget, but the layout run
// is left out. A margin matters to the parent's arrangement, so it is the parent's layout that
// runs.
template<typename Store> void changeMargin(UIWidget& widget, bool destroyed, Store store)
{
    store();
    if (!destroyed)
        widget.updateParentLayout();
}

} // namespace

void UIWidget::setMargin(int margin)
{
    changeMargin(*this, m_destroyed, [&] { m_margin = {margin, margin, margin, margin}; });
}
void UIWidget::setMarginHorizontal(int margin)
{
    changeMargin(*this, m_destroyed, [&] { m_margin.left = m_margin.right = margin; });
}
void UIWidget::setMarginVertical(int margin)
{
    changeMargin(*this, m_destroyed, [&] { m_margin.top = m_margin.bottom = margin; });
}
void UIWidget::setMarginTop(int margin)
{
    changeMargin(*this, m_destroyed, [&] { m_margin.top = margin; });
}
void UIWidget::setMarginRight(int margin)
{
    changeMargin(*this, m_destroyed, [&] { m_margin.right = margin; });
}
void UIWidget::setMarginBottom(int margin)
{
    changeMargin(*this, m_destroyed, [&] { m_margin.bottom = margin; });
}
void UIWidget::setMarginLeft(int margin)
{
    changeMargin(*this, m_destroyed, [&] { m_margin.left = margin; });
}

// A padding changes the room for this widget's own children, so the padding setters start with its
// own layout, where the margin setters turn to the parent's.
void UIWidget::setPadding(int padding)
{
    m_padding = {padding, padding, padding, padding};
    updateLayout();
}
void UIWidget::setPaddingHorizontal(int padding)
{
    m_padding.left = m_padding.right = padding;
    updateLayout();
}
void UIWidget::setPaddingVertical(int padding)
{
    m_padding.top = m_padding.bottom = padding;
    updateLayout();
}
void UIWidget::setPaddingTop(int padding)
{
    m_padding.top = padding;
    updateLayout();
}
void UIWidget::setPaddingRight(int padding)
{
    m_padding.right = padding;
    updateLayout();
}
void UIWidget::setPaddingBottom(int padding)
{
    m_padding.bottom = padding;
    updateLayout();
}
void UIWidget::setPaddingLeft(int padding)
{
    m_padding.left = padding;
    updateLayout();
}

void UIWidget::setVirtualOffset(const Point& offset)
{
    m_virtualOffset = offset;
    // The widget's own rect is not touched, so the parent's layout need not run.
    if (m_layout)
        m_layout->update();
}

void UIWidget::setOpacity(float opacity)
{
    m_opacity = std::clamp(opacity, 0.0f, 1.0f);
}

// ---- layouts and anchors ----------------------------------------------------------

void UIWidget::updateLayout()
{
    if (m_destroyed)
        return;
    if (m_layout)
        m_layout->update();
    if (m_parent && m_parent->m_layout)
        m_parent->m_layout->updateLater();
}

// Runs the parent's layout at once and defers the grandparent's. A root widget falls back to its
// own layout.
void UIWidget::updateParentLayout()
{
    if (m_destroyed)
        return;
    if (m_parent)
        m_parent->updateLayout();
    else
        updateLayout();
}

UIAnchorLayoutPtr UIWidget::getAnchoredLayout() const
{
    if (!m_parent || !m_parent->m_layout || !m_parent->m_layout->isUIAnchorLayout())
        return nullptr;
    // The static cast relies on the isUIAnchorLayout test above; another kind of layout has
    // already given null.
    return m_parent->m_layout->static_self_cast<UIAnchorLayout>();
}

bool UIWidget::isAnchored()
{
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    return layout && layout->hasAnchors(static_self_cast<UIWidget>());
}

void UIWidget::addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (m_destroyed)
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->addAnchor(static_self_cast<UIWidget>(), anchoredEdge, hookedWidgetId, hookedEdge);
    else
        g_logger.traceError(
            stdext::format("cannot add anchors to widget '%s': the parent doesn't use anchors layout", m_id));
}

void UIWidget::removeAnchor(Fw::AnchorEdge anchoredEdge)
{
    // Goes through addAnchor with the id "none" and no edge, so a parent without an anchor layout
    // gives the same logged error.
    addAnchor(anchoredEdge, "none", Fw::AnchorNone);
}

void UIWidget::fill(const std::string& hookedWidgetId)
{
    if (m_destroyed)
        return;
    if (!getAnchoredLayout()) {
        // Makes a single call that is bound to fail, so the error is logged once and not four
        // times.
        addAnchor(Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
        return;
    }
    addAnchor(Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
    addAnchor(Fw::AnchorRight, hookedWidgetId, Fw::AnchorRight);
    addAnchor(Fw::AnchorTop, hookedWidgetId, Fw::AnchorTop);
    addAnchor(Fw::AnchorBottom, hookedWidgetId, Fw::AnchorBottom);
}

void UIWidget::fillHorizontally(const std::string& hookedWidgetId)
{
    if (m_destroyed)
        return;
    addAnchor(Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
    // The first addAnchor has already logged the error if there is no anchor layout. Testing again
    // avoids a second one, as in centerIn.
    if (getAnchoredLayout())
        addAnchor(Fw::AnchorRight, hookedWidgetId, Fw::AnchorRight);
}

void UIWidget::centerIn(const std::string& hookedWidgetId)
{
    if (m_destroyed)
        return;
    addAnchor(Fw::AnchorHorizontalCenter, hookedWidgetId, Fw::AnchorHorizontalCenter);
    if (getAnchoredLayout())
        addAnchor(Fw::AnchorVerticalCenter, hookedWidgetId, Fw::AnchorVerticalCenter);
}

// Unlike addAnchor, this stays silent when the parent has no anchor layout, as there is then
// nothing to remove.
void UIWidget::breakAnchors()
{
    if (m_destroyed)
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->removeAnchors(static_self_cast<UIWidget>());
}

// ---- drawing ---------------------------------------------------------------------

void UIWidget::draw(const Rect& visibleRect, Fw::DrawPane drawPane)
{
    Rect oldClipRect;
    // The old clip is saved for the end of the call; otherwise siblings and the parent's later
    // drawing would stay cut to this widget.
    if (m_clipping) {
        oldClipRect = g_painter->getClipRect();
        g_painter->setClipRect(visibleRect);
    }

    // The matrix is pushed only when needed. It covers the widget and its whole subtree, since the
    // children are drawn before it is popped.
    const bool transformed = m_rotation != 0.0f || m_offset != Point();
    if (transformed) {
        g_painter->pushTransformMatrix();
        // The rotation turns about the middle of the rect, rounded by integer division: edges at
        // 10 and 19 give 14. The factor is pi / 180, so m_rotation is in degrees and 90 becomes
        // about 1.5708 radians.
        g_painter->rotateAround(static_cast<float>((m_rect.left() + m_rect.right()) / 2),
                                static_cast<float>((m_rect.top() + m_rect.bottom()) / 2), m_rotation * 0.017453293f);
        g_painter->translate(static_cast<float>(m_offset.x), static_cast<float>(m_offset.y));
    }

    drawSelf(drawPane);

    if (!m_children.empty()) {
        if (!m_clipping) {
            drawChildren(visibleRect, drawPane);
        } else {
            // Disjoint rects give an invalid clip, which the painter takes as
            // no clip at all: then nothing of the children can show.
            const Rect childrenClip = visibleRect.intersection(getPaddingRect());
            if (childrenClip.isValid()) {
                g_painter->setClipRect(childrenClip);
                drawChildren(visibleRect, drawPane);
            }
        }
    }

    if (transformed)
        g_painter->popTransformMatrix();
    if (m_clipping)
        g_painter->setClipRect(oldClipRect);

    // Drawn after the matrix and clip are restored, so the boxes of a rotated or shifted widget
    // show its plain layout rects. The green one comes last and covers the others where margins
    // and paddings are zero.
    if (g_ui.isDrawingDebugBoxes() && (drawPane & Fw::ForegroundPane)) {
        g_painter->setColor(Color(1.0f, 1.0f, 0.0f, 1.0f));
        g_painter->drawBoundingRect(getPaddingRect());
        g_painter->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        g_painter->drawBoundingRect(getMarginRect());
        g_painter->setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
        g_painter->drawBoundingRect(m_rect);
    }
}

void UIWidget::drawSelf(Fw::DrawPane drawPane)
{
    // Everything a widget draws of itself belongs to the foreground pane. For other panes draw()
    // still goes on to the children.
    if (!(drawPane & Fw::ForegroundPane))
        return;
    if (m_backgroundColor.aF() > MinVisibleOpacity)
        drawBackground(m_rect);
    // The order is from back to front: each step paints over those before it, so the border ends
    // up on top.
    drawImage(m_rect);
    drawIcon(m_rect);
    drawText(m_rect);
    drawBorder(m_rect);
}

void UIWidget::drawChildren(const Rect& visibleRect, Fw::DrawPane drawPane)
{
    // A child's drawing may not change the tree, but it holds its own
    // reference while it draws all the same.
    for (const UIWidgetPtr& child : m_children) {
        if (!child->isExplicitlyVisible() || !child->getRect().isValid() || child->getOpacity() < MinVisibleOpacity)
            continue;
        Rect childVisibleRect = child->getRect();
        // Normally a child is cut to what is visible of its parent and skipped when nothing is
        // left. With m_drawOutside it gets its full rect instead.
        if (!m_drawOutside) {
            childVisibleRect = visibleRect.intersection(childVisibleRect);
            if (!childVisibleRect.isValid())
                continue;
        }
        const float oldOpacity = g_painter->getOpacity();
        // Opacities are not multiplied; the lower one wins. Under 0.8, a child with 0.5 is drawn
        // at 0.5, and one with 0.9 stays at 0.8.
        if (oldOpacity > child->getOpacity())
            g_painter->setOpacity(child->getOpacity());
        child->draw(childVisibleRect, drawPane);
        // Restored for the next sibling, which would otherwise inherit this child's lower opacity.
        g_painter->setOpacity(oldOpacity);
    }
}
