#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/types.h>

#include <boost/system/error_code.hpp>

#include <string>

// Raw text over one outgoing connection: what scripts send goes out as it
// is, and each recv delivers the text up to and including the next empty
// line ("\r\n\r\n") through "onRecv". Builds no request, parses no response.
class ProtocolHttp : public LuaObject
{
public:
    ~ProtocolHttp() override;

    void connect(const std::string& host, uint16 port);
    void disconnect();
    void send(const std::string& message);
    void recv();

private:
    void onConnect();
    void onRecv(const uint8* buffer, std::size_t size);
    void onError(const boost::system::error_code& error);

    ConnectionPtr m_connection;
};
