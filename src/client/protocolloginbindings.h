#pragma once

// The script class ProtocolLogin, on the framework's Protocol. Called by
// registerGameBindings, after the framework's bindings.
void registerProtocolLoginBindings();
