#pragma once

// The script interface of the game session (g_game). Called by initClient,
// after the framework's bindings.
void registerGameBindings();
