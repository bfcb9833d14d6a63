#pragma once

#include "creature.h"

// A non-player character; the creature reader marks companions and cameras.
class Npc : public Creature
{
public:
    static CreaturePtr create() { return CreaturePtr(new Npc); }

    bool isNpc() override { return true; }
    void setQuillo(bool quillo) override { m_quillo = quillo; }
    void setCamera(bool camera) override { m_camera = camera; }
    bool isQuillo() override { return m_quillo; }
    bool isCamera() override { return m_camera; }

private:
    bool m_quillo = false;
    bool m_camera = false;
};
