#pragma once

#include "particledeclarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/qzml/declarations.h>

#include <string>
#include <vector>

// The recipe of an effect: its "Effect" node, kept and read again each time
// an effect is made, so the particle types it names may be imported later.
class ParticleEffectType : public LuaObject
{
public:
    static ParticleEffectTypePtr create();
    ParticleEffectType();
    ~ParticleEffectType() override;

    void load(const QZMLNodePtr& node);

    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    const QZMLNodePtr& getNode() const { return m_node; }

private:
    std::string m_name;
    std::string m_description;
    QZMLNodePtr m_node;
};

// A running effect: one particle system per "System" of its type. It has
// finished when no system is left.
class ParticleEffect : public LuaObject
{
public:
    ParticleEffect();
    ~ParticleEffect() override;

    // No type throws "effect type not found"; the systems' errors pass on.
    void load(const ParticleEffectTypePtr& effectType);
    void update();
    void render();
    bool hasFinished() const { return m_systems.empty(); }
    const std::vector<ParticleSystemPtr>& getSystems() const { return m_systems; }

private:
    std::vector<ParticleSystemPtr> m_systems;
};
