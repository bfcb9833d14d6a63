#include "protocolgame.h"
#include "game.h"

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/net/outputmessage.h>
#include <framework/stdext/format.h>

#include <algorithm>

ProtocolGame::~ProtocolGame()
{
    std::fill(m_accountPassword.begin(), m_accountPassword.end(), '\0');
}

void ProtocolGame::login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
                         uint16 port, const std::string& characterName, const std::string& authenticatorToken,
                         const std::string& sessionKey, uint16 loginExtraValue)
{
    m_accountName = accountName;
    m_accountPassword = accountPassword;
    m_characterName = characterName;
    m_authenticatorToken = authenticatorToken;
    m_sessionKey = sessionKey;
    m_loginExtraValue = loginExtraValue;
    connect(host, port);
}

void ProtocolGame::onConnect()
{
    // The login packet and the reading of the world's messages come with
    // the game connection; until then the connection only stays open.
}

void ProtocolGame::onRecv(const InputMessagePtr&) {}

void ProtocolGame::onError(const boost::system::error_code& error)
{
    // The session may drop this protocol: keep it alive to the end of the call.
    const ProtocolPtr self = asProtocol();
    g_game.processConnectionError(error);
}

void ProtocolGame::sendOpcode(uint8 opcode)
{
    const OutputMessagePtr message(new OutputMessage);
    message->addU8(opcode);
    send(message);
}

void ProtocolGame::sendEnterGame()
{
    sendOpcode(0x0F);
}

void ProtocolGame::sendLogout()
{
    sendOpcode(0x14);
}

bool ProtocolGame::sendPing()
{
    if (g_game.getFeature(Dvk::GameExtendedClientPing))
        return sendExtendedOpcode(2, std::string());
    sendOpcode(0x1D);
    return true;
}

void ProtocolGame::sendPingBack()
{
    const OutputMessagePtr message(new OutputMessage);
    message->addU8(0x1E);
    message->addU32(static_cast<uint32>(g_clock.millis()));
    send(message);
}

void ProtocolGame::sendChangeFightModes(int fightMode, int chaseMode, bool safeFight, int pvpMode)
{
    const OutputMessagePtr message(new OutputMessage);
    message->addU8(0xA0);
    message->addU8(static_cast<uint8>(fightMode));
    message->addU8(static_cast<uint8>(chaseMode));
    message->addU8(safeFight ? 1 : 0);
    if (g_game.getFeature(Dvk::GamePVPMode))
        message->addU8(static_cast<uint8>(pvpMode));
    send(message);
}

bool ProtocolGame::sendExtendedOpcode(uint8 opcode, const std::string& text)
{
    if (!m_extendedOpcodesEnabled) {
        g_logger.error(stdext::format("Unable to send extended opcode %d, extended opcodes are not enabled",
                                      static_cast<int>(opcode)));
        return false;
    }
    const OutputMessagePtr message(new OutputMessage);
    message->addU8(0x32);
    message->addU8(opcode);
    message->addString(text);
    send(message);
    return true;
}
