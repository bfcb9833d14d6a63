// Feeds arbitrary bytes, parsed as QZML, to the style code: each top-level
// node is applied as a style to a widget of a small tree that holds every
// kind of layout (a column, a row, a grid and anchors), state blocks, script
// fields and layout keys included; then the pointer hovers and presses over
// the tree and the dispatcher drains. A bad style must end in logged errors:
// no crash, no hang, no unbounded recursion.
#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/inputevent.h>
#include <framework/qzml/qzml.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uibindings.h>
#include <framework/ui/uiboxlayout.h>
#include <framework/ui/uigridlayout.h>
#include <framework/ui/uimanager.h>

#include <lua.hpp>
#include <luajit.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Script fields run Lua: a loop without end is cut off by an instruction
// budget, and what could end the run or reach outside is not there.
constexpr int HookEvery = 1000;
constexpr int Budget = 2000000;
int s_instructions = 0;

void countInstructions(lua_State* L, lua_Debug*)
{
    s_instructions += HookEvery;
    if (s_instructions > Budget)
        luaL_error(L, "instruction budget spent");
}

ticks_t s_millis = 1'000'000;

void turn(int ms)
{
    s_millis += ms;
    g_clock.update(s_millis * 1000);
    g_dispatcher.poll();
}

void startInput()
{
    {
        stdext::leak_check_pause pause;
        g_lua.init();
    }
    registerUiBindings();
    lua_State* L = g_lua.getLuaState();
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    g_lua.loadBuffer("os, io, debug, package, require, dofile, loadfile, load, loadstring, collectgarbage, "
                     "string.rep, string.dump = nil",
                     "=fuzz");
    g_lua.safeCall(0, 0);
    s_instructions = 0;
    lua_sethook(L, countInstructions, LUA_MASKCOUNT, HookEvery);
    g_ui.init();
    g_ui.resize(Size(400, 300));
}

void endInput()
{
    g_ui.terminate();
    // The delayed release of destroyed widgets and every other deferred call.
    turn(5000);
    turn(5000);
    g_lua.clearStack();
    g_lua.terminate();
    fuzzresources::endInput();
}

UIWidgetPtr addWidget(const UIWidgetPtr& parent, const std::string& id, const Rect& rect)
{
    const UIWidgetPtr widget = UIWidget::create();
    widget->setId(id);
    parent->addChild(widget);
    widget->setRect(rect);
    return widget;
}

// Four holders at the root's top left (where the pointer is), one per kind
// of layout, with three children each.
std::vector<UIWidgetPtr> buildTree()
{
    std::vector<UIWidgetPtr> widgets;
    const UIWidgetPtr root = g_ui.getRootWidget();
    const std::vector<std::string> kinds{"column", "row", "grid", "anchors"};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const UIWidgetPtr holder = addWidget(root, kinds[k], Rect(0, 0, 200, 150));
        if (k == 0)
            holder->setLayout(UIVerticalLayout::create(holder));
        else if (k == 1)
            holder->setLayout(UIHorizontalLayout::create(holder));
        else if (k == 2)
            holder->setLayout(UIGridLayout::create(holder));
        widgets.push_back(holder);
        for (int i = 0; i < 3; ++i) {
            const UIWidgetPtr child = addWidget(holder, kinds[k] + std::to_string(i), Rect(0, 0, 40, 30));
            if (k == 3)
                child->addAnchor(Fw::AnchorTop, i == 0 ? "parent" : "prev", i == 0 ? Fw::AnchorTop : Fw::AnchorBottom);
            widgets.push_back(child);
        }
        holder->updateLayout();
    }
    return widgets;
}

void send(Fw::InputEventType type, const Point& pos)
{
    InputEvent event;
    event.type = type;
    event.mousePos = pos;
    event.mouseButton = Fw::MouseLeftButton;
    g_ui.onInputEvent(event);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    g_clock.update(s_millis * 1000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QZMLDocumentPtr doc;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        doc = QZMLDocument::parse(in, "fuzz.qzui");
    } catch (const QZMLException&) {
        return 0;
    }

    startInput();
    const std::vector<UIWidgetPtr> widgets = buildTree();
    const QZMLNodeList styles = doc->children();
    for (std::size_t i = 0; i < styles.size() && i < 64; ++i) {
        const UIWidgetPtr& widget = widgets[i % widgets.size()];
        // Every other node merges into the style the widget has.
        if (i % 2 == 0)
            widget->setStyleFromNode(styles[i]);
        else
            widget->mergeStyle(styles[i]);
    }
    turn(20);

    // Hovering, pressing and releasing over the tree switch the state blocks.
    for (int step = 0; step < 4; ++step) {
        const Point pos(step * 15, step * 10);
        send(Fw::MouseMoveInputEvent, pos);
        send(Fw::MousePressInputEvent, pos);
        turn(20);
        send(Fw::MouseReleaseInputEvent, pos);
        for (const UIWidgetPtr& widget : widgets) {
            widget->setChecked(step % 2 == 0);
            widget->setOn(step % 2 == 1);
        }
        turn(20);
    }
    for (const UIWidgetPtr& widget : widgets)
        check(widget->isDestroyed() || widget->getLayout() || !widget->hasChildren(), "a parent keeps a layout");

    endInput();
    return 0;
}
