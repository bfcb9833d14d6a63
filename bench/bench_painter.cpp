// 10,000 textured sprites a frame on Mesa's llvmpipe (which makes OpenGL
// CPU-bound): the fixed-function painter called once per sprite, the same
// sprites in one batched coordinate buffer, and raw OpenGL client arrays
// drawing the same quads as the baseline. glFinish ends every frame, so the
// driver's work is counted. Needs an X display (run under xvfb-run).
#include "benchgraphics.h"

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/platform/platformwindow.h>

#include <benchmark/benchmark.h>

#include <framework/graphics/opengl.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int Sprites = 10000;

bool setUpGraphics()
{
    return setUpBenchGraphics();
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

void BM_PainterOneCallPerSprite(benchmark::State& state)
{
    if (!setUpGraphics()) {
        state.SkipWithError("no X display");
        return;
    }
    const TexturePtr texture = spriteSheet();
    for (auto _ : state) {
        for (int i = 0; i < Sprites; ++i)
            g_painter->drawTexturedRect(spriteDest(i), texture, spriteSrc(i));
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * Sprites);
}
BENCHMARK(BM_PainterOneCallPerSprite)->Unit(benchmark::kMillisecond);

void BM_PainterOneBatchedBuffer(benchmark::State& state)
{
    if (!setUpGraphics()) {
        state.SkipWithError("no X display");
        return;
    }
    const TexturePtr texture = spriteSheet();
    CoordsBuffer buffer;
    for (auto _ : state) {
        buffer.clear();
        // A destination of the source's size is exactly one tile.
        for (int i = 0; i < Sprites; ++i)
            buffer.addRepeatedRects(spriteDest(i), spriteSrc(i));
        g_painter->drawTextureCoords(buffer, texture);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * Sprites);
}
BENCHMARK(BM_PainterOneBatchedBuffer)->Unit(benchmark::kMillisecond);

// The baseline: the same triangles built into plain arrays and drawn with
// one glDrawArrays, state set by hand.
void BM_RawGlClientArrays(benchmark::State& state)
{
    if (!setUpGraphics()) {
        state.SkipWithError("no X display");
        return;
    }
    const TexturePtr texture = spriteSheet();
    g_painter->setTexture(texture);
    std::vector<float> vertices, texCoords;
    for (auto _ : state) {
        vertices.clear();
        texCoords.clear();
        for (int i = 0; i < Sprites; ++i) {
            const Rect d = spriteDest(i), s = spriteSrc(i);
            const float x1 = d.left(), y1 = d.top(), x2 = d.right() + 1, y2 = d.bottom() + 1;
            const float u1 = s.left(), v1 = s.top(), u2 = s.right() + 1, v2 = s.bottom() + 1;
            vertices.insert(vertices.end(), {x1, y1, x2, y1, x1, y2, x1, y2, x2, y1, x2, y2});
            texCoords.insert(texCoords.end(), {u1, v1, u2, v1, u1, v2, u1, v2, u2, v1, u2, v2});
        }
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        glVertexPointer(2, GL_FLOAT, 0, vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 2));
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * Sprites);
}
BENCHMARK(BM_RawGlClientArrays)->Unit(benchmark::kMillisecond);

} // namespace
