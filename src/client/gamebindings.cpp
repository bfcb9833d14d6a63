#include "gamebindings.h"
#include "game.h"

#include <framework/luaengine/luabindings.h>

void registerGameBindings()
{
    LuaSingleton("g_game", &g_game)
        .function("loginAuth", &Game::loginAuth);
}
