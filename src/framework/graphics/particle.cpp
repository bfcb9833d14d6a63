/*
 * Steps one particle through its life. update derives colour and size from the age, then moves the
 * particle, and adds the step's time last. Position and velocity accumulate from step to step
 * instead, so the path depends on the step length. updateSize has to run before updatePosition,
 * which uses the new size to centre the rectangle.
 */
#include "particle.h"
#include "texture.h"

#include <algorithm>

Particle::Particle(const Point& position, const Size& startSize, const Size& finalSize, const PointF& velocity,
                   const PointF& acceleration, float duration, float ignorePhysicsAfter, std::vector<Color> colors,
                   std::vector<float> colorsStops, Painter::CompositionMode compositionMode, TexturePtr texture)
    : m_colors(std::move(colors)), m_colorsStops(std::move(colorsStops)), m_texture(std::move(texture)),
      m_position(float(position.x), float(position.y)), m_velocity(velocity), m_acceleration(acceleration),
      m_startSize(startSize), m_finalSize(finalSize), m_compositionMode(compositionMode), m_duration(duration),
      m_ignorePhysicsAfter(ignorePhysicsAfter)
{
}

Particle::~Particle() = default;

void Particle::update(float elapsedTime)
{
    // A negative duration never ends. The age is tested before the step, so with a duration of 1
    // and steps of 0.5 the first two updates move the particle and the third finishes it.
    if (m_duration >= 0 && m_elapsed >= m_duration) {
        m_finished = true;
        return;
    }
    updateColor();
    updateSize();
    updatePosition(elapsedTime);
    m_elapsed += elapsedTime;
}

void Particle::updateColor()
{
    // Only complete pairs count; surplus entries of the longer list are ignored. With no pair the
    // colour stays white.
    const std::size_t count = std::min(m_colors.size(), m_colorsStops.size());
    if (m_colorIndex >= count)
        return;
    // The last colour has nothing to blend towards and holds for the rest of the life.
    if (count - m_colorIndex == 1) {
        m_color = m_colors[m_colorIndex];
        return;
    }
    // The stops are shares of the duration. It cannot be zero here, since update would have
    // finished the particle first.
    const float life = m_elapsed / m_duration;
    const float stop0 = m_colorsStops[m_colorIndex];
    const float stop1 = m_colorsStops[m_colorIndex + 1];
    if (life < stop1) {
        // Two stops at the same time leave no span to blend over: the
        // particle is before both and shows the first colour.
        const float span = stop1 - stop0;
        // With stops 0 and 0.5, a life of 0.125 gives a factor of 0.25: three quarters of the
        // first colour and one of the second.
        const float factor = span > 0 ? (life - stop0) / span : 0.0f;
        const Color& from = m_colors[m_colorIndex];
        const Color& to = m_colors[m_colorIndex + 1];
        m_color = Color(from.rF() * (1 - factor) + to.rF() * factor, from.gF() * (1 - factor) + to.gF() * factor,
                        from.bF() * (1 - factor) + to.bF() * factor, from.aF() * (1 - factor) + to.aF() * factor);
    } else {
        // Moves on by one stop per update and keeps the current colour until the next update
        // blends the new pair.
        ++m_colorIndex;
    }
}

void Particle::updateSize()
{
    // The growth per second is whole pixels, as the rates always were.
    const auto grown = [this](int start, int final) {
        // From 10 to 25 in 2 seconds the rate is 7.5, cut to 7; after 1.5 seconds 10.5 is cut to
        // 10 and the size is 20.
        return start + int(float(int(float(final - start) / m_duration)) * m_elapsed);
    };
    m_size = Size(grown(m_startSize.width(), m_finalSize.width()), grown(m_startSize.height(), m_finalSize.height()));
    m_rect.setSize(m_size);
}

void Particle::updatePosition(float elapsedTime)
{
    // A negative limit keeps the physics on for good; a limit of 0 means the particle never moves
    // by itself.
    if (m_ignorePhysicsAfter < 0 || m_ignorePhysicsAfter > m_elapsed) {
        m_position.x += m_velocity.x * elapsedTime;
        // The minus turns upward velocity into screen coordinates: at y 300, a velocity of 100
        // over 0.5 seconds leads to 250.
        m_position.y += -m_velocity.y * elapsedTime;
        m_velocity.x += m_acceleration.x * elapsedTime;
        m_velocity.y += m_acceleration.y * elapsedTime;
    }
    m_rect.moveTo(int(m_position.x) - m_size.width() / 2, int(m_position.y) - m_size.height() / 2);
}
