#include "client.h"
#include "clientbindings.h"
#include "shadermanager.h"

// The game layers initialise here as they land.
void initClient()
{
    registerClientBindings();
    g_shaders.init();
}

void terminateClient()
{
    g_shaders.terminate();
}
