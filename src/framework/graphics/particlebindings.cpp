/*
 * Registers the particle classes and the particle manager with the Lua engine, which lets scripts
 * create effect types, read names and descriptions, import particles and set the limit of
 * particles per system.
 */
#include "particlebindings.h"
#include "particleeffect.h"
#include "particlemanager.h"
#include "particletype.h"

#include <framework/luaengine/luabindings.h>

void registerParticleBindings()
{
    LuaClass<ParticleType>().method("getName", &ParticleType::getName);

    // create is registered as a static function because it is called on the class, before there is
    // an object.
    LuaClass<ParticleEffectType>()
        .staticFunction("create", &ParticleEffectType::create)
        .method("getName", &ParticleEffectType::getName)
        .method("getDescription", &ParticleEffectType::getDescription);

    // Effects reach scripts from the particle widget; they have no operations of their own.
    LuaClass<ParticleEffect>();

    // Registered by address, so the functions work on the program's one global manager.
    LuaSingleton("g_particles", &g_particles)
        .function("importParticle", &ParticleManager::importParticle)
        .function("getEffectsTypes", &ParticleManager::getEffectsTypes)
        .function("setMaxParticlesPerSystem", &ParticleManager::setMaxParticlesPerSystem)
        .function("getMaxParticlesPerSystem", &ParticleManager::getMaxParticlesPerSystem);
}
