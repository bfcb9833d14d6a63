/*
 * Turns a stored effect description into running particle systems and drives them.
 * ParticleEffectType::load keeps the node, ParticleEffect::load builds one system per "System"
 * child of it, and update and render pass on to those systems until all have been erased.
 */
#include "particleeffect.h"
#include "particlesystem.h"

#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/exception.h>

ParticleEffectType::ParticleEffectType() = default;
ParticleEffectType::~ParticleEffectType() = default;
ParticleEffect::ParticleEffect() = default;
ParticleEffect::~ParticleEffect() = default;

ParticleEffectTypePtr ParticleEffectType::create()
{
    return ParticleEffectTypePtr(new ParticleEffectType);
}

void ParticleEffectType::load(const QZMLNodePtr& node)
{
    m_node = node->clone();
    for (const QZMLNodePtr& child : node->children()) {
        if (child->tag() == "name")
            m_name = child->value();
        else if (child->tag() == "description")
            m_description = child->value();
    }
}

void ParticleEffect::load(const ParticleEffectTypePtr& effectType)
{
    if (!effectType)
        stdext::throw_exception("effect type not found");
    for (const QZMLNodePtr& child : effectType->getNode()->children()) {
        if (child->tag() == "System") {
            const ParticleSystemPtr system(new ParticleSystem);
            system->load(child);
            // Added only once loaded, so a system whose load threw never gets into the list.
            m_systems.push_back(system);
        }
    }
}

void ParticleEffect::update()
{
    for (auto it = m_systems.begin(); it != m_systems.end();) {
        // A system that finishes inside its own update stays listed until the next call, so
        // hasFinished turns true one update later.
        if ((*it)->hasFinished()) {
            it = m_systems.erase(it);
        } else {
            (*it)->update();
            ++it;
        }
    }
}

void ParticleEffect::render()
{
    for (const ParticleSystemPtr& system : m_systems)
        system->render();
}
