#pragma once

// The script interface of g_shaders; the program classes it hands out are
// the framework's.
void registerShaderBindings();
