#include <client/clientbindings.h>
#include <framework/core/frameworkbindings.h>
#include <framework/luaengine/luainterface.h>

#include <gtest/gtest.h>

namespace {

bool holds(const std::string& expression)
{
    g_lua.evaluateExpression(expression);
    return g_lua.polymorphicPop<bool>();
}

} // namespace

// The program's two lists, run as the program runs them: the client's tables
// come after the framework's, and the shader program classes are the
// framework's, with LuaObject as the painter program's script base.
TEST(ClientBindingsTest, TheClientsTablesFollowTheFrameworksOnes)
{
    g_lua.init();
    registerFrameworkBindings();
    registerClientBindings();

    EXPECT_TRUE(holds("getmetatable(ShaderProgram).__index == LuaObject"));
    EXPECT_TRUE(holds("getmetatable(PainterShaderProgram).__index == LuaObject"));
    EXPECT_TRUE(holds("getmetatable(PainterShaderProgram_fieldmethods).__index == LuaObject_fieldmethods"));
    EXPECT_TRUE(holds("type(PainterShaderProgram.addMultiTexture) == 'function'"));
    EXPECT_TRUE(holds("PainterShaderProgram.getClassName == LuaObject.getClassName"));
    EXPECT_TRUE(holds("type(g_shaders.getShader) == 'function' and type(g_game.loginAuth) == 'function'"));
    EXPECT_TRUE(holds("type(g_app.getName) == 'function' and type(g_modules.getModule) == 'function'"));
    EXPECT_TRUE(holds("getmetatable(ScheduledEvent).__index == Event"));

    g_lua.terminate();
}
