#pragma once

#include "particledeclarations.h"

#include <map>
#include <string>
#include <vector>

// Imports particle files (particle types and effect types), makes running
// effects by name and steps every running effect once per loop turn.
class ParticleManager
{
public:
    // Live particles one system holds at most by default; a burst finding
    // its system full releases nothing until particles have ended.
    static constexpr std::size_t DefaultMaxParticlesPerSystem = 20000;

    bool importParticle(std::string file);
    ParticleEffectPtr createEffect(const std::string& effectName);
    void terminate();
    void poll();

    ParticleTypePtr getParticleType(const std::string& name) const;
    ParticleEffectTypePtr getEffectType(const std::string& name) const;
    const std::map<std::string, ParticleEffectTypePtr>& getEffectsTypes() const { return m_effectsTypes; }
    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

    void setMaxParticlesPerSystem(std::size_t count) { m_maxParticlesPerSystem = count; }
    std::size_t getMaxParticlesPerSystem() const { return m_maxParticlesPerSystem; }

private:
    std::vector<ParticleEffectPtr> m_effects;
    std::map<std::string, ParticleEffectTypePtr> m_effectsTypes;
    std::map<std::string, ParticleTypePtr> m_particleTypes;
    std::size_t m_maxParticlesPerSystem = DefaultMaxParticlesPerSystem;
};

extern ParticleManager g_particles;
