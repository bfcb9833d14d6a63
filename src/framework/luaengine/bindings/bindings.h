#pragma once

// The runtime layer's binding files, one registration function each, named
// after its file (clockbindings.cpp: registerClockBindings). The order in
// which they run is the list in registerFrameworkBindings
// (framework/core/frameworkbindings.cpp).
void registerClockBindings();
void registerConfigBindings();
void registerCryptBindings();
void registerDispatcherBindings();
void registerEventBindings();
void registerGeometryBindings();
void registerLoggerBindings();
void registerModuleBindings();
void registerPositionBindings();
void registerResourceBindings();
void registerStringBindings();
