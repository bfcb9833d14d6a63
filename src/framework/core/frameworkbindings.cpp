#include "frameworkbindings.h"
#include "applicationbindings.h"

#include <framework/graphics/fontbindings.h>
#include <framework/graphics/graphicsbindings.h>
#include <framework/graphics/particlebindings.h>
#include <framework/graphics/shaderprogrambindings.h>
#include <framework/luaengine/bindings/bindings.h>
#include <framework/net/netbindings.h>
#include <framework/platform/platformbindings.h>
#include <framework/platform/windowbindings.h>
#include <framework/sound/soundbindings.h>
#include <framework/ui/uibindings.h>

// Every binding file of the framework's layers, in the order their tables
// are registered. Each file `<name>bindings.cpp` has one function
// `register<Name>Bindings`; a class comes after its base, whose tables its
// own inherit from at registration. The client's list, run later, is
// registerClientBindings.
void registerFrameworkBindings()
{
    // global functions
    registerStringBindings();
    registerGeometryBindings();
    registerPositionBindings();
    // the application core and the runtime
    registerPlatformBindings();
    registerApplicationBindings();
    registerCryptBindings();
    registerClockBindings();
    registerConfigBindings();
    registerLoggerBindings();
    registerModuleBindings();
    registerDispatcherBindings();
    registerResourceBindings();
    registerEventBindings();
    // window and graphics
    registerWindowBindings();
    registerGraphicsBindings();
    registerFontBindings();
    registerShaderProgramBindings();
    registerParticleBindings();
    // network and sound
    registerNetBindings();
    registerSoundBindings();
    // the user interface
    registerUiBindings();
}
