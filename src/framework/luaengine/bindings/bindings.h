#pragma once

// One registration function per bound class, singleton or group of globals;
// each is defined in its own binding file and ends in a declaration table.
void registerEventClass();
void registerScheduledEventClass();
void registerDispatcherSingleton();
void registerClockSingleton();
void registerLoggerSingleton();
void registerGeometryGlobals();
void registerStringGlobals();
void registerPositionGlobals();
void registerModuleClass();
void registerModuleManagerSingleton();
void registerResourcesSingleton();
void registerConfigClass();
void registerConfigManagerSingleton();
void registerCryptSingleton();
