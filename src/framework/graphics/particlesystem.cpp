/*
 * Advances emitters, affectors and particles in fixed steps and draws the particles. update turns
 * the clock time since the last counted step into whole steps; each step lets emitters add
 * particles through addParticle, then updates the affectors, then applies these to the live
 * particles and updates them. A particle released in a step is therefore also affected and updated
 * in that step.
 */
#include "particlesystem.h"
#include "particle.h"
#include "particleaffector.h"
#include "particleemitter.h"
#include "particlemanager.h"
#include "painter.h"
#include "texture.h"

#include <framework/core/clock.h>
#include <framework/qzml/qzmlnode.h>

#include <cmath>

ParticleSystem::ParticleSystem() : m_lastUpdateTime(g_clock.seconds()) {}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::load(const QZMLNodePtr& node)
{
    for (const QZMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "Emitter") {
            const ParticleEmitterPtr emitter(new ParticleEmitter);
            emitter->load(child);
            m_emitters.push_back(emitter);
        } else if (tag.find("Affector") != std::string::npos) {
            ParticleAffectorPtr affector;
            if (tag == "GravityAffector")
                affector = ParticleAffectorPtr(new GravityAffector);
            else if (tag == "AttractionAffector")
                affector = ParticleAffectorPtr(new AttractionAffector);
            // Other tags containing "Affector" are ignored rather than rejected.
            if (affector) {
                affector->load(child);
                m_affectors.push_back(affector);
            }
        }
    }
}

void ParticleSystem::addParticle(const ParticlePtr& particle)
{
    if (!isFull())
        m_particles.push_back(particle);
}

bool ParticleSystem::isFull() const
{
    return m_particles.size() >= g_particles.getMaxParticlesPerSystem();
}

void ParticleSystem::update()
{
    const float now = g_clock.seconds();
    const float elapsed = now - m_lastUpdateTime;
    // Returning without touching m_lastUpdateTime lets short frames add up until a whole step is
    // due.
    if (elapsed < Step)
        return;
    // Affectors don't count here, as they have nothing left to act on. An emitter without a
    // positive duration never finishes, so its system doesn't either.
    if (m_particles.empty() && m_emitters.empty()) {
        m_finished = true;
        return;
    }
    // An elapsed time of 0.05 gives 3 steps of 0.0166; the remaining 0.0002 stays uncounted and
    // goes toward the next call.
    m_lastUpdateTime = now - std::fmod(elapsed, Step);

    // Emitters add their particles through this reference; it keeps the
    // system alive through the steps whoever else lets go meanwhile.
    const ParticleSystemPtr self = static_self_cast<ParticleSystem>();
    const int steps = int(std::floor(elapsed / Step));
    for (int i = 0; i < steps; ++i)
        step(self);
}

void ParticleSystem::step(const ParticleSystemPtr& self)
{
    for (auto it = m_emitters.begin(); it != m_emitters.end();) {
        if ((*it)->hasFinished()) {
            it = m_emitters.erase(it);
        } else {
            (*it)->update(Step, self);
            ++it;
        }
    }
    for (auto it = m_affectors.begin(); it != m_affectors.end();) {
        if ((*it)->hasFinished()) {
            it = m_affectors.erase(it);
        } else {
            (*it)->update(Step);
            ++it;
        }
    }
    // Finished particles go in the same pass, keeping the others in order.
    std::size_t kept = 0;
    // With particles 1 and 3 of 0 to 4 finished, 2 and 4 move to slots 1 and 2 and the list is cut
    // to 3. The reference below is to slot i, so the move has to come after its last use.
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        if (m_particles[i]->hasFinished())
            continue;
        const ParticlePtr& particle = m_particles[i];
        for (const ParticleAffectorPtr& affector : m_affectors)
            affector->updateParticle(particle, Step);
        particle->update(Step);
        if (kept != i)
            m_particles[kept] = std::move(m_particles[i]);
        ++kept;
    }
    m_particles.resize(kept);
}

void ParticleSystem::render()
{
    if (!g_painter)
        return;
    for (const ParticlePtr& particle : m_particles) {
        g_painter->setColor(particle->getColor());
        const TexturePtr& texture = particle->getTexture();
        if (!texture) {
            g_painter->drawFilledRect(particle->getRect());
        } else {
            g_painter->setCompositionMode(particle->getCompositionMode());
            g_painter->drawTexturedRect(particle->getRect(), texture, Rect(Point(0, 0), texture->getSize()));
        }
    }
    // Later drawing would otherwise blend in the mode of the last textured particle.
    g_painter->setCompositionMode(Painter::CompositionMode_Normal);
}
