#include "client.h"
#include "clientbindings.h"
#include "creatures.h"
#include "game.h"
#include "map.h"
#include "mapview.h"
#include "minimap.h"
#include "shadermanager.h"
#include "spritemanager.h"
#include "thingtypemanager.h"

#include <framework/core/graphicalapplication.h>
#include <framework/graphics/framebuffer.h>

void installMapScreenshotHook()
{
    // With no map view there is no picture: nothing happens.
    g_app.setMapScreenshotHook([](const std::string& fileName) {
        const MapViewPtr view = g_map.getFirstMapView();
        if (view && view->getFrameBuffer())
            view->getFrameBuffer()->doScreenshot(fileName);
    });
}

void initClient()
{
    registerClientBindings();
    g_map.setAwareRange(AwareRange{10, 13, 11, 12});
    g_map.setShowAnimations(true);
    g_game.resetGameStates();
    g_shaders.init();
    g_things.init();
    installMapScreenshotHook();
}

void terminateClient()
{
    g_creatures.terminate();
    g_game.resetGameStates();
    // Dropping it closes its connection; no logout goes out on the way.
    g_game.dropProtocolGame();
    g_map.clean();
    // The blocks hold textures and the kept program: both go before the graphics.
    g_minimap.clean();
    g_minimap.releaseSepiaProgram();
    g_things.terminate();
    g_sprites.unload();
    g_shaders.terminate();
    g_app.setMapScreenshotHook(nullptr);
}
