#pragma once

// The script interface of the creature types and spawns: g_creatures and the
// classes CreatureType and Spawn.
void registerCreaturesBindings();
