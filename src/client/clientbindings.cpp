#include "clientbindings.h"
#include "creaturebindings.h"
#include "creaturesbindings.h"
#include "effectbindings.h"
#include "gamebindings.h"
#include "housesbindings.h"
#include "mapbindings.h"
#include "mapviewbindings.h"
#include "minimapbindings.h"
#include "protocolloginbindings.h"
#include "shaderbindings.h"
#include "thingbindings.h"

// Every binding file of the client, in the order their tables are
// registered, with the framework's naming rule (`<name>bindings.cpp` has
// `register<Name>Bindings`). The client's classes derive from framework
// classes, whose tables registerFrameworkBindings has made already.
void registerClientBindings()
{
    registerGameBindings();
    registerThingBindings();
    registerCreatureBindings();
    registerMapBindings();
    registerMapViewBindings();
    registerMinimapBindings();
    registerEffectBindings();
    registerHousesBindings();
    registerCreaturesBindings();
    registerProtocolLoginBindings();
    registerShaderBindings();
}
