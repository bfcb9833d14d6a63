#pragma once

// The script classes of creatures: Creature and the kinds Player, Npc and
// Monster, which carry no functions of their own.
void registerCreatureBindings();
