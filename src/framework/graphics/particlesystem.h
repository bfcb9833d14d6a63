#pragma once

#include "particledeclarations.h"

#include <framework/qzml/declarations.h>

#include <vector>

// Emitters, affectors and the particles they made, stepped together with a
// fixed time step whatever the frame rate; what is left of a frame's time
// carries over to the next.
class ParticleSystem : public stdext::shared_object
{
public:
    // The step, a single-precision value, not 1/60.
    static constexpr float Step = 0.0166f;

    // Its clock starts now (the frame clock's seconds).
    ParticleSystem();
    ~ParticleSystem() override;

    void load(const QZMLNodePtr& node);
    void update();
    // Draws on g_painter; the caller has translated and clipped it.
    void render();
    // A full system (g_particles' limit per system) takes no more particles.
    void addParticle(const ParticlePtr& particle);
    bool isFull() const;
    bool hasFinished() const { return m_finished; }

    const std::vector<ParticlePtr>& getParticles() const { return m_particles; }
    const std::vector<ParticleEmitterPtr>& getEmitters() const { return m_emitters; }
    const std::vector<ParticleAffectorPtr>& getAffectors() const { return m_affectors; }

private:
    void step(const ParticleSystemPtr& self);

    bool m_finished = false;
    float m_lastUpdateTime;
    std::vector<ParticlePtr> m_particles;
    std::vector<ParticleEmitterPtr> m_emitters;
    std::vector<ParticleAffectorPtr> m_affectors;
};
