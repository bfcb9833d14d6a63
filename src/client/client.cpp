#include "client.h"

// The game layers register themselves here as they land.
void initClient() {}

void terminateClient() {}
