#pragma once

#include "support/net/nettesting.h"

#include <framework/net/webapi.h>
#include <support/tempdir.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Sign-ins against webpeer.py, a real HTTPS server on 127.0.0.1 whose test CA
// and certificates openssl makes once for the suite: "server" (127.0.0.1,
// signed by the CA), "otherhost" (signed by the CA for another name) and
// "selfsigned" (127.0.0.1, signed by nobody the client trusts). The web API
// trusts the test CA only; the events reach a g_game table that records them.
class WebApiTest : public NetTest
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the server with these replies (see webpeer.py) and points the web API at it.
    void serve(const nlohmann::json& script, const std::string& cert = "server");
    // The requests the server saw, once it has stopped; stops it.
    std::vector<nlohmann::json> requests();
    void stopServer() { requests(); }

    // Runs the sign-ins on the worker thread and their results on this one;
    // returns what was written to the standard output. No secret (every
    // password and token of these tests holds "SECRET") may appear in it or
    // in a log line.
    std::string signIn(const std::vector<std::pair<std::string, std::string>>& accounts);
    std::string signIn(const std::string& login, const std::string& password) { return signIn({{login, password}}); }
    // The events raised since the last call, as "name(args) name(args)".
    std::string events();

    static std::unique_ptr<TempDir> s_certs;
    TempDir m_dir;
    std::unique_ptr<PeerProcess> m_server;
    std::string m_stopFile;
    WebApiSettings m_savedSettings;
};
