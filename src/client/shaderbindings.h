#pragma once

// The script interface of g_shaders, with the program classes it hands out.
// Called by initClient.
void registerShaderBindings();
