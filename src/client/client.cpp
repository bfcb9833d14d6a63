#include "client.h"
#include "gamebindings.h"
#include "shaderbindings.h"
#include "shadermanager.h"

// The game layers register themselves here as they land.
void initClient()
{
    registerGameBindings();
    registerShaderBindings();
    g_shaders.init();
}

void terminateClient()
{
    g_shaders.terminate();
}
