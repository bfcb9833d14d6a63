#pragma once

#include "declarations.h"

#include <framework/stdext/arena.h>
#include <framework/stdext/shared_object.h>
#include <framework/stdext/types.h>

#include <span>
#include <utility>

class ByteReader;
class FileStream;

// The phase a frame group shows, from the program clock (g_clock's millis).
// One animator serves every thing of its type, so all show the same phase.
// An asynchronous animator runs from its last reset; a synchronous one takes
// its phase from the clock itself, so all types with the same durations keep
// in step.
class Animator : public stdext::shared_object, public stdext::arena_object<Animator>
{
public:
    // Reads the animator data of a frame group with that many phases (2 to
    // 255). Data no animation can run on is refused with stdext::exception:
    // a start phase outside -1..phases-1, a maximum below its minimum, or a
    // synchronous animator whose phases last 0 ms in all. Durations below
    // 1 ms count as 1 ms, so a phase always ends.
    void unserialize(int animationPhases, ByteReader& fin);
    // The same from the stream's position, which moves past what was read.
    void unserialize(int animationPhases, FileStream& fin);

    // Advances at most one phase to the current clock and returns the phase.
    int getPhase();
    // The minimum, or a value drawn anew from minimum to maximum.
    int getPhaseDuration(int phase) const;
    void resetAnimation();
    void resetAnimationState();
    void calculateSynchronousPhase();

    int getAnimationPhases() const { return m_animationPhases; }
    int getStartPhase() const { return m_startPhase; }
    int getLoopCount() const { return m_loopCount; }
    bool isAsync() const { return m_async; }
    bool isComplete() const { return m_isComplete; }
    std::span<const std::pair<int, int>> getPhaseDurations() const { return m_phaseDurations.span(); }

private:
    void setPhase(int phase);

    int m_animationPhases = 0;
    int m_startPhase = 0;
    int m_loopCount = 0;
    bool m_async = false;
    stdext::arena_array<std::pair<int, int>> m_phaseDurations;

    int m_phase = 0;
    int m_phaseDuration = 0;
    int m_currentLoop = 0;
    bool m_isGoingBack = false;
    bool m_isComplete = false;
    ticks_t m_lastPhaseTicks = 0;
};
