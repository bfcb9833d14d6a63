#include "shadermanager.h"
#include "shadersources.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/ogl/paintershaderprogram.h>
#include <framework/graphics/ogl/shadersources.h>
#include <framework/stdext/format.h>

ShaderManager g_shaders;

namespace {

struct BuiltInProgram
{
    const char* name;
    const char* pixel;
};

// Indexed by ShaderManager::BuiltIn.
constexpr BuiltInProgram builtInPrograms[ShaderManager::BuiltInCount] = {
    {"Item", glsl::client::itemPixel},
    {"Map", glsl::client::mapPixel},
    {"Sepia", glsl::client::sepiaPixel},
    {"PulsingRed", glsl::client::pulsingRedPixel},
    {"OrvathFog", glsl::client::orvathFogPixel},
    {"SolidRed", glsl::client::solidRedPixel},
    {"SolidBlue", glsl::client::solidBluePixel},
    {"SolidGreen", glsl::client::solidGreenPixel},
    {"SolidLightBlue", glsl::client::solidLightBluePixel},
    {"PulsingBlue", glsl::client::pulsingBluePixel},
    {"FurySpellShader", glsl::client::furySpellPixel},
    {"PulsingPink", glsl::client::pulsingPinkPixel},
    {"PulsingYellow", glsl::client::pulsingYellowPixel},
    {"PulsingPurple", glsl::client::pulsingPurplePixel},
    {"PulsingBlack", glsl::client::pulsingBlackPixel},
    {"TextureEffect", glsl::client::textureEffectPixel},
};

// The order in which init makes them.
constexpr ShaderManager::BuiltIn creationOrder[ShaderManager::BuiltInCount] = {
    ShaderManager::Item,
    ShaderManager::Map,
    ShaderManager::Sepia,
    ShaderManager::PulsingRed,
    ShaderManager::SolidRed,
    ShaderManager::PulsingBlue,
    ShaderManager::SolidBlue,
    ShaderManager::SolidLightBlue,
    ShaderManager::SolidGreen,
    ShaderManager::OrvathFog,
    ShaderManager::FurySpellShader,
    ShaderManager::PulsingPink,
    ShaderManager::PulsingYellow,
    ShaderManager::PulsingPurple,
    ShaderManager::PulsingBlack,
    ShaderManager::TextureEffect,
};

std::string vertexSource()
{
    return std::string(glsl::texturedVertexMain) + glsl::positionFunction;
}

} // namespace

const char* ShaderManager::builtInName(BuiltIn which)
{
    return builtInPrograms[which].name;
}

std::string ShaderManager::builtInSource(BuiltIn which)
{
    return std::string(glsl::fragmentMain) + builtInPrograms[which].pixel;
}

void ShaderManager::init()
{
    if (!g_graphics.canUseShaders())
        return;

    for (const BuiltIn which : creationOrder) {
        m_builtIn[which] = createFragmentShaderFromCode(builtInName(which), builtInSource(which));
        // The item program's own source has no u_ItemId; the slot says so.
        if (which == Item && m_builtIn[Item])
            m_builtIn[Item]->bindUniformLocation(ITEM_ID_UNIFORM, "u_ItemId");
    }

    ShaderProgram::release();
}

void ShaderManager::terminate()
{
    for (PainterShaderProgramPtr& program : m_builtIn)
        program = nullptr;
    m_shaders.clear();
}

PainterShaderProgramPtr ShaderManager::createShader(const std::string& name)
{
    if (!g_graphics.canUseShaders()) {
        g_logger.error(stdext::format("unable to create shader '%s', shaders are not supported", name));
        return nullptr;
    }
    PainterShaderProgramPtr program(new PainterShaderProgram);
    m_shaders[name] = program;
    return program;
}

void ShaderManager::restoreName(const std::string& name, const PainterShaderProgramPtr& previous)
{
    if (previous)
        m_shaders[name] = previous;
    else
        m_shaders.erase(name);
}

PainterShaderProgramPtr ShaderManager::buildProgram(const std::string& name,
                                                    const std::function<bool(PainterShaderProgram&)>& addFragment,
                                                    const std::string& loadError, const std::string& linkError)
{
    const PainterShaderProgramPtr previous = getShader(name);
    PainterShaderProgramPtr program = createShader(name);
    if (!program)
        return nullptr;

    // A vertex side that fails is logged by the program; the link then
    // fails and says so.
    program->addShaderFromSourceCode(Shader::Vertex, vertexSource());
    if (!addFragment(*program)) {
        g_logger.error(loadError);
        restoreName(name, previous);
        return nullptr;
    }
    if (!program->link()) {
        g_logger.error(linkError);
        restoreName(name, previous);
        return nullptr;
    }
    m_shaders[name] = program;
    return program;
}

PainterShaderProgramPtr ShaderManager::createFragmentShaderFromCode(const std::string& name, const std::string& code)
{
    return buildProgram(
        name, [&](PainterShaderProgram& program) { return program.addShaderFromSourceCode(Shader::Fragment, code); },
        stdext::format("unable to load fragment shader '%s'", name),
        stdext::format("unable to link shader '%s'", name));
}

PainterShaderProgramPtr ShaderManager::createFragmentShader(const std::string& name, const std::string& file)
{
    const std::string path = g_resources.guessFilePath(file, "frag");
    return buildProgram(
        name, [&](PainterShaderProgram& program) { return program.addShaderFromSourceFile(Shader::Fragment, path); },
        stdext::format("unable to load fragment shader '%s' from source file '%s'", name, path),
        stdext::format("unable to link shader '%s' from file '%s'", name, path));
}

PainterShaderProgramPtr ShaderManager::createItemShader(const std::string& name, const std::string& file)
{
    PainterShaderProgramPtr program = createFragmentShader(name, file);
    if (program)
        program->bindUniformLocation(ITEM_ID_UNIFORM, "u_ItemId");
    return program;
}

PainterShaderProgramPtr ShaderManager::createMapShader(const std::string& name, const std::string& file)
{
    PainterShaderProgramPtr program = createFragmentShader(name, file);
    if (program)
        setupMapShader(program);
    return program;
}

void ShaderManager::setupMapShader(const PainterShaderProgramPtr& program)
{
    program->bindUniformLocation(MAP_CENTER_COORD, "u_MapCenterCoord");
    program->bindUniformLocation(MAP_GLOBAL_COORD, "u_MapGlobalCoord");
    program->bindUniformLocation(MAP_ZOOM, "u_MapZoom");
}

PainterShaderProgramPtr ShaderManager::getShader(const std::string& name) const
{
    const auto it = m_shaders.find(name);
    return it == m_shaders.end() ? nullptr : it->second;
}
