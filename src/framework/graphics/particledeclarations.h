/*
 * Lets headers hold and pass particle objects without including their full definitions. The two
 * concrete affector classes and the manager have no pointer alias: affectors are held as
 * ParticleAffectorPtr, and the manager is a plain global.
 */
#pragma once

// Forward declarations of the particle classes.

#include <framework/stdext/shared_object.h>

class Particle;
class ParticleType;
class ParticleEmitter;
class ParticleAffector;
class GravityAffector;
class AttractionAffector;
class ParticleSystem;
class ParticleEffect;
class ParticleEffectType;
class ParticleManager;

using ParticlePtr = stdext::shared_object_ptr<Particle>;
using ParticleTypePtr = stdext::shared_object_ptr<ParticleType>;
using ParticleEmitterPtr = stdext::shared_object_ptr<ParticleEmitter>;
using ParticleAffectorPtr = stdext::shared_object_ptr<ParticleAffector>;
using ParticleSystemPtr = stdext::shared_object_ptr<ParticleSystem>;
using ParticleEffectPtr = stdext::shared_object_ptr<ParticleEffect>;
using ParticleEffectTypePtr = stdext::shared_object_ptr<ParticleEffectType>;
