/*
 * Mirrors a list of nodes as a QWidget tree and sends synthetic mouse events straight into it,
 * without the event queue. Each event starts at the deepest widget under its point and climbs
 * while it is ignored, and the handler widgets on the way add to one shared count.
 */
#include "qtwidgettree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>

namespace {

// Shared by all trees in the process and not reset here, so a caller after one run's count needs
// the difference between two readings.
long s_handlerCalls = 0;

// The handler widgets count what they hear and pass it on, as a script
// handler that returns nothing does.
class HandlerWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        ++s_handlerCalls;
        // An ignored event goes on to the parent, so one event counts once for every handler
        // widget on its path.
        event->ignore();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        ++s_handlerCalls;
        event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        ++s_handlerCalls;
        event->ignore();
    }
};

void send(QWidget* root, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPoint global(x, y);
    QWidget* target = root->childAt(global);
    if (!target)
        target = root;
    QMouseEvent event(type, target->mapFrom(root, global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

struct QtWidgetTree::Private
{
    int argc = 1;
    char arg0[8] = "bench";
    char* argv[2] = {arg0, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> root;
};

QtWidgetTree::QtWidgetTree(const std::vector<uitree::Node>& nodes) : d(new Private)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    d->app = std::make_unique<QApplication>(d->argc, d->argv);
    d->root = std::make_unique<QWidget>();
    d->root->setGeometry(0, 0, uitree::RootWidth, uitree::RootHeight);
    d->root->setMouseTracking(true);
    std::vector<QWidget*> widgets;
    widgets.reserve(nodes.size());
    for (const uitree::Node& node : nodes) {
        // A parent must come before its children in the list, since its index is looked up among
        // the widgets already made.
        QWidget* parent = node.parent < 0 ? d->root.get() : widgets[node.parent];
        QWidget* widget = node.handler ? new HandlerWidget(parent) : new QWidget(parent);
        // Nodes hold root coordinates, but setGeometry() takes the parent's: a node at (284, 570)
        // inside one at (213, 342) is placed at (71, 228).
        const QPoint origin = parent->mapFrom(d->root.get(), QPoint(node.x, node.y));
        widget->setGeometry(origin.x(), origin.y(), node.width, node.height);
        // Without tracking, Qt withholds moves made with no button pressed, and the handlers would
        // miss them.
        widget->setMouseTracking(true);
        widgets.push_back(widget);
    }
    d->root->show();
}

QtWidgetTree::~QtWidgetTree()
{
    d->root.reset();
    d->app.reset();
}

void QtWidgetTree::moves(const std::vector<std::pair<int, int>>& points)
{
    for (const auto& [x, y] : points)
        send(d->root.get(), QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
}

void QtWidgetTree::clicks(const std::vector<std::pair<int, int>>& points)
{
    for (const auto& [x, y] : points) {
        send(d->root.get(), QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        // The last argument is the buttons still held after the event, hence none on release.
        send(d->root.get(), QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
    }
}

long QtWidgetTree::handlerCalls() const
{
    return s_handlerCalls;
}
