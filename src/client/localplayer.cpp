/*
 * Handles refused steps and the inventory, where an empty slot is an absent key: setting a null
 * item erases the entry, so no null pointer is stored.
 */
#include "localplayer.h"
#include "item.h"

void LocalPlayer::cancelWalk(Dvk::Direction direction)
{
    stopWalk();
    if (direction >= Dvk::North && direction < Dvk::InvalidDirection)
        setDirection(direction);
}

void LocalPlayer::setInventoryItem(int slot, const ItemPtr& item)
{
    if (item)
        m_inventoryItems[slot] = item;
    else
        m_inventoryItems.erase(slot);
}

ItemPtr LocalPlayer::getInventoryItem(int slot) const
{
    const auto it = m_inventoryItems.find(slot);
    return it == m_inventoryItems.end() ? nullptr : it->second;
}
