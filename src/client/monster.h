/*
 * A creature that differs only in answering true to isMonster.
 */
#pragma once

#include "creature.h"

class Monster : public Creature
{
public:
    static CreaturePtr create() { return CreaturePtr(new Monster); }

    bool isMonster() override { return true; }
};
