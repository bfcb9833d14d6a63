#include "uilayout.h"
#include "uiwidget.h"

#include <framework/core/eventdispatcher.h>

UILayout::UILayout(UIWidgetPtr parentWidget) : m_parentWidget(std::move(parentWidget)) {}

UILayout::~UILayout() = default;

void UILayout::update()
{
    if (!m_parentWidget || m_updateDisabled > 0)
        return;
    // A handler of the pass (onLayoutUpdate, a geometry change) asking again
    // gets one pass later instead of a nested one.
    if (m_updating) {
        updateLater();
        return;
    }
    // Handlers of the pass may detach the layout or drop the last other
    // reference to it or to the parent.
    const UILayoutPtr self = static_self_cast<UILayout>();
    const UIWidgetPtr parent = m_parentWidget;
    m_updating = true;
    try {
        internalUpdate();
        parent->onLayoutUpdate();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void UILayout::updateLater()
{
    if (m_updateDisabled > 0 || m_updateScheduled || !m_parentWidget)
        return;
    m_updateScheduled = true;
    const UILayoutPtr self = static_self_cast<UILayout>();
    g_dispatcher.addEvent([self] {
        self->m_updateScheduled = false;
        self->update();
    });
}

void UILayout::resizeParentLater(int size, bool width)
{
    const UIWidgetPtr parent = m_parentWidget;
    if (!parent || size == (width ? parent->getWidth() : parent->getHeight()))
        return;
    g_dispatcher.addEvent([parent, size, width] {
        if (width)
            parent->setWidth(size);
        else
            parent->setHeight(size);
    });
}
