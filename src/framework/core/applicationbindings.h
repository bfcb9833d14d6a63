#pragma once

// The script interface of g_app.
void registerApplicationBindings();
