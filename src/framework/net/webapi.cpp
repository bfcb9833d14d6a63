#include "webapi.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>

#ifndef KESTRUNE_WEBAPI_URL
#define KESTRUNE_WEBAPI_URL "https://webapi.kestrune.invalid/"
#endif
#ifndef KESTRUNE_WEBAPI_RETRIES
#define KESTRUNE_WEBAPI_RETRIES 2
#endif
#ifndef KESTRUNE_WEBAPI_CA_FILE
#define KESTRUNE_WEBAPI_CA_FILE ""
#endif

using nlohmann::json;

namespace {

std::mutex s_settingsMutex;
WebApiSettings s_settings{KESTRUNE_WEBAPI_URL, std::chrono::seconds(10), KESTRUNE_WEBAPI_RETRIES,
                          KESTRUNE_WEBAPI_CA_FILE};

const char* const InvalidReply = "The sign-in service sent an invalid reply.";

// A reply value of the wrong JSON type; reported like a reply that does not parse.
class ReplyTypeError : public std::runtime_error
{
public:
    ReplyTypeError() : std::runtime_error("unexpected JSON type") {}
};

// These lines go to the standard output only, never through the logger. The
// worker writes each whole so that it does not interleave with the main thread's.
void printLine(const std::string& line)
{
    std::cout << (line + "\n") << std::flush;
}

// Integers, unsigned integers, floating-point numbers (fraction dropped) and
// booleans are numbers; whatever does not fit 64 bits is a type error rather
// than an undefined conversion.
template<typename T> T jsonNumber(const json& value)
{
    switch (value.type()) {
    case json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case json::value_t::number_integer:
        return static_cast<T>(value.get<int64>());
    case json::value_t::number_unsigned:
        return static_cast<T>(value.get<uint64>());
    case json::value_t::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 18446744073709551616.0)
            throw ReplyTypeError();
        if (d < 0)
            return static_cast<T>(static_cast<int64>(d));
        return static_cast<T>(static_cast<uint64>(d));
    }
    default:
        throw ReplyTypeError();
    }
}

// A number that may also be null (0).
template<typename T> T jsonNumberOrNull(const json& value)
{
    return value.is_null() ? T(0) : jsonNumber<T>(value);
}

std::string jsonString(const json& value)
{
    if (!value.is_string())
        throw ReplyTypeError();
    return value.get<std::string>();
}

// Every key is optional; a member of the wrong kind of container is a type error.
const json* member(const json& object, const char* key)
{
    if (!object.is_object())
        throw ReplyTypeError();
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const json& arrayOf(const json& value)
{
    if (!value.is_array())
        throw ReplyTypeError();
    return value;
}

// A parser error and a type error both end the reading with a line; what was
// read before stays. True when the body was read whole.
template<typename F> bool readReply(const std::string& body, const char* function, F read)
{
    json reply = json::parse(body, nullptr, false);
    if (reply.is_discarded()) {
        printLine(stdext::format("[Error - %s] JSON parser error", function));
        return false;
    }
    try {
        read(reply);
        return true;
    } catch (const ReplyTypeError&) {
    } catch (const json::exception&) {
    }
    printLine(stdext::format("[Error - %s] JSON type error", function));
    return false;
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user)
{
    WebApiResponse* response = static_cast<WebApiResponse*>(user);
    const std::size_t bytes = size * count;
    if (bytes > WebApi::MaxResponseBodySize - response->body.size()) {
        response->bodyTooLarge = true;
        return 0; // cuts the transfer
    }
    response->body.append(data, bytes);
    return bytes;
}

// A closing program stops the task queue and waits for the job in progress;
// a sign-in must not hold it up for its time-outs.
int abortWhenStopping(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return g_asyncDispatcher.isRunning() ? 0 : 1;
}

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

WebApiSettings WebApi::settings()
{
    std::lock_guard lock(s_settingsMutex);
    return s_settings;
}

void WebApi::setSettings(const WebApiSettings& settings)
{
    std::lock_guard lock(s_settingsMutex);
    s_settings = settings;
}

WebApi::WebApi(std::string login, std::string password)
    : m_settings(settings()), m_login(std::move(login)), m_password(std::move(password))
{
}

void WebApi::fail(const std::string& reason)
{
    if (m_failure.empty())
        m_failure = reason;
}

bool WebApi::performRequest(const std::string& path, int method, WebApiRequest request)
{
    WebApiResponse& response = *request.response;
    initCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        g_logger.error("[Error - WebApi::performRequest] no transfer handle");
        fail("The sign-in request failed (no transfer handle).");
        return true;
    }

    CURL* handle = curl.get();
    const std::string url = m_settings.baseUrl + path;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // The password travels only over verified TLS: nothing but https, no
    // redirect elsewhere, certificate chain and host name checked.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_settings.caFile.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, m_settings.caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // Time-outs must not be signalled: this runs on a worker thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abortWhenStopping);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "User-Agent: bryx-client");
    if (!request.token.empty())
        headers = curl_slist_append(headers, ("Authorization: bearer " + request.token).c_str());
    std::unique_ptr<curl_slist, CurlDeleter> headerList(headers);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

    if (method == Patch)
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PATCH");
    else if (method == Put)
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
    if (method == Post || method == Patch || method == Put) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
    }

    CURLcode result = CURLE_OK;
    for (int retries = 0;; ++retries) {
        // A timed-out attempt's partial reply must not be glued to the next one.
        response.body.clear();
        response.status = 0;
        response.bodyTooLarge = false;
        errorText[0] = '\0';
        result = curl_easy_perform(handle);
        if (!request.retry || result != CURLE_OPERATION_TIMEDOUT || retries >= m_settings.retryBound)
            break;
    }
    response.result = result;

    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int32>(status);
        return true;
    }

    // An incomplete reply counts as none at all.
    response.body.clear();
    response.status = 0;
    if (response.bodyTooLarge) {
        g_logger.error(stdext::format("[Error - WebApi::performRequest] %s: reply body larger than %d bytes", path,
                                      static_cast<int>(MaxResponseBodySize)));
        fail("The sign-in service's reply is too large.");
    } else {
        const std::string detail = errorText[0] ? errorText : curl_easy_strerror(result);
        g_logger.error(stdext::format("[Error - WebApi::performRequest] %s: %s", path, detail));
        fail(stdext::format("The sign-in request failed (%s).", curl_easy_strerror(result)));
    }
    return true;
}

void WebApi::sendAccountAuthRequest()
{
    // The program's text is Latin-1; JSON is UTF-8, and the writer refuses
    // anything else.
    json body = {{"login", stdext::latin1_to_utf8(m_login)},
                 {"password", stdext::latin1_to_utf8(m_password)},
                 {"origin", "client"}};

    WebApiResponse response;
    performRequest("auth/login", Post, {&response, m_settings.timeout, true, body.dump(), ""});

    // A refusal is recognised by its message, not by the status.
    if (!readAuthReply(response.body))
        fail(InvalidReply);
}

bool WebApi::readAuthReply(const std::string& body)
{
    return readReply(body, "WebApi::sendAccountAuthRequest", [this](const json& reply) {
        if (const json* token = member(reply, "accessToken"))
            m_accessToken = jsonString(*token);
        if (const json* message = member(reply, "message"))
            m_errorMessage = jsonString(*message);
    });
}

void WebApi::sendSessionInfoRequest()
{
    WebApiResponse response;
    performRequest("auth/session", Get, {&response, m_settings.timeout, true, "", m_accessToken});
    if (response.status != 200) {
        printLine(
            stdext::format("[Error - WebApi::sendSessionInfoRequest] http code is not 200 (%d)", response.status));
        fail(stdext::format("The sign-in service answered with http code %d.", response.status));
        return;
    }

    if (!readSessionReply(response.body))
        fail(InvalidReply);
}

bool WebApi::readSessionReply(const std::string& body)
{
    return readReply(body, "WebApi::sendSessionInfoRequest", [this](const json& reply) {
        if (const json* account = member(reply, "account")) {
            if (const json* id = member(*account, "id"))
                m_accountId = jsonNumber<uint64>(*id);
            if (const json* days = member(*account, "premiumExpiresDays"))
                m_premiumDays = jsonNumberOrNull<uint16>(*days);
            if (const json* stamp = member(*account, "premiumExpiresAtTimestamp"))
                m_premiumExpiresAt = jsonNumberOrNull<uint64>(*stamp);
            if (const json* warnings = member(*account, "warnings"); warnings && !warnings->is_null()) {
                const json& list = arrayOf(*warnings);
                if (!list.empty()) {
                    m_warningCount = static_cast<uint8>(list.size() % 256);
                    if (list.front().is_object()) {
                        if (const json* reason = member(list.front(), "reason"))
                            m_warningReason = jsonString(*reason);
                    }
                }
            }
            if (const json* toBan = member(*account, "warningsToBan"))
                m_warningsToBan = jsonNumber<uint8>(*toBan);
            if (const json* remaining = member(*account, "remainingWarningsToBan"))
                m_remainingWarningsToBan = jsonNumber<uint8>(*remaining);
        }
        if (const json* proxies = member(reply, "proxies")) {
            for (const json& entry : arrayOf(*proxies)) {
                WebProxyInfo proxy;
                if (const json* host = member(entry, "host"))
                    proxy.host = jsonString(*host);
                if (const json* port = member(entry, "port"))
                    proxy.port = jsonNumber<uint16>(*port);
                if (const json* priority = member(entry, "priority"))
                    proxy.priority = jsonNumber<int32>(*priority);
                m_proxies.push_back(std::move(proxy));
            }
        }
    });
}

void WebApi::sendAccountCharactersRequest()
{
    WebApiResponse response;
    performRequest(stdext::format("accounts/%llu/characters", static_cast<unsigned long long>(m_accountId)), Get,
                   {&response, m_settings.timeout, true, "", m_accessToken});
    if (response.status != 200) {
        printLine(stdext::format("[Error - WebApi::sendAccountCharactersRequest] http code is not 200 (%d)",
                                 response.status));
        fail(stdext::format("The sign-in service answered with http code %d.", response.status));
        return;
    }

    if (!readCharactersReply(response.body))
        fail(InvalidReply);
}

bool WebApi::readCharactersReply(const std::string& body)
{
    return readReply(body, "WebApi::sendAccountCharactersRequest", [this](const json& reply) {
        if (const json* characters = member(reply, "characters")) {
            for (const json& entry : arrayOf(*characters)) {
                WebCharacterInfo character;
                if (const json* id = member(entry, "id"))
                    character.id = jsonNumber<uint64>(*id);
                if (const json* name = member(entry, "name"))
                    character.name = jsonString(*name);
                if (const json* server = member(entry, "server"))
                    character.server = jsonString(*server);
                m_characters.push_back(std::move(character));
            }
        }
    });
}

WebLoginResult WebApi::result() const
{
    WebLoginResult result;
    for (const WebCharacterInfo& character : m_characters)
        result.characters.emplace_back(character.id, character.name, character.server);
    result.premiumDays = m_premiumDays;
    result.premiumExpiresAt = m_premiumExpiresAt;
    result.warningCount = m_warningCount;
    result.warningReason = m_warningReason;
    result.warningsToBan = m_warningsToBan;
    result.remainingWarningsToBan = m_remainingWarningsToBan;
    result.errorMessage = m_errorMessage;
    result.failure = m_failure;
    for (const WebProxyInfo& proxy : m_proxies)
        result.proxies.emplace_back(proxy.host, proxy.port, proxy.priority);
    return result;
}

void webLoginTask(const std::string& login, const std::string& password)
{
    WebLoginResult result;
    {
        WebApi webApi(login, password);
        // All three, whatever the earlier ones gave.
        webApi.sendAccountAuthRequest();
        webApi.sendSessionInfoRequest();
        webApi.sendAccountCharactersRequest();
        result = webApi.result();
    }
    g_dispatcher.addEvent([result = std::move(result)] { webLoginResult(result); });
}

void webLoginResult(const WebLoginResult& result)
{
    if (!result.characters.empty()) {
        g_lua.callGlobalField("g_game", "onWebCharacterList", result.characters, result.premiumDays,
                              result.premiumExpiresAt, result.warningCount, result.warningReason, result.warningsToBan,
                              result.remainingWarningsToBan);
        // Logged between the two events word for word, as it always was: meant, not a leftover.
        g_logger.info("Hey");
        g_lua.callGlobalField("g_game", "onWebProxyList", result.proxies);
    } else if (!result.errorMessage.empty()) {
        g_lua.callGlobalField("g_game", "onWebAuthError", result.errorMessage);
    } else if (!result.failure.empty()) {
        // The sign-in screen waits for an answer; an unreachable service or a
        // reply that could not be read must not leave it waiting for ever.
        g_lua.callGlobalField("g_game", "onWebAuthError", result.failure);
    } else {
        g_logger.info("web sign-in: the account has no characters");
    }
}
