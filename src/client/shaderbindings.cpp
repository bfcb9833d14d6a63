#include "shaderbindings.h"
#include "shadermanager.h"

#include <framework/luaengine/luabindings.h>

void registerShaderBindings()
{
    LuaSingleton("g_shaders", &g_shaders)
        .function("createShader", &ShaderManager::createShader)
        .function("createFragmentShader", &ShaderManager::createFragmentShader)
        .function("createFragmentShaderFromCode", &ShaderManager::createFragmentShaderFromCode)
        .function("createItemShader", &ShaderManager::createItemShader)
        .function("createMapShader", &ShaderManager::createMapShader)
        .function("getDefaultItemShader", &ShaderManager::getDefaultItemShader)
        .function("getDefaultMapShader", &ShaderManager::getDefaultMapShader)
        .function("getShader", &ShaderManager::getShader);
}
