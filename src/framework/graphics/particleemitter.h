#pragma once

#include "particledeclarations.h"

#include <framework/qzml/declarations.h>
#include <framework/util/point.h>

// Releases bursts of particles of one type at a position, after a delay and
// for a duration (for ever when it is not positive).
class ParticleEmitter : public stdext::shared_object
{
public:
    // No emitter step adds more particles than this to its system, whatever
    // burst rate and burst count a file gives; bursts beyond it are dropped.
    static constexpr int MaxParticlesPerUpdate = 1000;

    ParticleEmitter();
    ~ParticleEmitter() override;

    // A bad value or a missing or unknown particle type throws stdext::exception.
    void load(const QZMLNodePtr& node);
    void update(float elapsedTime, const ParticleSystemPtr& system);
    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    int getCurrentBurst() const { return m_currentBurst; }

private:
    Point m_position;
    float m_duration = -1;
    float m_delay = 0;
    float m_elapsed = 0;
    bool m_finished = false;
    bool m_active = false;
    float m_burstRate = 1;
    int m_currentBurst = 0;
    int m_burstCount = 32;
    ParticleTypePtr m_particleType;
};
