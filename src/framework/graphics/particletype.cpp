/*
 * Fills a particle type from its description node. load overwrites the members' defaults tag by
 * tag in file order, then completes and checks the colour lists and prepares the texture. Unknown
 * tags are ignored, and a tag given twice takes the later value. ParticleManager registers the
 * type only after load returns, so one that threw halfway is never used.
 */
#include "particletype.h"
#include "texture.h"
#include "texturemanager.h"

#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/string.h>

#include <cmath>

namespace particles {
// 180 gives pi and 90 about 1.571; values beyond 360 aren't wrapped.
float degreesToRadians(float degrees)
{
    // The arc cosine of -1 is pi, worked out on the first call only.
    static const float pi = float(std::acos(-1.0));
    return degrees * pi / 180.0f;
}
} // namespace particles

ParticleType::ParticleType() = default;
ParticleType::~ParticleType() = default;

void ParticleType::load(const QZMLNodePtr& node)
{
    using particles::degreesToRadians;
    for (const QZMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "name") {
            m_name = child->value();
        } else if (tag == "position-radius") {
            // A tag without min- or max- sets both ends of its range, here and for the ranges
            // below, so the order in the file counts: "velocity" 50 then "max-velocity" 80 gives
            // 50 to 80, the other order 50 to 50.
            m_minPositionRadius = m_maxPositionRadius = child->value<float>();
        } else if (tag == "min-position-radius") {
            m_minPositionRadius = child->value<float>();
        } else if (tag == "max-position-radius") {
            m_maxPositionRadius = child->value<float>();
        } else if (tag == "position-angle") {
            m_minPositionAngle = m_maxPositionAngle = degreesToRadians(child->value<float>());
        } else if (tag == "min-position-angle") {
            m_minPositionAngle = degreesToRadians(child->value<float>());
        } else if (tag == "max-position-angle") {
            m_maxPositionAngle = degreesToRadians(child->value<float>());
        } else if (tag == "velocity") {
            m_minVelocity = m_maxVelocity = child->value<float>();
        } else if (tag == "min-velocity") {
            m_minVelocity = child->value<float>();
        } else if (tag == "max-velocity") {
            m_maxVelocity = child->value<float>();
        } else if (tag == "velocity-angle") {
            m_minVelocityAngle = m_maxVelocityAngle = degreesToRadians(child->value<float>());
        } else if (tag == "min-velocity-angle") {
            m_minVelocityAngle = degreesToRadians(child->value<float>());
        } else if (tag == "max-velocity-angle") {
            m_maxVelocityAngle = degreesToRadians(child->value<float>());
        } else if (tag == "acceleration") {
            m_minAcceleration = m_maxAcceleration = child->value<float>();
        } else if (tag == "min-acceleration") {
            m_minAcceleration = child->value<float>();
        } else if (tag == "max-acceleration") {
            m_maxAcceleration = child->value<float>();
        } else if (tag == "acceleration-angle") {
            m_minAccelerationAngle = m_maxAccelerationAngle = degreesToRadians(child->value<float>());
        } else if (tag == "min-acceleration-angle") {
            m_minAccelerationAngle = degreesToRadians(child->value<float>());
        } else if (tag == "max-acceleration-angle") {
            m_maxAccelerationAngle = degreesToRadians(child->value<float>());
        } else if (tag == "duration") {
            m_minDuration = m_maxDuration = child->value<float>();
        } else if (tag == "min-duration") {
            m_minDuration = child->value<float>();
        } else if (tag == "max-duration") {
            m_maxDuration = child->value<float>();
        } else if (tag == "ignore-physics-after") {
            m_ignorePhysicsAfter = child->value<float>();
        } else if (tag == "size") {
            // Start and final size are equal unless a later start-size or final-size changes one
            // of them.
            m_startSize = m_finalSize = child->value<Size>();
        } else if (tag == "start-size") {
            m_startSize = child->value<Size>();
        } else if (tag == "final-size") {
            m_finalSize = child->value<Size>();
        } else if (tag == "colors") {
            m_colors = stdext::split<Color>(child->value());
        } else if (tag == "colors-stops") {
            m_colorsStops = stdext::split<float>(child->value());
        } else if (tag == "texture") {
            m_texture = g_textures.getTexture(child->value());
        } else if (tag == "composition-mode") {
            const std::string mode = child->value();
            // An unlisted mode leaves the value as it was, without an error.
            if (mode == "normal")
                m_compositionMode = Painter::CompositionMode_Normal;
            else if (mode == "multiply")
                m_compositionMode = Painter::CompositionMode_Multiply;
            else if (mode == "addition")
                m_compositionMode = Painter::CompositionMode_Addition;
        }
    }

    // The defaults go in before the counts are compared, so a file with neither tag passes with
    // one white colour, about half opaque, at stop 0. A single colour may also leave out its stop.
    if (m_colors.empty())
        m_colors.push_back(Color(1.0f, 1.0f, 1.0f, 128.0f / 255.0f));
    if (m_colorsStops.empty())
        m_colorsStops.push_back(0);
    // Each colour needs its own stop: two colours without colors-stops are 2 against the default 1
    // and throw.
    if (m_colors.size() != m_colorsStops.size())
        stdext::throw_exception("particle colors must be equal to colorstops-1");

    // Done once at load, not per particle. A type without a texture skips it; its particles are
    // drawn as filled rectangles.
    if (m_texture) {
        m_texture->setSmooth(true);
        m_texture->buildHardwareMipmaps();
    }
}
