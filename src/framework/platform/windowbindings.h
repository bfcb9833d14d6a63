#pragma once

// The script interface of g_window and g_mouse; part of
// registerFrameworkBindings.
void registerWindowBindings();
