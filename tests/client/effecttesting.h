#pragma once

#include "clienttesting.h"

#include <client/map.h>
#include <framework/core/clock.h>

// Effect and missile types of our own data file, with animations (feature
// 59), and a test clock that starts well after anything earlier tests left
// scheduled.
namespace effecttesting {

enum : uint16 {
    Still = 1,       // one phase
    Opaque = 2,      // one phase, an id the opaque list holds
    FourPhases = 5,  // 4 phases of 100 ms, 3 x 2 patterns
    SixPhases = 6,   // 6 phases of 100 ms
    SlowPhases = 7,  // 3 phases of 500 ms
    ZeroPhases = 10, // 4 phases of 0 ms
    Slowed = 33,     // 4 phases of 100 ms
    EffectCount = 40
};
enum : uint16 { Arrow = 1, SpinningArrow = 2, MissileCount = 2 };

// Sprite 1 red, 2 green, 3 blue, 4 white: each pattern of the patterned
// types has its own sprite, so pixels tell them apart.
appearance::Dat effectThings();
appearance::Spr effectSprites();
appearance::Layout effectLayout();

class EffectTest : public ClientFilesTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Milliseconds since the test began.
    void stepTo(ticks_t ms) { stepClockTo(m_start + ms); }
    ticks_t m_start = 0;
};

// The same with graphics and the sprites loaded, for the drawing tests.
class EffectDrawTest : public ClientThingsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    void stepTo(ticks_t ms) { stepClockTo(m_start + ms); }
    // The grid font of the text tests under the names the texts ask for,
    // and the two arrow pictures: 16 x 16, red down, green up.
    void loadTextFiles();
    ticks_t m_start = 0;
};

} // namespace effecttesting
