#pragma once

#include "uilayout.h"

// The children in a row or a column, each after the one before with the
// spacing between them; on the other axis a fixed-size child is aligned by
// its text alignment and any other child stretched across the padding rect.
class UIBoxLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void applyStyle(const QZMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr&) override { update(); }
    void removeWidget(const UIWidgetPtr&) override { update(); }

    void setSpacing(int spacing);
    void setFitChildren(bool fitChildren);

    bool isUIBoxLayout() const override { return true; }

protected:
    // The parent's size along the axis that holds the children, given the
    // running sum of a pass's advances.
    int fittedExtent(int advances, bool reversed) const;

    bool m_fitChildren = false;
    int m_spacing = 0;
};

class UIHorizontalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;
    static UIHorizontalLayoutPtr create(const UIWidgetPtr& parentWidget);

    void applyStyle(const QZMLNodePtr& styleNode) override;
    void setAlignRight(bool alignRight);

    bool isUIHorizontalLayout() const override { return true; }

protected:
    bool internalUpdate() override;

private:
    bool m_alignRight = false;
};

class UIVerticalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;
    static UIVerticalLayoutPtr create(const UIWidgetPtr& parentWidget);

    void applyStyle(const QZMLNodePtr& styleNode) override;
    void setAlignBottom(bool alignBottom);
    bool isAlignBottom() const { return m_alignBottom; }

    bool isUIVerticalLayout() const override { return true; }

protected:
    bool internalUpdate() override;

private:
    bool m_alignBottom = false;
    bool m_alignCenter = false;
};
