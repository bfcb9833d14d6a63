#pragma once

// The script interface of the network layer: Connection, InputMessage,
// OutputMessage, Protocol, Server, ProtocolHttp and g_proxy; part of
// registerFrameworkBindings.
void registerNetBindings();
