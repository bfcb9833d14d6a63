#include "frameworkbindings.h"
#include "bindings.h"

void registerFrameworkBindings()
{
    // A class comes after its base: its tables inherit from the base's.
    registerEventClass();
    registerScheduledEventClass();
    registerDispatcherSingleton();
    registerClockSingleton();
    registerLoggerSingleton();
    registerGeometryGlobals();
    registerStringGlobals();
    registerPositionGlobals();
    registerModuleClass();
    registerModuleManagerSingleton();
    registerResourcesSingleton();
    registerConfigClass();
    registerConfigManagerSingleton();
    registerCryptSingleton();
}
