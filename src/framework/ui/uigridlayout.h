#pragma once

#include "uilayout.h"

#include <framework/util/size.h>

// The visible children in equal cells, row by row from the top left of the
// parent's padding rect. The columns are fixed, or follow the width (flow);
// the gaps are fixed, or spread the columns over the width (auto spacing);
// the rows may be limited, and the parent may take the rows' height.
class UIGridLayout : public UILayout
{
public:
    using UILayout::UILayout;
    static UIGridLayoutPtr create(const UIWidgetPtr& parentWidget);

    void applyStyle(const QZMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr&) override { update(); }
    void removeWidget(const UIWidgetPtr&) override { update(); }

    void setCellSize(const Size& size, bool skipUpdate = false);
    void setCellWidth(int width);
    void setCellHeight(int height);
    void setCellSpacing(int spacing);
    void setNumColumns(int columns);
    // 0 or less: as many rows as the children need.
    void setNumLines(int lines);
    void setFlow(bool flow);
    void setAutoSpacing(bool autoSpacing);
    void setFitChildren(bool fitChildren);

    const Size& getCellSize() const { return m_cellSize; }
    int getCellSpacing() const { return m_cellSpacing; }
    // With flow on, what the last pass computed.
    int getNumColumns() const { return m_numColumns; }
    int getNumLines() const { return m_numLines; }

    bool isUIGridLayout() const override { return true; }

protected:
    bool internalUpdate() override;

private:
    Size m_cellSize{16, 16};
    int m_cellSpacing = 0;
    int m_numColumns = 1;
    int m_numLines = 0;
    bool m_autoSpacing = false;
    bool m_fitChildren = false;
    bool m_flow = false;
};
