/*
 * Builds offscreen Qt widget trees and drives them synchronously, so the work a call causes is
 * done within that call. Each constructor fills a root widget, shows it and processes events,
 * which leaves start-up work out of later calls. The two layout classes then resize the root,
 * while the hover class sends enter and leave events itself. Each object owns a QApplication, and
 * Qt allows one at a time, so one object must be destroyed before the next is made.
 */
#include "qtlayouts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

namespace {

struct Offscreen
{
    Offscreen()
    {
        // The platform is chosen while QApplication is constructed, so this must come first; the 1
        // replaces a value already in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QApplication>(argc, argv);
    }
    ~Offscreen()
    {
        // Widgets must be gone before the application is; deleting the root deletes its children
        // too.
        root.reset();
        app.reset();
    }
    void resize(int width, int height)
    {
        root->resize(width, height);
        QApplication::processEvents();
    }

    int argc = 1;
    // QApplication keeps referring to argc and argv, so they are members declared before it and
    // outlive it.
    char arg0[8] = "bench";
    char* argv[2] = {arg0, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> root;
};

} // namespace

struct QtColumn::Private : Offscreen
{
};

QtColumn::QtColumn(int children) : d(new Private)
{
    d->root = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(d->root.get());
    // By default the layout would impose its minimum size on the root: 100 children of 20 pixels
    // would hold it at 2000 high, whatever smaller height was asked for.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < children; ++i) {
        auto* child = new QWidget;
        child->setFixedHeight(20);
        // Adding the child to the layout makes the root its parent, and so its owner.
        layout->addWidget(child);
    }
    d->root->setGeometry(0, 0, 400, 1000);
    d->root->show();
    QApplication::processEvents();
}

QtColumn::~QtColumn() = default;

void QtColumn::resize(int width, int height)
{
    d->resize(width, height);
}

struct QtGrid::Private : Offscreen
{
};

QtGrid::QtGrid(int side) : d(new Private)
{
    d->root = std::make_unique<QWidget>();
    auto* layout = new QGridLayout(d->root.get());
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            auto* child = new QWidget;
            child->setFixedSize(12, 10);
            layout->addWidget(child, row, column);
        }
    }
    d->root->setGeometry(0, 0, 1280, 1024);
    d->root->show();
    QApplication::processEvents();
}

QtGrid::~QtGrid() = default;

void QtGrid::resize(int width, int height)
{
    d->resize(width, height);
}

struct QtHoverCells::Private : Offscreen
{
    // Kept between calls to moves(); null while the pointer is over no cell.
    QWidget* hovered = nullptr;
};

QtHoverCells::QtHoverCells(int columns, int rows, int cellWidth, int cellHeight) : d(new Private)
{
    d->root = std::make_unique<QWidget>();
    d->root->setStyleSheet("QWidget#cell { background: white } QWidget#cell:hover { background: gray }");
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto* cell = new QWidget(d->root.get());
            cell->setObjectName("cell");
            cell->setAttribute(Qt::WA_StyledBackground);
            cell->setAttribute(Qt::WA_Hover);
            cell->setGeometry(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
        }
    }
    d->root->setGeometry(0, 0, columns * cellWidth, rows * cellHeight);
    d->root->show();
    QApplication::processEvents();
}

QtHoverCells::~QtHoverCells() = default;

void QtHoverCells::moves(const std::vector<Point>& points)
{
    for (const Point& point : points) {
        QWidget* cell = d->root->childAt(point.x, point.y);
        // Moves within one cell, or from one point outside the cells to another, cost only the
        // lookup.
        if (cell == d->hovered)
            continue;
        if (QWidget* old = d->hovered) {
            old->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(old, &leave);
            // repaint() paints at once, where update() could merge several changes into one paint.
            old->repaint();
        }
        d->hovered = cell;
        if (cell) {
            cell->setAttribute(Qt::WA_UnderMouse, true);
            // For a cell at (40, 20), the root's point (45, 27) becomes (5, 7).
            const QPointF local = cell->mapFrom(d->root.get(), QPoint(point.x, point.y));
            QEnterEvent enter(local, local, QPointF(point.x, point.y));
            QApplication::sendEvent(cell, &enter);
            cell->repaint();
        }
    }
}
