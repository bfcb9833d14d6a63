#pragma once

#include "gamevalues.h"

#include <framework/graphics/declarations.h>
#include <framework/graphics/painter.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>

#include <vector>

// The light map of a map view: the ambient light, darkened by dark spots and
// brightened by coloured bubbles, multiplied over the drawn map. Things add
// their lights to it while they are drawn; the map view resets it at the
// start of every frame-buffer pass and composes it over the picture.
class LightView : public LuaObject
{
public:
    struct LightSource
    {
        Color color;
        Point center;
        int radius;
    };
    struct DarkSource
    {
        Point center;
        int radius;
    };

    // Without graphics (tests of the world model) no textures are made.
    LightView();
    ~LightView() override;

    // A coloured light whose radius grows with intensity x 32 x scale; the
    // intensity is capped at 20. The drawing of things may override these.
    virtual void addLightSource(const Point& center, float scaleFactor, const Light& light);
    // A dark circle of the same radius, for lights of colour 1 (no cap).
    virtual void addDarkSource(const Point& center, float scaleFactor, const Light& light);

    void resize(const Size& size);
    void draw(const Rect& dest, const Rect& src);

    // The map view writes these at the start of a pass.
    void reset();
    void setGlobalLight(const Light& light) { m_globalLight = light; }
    const Light& getGlobalLight() const { return m_globalLight; }
    void setBlendEquation(Painter::BlendEquation equation) { m_blendEquation = equation; }
    Painter::BlendEquation getBlendEquation() const { return m_blendEquation; }

    const std::vector<LightSource>& getLightSources() const { return m_lightSources; }
    const std::vector<DarkSource>& getDarkSources() const { return m_darkSources; }
    const FrameBufferPtr& getFrameBuffer() const { return m_frameBuffer; }

private:
    Painter::BlendEquation m_blendEquation = Painter::BlendEquation_Add;
    TexturePtr m_lightBubble;
    TexturePtr m_darkBubble;
    FrameBufferPtr m_frameBuffer;
    Light m_globalLight{255, 215};
    std::vector<LightSource> m_lightSources;
    std::vector<DarkSource> m_darkSources;
};
