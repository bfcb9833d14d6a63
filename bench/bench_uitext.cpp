// Widget text wrapping with DejaVu Sans at 12 pixels: one label wrapping
// 20 KB of chat text to 300 pixels, and 1,000 wrapped labels re-wrapping
// after their width grows by one pixel (the geometry events that follow a
// resize run at the next dispatcher poll). Needs an X display (the atlas is
// a texture): run under xvfb-run.
#include "benchgraphics.h"

#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uibindings.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::string chat(std::size_t bytes)
{
    static const std::string lines[] = {
        "Knight Aldric: anyone up for the swamp troll cave tonight? ",
        "Mira: need a healer first, last time we lost two backpacks of loot ",
        "Old Bram: sellingaveryverylongwordwithnospacesatalltoseehyphenation for 300 gold ",
        "Tess: meet at the north gate after the server save. ",
    };
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += lines[i % 4];
    text.resize(bytes);
    return text;
}

class TextUi
{
public:
    TextUi()
    {
        g_lua.init();
        registerUiBindings();
        g_ui.init();
        g_ui.resize(Size(1024, 768));
    }
    ~TextUi()
    {
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
    }
    UIWidgetPtr label(int width, const std::string& text)
    {
        const UIWidgetPtr widget = UIWidget::create();
        g_ui.getRootWidget()->addChild(widget);
        widget->setRect(Rect(0, 0, width, 20));
        widget->setTtfFont("dejavu");
        widget->setTextWrap(true);
        widget->setText(text);
        return widget;
    }
};

void BM_UiTextWrapChat(benchmark::State& state)
{
    if (!benchgraphics::dejaVu()) {
        state.SkipWithError("no X display or font");
        return;
    }
    TextUi ui;
    const std::string text = chat(20 * 1024);
    const UIWidgetPtr widget = ui.label(300, "");
    for (auto _ : state) {
        widget->setText(text);
        benchmark::DoNotOptimize(widget->getDrawText().size());
        widget->setText("");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_UiTextWrapChat)->Unit(benchmark::kMillisecond);

void BM_UiTextRewrapThousandLabels(benchmark::State& state)
{
    if (!benchgraphics::dejaVu()) {
        state.SkipWithError("no X display or font");
        return;
    }
    TextUi ui;
    std::vector<UIWidgetPtr> labels;
    for (int i = 0; i < 1000; ++i)
        labels.push_back(ui.label(200, chat(200)));
    g_dispatcher.poll();
    int width = 200;
    for (auto _ : state) {
        width = width == 200 ? 201 : 200;
        for (const UIWidgetPtr& label : labels)
            label->setWidth(width);
        g_dispatcher.poll();
    }
    // Labels re-wrapped per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(labels.size()));
}
BENCHMARK(BM_UiTextRewrapThousandLabels)->Unit(benchmark::kMillisecond);

} // namespace
