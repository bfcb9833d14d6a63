#pragma once

// Registers g_graphics and g_textures with the Lua runtime.
void registerGraphicsBindings();
