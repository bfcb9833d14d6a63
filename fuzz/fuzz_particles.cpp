// Feeds arbitrary text as a particle description through the particle
// manager's import, then runs every effect it describes for a bounded number
// of fixed steps: a bad description is logged and refused, never a crash or
// a hang. Numbers are the description's to choose, so the target bounds what
// it runs itself: descriptions with many emitters or long colour lists are
// left out, and it stops stepping once the live particles pass a bound.
// No graphics context is needed; a texture is only its size here.

#include "fuzzcheck.h"
#include "fuzzresources.h"

#include <framework/core/clock.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/particlesystem.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qzml/qzml.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Turns = 40;
// Each turn is three fixed steps.
constexpr ticks_t TurnMicros = 50000;
constexpr std::size_t MaxLiveParticles = 20000;
constexpr int MaxEmitters = 8;
constexpr std::size_t MaxValueText = 256;

// Whether the description's emitters and the lists each particle copies stay
// within the target's bounds.
bool bounded(const std::string& description)
{
    QZMLDocumentPtr doc;
    try {
        std::istringstream in(description);
        doc = QZMLDocument::parse(in, "/fuzz.kbx");
    } catch (const QZMLException&) {
        return true; // refused by the import as well
    }
    int emitters = 0;
    std::vector<QZMLNodePtr> pending{doc};
    while (!pending.empty()) {
        const QZMLNodePtr node = pending.back();
        pending.pop_back();
        if (node->tag() == "Emitter" && ++emitters > MaxEmitters)
            return false;
        if (!node->isNull() && node->rawValue().size() > MaxValueText)
            return false;
        for (const QZMLNodePtr& child : node->allChildren())
            pending.push_back(child);
    }
    return true;
}

std::size_t liveParticles()
{
    std::size_t live = 0;
    for (const ParticleEffectPtr& effect : g_particles.getEffects())
        for (const ParticleSystemPtr& system : effect->getSystems())
            live += system->getParticles().size();
    return live;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzresources::start();
    g_textures.init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string description(reinterpret_cast<const char*>(data), size);
    if (!bounded(description))
        return 0;
    fuzzresources::writeData("/fuzz.kbx", description);

    ticks_t now = 1000000;
    g_clock.update(now);
    if (g_particles.importParticle("/fuzz.kbx")) {
        for (const auto& [name, type] : g_particles.getEffectsTypes())
            g_particles.createEffect(name);
        for (int turn = 0; turn < Turns && liveParticles() <= MaxLiveParticles; ++turn) {
            now += TurnMicros;
            g_clock.update(now);
            g_particles.poll();
        }
    }
    g_particles.terminate();
    g_textures.clearCache();
    fuzzresources::endInput();
    return 0;
}
