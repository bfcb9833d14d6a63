/*
 * Lays the visible children of a widget out in equal cells, row by row. A setter stores its value
 * and asks for a pass; the pass settles the number of columns, then the gap, and then derives each
 * cell from a running index. With flow on, the pass also writes the column and row numbers back,
 * so they are results as well as settings.
 */
#include "uigridlayout.h"
#include "uiwidget.h"

#include <framework/qzml/qzmlnode.h>

#include <cmath>

UIGridLayoutPtr UIGridLayout::create(const UIWidgetPtr& parentWidget)
{
    return UIGridLayoutPtr(new UIGridLayout(parentWidget));
}

void UIGridLayout::applyStyle(const QZMLNodePtr& styleNode)
{
    for (const QZMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "cell-size")
            setCellSize(node->value<Size>());
        else if (tag == "cell-width")
            setCellWidth(node->value<int>());
        else if (tag == "cell-height")
            setCellHeight(node->value<int>());
        else if (tag == "cell-spacing")
            setCellSpacing(node->value<int>());
        else if (tag == "num-columns")
            setNumColumns(node->value<int>());
        else if (tag == "num-lines")
            setNumLines(node->value<int>());
        else if (tag == "fit-children")
            setFitChildren(node->value<bool>());
        else if (tag == "auto-spacing")
            setAutoSpacing(node->value<bool>());
        else if (tag == "flow")
            setFlow(node->value<bool>());
    }
}

// With skipUpdate the new size waits for the next pass, whoever asks for it.
void UIGridLayout::setCellSize(const Size& size, bool skipUpdate)
{
    m_cellSize = size;
    if (!skipUpdate)
        update();
}

void UIGridLayout::setCellWidth(int width)
{
    m_cellSize.setWidth(width);
    update();
}

void UIGridLayout::setCellHeight(int height)
{
    m_cellSize.setHeight(height);
    update();
}

void UIGridLayout::setCellSpacing(int spacing)
{
    m_cellSpacing = spacing;
    update();
}

// With flow on, the pass started here replaces the number again whenever at least one cell fits
// the width.
void UIGridLayout::setNumColumns(int columns)
{
    m_numColumns = columns;
    update();
}

void UIGridLayout::setNumLines(int lines)
{
    m_numLines = lines;
    update();
}

void UIGridLayout::setFlow(bool flow)
{
    m_flow = flow;
    update();
}

void UIGridLayout::setAutoSpacing(bool autoSpacing)
{
    m_autoSpacing = autoSpacing;
    update();
}

void UIGridLayout::setFitChildren(bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

bool UIGridLayout::internalUpdate()
{
    const UIWidgetPtr parent = getParentWidget();
    if (!parent)
        return false;
    const UIWidgetList children = parent->getChildren();
    const Rect area = parent->getPaddingRect();
    const Point offset = parent->getVirtualOffset();
    const int cellWidth = m_cellSize.width(), cellHeight = m_cellSize.height();
    const int areaWidth = area.right() - area.left() + 1;

    int columns = m_numColumns;
    // A spacing of minus the cell width would divide by zero: no flow then.
    if (m_flow && cellWidth > 0 && cellWidth + m_cellSpacing != 0) {
        // n cells need only n - 1 gaps, so one spacing is added to the width first. With width
        // 100, cells of 30 and spacing 5 this is 105 / 35 = 3, an exact fit; 100 / 35 would give
        // 2.
        const int fitting = (areaWidth + m_cellSpacing) / (cellWidth + m_cellSpacing);
        if (fitting >= 1) {
            m_numColumns = columns = fitting;
            // Hidden children count too, so the limit below never cuts off a visible one: 7
            // children in 3 columns give 3 rows.
            m_numLines = static_cast<int>(std::ceil(static_cast<float>(children.size()) / static_cast<float>(fitting)));
        } else {
            // Not even one cell fits: a single column is used for this pass, and the stored
            // numbers stay as they were.
            columns = 1;
        }
    }
    if (columns < 1)
        columns = 1;

    // Auto spacing serves the rows as well as the columns. Width 100 with 3 cells of 20 gives gaps
    // of 20; cells of 40 give -10, an overlap that keeps them within the width. A single column
    // has no gap to divide by.
    int spacing = m_cellSpacing;
    if (m_autoSpacing && columns > 1)
        spacing = (areaWidth - columns * cellWidth) / (columns - 1);

    // The limit counts in the stored numbers, as scripts set and read them.
    const long long limit = static_cast<long long>(m_numColumns) * m_numLines;
    int index = 0, extent = 0;
    bool changed = false;
    for (const UIWidgetPtr& child : children) {
        if (!child->isExplicitlyVisible())
            continue;
        // The index counts visible children only, so a hidden one leaves no empty cell. In 3
        // columns index 4 is column 1 of row 1.
        const int column = index % columns, row = index / columns;
        const int left = area.left() + column * (cellWidth + spacing) - offset.x;
        const int top = area.top() + row * (cellHeight + spacing) - offset.y;
        // Overwritten by each child: the last one placed sets the height. Without a visible child
        // it stays 0 and the parent shrinks to its padding.
        extent = row * (cellHeight + spacing) + cellHeight;
        Rect cell(left, top, cellWidth, cellHeight);
        // Negative amounts shrink the rect, so margins lie inside the cell and do not move its
        // neighbours.
        cell.expand(-child->getMarginTop(), -child->getMarginRight(), -child->getMarginBottom(),
                    -child->getMarginLeft());
        changed |= child->setRect(cell);
        ++index;
        // Children beyond the limit are not touched and keep the rect they had.
        if (m_numLines > 0 && index >= limit)
            break;
    }

    if (m_fitChildren)
        resizeParentLater(extent + parent->getPaddingTop() + parent->getPaddingBottom(), false);
    return changed;
}
