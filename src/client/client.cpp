#include "client.h"
#include "gamebindings.h"

// The game layers register themselves here as they land.
void initClient()
{
    registerGameBindings();
}

void terminateClient() {}
