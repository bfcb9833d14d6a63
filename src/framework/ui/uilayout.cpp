#include "uilayout.h"
#include "uiwidget.h"

#include <framework/core/eventdispatcher.h>

#include <algorithm>

UILayout::UILayout(UIWidgetPtr parentWidget) : m_parentWidget(parentWidget.get()) {}

UILayout::~UILayout() = default;

void UILayout::update()
{
    if (m_updateDisabled > 0 || m_updating)
        return;
    m_updating = true;
    internalUpdate();
    m_updating = false;
    if (UIWidgetPtr parent = getParentWidget())
        parent->onLayoutUpdate();
}

void UILayout::updateLater()
{
    if (m_updateScheduled || m_updateDisabled > 0)
        return;
    m_updateScheduled = true;
    auto self = static_self_cast<UILayout>();
    g_dispatcher.addEvent([self] {
        self->m_updateScheduled = false;
        self->update();
    });
}

void UILayout::setParent(const UIWidgetPtr& parentWidget)
{
    m_parentWidget = parentWidget.get();
}

UIWidgetPtr UILayout::getParentWidget() const
{
    return UIWidgetPtr(m_parentWidget);
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    auto& anchors = m_anchors[anchoredWidget.get()];
    std::erase_if(anchors, [&](const Anchor& a) { return a.anchoredEdge == anchoredEdge; });
    if (hookedWidgetId != "none" && hookedEdge != Fw::AnchorNone)
        anchors.push_back({anchoredEdge, hookedWidgetId, hookedEdge});
    if (anchors.empty())
        m_anchors.erase(anchoredWidget.get());
    update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    m_anchors.erase(anchoredWidget.get());
}

bool UIAnchorLayout::hasAnchors(const UIWidgetPtr& anchoredWidget) const
{
    return m_anchors.count(anchoredWidget.get()) != 0;
}

const std::vector<UIAnchorLayout::Anchor>* UIAnchorLayout::getAnchors(const UIWidgetPtr& anchoredWidget) const
{
    auto it = m_anchors.find(anchoredWidget.get());
    return it == m_anchors.end() ? nullptr : &it->second;
}
