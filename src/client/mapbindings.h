#pragma once

// The script interface of the map: g_map, the class Tile, and the classes of
// the things that only the map holds (effects, missiles, texts, creatures).
void registerMapBindings();
