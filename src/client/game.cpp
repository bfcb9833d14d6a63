#include "game.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/net/webapi.h>

Game g_game;

void Game::loginAuth(const std::string& login, const std::string& password)
{
    // Dispatched rather than scheduled: nobody waits on a future, and a task
    // that fails is then logged instead of vanishing into it.
    g_asyncDispatcher.dispatch([login, password] { webLoginTask(login, password); });
}
