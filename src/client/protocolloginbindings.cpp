#include "protocolloginbindings.h"
#include "protocollogin.h"

#include <framework/luaengine/luabindings.h>

void registerProtocolLoginBindings()
{
    LuaClass<ProtocolLogin, Protocol>()
        .staticFunction("create", [] { return stdext::make_shared_object<ProtocolLogin>(); })
        .method("login", &ProtocolLogin::login)
        .method("cancelLogin", &ProtocolLogin::cancelLogin)
        .method("sendLoginPacket", &ProtocolLogin::sendLoginPacket)
        // Runs the request as the opening connection does; raises nothing.
        .method("onConnect", &ProtocolLogin::onConnect);
}
