#include "client.h"
#include "clientbindings.h"
#include "creatures.h"
#include "game.h"
#include "map.h"
#include "shadermanager.h"
#include "spritemanager.h"
#include "thingtypemanager.h"

// The game layers initialise here as they land.
void initClient()
{
    registerClientBindings();
    g_map.setAwareRange(AwareRange{10, 13, 11, 12});
    g_map.setShowAnimations(true);
    g_shaders.init();
    g_things.init();
}

void terminateClient()
{
    g_creatures.terminate();
    g_game.clearContainers();
    g_map.clean();
    g_things.terminate();
    g_sprites.unload();
    g_shaders.terminate();
}
