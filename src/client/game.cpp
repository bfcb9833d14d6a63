/*
 * Keeps the state of one game session and moves it from login to end. loginWorld resets the old
 * state, creates player and protocol and connects; the process methods then store what the server
 * sent and raise the matching event on g_game. Handlers run inside these calls and may end the
 * session, so several methods hold the protocol in a local pointer or test the state again after
 * an event. processGameEnd is the common way out of a running game, and dropProtocol closes the
 * connection where the client itself leaves.
 */
#include "game.h"
#include "creature.h"
#include "container.h"
#include "gamevaluecasts.h"
#include "item.h"
#include "localplayer.h"
#include "protocolgame.h"
#include "map.h"
#include "messagemode.h"
#include "thingtype.h"
#include "thingtypemanager.h"

#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/stdext/time.h>

#include <framework/core/graphicalapplication.h>
#include <framework/core/asyncdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/webapi.h>
#include <framework/stdext/format.h>

#include <stdexcept>

Game g_game;

namespace {

// Version 0 stands for none chosen yet; loginWorld refuses to start while the protocol version is
// 0.
bool isSupportedVersion(int version)
{
    return version == 0 || (version >= 740 && version <= 1090);
}

// Every accepted client version starts from these; scripts switch the rest.
const std::bitset<Dvk::LastGameFeature>& defaultFeatures()
{
    static const std::bitset<Dvk::LastGameFeature> features = [] {
        std::bitset<Dvk::LastGameFeature> set;
        // Both ends of a range are included, so {29, 29} switches on feature 29 alone.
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

// The task runs on another thread after this call has returned, so it takes its own copies of both
// strings.
void Game::loginAuth(const std::string& login, const std::string& password)
{
    // Dispatched rather than scheduled: nobody waits on a future, and a task
    // that fails is then logged instead of vanishing into it.
    g_asyncDispatcher.dispatch([login, password] { webLoginTask(login, password); });
}

void Game::setProtocolVersion(int version)
{
    // Setting the current version again is accepted even while online, and raises no event.
    if (version == m_protocolVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change protocol version while online");
    if (!isSupportedVersion(version))
        throw stdext::exception(stdext::format("Protocol version %d not supported", version));
    // The version and the message modes are in place before the event, so a handler already works
    // with the new ones.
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
    // Replaces whatever scripts had switched before, so their own switches belong after this call,
    // for example in the event's handler. Setting the same version again returns earlier and keeps
    // them.
    m_features = defaultFeatures();
    m_clientVersion = version;
    g_lua.callGlobalField("g_game", "onClientVersionChange", version);
}

// Turns a feature number into a bit position, or throws. For example, -1 becomes 4294967295 and
// fails the range test like any number that is too large.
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
    // A lookup with find leaves the map as it is, where operator[] would insert an empty entry for
    // an unknown id.
    const auto it = m_containers.find(id);
    return it == m_containers.end() ? nullptr : it->second;
}

void Game::setContainer(int id, const ContainerPtr& container)
{
    m_containers[id] = container;
}

// Forgets the containers without calling their close handlers, unlike resetGameStates.
void Game::clearContainers()
{
    m_containers.clear();
}

int Game::s_connectionSilenceLimit = 5000;

Game::Game() : m_pingSendTime(stdext::micros()) {}

// The process exit may come after the dispatcher is gone: the events are
// only released here, never cancelled through it.
Game::~Game() = default;

// Runs before a login and at the end of a game. It leaves m_protocolGame alone, so closing the
// connection remains the caller's task.
void Game::resetGameStates()
{
    // Cleared before the containers close, so their handlers already see the game as offline.
    m_online = false;
    m_dead = false;
    m_serverBeat = 50;
    m_attackSequence = 0;
    m_ping = -1;
    m_safeFight = true;
    m_accountType = 0;
    m_fightMode = 1;
    m_chaseMode = 0;
    m_pvpMode = 0;

    m_followingCreature = nullptr;
    m_attackingCreature = nullptr;
    m_localPlayer = nullptr;

    m_unjustifiedPoints = UnjustifiedPoints();
    m_pingsSent = 0;
    m_pingsReceived = 0;
    m_velquorState = 0;

    // A close handler may touch the map; it walks a copy.
    const auto containers = m_containers;
    for (const auto& [id, container] : containers)
        if (container)
            container->onClose();

    for (ScheduledEventPtr* event : {&m_pingEvent, &m_walkEvent, &m_checkConnectionEvent}) {
        if (*event) {
            (*event)->cancel();
            *event = nullptr;
        }
    }

    // Emptied after the close handlers have run, so they can still look up the other containers.
    m_containers.clear();
    m_vips.clear();
    m_gmActions.clear();
    g_map.setAwareRange(AwareRange{10, 13, 11, 12});
}

void Game::loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                      const std::string& worldHost, uint16 worldPort, const std::string& characterName,
                      const std::string& authenticatorToken, const std::string& sessionKey, uint16 loginExtraValue)
{
    // Both tests come before the reset, so a refused login leaves the present session untouched.
    if (m_protocolGame || isOnline())
        throw stdext::exception("Unable to login into a world while already online or logging.");
    if (m_protocolVersion == 0)
        throw stdext::exception("Must set a valid game protocol version before logging.");

    resetGameStates();

    const LocalPlayerPtr player(new LocalPlayer);
    player->setName(characterName);
    m_localPlayer = player;

    // A factory may return null; the plain protocol is then used.
    m_protocolGame = m_protocolGameFactory ? m_protocolGameFactory() : ProtocolGamePtr(new ProtocolGame);
    if (!m_protocolGame)
        m_protocolGame = ProtocolGamePtr(new ProtocolGame);
    // The names are set first: a connection that fails at once ends a
    // session that already knows its world.
    m_characterName = characterName;
    m_worldName = worldName;
    // A connection that fails at once may clear m_protocolGame while login is still running; this
    // pointer keeps the object alive until login returns.
    const ProtocolGamePtr protocol = m_protocolGame;
    protocol->login(account, password, worldHost, worldPort, characterName, authenticatorToken, sessionKey,
                    loginExtraValue);
}

void Game::dropProtocolGame()
{
    // Closed as it goes: a connection still trying holds its protocol, so
    // letting go of the pointer alone would keep both alive.
    dropProtocol();
}

void Game::dropProtocol()
{
    if (!m_protocolGame)
        return;
    // Held until disconnect returns: the protocol may be its own last owner.
    const ProtocolGamePtr protocol = m_protocolGame;
    // Cleared before disconnect, so a nested call from there finds nothing left to drop.
    m_protocolGame = nullptr;
    protocol->disconnect();
}

// Works in both states: the logout message goes out while the protocol still exists, a running
// game is ended with its events, and the connection is closed last.
void Game::cancelLogin()
{
    if (m_protocolGame)
        m_protocolGame->sendLogout();
    if (isOnline())
        processGameEnd();
    dropProtocol();
}

void Game::forceLogout()
{
    if (!isOnline())
        return;
    if (const LocalPlayerPtr player = localPlayer("forceLogout"))
        player->clearMapMarks();
    if (m_protocolGame)
        m_protocolGame->sendLogout();
    processGameEnd();
    dropProtocol();
}

// Unlike forceLogout, this leaves the game online and the protocol in place. The end comes through
// processConnectionError once the connection closes.
void Game::safeLogout()
{
    if (!isOnline())
        return;
    if (const LocalPlayerPtr player = localPlayer("safeLogout"))
        player->clearMapMarks();
    if (hasProtocol("safeLogout"))
        m_protocolGame->sendLogout();
}

void Game::ping()
{
    // Unequal counters mean that a ping is still unanswered, so one ping at most is under way.
    if (!m_protocolGame || !m_protocolGame->isConnected() || m_pingsSent != m_pingsReceived)
        return;
    // Only a ping that went out waits for an answer.
    if (!getFeature(Dvk::GameClientPing) && !getFeature(Dvk::GameExtendedClientPing))
        return;
    const ProtocolGamePtr protocol = m_protocolGame;
    if (!protocol->sendPing())
        return;
    ++m_pingsSent;
    m_pingSendTime = g_clock.micros();
}

// Without a protocol the answer is false, but a connection that is missing or not yet established
// counts as fine, so a slow login is not reported as failing. With the limit of 5000 ms, a silence
// of 4999 ms still passes and one of 5000 does not.
bool Game::isConnectionOk()
{
    if (!m_protocolGame)
        return false;
    const ConnectionPtr connection = m_protocolGame->getConnection();
    if (!connection || !connection->isConnected())
        return true;
    return stdext::millis() - connection->getActivityTime() < s_connectionSilenceLimit;
}

// The clock counts microseconds and the result is in milliseconds. With a last round trip of 40 ms
// and a ping sent 300 ms ago, this gives 300.
int Game::getPing()
{
    if (m_ping < 0)
        return -1;
    return static_cast<int>(std::max<ticks_t>(m_ping, (g_clock.micros() - m_pingSendTime) / 1000));
}

// Runs once a second during a game and raises the event when the state changes, not on each check;
// m_connectionFailWarned remembers what scripts were last told.
void Game::checkConnection()
{
    const bool ok = isConnectionOk();
    if (!ok && !m_connectionFailWarned) {
        m_connectionFailWarned = true;
        raise("onConnectionFailing", true);
    } else if (ok && m_connectionFailWarned) {
        m_connectionFailWarned = false;
        raise("onConnectionFailing", false);
    }
}

// Replaces a waiting ping, so there is one timer at a time. Each answer schedules the next ping
// through processPingBack.
void Game::schedulePing()
{
    if (m_pingEvent)
        m_pingEvent->cancel();
    m_pingEvent = g_dispatcher.scheduleEvent([this] { ping(); }, m_pingDelay);
}

void Game::processConnectionError(const boost::system::error_code& error)
{
    if (!m_protocolGame)
        return;
    // Held through the handlers: one may log in again, the old one must still close.
    const ProtocolGamePtr protocol = m_protocolGame;
    // End of file means that the server closed the connection, as it does after a logout; the
    // session ends without an error event.
    if (error != boost::asio::error::eof)
        raise("onConnectionError", error.message(), error.value());
    if (isOnline())
        processGameEnd();
    // A handler may have dropped this protocol and logged in again; the new one must stay.
    if (m_protocolGame == protocol)
        m_protocolGame = nullptr;
    protocol->disconnect();
}

void Game::processLogin()
{
    raise("onLogin");
}

void Game::processPendingGame(uint32 playerId)
{
    const LocalPlayerPtr player = localPlayer("processPendingGame");
    if (!player || !hasProtocol("processPendingGame"))
        return;
    player->setId(playerId);
    player->setPending(true);
    raise("onPendingGame");
    // Tested again because a handler of the event may have dropped the protocol.
    if (m_protocolGame)
        m_protocolGame->sendEnterGame();
}

void Game::processEnterGame()
{
    const LocalPlayerPtr player = localPlayer("processEnterGame");
    if (!player)
        return;
    player->setPending(false);
    raise("onEnterGame");
}

void Game::processGameStart()
{
    // A second start of the same game would start a second set of timers.
    if (isOnline()) {
        g_logger.error("processGameStart: the game has already started");
        return;
    }
    if (!localPlayer("processGameStart") || !hasProtocol("processGameStart"))
        return;
    // Set before the event, so that handlers find the game online.
    m_online = true;
    m_gameStartTime = g_clock.timeSinceEpochMs();
    const ProtocolGamePtr protocol = m_protocolGame;
    // Tells the server the modes held here, which resetGameStates set at login unless they have
    // changed since.
    protocol->sendChangeFightModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    raise("onGameStart");
    // A handler may have ended the session already.
    if (!isOnline())
        return;
    if (getFeature(Dvk::GameClientPing) || getFeature(Dvk::GameExtendedClientPing))
        schedulePing();
    if (m_checkConnectionEvent)
        m_checkConnectionEvent->cancel();
    m_checkConnectionEvent = g_dispatcher.cycleEvent([this] { checkConnection(); }, 1000);
}

// A replay has no server to answer, so no protocol is required, no modes are sent and no timers
// start.
void Game::processReplayGameStart()
{
    m_online = true;
    raise("onGameStart");
}

// Handlers of onGameEnd see the game offline but can still read the player, the containers and the
// names, as these are cleared after the event.
void Game::processGameEnd()
{
    m_online = false;
    raise("onGameEnd");
    // Withdraws a standing warning here, because the reset below cancels the timer that would
    // otherwise do it.
    if (m_connectionFailWarned) {
        m_connectionFailWarned = false;
        raise("onConnectionFailing", false);
    }
    resetGameStates();
    m_worldName.clear();
    m_characterName.clear();
    m_remoteViewCreatureId = 0;
    m_remoteView = false;
    // Item types outlive the session, so cooldowns left on them would show up in the next game.
    if (g_things.isDatLoaded()) {
        for (const ThingTypePtr& type : g_things.getThingTypes(ThingCategoryItem))
            if (type && type->getCooldownDuration() > 0)
                type->setCooldownDuration(0);
    }
    g_map.cleanDynamicThings();
}

void Game::processDeath(int deathType, int penalty)
{
    // Only the player of a game can die.
    const LocalPlayerPtr player = localPlayer("processDeath");
    if (!player)
        return;
    // Stays set until the next resetGameStates.
    m_dead = true;
    player->stopWalk();
    raise("onDeath", deathType, penalty);
}

void Game::processGMActions(const std::vector<uint8>& actions)
{
    m_gmActions = actions;
    raise("onGMActions", actions);
}

void Game::processPlayerModes(int fightMode, int chaseMode, bool safeFight, int pvpMode)
{
    // All four modes are stored before the first event, so a handler of one never reads an old
    // value of another.
    m_fightMode = fightMode;
    m_chaseMode = chaseMode;
    m_safeFight = safeFight;
    m_pvpMode = pvpMode;
    raise("onFightModeChange", fightMode);
    raise("onChaseModeChange", chaseMode);
    raise("onSafeFightChange", safeFight);
    raise("onPVPModeChange", pvpMode);
}

void Game::processPing()
{
    raise("onPing");
    // Tested after the event, as a handler may have closed the session.
    if (hasProtocol("processPing"))
        m_protocolGame->sendPingBack();
}

void Game::processPingBack()
{
    ++m_pingsReceived;
    // Equal counters mean that this answers the last ping sent. A round trip of 45,700
    // microseconds is stored as 45 ms.
    if (m_pingsReceived == m_pingsSent) {
        m_ping = (g_clock.micros() - m_pingSendTime) / 1000;
    } else {
        g_logger.error("got an invalid ping from server");
        // Pinging waits for the counters to pair; left apart they never would again.
        m_pingsReceived = m_pingsSent;
    }
    raise("onPingBack", static_cast<int>(m_ping));
    if (isOnline() && m_protocolGame)
        schedulePing();
}

void Game::processInventoryChange(int slot, const ItemPtr& item)
{
    const LocalPlayerPtr player = localPlayer("processInventoryChange");
    if (!player)
        return;
    if (item)
        item->setPosition(Position(0xFFFF, slot, 0));
    player->setInventoryItem(slot, item);
}

void Game::processWalkCancel(Dvk::Direction direction)
{
    const LocalPlayerPtr player = localPlayer("processWalkCancel");
    if (!player)
        return;
    player->cancelWalk(direction);
    player->resetWalkAnimationPhase();
}

void Game::processOpenOutfitWindow(const Outfit& currentOutfit,
                                   const std::vector<std::tuple<int, std::string, int>>& outfits,
                                   const std::vector<std::tuple<int, std::string>>& mounts)
{
    const CreaturePtr outfitCreature = Creature::create();
    outfitCreature->setDirection(Dvk::South);
    Outfit outfit = currentOutfit;
    // The preview wears the outfit without its mount, which gets a creature of its own below.
    outfit.setMount(0);
    outfitCreature->setOutfit(outfit);

    // Stays null when mounts are switched off; the event still passes it, so its arguments keep
    // their places.
    CreaturePtr mountCreature;
    if (getFeature(Dvk::GamePlayerMounts)) {
        mountCreature = Creature::create();
        mountCreature->setDirection(Dvk::South);
        Outfit mount;
        // The mount is shown as an outfit of its own; a negative mount number becomes 0.
        mount.setId(std::max(0, currentOutfit.getMount()));
        mountCreature->setOutfit(mount);
    }
    raise("onOpenOutfitWindow", outfitCreature, outfits, mountCreature, mounts);
}

void Game::processVipAdd(uint32 id, const std::string& name, uint32 status, const std::string& description, int iconId,
                         bool notifyLogin)
{
    // Adding an id that is already listed replaces its whole entry.
    m_vips[id] = VipEntry{name, status, description, iconId, notifyLogin};
    raise("onAddVip", id, name, status, description, iconId, notifyLogin);
}

void Game::processVipStateChange(uint32 id, uint32 status)
{
    m_vips[id].status = status;
    raise("onVipStateChange", id, status);
}

// With the feature on, raises the first letter of each word: "black knight" becomes "Black
// Knight". Without it the name comes back unchanged.
std::string Game::formatCreatureName(const std::string& name)
{
    std::string formatted = name;
    if (!getFeature(Dvk::GameFormatCreatureName) || formatted.empty())
        return formatted;
    for (std::size_t i = 0; i < formatted.size(); ++i) {
        if (i != 0 && formatted[i - 1] != ' ')
            continue;
        // Plain char may be signed, which would make bytes from 224 up negative and fail the test.
        // Lower and upper case lie 32 apart in both ranges: 97 becomes 65, and 233 becomes 201.
        const auto byte = static_cast<uint8>(formatted[i]);
        if ((byte >= 'a' && byte <= 'z') || byte >= 224)
            formatted[i] = static_cast<char>(byte - 32);
    }
    return formatted;
}

LocalPlayerPtr Game::localPlayer(const char* operation)
{
    // The field holds a general creature pointer, so the cast also rejects a creature that is not
    // a LocalPlayer; callers get null in both cases and must test for it.
    LocalPlayer* player = dynamic_cast<LocalPlayer*>(m_localPlayer.get());
    if (!player)
        g_logger.error(stdext::format("%s: no local player", operation));
    return LocalPlayerPtr(player);
}

bool Game::hasProtocol(const char* operation)
{
    if (!m_protocolGame)
        g_logger.error(stdext::format("%s: no game protocol", operation));
    return static_cast<bool>(m_protocolGame);
}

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

// Changes the client's own record and sends nothing to the server.
void Game::cancelAttackAndFollow()
{
    m_attackingCreature = nullptr;
    m_followingCreature = nullptr;
}
