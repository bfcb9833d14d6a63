#pragma once

#include "creature.h"

// Another player's character (and, through LocalPlayer, the player's own).
class Player : public Creature
{
public:
    static CreaturePtr create() { return CreaturePtr(new Player); }

    bool isPlayer() override { return true; }
};
