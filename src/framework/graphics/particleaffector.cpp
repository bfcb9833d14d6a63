/*
 * Changes the velocities of particles over time. load reads the settings from a node, update runs
 * the clock that starts and ends the force, and updateParticle applies one step of it to one
 * particle, doing nothing until the force is active. Positions are not touched here; the particle
 * moves by its new velocity in its own update.
 */
#include "particleaffector.h"
#include "particle.h"
#include "particletype.h"

#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/math.h>

#include <cmath>

void ParticleAffector::update(float elapsedTime)
{
    // A delay of 1 and a duration of 2 finish the force once 3 seconds have passed. m_active stays
    // set, so hasFinished, not isActive, tells that it is over.
    if (m_duration >= 0 && m_elapsed >= m_delay + m_duration) {
        m_finished = true;
        return;
    }
    // The comparison is strict and the time is added afterwards, so even without a delay the force
    // is still inactive after the first update.
    if (!m_active && m_delay < m_elapsed)
        m_active = true;
    m_elapsed += elapsedTime;
}

void ParticleAffector::load(const QZMLNodePtr& node)
{
    float minDelay = 0, maxDelay = 0;
    float minDuration = -1, maxDuration = -1;
    for (const QZMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "delay") {
            // Sets both ends of the range. Tags apply in document order, so a later min-delay or
            // max-delay still changes its own end.
            minDelay = maxDelay = child->value<float>();
        } else if (tag == "min-delay") {
            minDelay = child->value<float>();
        } else if (tag == "max-delay") {
            maxDelay = child->value<float>();
        } else if (tag == "duration") {
            minDuration = maxDuration = child->value<float>();
        } else if (tag == "min-duration") {
            minDuration = child->value<float>();
        } else if (tag == "max-duration") {
            maxDuration = child->value<float>();
        }
    }
    m_delay = stdext::random_range(minDelay, maxDelay);
    // With no duration tag both ends are -1, which gives the endless case.
    m_duration = stdext::random_range(minDuration, maxDuration);
}

// Angles run counterclockwise from the right, with y upwards: 270 degrees has a sine of -1, so
// gravity 9.8 over 0.5 seconds lowers velocity.y by 4.9.
GravityAffector::GravityAffector() : m_angle(particles::degreesToRadians(270)) {}

void GravityAffector::load(const QZMLNodePtr& node)
{
    // The base reads delay and duration from the same node; without this call m_duration stays 0
    // and the force ends at its first update.
    ParticleAffector::load(node);
    for (const QZMLNodePtr& child : node->children()) {
        if (child->tag() == "angle")
            m_angle = particles::degreesToRadians(child->value<float>());
        else if (child->tag() == "gravity")
            m_gravity = child->value<float>();
    }
}

void GravityAffector::updateParticle(const ParticlePtr& particle, float elapsedTime)
{
    if (!m_active)
        return;
    PointF velocity = particle->getVelocity();
    velocity.x += std::cos(m_angle) * m_gravity * elapsedTime;
    velocity.y += std::sin(m_angle) * m_gravity * elapsedTime;
    particle->setVelocity(velocity);
}

void AttractionAffector::load(const QZMLNodePtr& node)
{
    ParticleAffector::load(node);
    for (const QZMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "position")
            m_position = child->value<Point>();
        else if (tag == "acceleration")
            m_acceleration = child->value<float>();
        else if (tag == "velocity-reduction-percent")
            m_reduction = child->value<float>();
        else if (tag == "repelish")
            m_repelish = child->value<bool>();
    }
}

void AttractionAffector::updateParticle(const ParticlePtr& particle, float elapsedTime)
{
    if (!m_active)
        return;
    const PointF& at = particle->getPosition();
    // y turned upwards, as velocities are.
    const PointF d(float(m_position.x) - at.x, at.y - float(m_position.y));
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // At the point itself there is no direction, and dividing by the length would give NaN. The
    // slowing is skipped as well.
    if (length == 0)
        return;
    const float sign = m_repelish ? -1.0f : 1.0f;
    PointF v = particle->getVelocity();
    // Dividing by the length leaves only the direction, so the pull is equally strong at any
    // distance. For an offset d of (30, -40) the length is 50, and acceleration 32 over 0.5
    // seconds adds 9.6 and -12.8.
    v.x += d.x / length * m_acceleration * elapsedTime * sign;
    v.y += d.y / length * m_acceleration * elapsedTime * sign;
    // Acts on the velocity that already includes the pull: a reduction of 50 over 0.5 seconds
    // takes a quarter, so 100 becomes 75.
    v.x -= v.x * m_reduction / 100.0f * elapsedTime;
    v.y -= v.y * m_reduction / 100.0f * elapsedTime;
    particle->setVelocity(v);
}
