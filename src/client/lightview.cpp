/*
 * Builds a light map off screen and lays it over the drawn map. Sources pile up in two lists while
 * things are drawn; draw() then paints both over the ambient colour in the frame buffer and
 * composes the result, leaving the lists as they are until reset(). The two bubble textures are
 * made once and stretched to the radius of each source, so a source costs one textured rectangle.
 */
#include "lightview.h"

#include <framework/graphics/framebuffer.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int BubbleSize = 512;
constexpr int MaxLightIntensity = 20;

// A round bubble, full in its inner tenth. The light bubble is white in the
// middle and black outside; the dark bubble (maxValue 0.5, inverted) is
// white outside and a quarter bright in the middle.
TexturePtr makeBubble(float maxValue, bool inverted)
{
    const int half = BubbleSize / 2;
    const int inner = int(0.1f * half);
    ImagePtr image(new Image(Size(BubbleSize, BubbleSize)));
    std::vector<uint8>& pixels = image->getPixels();
    for (int y = 0; y < BubbleSize; ++y) {
        for (int x = 0; x < BubbleSize; ++x) {
            const float dx = float(half - x), dy = float(half - y);
            const float d = std::sqrt(dx * dx + dy * dy);
            // half is 256 and inner is 25, so the ramp is 231 pixels long: v is 1 up to distance
            // 25 and clamped to 0 from 256 on, which covers the corners. With maxValue 0.5 the
            // flat middle reaches out to about 140.
            float v = std::clamp((half - d) / float(half - inner), 0.0f, maxValue);
            if (inverted)
                v = 1.0f - v;
            // Squaring bends the straight ramp into a softer one; the inverted middle of 0.5
            // becomes 0.25 and is stored as 63.
            const uint8 c = uint8(v * v * 255.0f);
            uint8* p = &pixels[(y * BubbleSize + x) * 4];
            p[0] = p[1] = p[2] = c;
            p[3] = 255;
        }
    }
    // Left uncompressed (the default): the edge must stay smooth.
    TexturePtr texture(new Texture(image, true));
    texture->setSmooth(true);
    return texture;
}

// The corner points are inclusive, hence the -1: radius 320 gives a square 640 pixels wide.
Rect squareAround(const Point& center, int radius)
{
    const int left = center.x - radius, top = center.y - radius;
    return Rect(Point(left, top), Point(left + 2 * radius - 1, top + 2 * radius - 1));
}

} // namespace

LightView::LightView()
{
    // The frame buffer then stays null, which turns resize() and draw() into no-ops; sources can
    // still be added and read back.
    if (!g_graphics.isOk())
        return;
    m_frameBuffer = g_framebuffers.createFrameBuffer();
    m_lightBubble = makeBubble(1.0f, false);
    m_darkBubble = makeBubble(0.5f, true);
}

LightView::~LightView() = default;

void LightView::addLightSource(const Point& center, float scaleFactor, const Light& light)
{
    const int intensity = std::min<int>(light.intensity, MaxLightIntensity);
    const int radius = int(float(intensity * 32) * scaleFactor);
    Color color = Color::from8bit(light.color);
    // Intensity 10 gives strength 0.75 and, at scale 1, radius 320; intensity 20 gives 1.0 and
    // 640.
    const float strength = 0.5f + 0.5f * float(intensity) / float(MaxLightIntensity);
    color.setRed(color.rF() * strength);
    color.setGreen(color.gF() * strength);
    color.setBlue(color.bF() * strength);
    // A light drawn twice at the same spot must not double its brightness.
    if (m_blendEquation == Painter::BlendEquation_Add && !m_lightSources.empty()) {
        // Only the newest source is compared, and after capping, so intensities 20 and 25 of one
        // colour count as the same light.
        const LightSource& last = m_lightSources.back();
        if (last.center == center && last.color == color && last.radius == radius)
            return;
    }
    m_lightSources.push_back(LightSource{color, center, radius});
}

void LightView::addDarkSource(const Point& center, float scaleFactor, const Light& light)
{
    m_darkSources.push_back(DarkSource{center, int(float(light.intensity * 32) * scaleFactor)});
}

void LightView::reset()
{
    m_lightSources.clear();
    m_darkSources.clear();
}

void LightView::resize(const Size& size)
{
    if (m_frameBuffer)
        m_frameBuffer->resize(size);
}

void LightView::draw(const Rect& dest, const Rect& src)
{
    if (!m_frameBuffer || !m_frameBuffer->getTexture())
        return;
    g_painter->saveAndResetState();
    m_frameBuffer->bind();

    const Size size = m_frameBuffer->getTexture()->getSize();
    // Replacing overwrites what the previous draw left in the buffer.
    g_painter->setCompositionMode(Painter::CompositionMode_Replace);
    Color global = Color::from8bit(m_globalLight.color);
    const float brightness = float(m_globalLight.intensity) / 255.0f;
    global.setRed(global.rF() * brightness);
    global.setGreen(global.gF() * brightness);
    global.setBlue(global.bF() * brightness);
    global.setAlpha(1.0f);
    g_painter->setColor(global);
    g_painter->drawFilledRect(Rect(Point(0, 0), Point(size.width() - 1, size.height() - 1)));

    const Rect wholeBubble(0, 0, BubbleSize, BubbleSize);
    // Dark spots come before the lights, so they dim the ambient colour but not the bubbles added
    // later.
    g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
    g_painter->setColor(Color::from8bit(215));
    for (const DarkSource& source : m_darkSources)
        g_painter->drawTexturedRect(squareAround(source.center, source.radius), m_darkBubble, wholeBubble);

    g_painter->setBlendEquation(m_blendEquation);
    g_painter->setCompositionMode(Painter::CompositionMode_Addition);
    for (const LightSource& source : m_lightSources) {
        g_painter->setColor(source.color);
        g_painter->drawTexturedRect(squareAround(source.center, source.radius), m_lightBubble, wholeBubble);
    }

    // The buffer must be released first: the next rectangle reads its texture and has to land on
    // the target behind it.
    m_frameBuffer->release();

    g_painter->setCompositionMode(Painter::CompositionMode_Light);
    g_painter->setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    g_painter->drawTexturedRect(dest, m_frameBuffer->getTexture(), src);
    g_painter->restoreSavedState();
}
