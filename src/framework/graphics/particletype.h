#pragma once

#include "declarations.h"
#include "painter.h"
#include "particledeclarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/qzml/declarations.h>
#include <framework/util/color.h>
#include <framework/util/size.h>

#include <string>
#include <vector>

// How the particles of an emitter look and start: size over their life,
// life span, colours, and the ranges their start position, velocity and
// acceleration are drawn from. Angles are radians (files give degrees).
class ParticleType : public LuaObject
{
public:
    ParticleType();
    ~ParticleType() override;

    // A bad value throws stdext::exception.
    void load(const QZMLNodePtr& node);

    const std::string& getName() const { return m_name; }
    const Size& getStartSize() const { return m_startSize; }
    const Size& getFinalSize() const { return m_finalSize; }
    const std::vector<Color>& getColors() const { return m_colors; }
    const std::vector<float>& getColorsStops() const { return m_colorsStops; }
    const TexturePtr& getTexture() const { return m_texture; }
    Painter::CompositionMode getCompositionMode() const { return m_compositionMode; }

private:
    // The emitter draws its particles' start values from the ranges.
    friend class ParticleEmitter;

    std::string m_name;
    Size m_startSize{32, 32};
    Size m_finalSize{32, 32};
    float m_minPositionRadius = 0;
    float m_maxPositionRadius = 3;
    // The default maxima of 360 are radians as they stand, so that by default
    // directions spread all round.
    float m_minPositionAngle = 0;
    float m_maxPositionAngle = 360;
    float m_minVelocity = 32;
    float m_maxVelocity = 64;
    float m_minVelocityAngle = 0;
    float m_maxVelocityAngle = 360;
    float m_minAcceleration = 32;
    float m_maxAcceleration = 64;
    float m_minAccelerationAngle = 0;
    float m_maxAccelerationAngle = 360;
    float m_minDuration = 0;
    float m_maxDuration = 10;
    float m_ignorePhysicsAfter = -1;
    std::vector<Color> m_colors;
    std::vector<float> m_colorsStops;
    TexturePtr m_texture;
    Painter::CompositionMode m_compositionMode = Painter::CompositionMode_Normal;
};

namespace particles {
// Degrees of a description file to the radians the particle objects use.
float degreesToRadians(float degrees);
} // namespace particles
