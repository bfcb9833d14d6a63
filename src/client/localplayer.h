#pragma once

#include "player.h"

#include <framework/util/direction.h>

#include <map>

// The character this client plays. The session creates it at the world login
// and drops it at the game end; the walking, skills and inventory it shows to
// scripts grow here.
class LocalPlayer : public Player
{
public:
    bool isLocalPlayer() override { return true; }

    // Between the server's pending-game message and its enter-game message.
    bool isPending() const { return m_pending; }
    void setPending(bool pending) { m_pending = pending; }

    // The server refused a step: the walk stops and the player faces the
    // direction the server gives, when it is a valid one.
    void cancelWalk(Dvk::Direction direction = Dvk::InvalidDirection);
    // Leaves the walk animation at its standing frame.
    void resetWalkAnimationPhase() { m_walkAnimationPhase = 0; }
    // The marks the player's walking left on the map; none are kept yet.
    void clearMapMarks() {}

    // The item in an inventory slot; none when the slot is empty.
    void setInventoryItem(int slot, const ItemPtr& item);
    ItemPtr getInventoryItem(int slot) const;

private:
    std::map<int, ItemPtr> m_inventoryItems;
    bool m_pending = false;
};
