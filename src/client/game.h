#pragma once

#include "const.h"
#include "declarations.h"

#include "gamevalues.h"
#include "outfit.h"

#include <framework/core/scheduledevent.h>
#include <framework/luaengine/luainterface.h>
#include <framework/util/direction.h>
#include <framework/util/position.h>

#include <boost/system/error_code.hpp>

#include <bitset>
#include <functional>
#include <tuple>
#include <map>
#include <set>
#include <string>
#include <vector>

// The game session. Scripts reach it as g_game; its Lua events are fields of
// that table.
class Game
{
public:
    Game();
    ~Game();

    // Signs in through the web API on the worker thread and returns at once;
    // the answer arrives as "onWebCharacterList" and "onWebProxyList", or as
    // "onWebAuthError". Each call is a sign-in of its own, answered in call order.
    void loginAuth(const std::string& login, const std::string& password);

    // --- The session -----------------------------------------------------
    // Back to the state of no session: no player, no creatures aimed at, no
    // containers, events or pings. The protocol, the versions and the
    // options are kept.
    void resetGameStates();

    // Creates the local player and the game protocol and starts connecting;
    // throws while a session exists or before a protocol version is set.
    void loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                    const std::string& worldHost, uint16 worldPort, const std::string& characterName,
                    const std::string& authenticatorToken, const std::string& sessionKey, uint16 loginExtraValue);
    // Leaves whatever the session is doing, logging or online.
    void cancelLogin();
    // The client's shut-down lets the protocol go without a word to the server.
    void dropProtocolGame();
    // Asks the server to log out and ends the session at once.
    void forceLogout();
    // Asks the server to log out; the session ends when the server closes.
    void safeLogout();
    void ping();
    // False when no read arrived for the silence limit (a test may shorten it).
    bool isConnectionOk();
    static void setConnectionSilenceLimit(int ms) { s_connectionSilenceLimit = ms; }
    // The last round trip, or the time since the last ping when that is
    // longer; -1 before the first answer.
    int getPing();

    void processConnectionError(const boost::system::error_code& error);
    void processLogin();
    void processPendingGame(uint32 playerId);
    void processEnterGame();
    void processGameStart();
    void processReplayGameStart();
    void processGameEnd();
    void processDeath(int deathType, int penalty);
    void processGMActions(const std::vector<uint8>& actions);
    void processPlayerModes(int fightMode, int chaseMode, bool safeFight, int pvpMode);
    void processPing();
    void processPingBack();
    void processInventoryChange(int slot, const ItemPtr& item);
    void processWalkCancel(Dvk::Direction direction);
    void processOpenOutfitWindow(const Outfit& currentOutfit,
                                 const std::vector<std::tuple<int, std::string, int>>& outfits,
                                 const std::vector<std::tuple<int, std::string>>& mounts);
    void processVipAdd(uint32 id, const std::string& name, uint32 status, const std::string& description, int iconId,
                       bool notifyLogin);
    void processVipStateChange(uint32 id, uint32 status);
    std::string formatCreatureName(const std::string& name);

    // Server messages that only tell the scripts: each raises its event with
    // the values the parser read, in the order it read them.
    template<typename... T> void processUpdateNeeded(const T&... args) { raise("onUpdateNeeded", args...); }
    template<typename... T> void processLoginError(const T&... args) { raise("onLoginError", args...); }
    template<typename... T> void processLoginAdvice(const T&... args) { raise("onLoginAdvice", args...); }
    template<typename... T> void processLoginWait(const T&... args) { raise("onLoginWait", args...); }
    template<typename... T> void processLoginToken(const T&... args) { raise("onLoginToken", args...); }
    template<typename... T> void processPlayerHelpers(const T&... args) { raise("onPlayerHelpersUpdate", args...); }
    template<typename... T> void processTextMessage(const T&... args) { raise("onTextMessage", args...); }
    template<typename... T> void processAutoLootMessage(const T&... args) { raise("onAutoLootMessage", args...); }
    template<typename... T> void processTalk(const T&... args) { raise("onTalk", args...); }
    template<typename... T> void processGuildStashHistory(const T&... args) { raise("onGuildStashHistory", args...); }
    template<typename... T> void processChannelList(const T&... args) { raise("onChannelList", args...); }
    template<typename... T> void processOpenChannel(const T&... args) { raise("onOpenChannel", args...); }
    template<typename... T> void processOpenPrivateChannel(const T&... args) { raise("onOpenPrivateChannel", args...); }
    template<typename... T> void processOpenOwnPrivateChannel(const T&... args)
    {
        raise("onOpenOwnPrivateChannel", args...);
    }
    template<typename... T> void processCloseChannel(const T&... args) { raise("onCloseChannel", args...); }
    template<typename... T> void processRuleViolationChannel(const T&... args)
    {
        raise("onRuleViolationChannel", args...);
    }
    template<typename... T> void processRuleViolationRemove(const T&... args)
    {
        raise("onRuleViolationRemove", args...);
    }
    template<typename... T> void processRuleViolationCancel(const T&... args)
    {
        raise("onRuleViolationCancel", args...);
    }
    void processRuleViolationLock() { raise("onRuleViolationLock"); }
    template<typename... T> void processTutorialHint(const T&... args) { raise("onTutorialHint", args...); }
    template<typename... T> void processAddAutomapFlag(const T&... args) { raise("onAddAutomapFlag", args...); }
    template<typename... T> void processRemoveAutomapFlag(const T&... args) { raise("onRemoveAutomapFlag", args...); }
    template<typename... T> void processOpenNpcTrade(const T&... args) { raise("onOpenNpcTrade", args...); }
    template<typename... T> void processPlayerGoods(const T&... args) { raise("onPlayerGoods", args...); }
    void processCloseNpcTrade() { raise("onCloseNpcTrade"); }
    template<typename... T> void processOwnTrade(const T&... args) { raise("onOwnTrade", args...); }
    template<typename... T> void processCounterTrade(const T&... args) { raise("onCounterTrade", args...); }
    void processCloseTrade() { raise("onCloseTrade"); }
    template<typename... T> void processEditText(const T&... args) { raise("onEditText", args...); }
    template<typename... T> void processEditList(const T&... args) { raise("onEditList", args...); }
    void processMirraLogOpen() { raise("onMirraLogOpen"); }
    template<typename... T> void processMirraLog(const T&... args) { raise("onMirraLog", args...); }
    template<typename... T> void processModalDialog(const T&... args) { raise("onModalDialog", args...); }
    template<typename... T> void processDailyTasksWindow(const T&... args) { raise("onDailyTasksWindow", args...); }
    template<typename... T> void processQuilloWindow(const T&... args) { raise("onQuilloWindow", args...); }
    void processCloseNpcSellWindow() { raise("onCloseNpcSellWindow"); }
    template<typename... T> void processNpcSellWindow(const T&... args) { raise("onNpcSellWindow", args...); }
    void processRemoveNpcDialog() { raise("onRemoveNpcDialog"); }
    template<typename... T> void processNpcDialog(const T&... args) { raise("onNpcDialog", args...); }

    bool isOnline() const { return m_online; }
    // A game protocol exists and the game has not started.
    bool isLogging() const { return !m_online && m_protocolGame; }
    bool isDead() const { return m_dead; }
    bool isInCutScene() const { return m_inCutScene; }
    void setInCutScene(bool on) { m_inCutScene = on; }
    const ProtocolGamePtr& getProtocolGame() const { return m_protocolGame; }
    const std::string& getCharacterName() const { return m_characterName; }
    const std::string& getWorldName() const { return m_worldName; }
    ticks_t getGameStartTime() const { return m_gameStartTime; }
    int getFightMode() const { return m_fightMode; }
    int getChaseMode() const { return m_chaseMode; }
    bool isSafeFight() const { return m_safeFight; }
    int getPVPMode() const { return m_pvpMode; }
    const std::vector<uint8>& getGMActions() const { return m_gmActions; }
    const UnjustifiedPoints& getUnjustifiedPoints() const { return m_unjustifiedPoints; }
    int getPingDelay() const { return m_pingDelay; }
    void setPingDelay(int delay) { m_pingDelay = delay; }
    bool isRemoteView() const { return m_remoteView; }
    void setWorldPvpMode(int mode) { m_worldPvpMode = mode; }
    int getWorldPvpMode() const { return m_worldPvpMode; }
    void setAccountType(uint8 type) { m_accountType = type; }
    uint8 getAccountType() const { return m_accountType; }

    // A script's own session object may stand in for the game protocol the
    // login creates (tests, replays).
    void setProtocolGameFactory(std::function<ProtocolGamePtr()> factory)
    {
        m_protocolGameFactory = std::move(factory);
    }

    struct VipEntry
    {
        std::string name;
        uint32 status = 0;
        std::string description;
        int iconId = 0;
        bool notifyLogin = false;
    };
    const std::map<uint32, VipEntry>& getVips() const { return m_vips; }

    // The protocol version goes into the login packets and picks the message
    // modes; the client version decides the data and message formats. Both are
    // 0 or 740 to 1090 and change only while offline; a change raises
    // "onProtocolVersionChange" or "onClientVersionChange" on g_game.
    void setProtocolVersion(int version);
    int getProtocolVersion() const { return m_protocolVersion; }
    // A new client version also resets the features to the default set.
    void setClientVersion(int version);
    int getClientVersion() const { return m_clientVersion; }

    // Features are numbered 0 to 100; any other number throws std::out_of_range.
    bool getFeature(int feature) const { return m_features.test(checkedFeature(feature)); }
    void enableFeature(int feature) { m_features.set(checkedFeature(feature)); }
    void disableFeature(int feature) { m_features.reset(checkedFeature(feature)); }
    void setFeature(int feature, bool on) { m_features.set(checkedFeature(feature), on); }

    // The operating-system code of the login packets: the custom one when set
    // (0 or more), else the code of the system the program runs on.
    int getOs() const;
    void setCustomOs(int code) { m_customOs = code; }
    void setClientSignature(const std::string& signature) { m_clientSignature = signature; }
    const std::string& getClientSignature() const { return m_clientSignature; }
    void setLanguage(int language) { m_language = language; }
    int getLanguage() const { return m_language; }

    // The player this client plays; none outside a session.
    const CreaturePtr& getLocalPlayer() const { return m_localPlayer; }
    void setLocalPlayer(const CreaturePtr& player);

    // What the login message and the fight actions leave for the world model
    // to read; the session fills them.
    void setServerBeat(int beat) { m_serverBeat = beat; }
    int getServerBeat() const { return m_serverBeat; }
    void setLevelLimit(int limit) { m_levelLimit = limit; }
    int getLevelLimit() const { return m_levelLimit; }
    void setAttackingCreature(const CreaturePtr& creature);
    const CreaturePtr& getAttackingCreature() const { return m_attackingCreature; }
    void setFollowingCreature(const CreaturePtr& creature);
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    // Stops attacking and following.
    void cancelAttackAndFollow();
    // Monsters of these names carry the quest mark.
    void setMarkedQuestMonsters(const std::vector<std::string>& names)
    {
        m_markedQuestMonsters = std::set<std::string>(names.begin(), names.end());
    }
    bool isMarkedQuestMonster(const std::string& name) const { return m_markedQuestMonsters.contains(name); }

    // The open containers by id; an id without one answers none.
    ContainerPtr getContainer(int id);
    void setContainer(int id, const ContainerPtr& container);
    void clearContainers();

private:
    static std::size_t checkedFeature(int feature);
    template<typename... T> void raise(const std::string& event, const T&... args)
    {
        g_lua.callGlobalField("g_game", event, args...);
    }
    // The local player when one exists, with the operation's name logged when not.
    LocalPlayerPtr localPlayer(const char* operation);
    bool hasProtocol(const char* operation);
    void checkConnection();
    void schedulePing();
    void dropProtocol();

    static int s_connectionSilenceLimit;

    ProtocolGamePtr m_protocolGame;
    std::function<ProtocolGamePtr()> m_protocolGameFactory;
    ScheduledEventPtr m_pingEvent;
    ScheduledEventPtr m_walkEvent;
    ScheduledEventPtr m_checkConnectionEvent;
    std::map<uint32, VipEntry> m_vips;
    std::vector<uint8> m_gmActions;
    UnjustifiedPoints m_unjustifiedPoints;
    std::string m_characterName;
    std::string m_worldName;
    ticks_t m_gameStartTime = 0;
    ticks_t m_pingSendTime;
    ticks_t m_ping = -1;
    int m_pingsSent = 0;
    int m_pingsReceived = 0;
    int m_pingDelay = 1000;
    int m_worldPvpMode = 1;
    int m_fightMode = 2;
    int m_chaseMode = 0;
    int m_pvpMode = 0;
    uint32 m_attackSequence = 0;
    uint32 m_remoteViewCreatureId = 0;
    uint8 m_accountType = 0;
    uint8 m_velquorState = 0;
    bool m_safeFight = true;
    bool m_dead = false;
    bool m_inCutScene = false;
    bool m_connectionFailWarned = false;
    bool m_remoteView = false;

    std::map<int, ContainerPtr> m_containers;
    CreaturePtr m_localPlayer;
    CreaturePtr m_attackingCreature;
    CreaturePtr m_followingCreature;
    std::set<std::string> m_markedQuestMonsters;
    int m_serverBeat = 50;
    int m_levelLimit = 45;
    std::bitset<Dvk::LastGameFeature> m_features;
    int m_protocolVersion = 0;
    int m_clientVersion = 0;
    int m_customOs = -1;
    int m_language = 1;
    std::string m_clientSignature;
    bool m_online = false;
};

extern Game g_game;
