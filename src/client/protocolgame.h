#pragma once

#include "declarations.h"

#include <framework/net/protocol.h>

#include <string>

// The connection of one visit to a game world. The session creates it at the
// world login and hands it the account data; the server's messages come back
// through the session's process operations, and the session's requests go out
// through the senders. A connection error ends the session.
class ProtocolGame : public Protocol
{
public:
    ~ProtocolGame() override;

    // Connects to the world; the login packet goes out once the connection is up.
    virtual void login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
                       uint16 port, const std::string& characterName, const std::string& authenticatorToken,
                       const std::string& sessionKey, uint16 loginExtraValue);

    virtual void sendEnterGame();
    virtual void sendLogout();
    // False when nothing went out: with the extended ping the extended
    // opcodes must have been enabled by the server first.
    virtual bool sendPing();
    virtual void sendPingBack();
    virtual void sendChangeFightModes(int fightMode, int chaseMode, bool safeFight, int pvpMode);
    // False, and logged, while the server has not enabled extended opcodes.
    virtual bool sendExtendedOpcode(uint8 opcode, const std::string& text);

    void enableExtendedOpcodes(bool enable) { m_extendedOpcodesEnabled = enable; }
    bool isExtendedOpcodesEnabled() const { return m_extendedOpcodesEnabled; }

    const std::string& getCharacterName() const { return m_characterName; }

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& inputMessage) override;
    void onError(const boost::system::error_code& error) override;

private:
    void sendOpcode(uint8 opcode);

    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_characterName;
    std::string m_authenticatorToken;
    std::string m_sessionKey;
    uint16 m_loginExtraValue = 0;
    bool m_extendedOpcodesEnabled = false;
};
