#pragma once

#include "const.h"

#include <map>
#include <optional>

// The translation between the client's message modes and the bytes the
// server uses for them. Empty until a protocol version is accepted.
void buildMessageModeMap();
// 255 for a mode above 50 or one without an entry.
uint8 translateMessageModeToServer(uint8 mode);
// The lowest client mode that the server byte stands for.
std::optional<Dvk::MessageMode> translateMessageModeFromServer(uint8 serverByte);
// The whole map, client mode to server byte.
const std::map<uint8, uint8>& messageModeMap();
