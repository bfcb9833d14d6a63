// The layouts and the state styles.
//
// Column: a vertical box of 10,000 children resized, until the dispatcher
// drains (the passes and the children's geometry events counted).
// Anchor chain: 2,000 and 20,000 siblings each anchored to "prev", one pass,
// with the deepest stack the pass used (it runs on a thread whose stack was
// filled with a pattern beforehand).
// Grid sweep: a 100 x 100 grid (flow on) in a parent swept from 1280 to 800
// pixels wide in 10-pixel steps, each step drained.
// Hover styles: 10,000 pointer moves over a 50 x 40 grid of widgets whose
// style has a "$hover" block (microseconds per move, style applications
// per move).
// Where Qt was found, QVBoxLayout, QGridLayout and a style sheet with
// ":hover" get the same trees and changes offscreen in the same run, and the
// ratios are reported.
#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/inputevent.h>
#include <framework/platform/platformwindow.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uibindings.h>
#include <framework/ui/uiboxlayout.h>
#include <framework/ui/uigridlayout.h>
#include <framework/ui/uimanager.h>
#ifdef KESTRUNE_BENCH_QT
#include "qt/qtlayouts.h"
#endif

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

namespace {

long s_passes = 0;
long s_geometryEvents = 0;
long s_styleApplications = 0;

class CountingWidget : public UIWidget
{
public:
    void onLayoutUpdate() override
    {
        ++s_passes;
        UIWidget::onLayoutUpdate();
    }
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override
    {
        ++s_geometryEvents;
        UIWidget::onGeometryChange(oldRect, newRect);
    }
    void onStyleApply(const std::string& styleName, const QZMLNodePtr& styleNode) override
    {
        ++s_styleApplications;
        UIWidget::onStyleApply(styleName, styleNode);
    }
};

UIWidgetPtr makeWidget(const UIWidgetPtr& parent, const Rect& rect)
{
    const UIWidgetPtr widget(new CountingWidget);
    parent->addChild(widget);
    widget->setRect(rect);
    return widget;
}

// g_ui in a Lua state of its own, for one benchmark.
class Ui
{
public:
    Ui()
    {
        g_lua.init();
        registerUiBindings();
        g_ui.init();
        g_ui.resize(Size(1280, 1024));
    }
    ~Ui()
    {
        g_ui.terminate();
        drain();
        g_lua.terminate();
    }

    // Polls until a poll runs no pass and no geometry event.
    static void drain()
    {
        for (int i = 0; i < 50; ++i) {
            const long before = s_passes + s_geometryEvents;
            g_dispatcher.poll();
            if (s_passes + s_geometryEvents == before)
                return;
        }
    }
};

// The window records where the pointer is before it hands an event on, and
// the manager's hover update reads it back: the moves do the same.
struct WindowPointer : PlatformWindow
{
    static void set(const InputEvent& event) { g_window.*(&WindowPointer::m_inputEvent) = event; }
};

template<typename F> double secondsOf(F&& f)
{
    const auto begin = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// ---- a column --------------------------------------------------------------------

void BM_UiColumnResize(benchmark::State& state)
{
    constexpr int Children = 10000;
    Ui ui;
    const UIWidgetPtr column = makeWidget(g_ui.getRootWidget(), Rect(0, 0, 400, 1000));
    const UIVerticalLayoutPtr layout = UIVerticalLayout::create(column);
    column->setLayout(layout);
    layout->disableUpdates();
    for (int i = 0; i < Children; ++i)
        makeWidget(column, Rect(0, 0, 10, 20));
    layout->enableUpdates();
    layout->update();
    Ui::drain();
#ifdef KESTRUNE_BENCH_QT
    QtColumn qt(Children);
    double qtSeconds = 0;
#endif

    double ourSeconds = 0;
    long passes = 0, events = 0, resizes = 0;
    for (auto _ : state) {
        const int width = resizes++ % 2 == 0 ? 300 : 400;
        s_passes = s_geometryEvents = 0;
        ourSeconds += secondsOf([&] {
            column->resize(width, 1000);
            Ui::drain();
        });
        passes += s_passes;
        events += s_geometryEvents;
#ifdef KESTRUNE_BENCH_QT
        qtSeconds += secondsOf([&] { qt.resize(width, 1000); });
#endif
    }
    state.counters["ms_per_resize"] = ourSeconds / double(resizes) * 1e3;
    state.counters["passes_per_resize"] = double(passes) / double(resizes);
    state.counters["geometry_events_per_resize"] = double(events) / double(resizes);
#ifdef KESTRUNE_BENCH_QT
    state.counters["qt_ms_per_resize"] = qtSeconds / double(resizes) * 1e3;
    state.counters["ours/qt"] = ourSeconds / qtSeconds;
#endif
}
BENCHMARK(BM_UiColumnResize)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- an anchor chain ----------------------------------------------------------------

constexpr std::size_t PassStack = 8 << 20;
constexpr unsigned char StackPattern = 0xA5;

struct StackRun
{
    std::function<void()> body;
};

void* runBody(void* arg)
{
    static_cast<StackRun*>(arg)->body();
    return nullptr;
}

// Runs the body on a thread of its own whose stack was filled with a pattern
// and answers how much of the stack the body left changed.
std::size_t stackUsedBy(const std::function<void()>& body)
{
    std::vector<unsigned char> stack(PassStack, StackPattern);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack.data(), stack.size());
    StackRun run{body};
    pthread_t thread;
    pthread_create(&thread, &attr, runBody, &run);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // The stack grows down: the lowest changed byte marks the deepest use.
    std::size_t untouched = 0;
    while (untouched < stack.size() && stack[untouched] == StackPattern)
        ++untouched;
    return stack.size() - untouched;
}

void BM_UiAnchorChain(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Ui ui;
    const UIWidgetPtr parent = makeWidget(g_ui.getRootWidget(), Rect(0, 0, 100, 1000));
    const UIAnchorLayoutPtr layout =
        parent->getLayout() ? parent->getLayout()->static_self_cast<UIAnchorLayout>() : UIAnchorLayout::create(parent);
    parent->setLayout(layout);
    layout->disableUpdates();
    for (int i = 0; i < count; ++i) {
        const UIWidgetPtr child = makeWidget(parent, Rect(0, 0, 10, 2));
        child->addAnchor(Fw::AnchorTop, i == 0 ? "parent" : "prev", i == 0 ? Fw::AnchorTop : Fw::AnchorBottom);
    }
    layout->enableUpdates();
    layout->update();
    Ui::drain();

    double seconds = 0;
    int passes = 0;
    std::size_t deepest = 0;
    for (auto _ : state) {
        // Every child moves, so each pass places the whole chain.
        parent->setPaddingTop(passes % 2);
        layout->disableUpdates();
        layout->enableUpdates();
        const std::size_t used = stackUsedBy([&] { seconds += secondsOf([&] { layout->update(); }); });
        deepest = std::max(deepest, used);
        ++passes;
        g_dispatcher.poll();
    }
    state.counters["ms_per_pass"] = seconds / passes * 1e3;
    state.counters["stack_bytes"] = double(deepest);
}
BENCHMARK(BM_UiAnchorChain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- a grid swept through widths ----------------------------------------------------------

void BM_UiGridSweep(benchmark::State& state)
{
    constexpr int Side = 100;
    Ui ui;
    const UIWidgetPtr parent = makeWidget(g_ui.getRootWidget(), Rect(0, 0, 1280, 1024));
    const UIGridLayoutPtr grid = UIGridLayout::create(parent);
    grid->setCellSize(Size(12, 10), true);
    grid->setNumColumns(Side);
    grid->setFlow(true);
    parent->setLayout(grid);
    grid->disableUpdates();
    for (int i = 0; i < Side * Side; ++i)
        makeWidget(parent, Rect(0, 0, 12, 10));
    grid->enableUpdates();
    grid->update();
    Ui::drain();
#ifdef KESTRUNE_BENCH_QT
    QtGrid qt(Side);
    double qtSeconds = 0;
#endif

    double ourSeconds = 0;
    long steps = 0;
    for (auto _ : state) {
        ourSeconds += secondsOf([&] {
            for (int width = 1280; width >= 800; width -= 10) {
                parent->resize(width, 1024);
                Ui::drain();
                ++steps;
            }
        });
#ifdef KESTRUNE_BENCH_QT
        qtSeconds += secondsOf([&] {
            for (int width = 1280; width >= 800; width -= 10)
                qt.resize(width, 1024);
        });
#endif
        parent->resize(1280, 1024);
        Ui::drain();
    }
    state.counters["ms_per_step"] = ourSeconds / double(steps) * 1e3;
#ifdef KESTRUNE_BENCH_QT
    state.counters["qt_ms_per_step"] = qtSeconds / double(steps) * 1e3;
    state.counters["ours/qt"] = ourSeconds / qtSeconds;
#endif
}
BENCHMARK(BM_UiGridSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- hover styles -----------------------------------------------------------------

void BM_UiHoverStyles(benchmark::State& state)
{
    constexpr int Columns = 50, Rows = 40, Moves = 10000, CellWidth = 24, CellHeight = 20;
    Ui ui;
    std::istringstream in("Cell\n  opacity: 1\n  $hover\n    opacity: 0.5\n    rotation: 2\n");
    const QZMLNodePtr style = QZMLDocument::parse(in, "bench.qzui")->children().front();
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const UIWidgetPtr cell =
                makeWidget(g_ui.getRootWidget(), Rect(column * CellWidth, row * CellHeight, CellWidth, CellHeight));
            cell->setStyleFromNode(style->clone());
        }
    }
    Ui::drain();
    // A walk that crosses a cell border on most moves.
    std::vector<Point> points;
    for (int i = 0; i < Moves; ++i)
        points.emplace_back((i * 13) % (Columns * CellWidth), (i * 7 + i / 50 * 11) % (Rows * CellHeight));
#ifdef KESTRUNE_BENCH_QT
    QtHoverCells qt(Columns, Rows, CellWidth, CellHeight);
    double qtSeconds = 0;
#endif

    double ourSeconds = 0;
    long applications = 0, moves = 0;
    for (auto _ : state) {
        s_styleApplications = 0;
        ourSeconds += secondsOf([&] {
            InputEvent event;
            event.type = Fw::MouseMoveInputEvent;
            for (const Point& point : points) {
                event.mouseMoved = point - event.mousePos;
                event.mousePos = point;
                WindowPointer::set(event);
                g_ui.onInputEvent(event);
            }
        });
        applications += s_styleApplications;
        moves += Moves;
#ifdef KESTRUNE_BENCH_QT
        qtSeconds += secondsOf([&] { qt.moves(points); });
#endif
    }
    state.counters["us_per_move"] = ourSeconds / double(moves) * 1e6;
    state.counters["applyStyle_per_move"] = double(applications) / double(moves);
#ifdef KESTRUNE_BENCH_QT
    state.counters["qt_us_per_move"] = qtSeconds / double(moves) * 1e6;
    state.counters["ours/qt"] = ourSeconds / qtSeconds;
#endif
}
BENCHMARK(BM_UiHoverStyles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
