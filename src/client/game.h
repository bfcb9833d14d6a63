#pragma once

#include <string>

// The game session. Scripts reach it as g_game; its Lua events are fields of
// that table.
class Game
{
public:
    // Signs in through the web API on the worker thread and returns at once;
    // the answer arrives as "onWebCharacterList" and "onWebProxyList", or as
    // "onWebAuthError". Each call is a sign-in of its own, answered in call order.
    void loginAuth(const std::string& login, const std::string& password);
};

extern Game g_game;
