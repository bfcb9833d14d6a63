#pragma once

#include <framework/stdext/types.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

// The client of the game's web API: HTTPS requests with JSON bodies, made one
// at a time on the task queue's worker thread. A WebApi lives for one sign-in
// attempt and never leaves that thread; what scripts may see crosses to the
// main thread as a WebLoginResult, which carries neither the password nor the
// access token.

// Settings of the build. The defaults come from the build configuration;
// tests point them at a server of their own.
struct WebApiSettings
{
    // An absolute https:// address ending in "/"; request paths are appended.
    std::string baseUrl;
    // For the whole transfer of one request.
    std::chrono::milliseconds timeout{std::chrono::seconds(10)};
    // How often one request is sent again after its transfer timed out.
    int retryBound = 0;
    // Trusted certificates (PEM file); empty: the system's store.
    std::string caFile;
};

struct WebApiResponse
{
    // Everything the server sent, appended chunk by chunk; emptied again when
    // the transfer did not complete, so a partial reply is never read.
    std::string body;
    // 0 while nothing (or nothing whole) was received.
    int32 status = 0;
    // The HTTP client's result code of the last attempt; 0 on success.
    int result = 0;
    // The body went past WebApi::MaxResponseBodySize and the transfer was cut.
    bool bodyTooLarge = false;
};

struct WebApiRequest
{
    WebApiResponse* response = nullptr;
    std::chrono::milliseconds timeout{0};
    bool retry = true;
    std::string body;
    std::string token;
};

struct WebCharacterInfo
{
    uint64 id = 0;
    std::string name;
    std::string server;
};

struct WebProxyInfo
{
    std::string host;
    uint16 port = 0;
    int32 priority = 0;
};

// What one sign-in hands to the main thread.
struct WebLoginResult
{
    std::vector<std::tuple<uint64, std::string, std::string>> characters;
    uint16 premiumDays = 0;
    uint64 premiumExpiresAt = 0;
    uint8 warningCount = 0;
    std::string warningReason;
    uint8 warningsToBan = 0;
    uint8 remainingWarningsToBan = 0;
    // The service's refusal ("message"), shown to the player as it came.
    std::string errorMessage;
    // Why the sign-in could not be completed when the service gave no
    // message of its own: unreachable, refused certificate, bad reply.
    std::string failure;
    std::vector<std::tuple<std::string, uint16, int32>> proxies;
};

class WebApi
{
public:
    enum Method { Get = 0, Post = 1, Patch = 2, Put = 3 };
    // A sign-in reply is a few kilobytes; anything far beyond is not one.
    static constexpr std::size_t MaxResponseBodySize = 1 << 20;

    WebApi(std::string login, std::string password);

    void sendAccountAuthRequest();
    void sendSessionInfoRequest();
    void sendAccountCharactersRequest();
    // Fills request.response; true in every case.
    bool performRequest(const std::string& path, int method, WebApiRequest request);

    // Each reply read into what this sign-in knows, touching nothing else:
    // false, and a line printed, when the body does not parse or a value has
    // the wrong type (what was read before that stays).
    bool readAuthReply(const std::string& body);
    bool readSessionReply(const std::string& body);
    bool readCharactersReply(const std::string& body);

    WebLoginResult result() const;

    // Read by each WebApi when it is made; safe from any thread.
    static WebApiSettings settings();
    static void setSettings(const WebApiSettings& settings);

private:
    void fail(const std::string& reason);

    WebApiSettings m_settings;
    uint64 m_accountId = 0;
    uint16 m_premiumDays = 0;
    uint64 m_premiumExpiresAt = 0;
    std::string m_login;
    std::string m_password;
    std::string m_accessToken;
    std::string m_errorMessage;
    std::vector<WebCharacterInfo> m_characters;
    uint8 m_warningsToBan = 0;
    uint8 m_remainingWarningsToBan = 0;
    uint8 m_warningCount = 0;
    std::string m_warningReason;
    std::vector<WebProxyInfo> m_proxies;
    // The first thing that went wrong, for the player.
    std::string m_failure;
};

// Worker thread: the three requests in order, then the result is posted to
// the main thread's dispatcher.
void webLoginTask(const std::string& login, const std::string& password);
// Main thread: raises the sign-in's events on the g_game table.
void webLoginResult(const WebLoginResult& result);
