// Widget text wrapping with DejaVu Sans at 12 pixels: one label wrapping
// 20 KB of chat text to 300 pixels, and 1,000 wrapped labels re-wrapping
// after their width grows by one pixel (the geometry events that follow a
// resize run at the next dispatcher poll). And one frame of 5,000 styled
// widgets (background, nine-slice image, 10-character text) through
// UIManager::render, beside the painter drawing the same kinds of quads from
// the same textures batched, one call per texture. Needs an X display (the
// atlas is a texture): run under xvfb-run.
#include "benchgraphics.h"
#include "benchratio.h"

#include <support/graphics/recordingpainter.h>

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/opengl.h>
#include <framework/graphics/pngencoder.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/qzml/qzmlnode.h>

#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uibindings.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include <benchmark/benchmark.h>

#include <sstream>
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

constexpr int StyledWidgets = 5000;

Rect styledRect(int i)
{
    return Rect((i * 37) % 440, (i * 53) % 480, 64, 24);
}

void BM_UiFrameOfStyledWidgets(benchmark::State& state)
{
    const TtfFontPtr font = benchgraphics::dejaVu();
    if (!font) {
        state.SkipWithError("no X display or font");
        return;
    }
    {
        std::vector<uint8> pixels(30 * 30 * 4, 200);
        std::ostringstream png;
        save_png(png, 30, 30, pixels);
        g_resources.writeCipheredFileContents("/frame.kfx", png.str());
    }
    TextUi ui;
    std::istringstream styleText("Styled\n  background: #203040\n  image-source: /frame\n  image-border: 8\n"
                                 "  font-ttf: dejavu\n  text: Kestrune10\n");
    const QZMLNodePtr style = QZMLDocument::parse(styleText, "/bench.qzui")->children().front();
    for (int i = 0; i < StyledWidgets; ++i) {
        const UIWidgetPtr widget = UIWidget::create();
        g_ui.getRootWidget()->addChild(widget);
        widget->setRect(styledRect(i));
        widget->applyStyle(style);
    }
    g_dispatcher.poll();

    // The batched peer: every background in one call, every image as its
    // nine stretched pieces in one call, every text's glyphs in one call.
    const TexturePtr frame = g_textures.getTexture("/frame");
    font->loadGlyphs(12);
    const TexturePtr atlas = font->getTexture(12);
    CoordsBuffer fills, images, glyphs;
    std::vector<Rect> dest, src;
    for (int i = 0; i < StyledWidgets; ++i) {
        const Rect r = styledRect(i);
        fills.addRect(r);
        const int b = 8, w = r.width() - 2 * b, h = r.height() - 2 * b;
        const int xs[] = {r.x(), r.x() + b, r.x() + b + w}, ws[] = {b, w, b};
        const int ys[] = {r.y(), r.y() + b, r.y() + b + h}, hs[] = {b, h, b};
        const int sx[] = {0, b, 30 - b}, sw[] = {b, 30 - 2 * b, b};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                images.addRectTriangles(Rect(xs[col], ys[row], ws[col], hs[row]),
                                        Rect(sx[col], sx[row], sw[col], sw[row]));
        font->calculateDrawTextCoords(dest, src, "Kestrune10", r, 12, Fw::AlignCenter);
        for (std::size_t g = 0; g < dest.size(); ++g)
            if (dest[g].isValid() && src[g].isValid())
                glyphs.addRectTriangles(dest[g], src[g]);
    }
    const auto batched = [&] {
        g_painter->setColor(Color(0x20, 0x30, 0x40));
        g_painter->drawFillCoords(fills);
        g_painter->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
        g_painter->drawTextureCoords(images, frame);
        g_painter->drawTextureCoords(glyphs, atlas);
    };

    double ourCalls = 0, peerCalls = 0;
    {
        RecordingPainter recording;
        g_ui.render(Fw::ForegroundPane);
        ourCalls = double(recording.calls().size());
        recording.reset();
        batched();
        peerCalls = double(recording.calls().size());
    }

    double ourSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        ourSeconds += threadCpuSeconds([] {
            g_ui.render(Fw::ForegroundPane);
            glFinish();
        });
        peerSeconds += threadCpuSeconds([&] {
            batched();
            glFinish();
        });
    }
    const double frames = double(state.iterations());
    state.counters["ui_cpu_ms"] = ourSeconds / frames * 1e3;
    state.counters["batched_cpu_ms"] = peerSeconds / frames * 1e3;
    state.counters["ui/batched"] = ourSeconds / peerSeconds;
    state.counters["ui_calls_per_widget"] = ourCalls / StyledWidgets;
    state.counters["batched_calls"] = peerCalls;
}
BENCHMARK(BM_UiFrameOfStyledWidgets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
