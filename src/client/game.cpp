#include "game.h"
#include "creature.h"
#include "container.h"
#include "messagemode.h"

#include <framework/core/graphicalapplication.h>
#include <framework/core/asyncdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/webapi.h>
#include <framework/stdext/format.h>

#include <stdexcept>

Game g_game;

namespace {

bool isSupportedVersion(int version)
{
    return version == 0 || (version >= 740 && version <= 1090);
}

// Every accepted client version starts from these; scripts switch the rest.
const std::bitset<Dvk::LastGameFeature>& defaultFeatures()
{
    static const std::bitset<Dvk::LastGameFeature> features = [] {
        std::bitset<Dvk::LastGameFeature> set;
        const std::pair<int, int> ranges[] = {{1, 15},  {17, 18}, {20, 24}, {29, 29},
                                              {35, 36}, {40, 59}, {61, 64}, {71, 71}};
        for (const auto& [first, last] : ranges)
            for (int feature = first; feature <= last; ++feature)
                set.set(feature);
        return set;
    }();
    return features;
}

} // namespace

void Game::loginAuth(const std::string& login, const std::string& password)
{
    // Dispatched rather than scheduled: nobody waits on a future, and a task
    // that fails is then logged instead of vanishing into it.
    g_asyncDispatcher.dispatch([login, password] { webLoginTask(login, password); });
}

void Game::setProtocolVersion(int version)
{
    if (version == m_protocolVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change protocol version while online");
    if (!isSupportedVersion(version))
        throw stdext::exception(stdext::format("Protocol version %d not supported", version));
    m_protocolVersion = version;
    buildMessageModeMap();
    g_lua.callGlobalField("g_game", "onProtocolVersionChange", version);
}

void Game::setClientVersion(int version)
{
    if (version == m_clientVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change client version while online");
    if (!isSupportedVersion(version))
        throw stdext::exception(stdext::format("Client version %d not supported", version));
    m_features = defaultFeatures();
    m_clientVersion = version;
    g_lua.callGlobalField("g_game", "onClientVersionChange", version);
}

std::size_t Game::checkedFeature(int feature)
{
    // A negative number from a script counts as a huge unsigned one. The text
    // is the standard bit set's own, which scripts may match.
    const auto position = static_cast<std::size_t>(static_cast<unsigned int>(feature));
    if (position >= Dvk::LastGameFeature)
        throw std::out_of_range("invalid bitset<N> position");
    return position;
}

int Game::getOs() const
{
    if (m_customOs >= 0)
        return m_customOs;
    const std::string os = g_app.getOs();
    if (os == "windows")
        return 10;
    if (os == "mac")
        return 12;
    return 11;
}

ContainerPtr Game::getContainer(int id)
{
    const auto it = m_containers.find(id);
    return it == m_containers.end() ? nullptr : it->second;
}

void Game::setContainer(int id, const ContainerPtr& container)
{
    m_containers[id] = container;
}

void Game::clearContainers()
{
    m_containers.clear();
}

Game::Game() = default;
Game::~Game() = default;

void Game::setLocalPlayer(const CreaturePtr& player)
{
    m_localPlayer = player;
}

void Game::setAttackingCreature(const CreaturePtr& creature)
{
    m_attackingCreature = creature;
}

void Game::setFollowingCreature(const CreaturePtr& creature)
{
    m_followingCreature = creature;
}

void Game::cancelAttackAndFollow()
{
    m_attackingCreature = nullptr;
    m_followingCreature = nullptr;
}
