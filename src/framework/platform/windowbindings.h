#pragma once

// The script interface of g_window and g_mouse; the application calls it
// with the other platform bindings.
void registerWindowSingletons();
