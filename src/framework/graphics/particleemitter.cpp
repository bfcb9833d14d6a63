/*
 * Releases particles in timed bursts. load reads the timing and resolves the particle type;
 * update, called once per system step, works out how many bursts are due by now and adds the
 * missing ones to the system. The number of bursts already made carries over between steps, so one
 * step may release several. Each particle gets its own random life span, velocity and acceleration
 * from the type's ranges.
 */
#include "particleemitter.h"
#include "particle.h"
#include "particlemanager.h"
#include "particlesystem.h"
#include "particletype.h"
#include "texture.h"

#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/math.h>

#include <cmath>

ParticleEmitter::ParticleEmitter() = default;
ParticleEmitter::~ParticleEmitter() = default;

void ParticleEmitter::load(const QZMLNodePtr& node)
{
    for (const QZMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "position")
            m_position = child->value<Point>();
        else if (tag == "duration")
            m_duration = child->value<float>();
        else if (tag == "delay")
            m_delay = child->value<float>();
        else if (tag == "burst-rate")
            m_burstRate = child->value<float>();
        else if (tag == "burst-count")
            m_burstCount = child->value<int>();
        else if (tag == "particle-type")
            m_particleType = g_particles.getParticleType(child->value());
    }
    // update dereferences the type unchecked, so an emitter must not get past load without one.
    if (!m_particleType)
        stdext::throw_exception("emitter didn't provide a valid particle type");
}

void ParticleEmitter::update(float elapsedTime, const ParticleSystemPtr& system)
{
    m_elapsed += elapsedTime;
    // The delay counts toward the end: duration 2 and delay 0.5 end the emitter once m_elapsed
    // reaches 2.5. Tested first, so the ending step releases nothing.
    if (m_duration > 0 && m_elapsed >= m_duration + m_delay) {
        m_finished = true;
        return;
    }
    if (!m_active && m_elapsed > m_delay)
        m_active = true;
    if (!m_active)
        return;

    // Worked in double and bounded, so that a huge or broken burst rate in a
    // file neither overflows the burst counter nor floods the system.
    const double due = std::floor(double(m_elapsed - m_delay) * double(m_burstRate)) + 1.0;
    // With a delay of 0.5 and a rate of 10, m_elapsed 0.75 gives floor(2.5) + 1 = 3 bursts due.
    // The negated test also returns when due is NaN, which must not reach the int conversion
    // below.
    if (!(due > double(m_currentBurst)))
        return;
    const int nextBurst =
        due >= double(m_currentBurst) + MaxParticlesPerUpdate ? m_currentBurst + MaxParticlesPerUpdate : int(due);

    const ParticleType& type = *m_particleType;
    int released = 0;
    // Bursts that find the system full are dropped, not kept for later.
    for (int burst = m_currentBurst; burst < nextBurst && released < MaxParticlesPerUpdate && !system->isFull();
         ++burst) {
        // Drawn once per burst, so its particles share one start position; the cast cuts each
        // offset toward zero, 2.9 to 2.
        const float radius = stdext::random_range(type.m_minPositionRadius, type.m_maxPositionRadius);
        const float angle = stdext::random_range(type.m_minPositionAngle, type.m_maxPositionAngle);
        const Point position(m_position.x + int(std::cos(angle) * radius),
                             m_position.y + int(std::sin(angle) * radius));

        for (int p = 0; p < m_burstCount && released < MaxParticlesPerUpdate && !system->isFull(); ++p, ++released) {
            const float duration = stdext::random_range(type.m_minDuration, type.m_maxDuration);
            const float speed = stdext::random_range(type.m_minVelocity, type.m_maxVelocity);
            const float direction = stdext::random_range(type.m_minVelocityAngle, type.m_maxVelocityAngle);
            const PointF velocity(std::cos(direction) * speed, std::sin(direction) * speed);
            const float amount = stdext::random_range(type.m_minAcceleration, type.m_maxAcceleration);
            const float accelerationAngle =
                stdext::random_range(type.m_minAccelerationAngle, type.m_maxAccelerationAngle);
            const PointF acceleration(std::cos(accelerationAngle) * amount, std::sin(accelerationAngle) * amount);
            system->addParticle(ParticlePtr(new Particle(
                position, type.m_startSize, type.m_finalSize, velocity, acceleration, duration,
                type.m_ignorePhysicsAfter, type.m_colors, type.m_colorsStops, type.m_compositionMode, type.m_texture)));
        }
    }
    // Set to nextBurst even when the loop stopped early; otherwise the dropped bursts would come
    // due again next step.
    m_currentBurst = nextBurst;
}
