#pragma once

// The script interface of the map files' houses and towns: g_houses, g_towns
// and the classes House and Town.
void registerHousesBindings();
