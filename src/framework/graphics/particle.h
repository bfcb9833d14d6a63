#pragma once

#include "declarations.h"
#include "painter.h"
#include "particledeclarations.h"

#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>

#include <vector>

// One moving, growing, colour-changing rectangle of a particle system.
// Velocity and acceleration point up for positive y; the position is in
// screen pixels, y growing downwards.
class Particle : public stdext::shared_object
{
public:
    Particle(const Point& position, const Size& startSize, const Size& finalSize, const PointF& velocity,
             const PointF& acceleration, float duration, float ignorePhysicsAfter, std::vector<Color> colors,
             std::vector<float> colorsStops, Painter::CompositionMode compositionMode, TexturePtr texture);
    ~Particle() override;

    void update(float elapsedTime);
    bool hasFinished() const { return m_finished; }

    const Color& getColor() const { return m_color; }
    const Rect& getRect() const { return m_rect; }
    const Size& getSize() const { return m_size; }
    const TexturePtr& getTexture() const { return m_texture; }
    Painter::CompositionMode getCompositionMode() const { return m_compositionMode; }
    const PointF& getPosition() const { return m_position; }
    const PointF& getVelocity() const { return m_velocity; }
    float getElapsed() const { return m_elapsed; }
    void setPosition(const PointF& position) { m_position = position; }
    void setVelocity(const PointF& velocity) { m_velocity = velocity; }

private:
    void updateColor();
    void updatePosition(float elapsedTime);
    void updateSize();

    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<Color> m_colors;
    std::vector<float> m_colorsStops;
    // The pairs before it are used up; the lists are consumed from the front.
    std::size_t m_colorIndex = 0;
    TexturePtr m_texture;
    PointF m_position;
    PointF m_velocity;
    PointF m_acceleration;
    Size m_size{-1, -1};
    Size m_startSize;
    Size m_finalSize;
    Rect m_rect;
    Painter::CompositionMode m_compositionMode;
    float m_duration;
    float m_ignorePhysicsAfter;
    float m_elapsed = 0;
    bool m_finished = false;
};
