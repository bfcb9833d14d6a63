#include "protocollogin.h"
#include "game.h"
#include "spritemanager.h"
#include "thingtypemanager.h"

#include <framework/core/buildsettings.h>
#include <framework/core/graphicalapplication.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/graphics.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/outputmessage.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/math.h>
#include <framework/util/crypt.h>

#include <boost/system/error_code.hpp>

#include <algorithm>
#include <charconv>

namespace {

enum class RequestError {
    AccountNotANumber = 1,
    NoRsaKey,
    BlockTooLong,
    NotBuilt,
};

// The reasons a request is refused, raised to scripts through "onError" as
// the connection's own failures are.
class RequestErrorCategory : public boost::system::error_category
{
public:
    const char* name() const noexcept override { return "login request"; }
    std::string message(int value) const override
    {
        switch (static_cast<RequestError>(value)) {
        case RequestError::AccountNotANumber:
            return "the account must be a number from 0 to 4294967295";
        case RequestError::NoRsaKey:
            return "no RSA key is set";
        case RequestError::BlockTooLong:
            return "the login data do not fit in the RSA block";
        case RequestError::NotBuilt:
            return "the login request could not be built";
        }
        return "login request refused";
    }
};

const RequestErrorCategory s_requestErrors;

struct RequestRefused
{
    RequestError error;
};

// The whole text as a decimal number of 32 bits: no sign, blank or rest.
uint32 accountNumber(const std::string& account)
{
    uint32 number = 0;
    const char* end = account.data() + account.size();
    const auto [last, error] = std::from_chars(account.data(), end, number);
    if (account.empty() || error != std::errc() || last != end)
        throw RequestRefused{RequestError::AccountNotANumber};
    return number;
}

// What is left of the RSA block that began at start, or a refusal.
int paddingOf(const OutputMessagePtr& message, int start, int rsaSize)
{
    const int used = message->getMessageSize() - start;
    if (used > rsaSize)
        throw RequestRefused{RequestError::BlockTooLong};
    return rsaSize - used;
}

} // namespace

ProtocolLogin::~ProtocolLogin()
{
    wipePassword();
}

void ProtocolLogin::login(const std::string& host, uint16 port, const std::string& accountName,
                          const std::string& password, const std::string& authenticatorToken, bool stayLoggedIn)
{
    m_accountName = accountName;
    m_password = password;
    m_authenticatorToken = authenticatorToken;
    m_stayLoggedIn = stayLoggedIn;
    connect(host, port);
}

void ProtocolLogin::onConnect()
{
    sendLoginPacket();
}

void ProtocolLogin::wipePassword()
{
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
}

void ProtocolLogin::addLoginBlock(const OutputMessagePtr& message, int rsaSize)
{
    const bool encrypted = g_game.getFeature(Dvk::GameLoginPacketEncryption);
    const int start = message->getMessageSize();
    if (encrypted) {
        message->addU8(0);
        generateXteaKey();
        for (uint32 word : getXteaKey())
            message->addU32(word);
    }
    if (g_game.getFeature(Dvk::GameAccountNames))
        message->addString(m_accountName);
    else
        message->addU32(accountNumber(m_accountName));
    message->addString(m_password);

    if (g_resources.hasMachine(Machine::GeneralFiles)) {
        const auto& token = g_app.getLoginClientToken();
        message->addBytes(token.data(), token.size());
    } else {
        message->addPaddingBytes(Application::LoginClientTokenSize, 0);
    }

    const std::string extendedData = callLuaField<std::string>("getLoginExtendedData");
    if (!extendedData.empty())
        message->addString(extendedData);

    message->addPaddingBytes(paddingOf(message, start, rsaSize), 0);
    if (encrypted)
        message->encryptRsa();
}

void ProtocolLogin::addAuthenticatorBlock(const OutputMessagePtr& message, int rsaSize)
{
    const int start = message->getMessageSize();
    message->addU8(0);
    message->addString(m_authenticatorToken);
    if (g_game.getFeature(Dvk::GameSessionKey))
        message->addU8(m_stayLoggedIn ? 1 : 0);
    const int padding = paddingOf(message, start, rsaSize);
    for (int i = 0; i < padding; ++i)
        message->addU8(static_cast<uint8>(stdext::random_range(0, 255)));
    message->encryptRsa();
}

void ProtocolLogin::sendLoginPacket()
{
    const OutputMessagePtr message(new OutputMessage);
    try {
        // The padding needs the key's size even when the block goes clear.
        const int rsaSize = g_crypt.rsaGetSize();
        if (rsaSize <= 0)
            throw RequestRefused{RequestError::NoRsaKey};

        message->addU8(0x01);
        message->addU16(static_cast<uint16>(g_game.getOs()));
        message->addU16(static_cast<uint16>(g_game.getProtocolVersion()));
        if (g_game.getFeature(Dvk::GameClientVersion))
            message->addU32(static_cast<uint32>(g_game.getClientVersion()));
        if (g_game.getFeature(Dvk::GameContentRevision)) {
            message->addU16(g_things.getContentRevision());
            message->addU16(0);
        } else {
            message->addU32(g_things.getDatSignature());
        }
        message->addU32(g_sprites.getSprSignature());
        message->addU32(buildLoginClientId());
        if (g_game.getFeature(Dvk::GameLoginZeroByte))
            message->addU8(0);

        addLoginBlock(message, rsaSize);

        if (g_game.getFeature(Dvk::GameGraphicsInfo)) {
            message->addU8(1);
            message->addU8(1);
            if (g_game.getClientVersion() >= 1072)
                message->addString(g_graphics.getVendor() + " " + g_graphics.getRenderer());
            else
                message->addString(g_graphics.getRenderer());
            message->addString(g_graphics.getVersion());
        }

        if (g_game.getFeature(Dvk::GameAuthenticator))
            addAuthenticatorBlock(message, rsaSize);
    } catch (const RequestRefused& refused) {
        wipePassword();
        const boost::system::error_code error(static_cast<int>(refused.error), s_requestErrors);
        g_logger.error(stdext::format("login request refused: %s", error.message()));
        onError(error);
        return;
    } catch (const stdext::exception& e) {
        wipePassword();
        g_logger.error(stdext::format("login request refused: %s", e.what()));
        onError(boost::system::error_code(static_cast<int>(RequestError::NotBuilt), s_requestErrors));
        return;
    }
    wipePassword();

    if (g_game.getFeature(Dvk::GameProtocolChecksum))
        enableChecksum();
    send(message);
    if (g_game.getFeature(Dvk::GameLoginPacketEncryption))
        enableXteaEncryption();
    recv();
}
