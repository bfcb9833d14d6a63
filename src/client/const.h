#pragma once

#include <framework/stdext/types.h>

// Enumerations of the game. Their values travel in data files, in the game
// protocol and to scripts as plain numbers, so they never change.

// The four tables of thing types, in the order the item-type data file and
// every table keyed by category keep them.
enum ThingCategory : uint8 {
    ThingCategoryItem = 0,
    ThingCategoryCreature,
    ThingCategoryEffect,
    ThingCategoryMissile,
    ThingInvalidCategory,
    ThingLastCategory = ThingInvalidCategory
};

enum FrameGroupType : uint8 { FrameGroupIdle = 0, FrameGroupMoving, FrameGroupTypeCount };

// Attribute codes of a thing type as stored, after the per-version mapping of
// the codes read from the data file. Codes 35 to 251 are flags without a name.
enum ThingAttr : uint8 {
    ThingAttrGround = 0,
    ThingAttrGroundBorder = 1,
    ThingAttrOnBottom = 2,
    ThingAttrOnTop = 3,
    ThingAttrContainer = 4,
    ThingAttrStackable = 5,
    ThingAttrForceUse = 6,
    ThingAttrMultiUse = 7,
    ThingAttrWritable = 8,
    ThingAttrWritableOnce = 9,
    ThingAttrFluidContainer = 10,
    ThingAttrSplash = 11,
    ThingAttrNotWalkable = 12,
    ThingAttrNotMoveable = 13,
    ThingAttrBlockProjectile = 14,
    ThingAttrNotPathable = 15,
    ThingAttrPickupable = 16,
    ThingAttrHangable = 17,
    ThingAttrHookSouth = 18,
    ThingAttrHookEast = 19,
    ThingAttrRotateable = 20,
    ThingAttrLight = 21,
    ThingAttrDontHide = 22,
    ThingAttrTranslucent = 23,
    ThingAttrDisplacement = 24,
    ThingAttrElevation = 25,
    ThingAttrLyingCorpse = 26,
    ThingAttrAnimateAlways = 27,
    ThingAttrMinimapColor = 28,
    ThingAttrLensHelp = 29,
    ThingAttrFullGround = 30,
    ThingAttrIgnoreLook = 31,
    ThingAttrCloth = 32,
    ThingAttrMarket = 33,
    // The one unnamed attribute with a payload (a uint16).
    ThingAttrValue = 34,
    // Set from the overrides file only; a 101 in the data file is a plain flag.
    ThingAttrNotPreWalkable = 101,
    // Produced by the version mapping only.
    ThingAttrVersionFlag252 = 252,
    ThingAttrVersionFlag253 = 253,
    ThingAttrChargeable = 254,
    ThingLastAttr = 255
};

namespace Dvk {

// The numbered switches of the wire and data formats that scripts choose per
// server. Only the numbers the client tests have names; the rest of 0 to 100
// are free for scripts and change nothing here.
enum GameFeature : uint8 {
    GameProtocolChecksum = 1,
    GameAccountNames = 2,
    GameChallengeOnLogin = 3,
    GameDeathPenalty = 4,
    GameNameOnNpcTrade = 5,
    GameFreeCapacityU32 = 6,
    GameExperienceU64 = 7,
    GameTotalCapacity = 8,
    GameSkillsBase = 9,
    GamePlayerRegenerationTime = 10,
    GameChannelPlayerList = 11,
    GamePlayerMounts = 12,
    GameCreatureEmblems = 14,
    GameSpritesU32 = 18,
    GameOfflineTrainingTime = 20,
    GameFormatCreatureName = 22,
    GameClientPing = 24,
    GameExtendedClientPing = 25,
    GameSkillsU16 = 29,
    GameChangeMapAwareRange = 30,
    GameMapMovePosition = 31,
    GameAttackSeq = 32,
    GameDiagonalAnimatedText = 34,
    GameLoginPending = 35,
    GameDoubledSpeed = 36,
    GameMinimapRemove = 38,
    GameContainerPagination = 40,
    GameCreatureMarks = 41,
    GameLooktypeU16 = 42,
    GamePlayerAddons = 44,
    GameMessageStatements = 45,
    GameMessageLevel = 46,
    GameFluidTable = 47,
    GameNewOutfitProtocol = 49,
    GamePVPMode = 50,
    GameWritableDate = 51,
    GameAdditionalVipInfo = 52,
    GameBaseSkillU16 = 53,
    GameCreatureIcons = 54,
    GameHideNpcNames = 55,
    GameSpritesAlphaChannel = 56,
    GamePremiumExpiration = 57,
    GameBrowseField = 58,
    GameItemAnimations = 59,
    GameGraphicsInfo = 60,
    GameMessageSizeCheck = 61,
    GameLoginZeroByte = 62,
    GameLoginPacketEncryption = 63,
    GameClientVersion = 64,
    GameContentRevision = 65,
    GameExperienceBonus = 66,
    GameAuthenticator = 67,
    GameUnjustifiedPoints = 68,
    GameSessionKey = 69,
    GameDeathType = 70,
    GameCreatureFrameGroups = 71,
    GameKeepUnawareTiles = 72,
    LastGameFeature = 101
};

// The client's kinds of chat and game text. The server's bytes differ; the
// message-mode map translates between the two.
enum MessageMode : uint8 {
    MessageNone = 0,
    MessageSay = 1,
    MessageWhisper = 2,
    MessageYell = 3,
    MessagePrivateFrom = 4,
    MessagePrivateTo = 5,
    MessageChannelManagement = 6,
    MessageChannel = 7,
    MessageChannelHighlight = 8,
    MessageSpell = 9,
    MessageNpcFrom = 10,
    MessageNpcTo = 11,
    MessageGamemasterBroadcast = 12,
    MessageGamemasterChannel = 13,
    MessageGamemasterPrivateFrom = 14,
    MessageGamemasterPrivateTo = 15,
    MessageDamageDealt = 21,
    MessageDamageReceived = 22,
    MessageHeal = 23,
    MessageExp = 24,
    MessageDamageOthers = 25,
    MessageHealOthers = 26,
    MessageExpOthers = 27,
    MessageGuild = 31,
    MessagePartyManagement = 32,
    MessageParty = 33,
    MessageBarkLow = 34,
    MessageBarkLoud = 35,
    MessageRVRChannel = 46,
    MessageRVRAnswer = 47,
    MessageRVRContinue = 48,
    MessageSpecial = 99,
    MessageAdvanceSkill = 102,
    MessageInvalid = 255
};

} // namespace Dvk
