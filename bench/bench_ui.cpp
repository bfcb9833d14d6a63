// The user interface's dispatch and drawing.
//
// Dispatch: 10,000 pointer moves and 1,000 clicks through
// UIManager::onInputEvent over a 10,000-widget tree (six levels, siblings
// overlapping, script handlers on every tenth widget), in microseconds per
// event and script calls per event; where Qt was found, a QWidget tree of
// the same shape receives the same events through QApplication::sendEvent
// offscreen in the same run, and the ratio is reported.
//
// Drawing: one frame of 5,000 visible widgets with their debug outlines
// through UIManager::render on the fixed-function painter (Mesa's llvmpipe,
// so the driver's work is CPU time too; glFinish ends every frame), beside
// the painter drawing the same outlines itself; with the painter calls a
// frame makes, counted on the recording painter.
#include "benchgraphics.h"
#include "uitreeshape.h"
#ifdef KESTRUNE_BENCH_QT
#include "qt/qtwidgettree.h"
#endif

#include <framework/core/eventdispatcher.h>
#include <framework/graphics/opengl.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/inputevent.h>
#include <framework/ui/uibindings.h>
#include <framework/ui/uimanager.h>
#include <support/graphics/recordingpainter.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int Moves = 10000;
constexpr int Clicks = 1000;

// g_ui with the benchmark's tree, in a Lua state of its own.
class UiTree
{
public:
    UiTree()
    {
        g_lua.init();
        registerUiBindings();
        g_lua.loadBuffer("handlerCalls = 0", "=bench");
        g_lua.safeCall(0, 0);
        g_ui.init();
        g_ui.resize(Size(uitree::RootWidth, uitree::RootHeight));
        std::vector<UIWidgetPtr> widgets;
        for (const uitree::Node& node : uitree::shape()) {
            const UIWidgetPtr widget = UIWidget::create();
            (node.parent < 0 ? g_ui.getRootWidget() : widgets[node.parent])->addChild(widget);
            widget->setRect(Rect(node.x, node.y, node.width, node.height));
            if (node.handler) {
                for (const char* event : {"onMouseMove", "onMousePress", "onMouseRelease", "onClick"}) {
                    g_lua.evaluateExpression("function() handlerCalls = handlerCalls + 1 end");
                    widget->luaSetField(event);
                }
            }
            widgets.push_back(widget);
        }
        g_dispatcher.poll();
    }
    ~UiTree()
    {
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
    }

    void moves(const std::vector<std::pair<int, int>>& points)
    {
        InputEvent event;
        event.type = Fw::MouseMoveInputEvent;
        for (const auto& [x, y] : points) {
            event.mouseMoved = Point(x, y) - event.mousePos;
            event.mousePos = Point(x, y);
            g_ui.onInputEvent(event);
        }
    }
    void clicks(const std::vector<std::pair<int, int>>& points)
    {
        for (const auto& [x, y] : points)
            g_ui.clickAt(Point(x, y));
        // The deferred work of the clicks (hover updates) runs as in the loop.
        g_dispatcher.poll();
    }
    long handlerCalls()
    {
        g_lua.evaluateExpression("handlerCalls");
        return g_lua.popInteger();
    }
};

template<typename F> double secondsOf(F&& f)
{
    const auto begin = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void dispatch(benchmark::State& state, bool clicks)
{
    const auto points = uitree::points(clicks ? Clicks : Moves, clicks ? 7u : 3u);
    const int events = static_cast<int>(points.size());
    UiTree ours;
#ifdef KESTRUNE_BENCH_QT
    QtWidgetTree qt(uitree::shape());
    double qtSeconds = 0;
#endif
    double ourSeconds = 0;
    long ourCallsBefore = ours.handlerCalls();
    for (auto _ : state) {
        ourSeconds += secondsOf([&] { clicks ? ours.clicks(points) : ours.moves(points); });
#ifdef KESTRUNE_BENCH_QT
        qtSeconds += secondsOf([&] { clicks ? qt.clicks(points) : qt.moves(points); });
#endif
    }
    const double total = double(state.iterations()) * events;
    state.counters["us_per_event"] = ourSeconds / total * 1e6;
    state.counters["lua_calls_per_event"] = double(ours.handlerCalls() - ourCallsBefore) / total;
#ifdef KESTRUNE_BENCH_QT
    state.counters["qt_us_per_event"] = qtSeconds / total * 1e6;
    state.counters["qt_handler_calls_per_event"] = double(qt.handlerCalls()) / total;
    state.counters["ours/qt"] = ourSeconds / qtSeconds;
#endif
}

void BM_UiDispatchMoves(benchmark::State& state)
{
    dispatch(state, false);
}
BENCHMARK(BM_UiDispatchMoves)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UiDispatchClicks(benchmark::State& state)
{
    dispatch(state, true);
}
BENCHMARK(BM_UiDispatchClicks)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int FrameWidgets = 5000;

Rect frameRect(int i)
{
    return Rect((i * 37) % 480, (i * 53) % 480, 24, 24);
}

void drawOutlinesByHand()
{
    for (int i = 0; i < FrameWidgets; ++i) {
        const Rect rect = frameRect(i);
        g_painter->setColor(Color(1.0f, 1.0f, 0.0f, 1.0f));
        g_painter->drawBoundingRect(rect);
        g_painter->setColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        g_painter->drawBoundingRect(rect);
        g_painter->setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
        g_painter->drawBoundingRect(rect);
    }
}

void BM_UiFrameOfOutlinedWidgets(benchmark::State& state)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return;
    }
    g_lua.init();
    registerUiBindings();
    g_ui.init();
    g_ui.resize(Size(512, 512));
    for (int i = 0; i < FrameWidgets; ++i) {
        const UIWidgetPtr widget = UIWidget::create();
        g_ui.getRootWidget()->addChild(widget);
        widget->setRect(frameRect(i));
    }
    g_dispatcher.poll();
    g_ui.setDebugBoxesDrawing(true);

    // The painter calls of one frame, each way.
    double ourCalls = 0, handCalls = 0;
    {
        RecordingPainter recording;
        g_ui.render(Fw::ForegroundPane);
        ourCalls = double(recording.calls().size());
        recording.reset();
        drawOutlinesByHand();
        handCalls = double(recording.calls().size());
    }

    double ourSeconds = 0, handSeconds = 0;
    for (auto _ : state) {
        ourSeconds += secondsOf([] {
            g_ui.render(Fw::ForegroundPane);
            glFinish();
        });
        handSeconds += secondsOf([] {
            drawOutlinesByHand();
            glFinish();
        });
    }
    const double frames = double(state.iterations());
    state.counters["ui_ms"] = ourSeconds / frames * 1e3;
    state.counters["painter_ms"] = handSeconds / frames * 1e3;
    state.counters["ui/painter"] = ourSeconds / handSeconds;
    state.counters["ui_painter_calls"] = ourCalls;
    state.counters["painter_calls"] = handCalls;

    g_ui.setDebugBoxesDrawing(false);
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
BENCHMARK(BM_UiFrameOfOutlinedWidgets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
