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
    bool importParticle(std::string file);
    ParticleEffectPtr createEffect(const std::string& effectName);
    void terminate();
    void poll();

    ParticleTypePtr getParticleType(const std::string& name) const;
    ParticleEffectTypePtr getEffectType(const std::string& name) const;
    const std::map<std::string, ParticleEffectTypePtr>& getEffectsTypes() const { return m_effectsTypes; }
    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

private:
    std::vector<ParticleEffectPtr> m_effects;
    std::map<std::string, ParticleEffectTypePtr> m_effectsTypes;
    std::map<std::string, ParticleTypePtr> m_particleTypes;
};

extern ParticleManager g_particles;
