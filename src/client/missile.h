#pragma once

#include "thing.h"

// A projectile in flight between two positions; the map keeps it per floor,
// never on a tile.
class Missile : public Thing
{
public:
    void setId(uint32 id) override { m_id = id; }
    uint32 getId() override { return m_id; }
    bool isMissile() override { return true; }

private:
    uint32 m_id = 0;
};
