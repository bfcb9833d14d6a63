// 10,000 textured sprites a frame on Mesa's llvmpipe (which makes OpenGL
// CPU-bound), for both painters, the shader painter first (the one the
// program chooses when it can): the painter called once per sprite, the same
// sprites in one coordinate buffer, and raw OpenGL drawing the same quads from
// client-side arrays as the peer (fixed-function arrays for the fixed-function
// painter; attribute arrays through the painter's own textured program for the
// shader painter). Every frame ends with the painter's flush and glFinish, so
// the driver's work is counted. The ratio rows alternate a painter frame and
// a raw frame and report painter / raw in this thread's CPU time (the aim is
// at most 1.5) and in wall time. Needs an X display (run under xvfb-run).
#include "benchgraphics.h"

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/ogl/painterogl2.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>

#include <benchmark/benchmark.h>

#include <framework/graphics/opengl.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int Sprites = 10000;

bool selectPainter(benchmark::State& state, Graphics::PainterEngine engine)
{
    if (!benchgraphics::open()) {
        state.SkipWithError("no X display");
        return false;
    }
    if (!g_graphics.selectPainterEngine(engine)) {
        state.SkipWithError("this painter is not available here");
        return false;
    }
    return true;
}

TexturePtr spriteSheet()
{
    static TexturePtr texture;
    if (!texture) {
        ImagePtr image(new Image(Size(64, 64)));
        for (std::size_t i = 0; i < image->getPixels().size(); ++i)
            image->getPixels()[i] = uint8(i * 7);
        texture = TexturePtr(new Texture(image));
    }
    return texture;
}

Rect spriteDest(int i)
{
    return Rect((i * 37) % 480, (i * 53) % 480, 32, 32);
}
Rect spriteSrc(int i)
{
    return Rect((i % 2) * 32, ((i / 2) % 2) * 32, 32, 32);
}

void painterFrame(const TexturePtr& texture)
{
    for (int i = 0; i < Sprites; ++i)
        g_painter->drawTexturedRect(spriteDest(i), texture, spriteSrc(i));
    g_painter->flush();
    glFinish();
}

void batchedBufferFrame(CoordsBuffer& buffer, const TexturePtr& texture)
{
    buffer.clear();
    // A destination of the source's size is exactly one tile.
    for (int i = 0; i < Sprites; ++i)
        buffer.addRepeatedRects(spriteDest(i), spriteSrc(i));
    g_painter->drawTextureCoords(buffer, texture);
    g_painter->flush();
    glFinish();
}

// The raw peer's frame: the same triangles built into plain arrays and drawn
// with one glDrawArrays, state set by hand.
struct RawFrame
{
    std::vector<float> vertices, texCoords;

    void build()
    {
        vertices.clear();
        texCoords.clear();
        for (int i = 0; i < Sprites; ++i) {
            const Rect d = spriteDest(i), s = spriteSrc(i);
            const float x1 = d.left(), y1 = d.top(), x2 = d.right() + 1, y2 = d.bottom() + 1;
            const float u1 = s.left(), v1 = s.top(), u2 = s.right() + 1, v2 = s.bottom() + 1;
            vertices.insert(vertices.end(), {x1, y1, x2, y1, x1, y2, x1, y2, x2, y1, x2, y2});
            texCoords.insert(texCoords.end(), {u1, v1, u2, v1, u1, v2, u1, v2, u2, v1, u2, v2});
        }
    }

    void fixedFunction(const TexturePtr& texture)
    {
        build();
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        glVertexPointer(2, GL_FLOAT, 0, vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 2));
        glFinish();
    }

    // Through the shader painter's textured program, whose uniforms the
    // painter has set (see prepareRawShader).
    void shader(const TexturePtr& texture, unsigned programId)
    {
        build();
        glUseProgram(programId);
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        glVertexAttribPointer(PainterShaderProgram::TEXCOORD_ATTR, 2, GL_FLOAT, GL_FALSE, 0, texCoords.data());
        glVertexAttribPointer(PainterShaderProgram::VERTEX_ATTR, 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 2));
        glFinish();
    }
};

// One painter sprite leaves the shader painter's textured program with the
// frame's uniforms; the painter is told nothing of what the raw frame binds.
unsigned prepareRawShader(const TexturePtr& texture)
{
    g_painter->drawTexturedRect(spriteDest(0), texture, spriteSrc(0));
    g_painter->flush();
    return static_cast<PainterOGL2*>(g_painter)->getDrawTexturedProgram()->getProgramId();
}

void BM_Painter_OneDrawPerSprite(benchmark::State& state, Graphics::PainterEngine engine)
{
    if (!selectPainter(state, engine))
        return;
    const TexturePtr texture = spriteSheet();
    for (auto _ : state)
        painterFrame(texture);
    state.SetItemsProcessed(state.iterations() * Sprites);
}

void BM_Painter_OneBatchedBuffer(benchmark::State& state, Graphics::PainterEngine engine)
{
    if (!selectPainter(state, engine))
        return;
    const TexturePtr texture = spriteSheet();
    CoordsBuffer buffer;
    for (auto _ : state)
        batchedBufferFrame(buffer, texture);
    state.SetItemsProcessed(state.iterations() * Sprites);
}

// The raw frame that is the peer of the painter of this engine.
std::function<void()> rawFrameFor(Graphics::PainterEngine engine, RawFrame& raw, const TexturePtr& texture)
{
    // The painter's frames leave the same program and uniforms in place.
    if (engine == Graphics::Painter_OpenGL2)
        return [&raw, texture, program = prepareRawShader(texture)] { raw.shader(texture, program); };
    g_painter->setTexture(texture);
    return [&raw, texture] { raw.fixedFunction(texture); };
}

void BM_RawGl_ClientArrays(benchmark::State& state, Graphics::PainterEngine engine)
{
    if (!selectPainter(state, engine))
        return;
    const TexturePtr texture = spriteSheet();
    RawFrame raw;
    const std::function<void()> frame = rawFrameFor(engine, raw, texture);
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * Sprites);
}

// Seconds of this thread's CPU and of the wall clock that a frame took.
struct Cost
{
    double cpu = 0, wall = 0;

    template<class Frame> void add(Frame&& frame)
    {
        timespec cpuStart{}, cpuEnd{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        const auto wallStart = std::chrono::steady_clock::now();
        frame();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        cpu += double(cpuEnd.tv_sec - cpuStart.tv_sec) + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) * 1e-9;
    }
};

void BM_Painter_VsRawRatio(benchmark::State& state, Graphics::PainterEngine engine)
{
    if (!selectPainter(state, engine))
        return;
    const TexturePtr texture = spriteSheet();
    RawFrame raw;
    const std::function<void()> rawFrame = rawFrameFor(engine, raw, texture);
    Cost painterCost, rawCost;
    for (auto _ : state) {
        painterCost.add([&] { painterFrame(texture); });
        rawCost.add(rawFrame);
    }
    state.counters["painter/raw cpu"] = painterCost.cpu / rawCost.cpu;
    state.counters["painter/raw wall"] = painterCost.wall / rawCost.wall;
}

} // namespace

// The shader painter first: the program's choice where OpenGL 2 exists.
BENCHMARK_CAPTURE(BM_Painter_OneDrawPerSprite, Shader, Graphics::Painter_OpenGL2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Painter_OneBatchedBuffer, Shader, Graphics::Painter_OpenGL2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawGl_ClientArrays, ShaderAttributes, Graphics::Painter_OpenGL2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Painter_VsRawRatio, Shader, Graphics::Painter_OpenGL2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_Painter_OneDrawPerSprite, FixedFunction, Graphics::Painter_OpenGL1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Painter_OneBatchedBuffer, FixedFunction, Graphics::Painter_OpenGL1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawGl_ClientArrays, FixedFunction, Graphics::Painter_OpenGL1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Painter_VsRawRatio, FixedFunction, Graphics::Painter_OpenGL1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
