#include "shaderprogrambindings.h"
#include "shaderprogram.h"
#include "ogl/paintershaderprogram.h"

#include <framework/luaengine/luabindings.h>

void registerShaderProgramBindings()
{
    // Programs have no names of their own; they reach scripts from the
    // client's shader manager.
    LuaClass<ShaderProgram>();

    // Scripts see a painter program as a LuaObject with its own function,
    // not through ShaderProgram, its native base.
    LuaClass<PainterShaderProgram>().method("addMultiTexture", &PainterShaderProgram::addMultiTexture);
}
