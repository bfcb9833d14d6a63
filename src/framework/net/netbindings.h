#pragma once

// The script interface of the network layer: Connection, InputMessage,
// OutputMessage, Protocol, Server and ProtocolHttp. The layer sits above the
// runtime, so whoever assembles the bindings calls this after
// registerFrameworkBindings.
void registerNetBindings();
