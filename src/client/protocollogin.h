#pragma once

#include "declarations.h"

#include <framework/net/protocol.h>

#include <string>

// The client's end of a login-server connection. Scripts give it the account
// data and the address; when the connection opens it sends the one request
// the server expects and then hands every reply to scripts unread, as
// "onRecv" with the InputMessage. No "onConnect" is raised on it.
class ProtocolLogin : public Protocol
{
public:
    ~ProtocolLogin() override;

    void login(const std::string& host, uint16 port, const std::string& accountName, const std::string& password,
               const std::string& authenticatorToken, bool stayLoggedIn);
    void cancelLogin() { disconnect(); }

    // Builds the request from the session's versions and features, sends it
    // and starts reading; with the RSA-enciphered login block, XTEA is on
    // from the next message on. A request that cannot be built as the server
    // reads it (an account that is not a number where a number travels, a
    // block longer than the RSA key, no key at all) is never sent: it is
    // logged and raised as "onError", and the connection closes. The password
    // goes no further than the request: it is wiped here in every case.
    void sendLoginPacket();

    // The connection is up: sends the request. Public, so scripts can run it.
    void onConnect() override;

private:
    void addLoginBlock(const OutputMessagePtr& message, int rsaSize);
    void addAuthenticatorBlock(const OutputMessagePtr& message, int rsaSize);
    void wipePassword();

    std::string m_accountName;
    std::string m_password;
    std::string m_authenticatorToken;
    bool m_stayLoggedIn = false;
};
