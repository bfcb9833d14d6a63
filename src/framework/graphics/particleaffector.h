#pragma once

#include "particledeclarations.h"

#include <framework/qzml/declarations.h>
#include <framework/util/point.h>

// A force acting on every particle of its system, after a delay and for a
// duration (for ever when it is negative). Delay and duration are drawn
// once from their ranges at load.
class ParticleAffector : public stdext::shared_object
{
public:
    ~ParticleAffector() override = default;

    // A bad value throws stdext::exception.
    virtual void load(const QZMLNodePtr& node);
    virtual void updateParticle(const ParticlePtr&, float) {}

    void update(float elapsedTime);
    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    float getDelay() const { return m_delay; }
    float getDuration() const { return m_duration; }

protected:
    bool m_finished = false;
    bool m_active = false;
    float m_delay = 0;
    float m_duration = 0;
    float m_elapsed = 0;
};

// Constant acceleration in one direction; by default downwards on the screen.
class GravityAffector : public ParticleAffector
{
public:
    GravityAffector();
    void load(const QZMLNodePtr& node) override;
    void updateParticle(const ParticlePtr& particle, float elapsedTime) override;

private:
    float m_angle;
    float m_gravity = 9.8f;
};

// Pulls particles towards a point (pushes them away when repelling), and
// slows them by a share of their velocity per second.
class AttractionAffector : public ParticleAffector
{
public:
    void load(const QZMLNodePtr& node) override;
    void updateParticle(const ParticlePtr& particle, float elapsedTime) override;

private:
    Point m_position;
    float m_acceleration = 32;
    float m_reduction = 0;
    bool m_repelish = false;
};
