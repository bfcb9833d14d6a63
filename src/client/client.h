#pragma once

// The client layer: the game's bindings, session state, shader programs and
// item types. The program entry initialises it once after the application and
// terminates it after the application's deinit.
void initClient();
void terminateClient();
// Lets g_app.doMapScreenshot save the first map view's picture (initClient
// installs it).
void installMapScreenshotHook();
