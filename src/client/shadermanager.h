#pragma once

#include <framework/graphics/ogl/paintershaderprogram.h>

#include <array>
#include <functional>
#include <string>
#include <unordered_map>

// The client's named painter programs: the built-in effect programs made at
// start-up and whatever programs scripts create from fragment-shader files
// or source text. Game code finds them by name or, for the built-in ones,
// through get(). Every program shares the painter's textured vertex side.
class ShaderManager
{
public:
    // The built-in programs, in the order the manager keeps them.
    enum BuiltIn {
        Item,
        Map,
        Sepia,
        PulsingRed,
        OrvathFog,
        SolidRed,
        SolidBlue,
        SolidGreen,
        SolidLightBlue,
        PulsingBlue,
        FurySpellShader,
        PulsingPink,
        PulsingYellow,
        PulsingPurple,
        PulsingBlack,
        TextureEffect,
        BuiltInCount
    };

    // Uniform slots after the painter's own. Item and map programs share the
    // first; no program has both.
    enum {
        ITEM_ID_UNIFORM = 11,
        MAP_CENTER_COORD = 11,
        MAP_GLOBAL_COORD = 12,
        MAP_ZOOM = 13,
    };

    // Makes the built-in programs when shaders can be used; nothing otherwise.
    void init();
    void terminate();

    PainterShaderProgramPtr createShader(const std::string& name);
    PainterShaderProgramPtr createFragmentShader(const std::string& name, const std::string& file);
    PainterShaderProgramPtr createFragmentShaderFromCode(const std::string& name, const std::string& code);
    PainterShaderProgramPtr createItemShader(const std::string& name, const std::string& file);
    PainterShaderProgramPtr createMapShader(const std::string& name, const std::string& file);
    void setupMapShader(const PainterShaderProgramPtr& program);

    PainterShaderProgramPtr getDefaultItemShader() const { return m_builtIn[Item]; }
    PainterShaderProgramPtr getDefaultMapShader() const { return m_builtIn[Map]; }
    // Never creates one.
    PainterShaderProgramPtr getShader(const std::string& name) const;
    const PainterShaderProgramPtr& get(BuiltIn which) const { return m_builtIn[which]; }

    static const char* builtInName(BuiltIn which);
    // The whole fragment source of a built-in program: the painter's fragment
    // main followed by its pixel function.
    static std::string builtInSource(BuiltIn which);

private:
    // A new program under the name with the shared vertex side and the
    // fragment side that addFragment adds, linked; none (and the error) when
    // either step fails.
    PainterShaderProgramPtr buildProgram(const std::string& name,
                                         const std::function<bool(PainterShaderProgram&)>& addFragment,
                                         const std::string& loadError, const std::string& linkError);
    // A failed creation leaves the name as it was before it began.
    void restoreName(const std::string& name, const PainterShaderProgramPtr& previous);

    std::array<PainterShaderProgramPtr, BuiltInCount> m_builtIn;
    std::unordered_map<std::string, PainterShaderProgramPtr> m_shaders;
};

extern ShaderManager g_shaders;
