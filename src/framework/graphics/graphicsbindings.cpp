/*
 * Exposes the graphics settings, painter choice and texture cache to Lua by attaching functions to
 * two singletons. Most entries bind a member function directly; the ones that take or return a
 * painter engine go through lambdas, so that scripts deal in plain integers.
 */
#include "graphicsbindings.h"
#include "graphics.h"
#include "texturemanager.h"

#include <framework/luaengine/luabindings.h>

void registerGraphicsBindings()
{
    LuaSingleton("g_graphics", &g_graphics)
        .function("setShouldUseShaders", &Graphics::setShouldUseShaders)
        .function("shouldUseShaders", &Graphics::shouldUseShaders)
        .function("canUseShaders", &Graphics::canUseShaders)
        .function("canCacheBackbuffer", &Graphics::canCacheBackbuffer)
        .function("selectPainterEngine",
                  [](int engine) {
                      // A script may pass any integer. Values outside 0 to 2 become Painter_Any,
                      // so 7 or -1 lets Graphics choose the engine itself and the call returns
                      // true once a painter is selected.
                      if (engine < Graphics::Painter_Any || engine > Graphics::Painter_OpenGL2)
                          engine = Graphics::Painter_Any;
                      return g_graphics.selectPainterEngine(static_cast<Graphics::PainterEngine>(engine));
                  })
        .function("isPainterEngineAvailable",
                  [](int engine) {
                      // Only 1 and 2 name an engine that can be present; Painter_Any (0) gives
                      // false.
                      return g_graphics.isPainterEngineAvailable(static_cast<Graphics::PainterEngine>(engine));
                  })
        .function("setEffectsOpacity", &Graphics::setEffectsOpacity)
        .function("setFloorShadowing", &Graphics::setFloorShadowing)
        .function("setViewportRect", &Graphics::setViewportRect)
        .function("getVersion", &Graphics::getVersion)
        .function("getRenderer", &Graphics::getRenderer)
        .function("getVendor", &Graphics::getVendor)
        .function("getViewportSize", &Graphics::getViewportSize)
        .function("getPainterEngine", [] { return static_cast<int>(g_graphics.getPainterEngine()); })
        .function("setBilinearFiltering", &Graphics::setBilinearFiltering)
        .function("setStandardColorMinimap", &Graphics::setStandardColorMinimap)
        .function("setAdvancedShaders", &Graphics::setAdvancedShaders);

    LuaSingleton("g_textures", &g_textures)
        .function("preload", &TextureManager::preload)
        .function("clearCache", &TextureManager::clearCache)
        .function("liveReload", &TextureManager::liveReload);
}
