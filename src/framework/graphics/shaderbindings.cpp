/*
 * Registers the two shader program classes with Lua, the second naming the first as its base.
 */
#include "shaderbindings.h"
#include "shaderprogram.h"
#include "ogl/paintershaderprogram.h"

#include <framework/luaengine/luabindings.h>

void registerShaderProgramClasses()
{
    LuaClass<ShaderProgram>();

    LuaClass<PainterShaderProgram, ShaderProgram>()
        .method("addMultiTexture", &PainterShaderProgram::addMultiTexture);
}
