/*
 * Keeps one table from client mode to server byte, which buildMessageModeMap must fill before
 * either translation finds anything; toward the server it is looked up by key, and back it is
 * scanned by value.
 */
#include "messagemode.h"

namespace {

std::map<uint8, uint8> s_messageModes;

} // namespace

void buildMessageModeMap()
{
    s_messageModes.clear();
    for (int mode = 0; mode <= 10; ++mode)
        s_messageModes[mode] = mode;
    // Server byte 11 has no client mode: every mode from 11 on moves up by one.
    for (int mode = 11; mode <= 41; ++mode)
        s_messageModes[mode] = mode + 1;
    s_messageModes[52] = 43;
    s_messageModes[53] = 53;
    s_messageModes[54] = 44;
    s_messageModes[55] = 55;
    s_messageModes[60] = 60;
    s_messageModes[61] = 61;
    for (int mode = 99; mode <= 103; ++mode)
        s_messageModes[mode] = mode;
}

uint8 translateMessageModeToServer(uint8 mode)
{
    // Entries from 52 up therefore count only in translation from the server.
    if (mode > 50)
        return Dvk::MessageInvalid;
    const auto it = s_messageModes.find(mode);
    return it == s_messageModes.end() ? uint8(Dvk::MessageInvalid) : it->second;
}

std::optional<Dvk::MessageMode> translateMessageModeFromServer(uint8 serverByte)
{
    for (const auto& [mode, byte] : s_messageModes)
        if (byte == serverByte)
            return static_cast<Dvk::MessageMode>(mode);
    // Server byte 11 ends here, for example, while 43 gives mode 52.
    return std::nullopt;
}

const std::map<uint8, uint8>& messageModeMap()
{
    return s_messageModes;
}
