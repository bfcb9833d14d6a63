/*
 * Keeps particle and effect types by name, and the list of running effects. importParticle fills
 * the two maps, createEffect starts an effect from a type, poll steps effects and drops finished
 * ones, and terminate empties all three. Emitters look up their particle type here while an effect
 * is created, so both kinds must be imported before createEffect.
 */
#include "particlemanager.h"
#include "particleeffect.h"
#include "particletype.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

ParticleManager g_particles;

bool ParticleManager::importParticle(std::string file)
{
    try {
        file = g_resources.guessFilePath(file, "kbx");
        const QZMLDocumentPtr doc = QZMLDocument::parse(file);
        // Nodes registered before an error stay registered although the result is then false.
        for (const QZMLNodePtr& node : doc->children()) {
            if (node->tag() == "Effect") {
                const ParticleEffectTypePtr effectType = ParticleEffectType::create();
                effectType->load(node);
                // A name imported again replaces the earlier type.
                m_effectsTypes[effectType->getName()] = effectType;
            } else if (node->tag() == "Particle") {
                const ParticleTypePtr particleType(new ParticleType);
                particleType->load(node);
                m_particleTypes[particleType->getName()] = particleType;
            }
        }
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("could not load particles file %s: %s", file, e.what()));
        return false;
    }
}

ParticleEffectPtr ParticleManager::createEffect(const std::string& effectName)
{
    try {
        const ParticleEffectPtr effect(new ParticleEffect);
        // An unknown name gives a null type, on which load throws. The effect is listed only after
        // load, so a failed one never reaches poll.
        effect->load(getEffectType(effectName));
        m_effects.push_back(effect);
        return effect;
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("failed to create effect '%s': %s", effectName, e.what()));
        return nullptr;
    }
}

void ParticleManager::terminate()
{
    m_effects.clear();
    m_effectsTypes.clear();
    m_particleTypes.clear();
}

void ParticleManager::poll()
{
    // createEffect must not be called from within an update here, since its push_back could
    // invalidate the iterator.
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        if ((*it)->hasFinished()) {
            it = m_effects.erase(it);
        } else {
            (*it)->update();
            ++it;
        }
    }
}

ParticleTypePtr ParticleManager::getParticleType(const std::string& name) const
{
    const auto it = m_particleTypes.find(name);
    return it == m_particleTypes.end() ? nullptr : it->second;
}

ParticleEffectTypePtr ParticleManager::getEffectType(const std::string& name) const
{
    const auto it = m_effectsTypes.find(name);
    return it == m_effectsTypes.end() ? nullptr : it->second;
}
