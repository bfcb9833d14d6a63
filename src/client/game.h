#pragma once

#include "const.h"
#include "declarations.h"

#include <bitset>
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

    bool isOnline() const { return m_online; }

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
