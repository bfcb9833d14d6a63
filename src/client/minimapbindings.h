#pragma once

// g_minimap, and the path finder of g_map that reads it.
void registerMinimapBindings();
