/*
 * Reads a frame group's timing and steps through its phases by the clock. unserialize checks the
 * data and sets the first phase; after that no timer runs, and getPhase catches up when it is
 * asked. m_phaseDuration is the time the current phase still has, counted from m_lastPhaseTicks,
 * so the two must change together. A synchronous animator that has fallen too far behind is placed
 * anew by calculateSynchronousPhase.
 */
#include "animator.h"

#include <framework/core/clock.h>
#include <framework/core/bytereader.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>
#include <framework/stdext/math.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// Durations are milliseconds in a uint32; the clock arithmetic works in int.
int clampDuration(uint32 ms)
{
    // A stored 0 becomes 1, and 4294967295 becomes 2147483647.
    return static_cast<int>(std::clamp<uint32>(ms, 1, std::numeric_limits<int>::max()));
}

} // namespace

void Animator::unserialize(int animationPhases, FileStream& fin)
{
    ByteReader::readStream(fin, [&](ByteReader& reader) { unserialize(animationPhases, reader); });
}

void Animator::unserialize(int animationPhases, ByteReader& fin)
{
    if (animationPhases < 1 || animationPhases > 255)
        throw stdext::exception(stdext::format("invalid animation phase count %d", animationPhases));
    m_animationPhases = animationPhases;
    const uint8* head = fin.take(6);
    m_async = head[0] == 0;
    m_loopCount = static_cast<int32>(stdext::readLE32(head + 1));
    m_startPhase = static_cast<int8>(head[5]);
    if (m_startPhase < -1 || m_startPhase >= animationPhases)
        throw stdext::exception(
            stdext::format("invalid animator start phase %d of %d phases", m_startPhase, animationPhases));

    // Sums the maxima as read, before clamping, or phases of 0 ms would count as 1 and pass the
    // check below. 64 bits hold 255 uint32 values without wrapping.
    uint64 total = 0;
    m_phaseDurations = stdext::arena_array<std::pair<int, int>>(animationPhases, [&](std::size_t i) {
        const uint8* phase = fin.take(8);
        const uint32 minimum = stdext::readLE32(phase);
        const uint32 maximum = stdext::readLE32(phase + 4);
        if (maximum < minimum)
            throw stdext::exception(
                stdext::format("invalid animator phase %d: maximum %u below minimum %u", i, maximum, minimum));
        total += maximum;
        return std::make_pair(clampDuration(minimum), clampDuration(maximum));
    });
    if (!m_async && total == 0)
        throw stdext::exception("invalid synchronous animator: its phases last 0 ms");

    // A start phase of -1 picks one at random. The durations must be stored by now, as
    // getPhaseDuration reads them.
    m_phase = m_startPhase >= 0 ? m_startPhase : stdext::random_range(0, animationPhases - 1);
    m_phaseDuration = getPhaseDuration(m_phase);
    m_lastPhaseTicks = g_clock.millis();
    m_currentLoop = 0;
    m_isGoingBack = false;
    m_isComplete = false;
}

int Animator::getPhaseDuration(int phase) const
{
    if (phase < 0 || static_cast<std::size_t>(phase) >= m_phaseDurations.size())
        throw std::out_of_range(stdext::format("animator phase %d of %d", phase, m_phaseDurations.size()));
    const auto& [minimum, maximum] = m_phaseDurations[phase];
    return minimum == maximum ? minimum : stdext::random_range(minimum, maximum);
}

void Animator::setPhase(int phase)
{
    m_phase = phase;
    m_isComplete = false;
    m_lastPhaseTicks = g_clock.millis();
    m_phaseDuration = getPhaseDuration(phase);
    m_currentLoop = 0;
}

void Animator::resetAnimation()
{
    if (m_phase == 0)
        return;
    if (!m_async) {
        calculateSynchronousPhase();
        return;
    }
    setPhase(0);
}

void Animator::resetAnimationState()
{
    // Cleared here because resetAnimation returns early at phase 0, and its synchronous path
    // leaves these fields alone.
    m_isComplete = false;
    m_isGoingBack = false;
    m_currentLoop = 0;
    resetAnimation();
}

int Animator::getPhase()
{
    const ticks_t now = g_clock.millis();
    // Several things may ask within one clock tick; only the first call may advance the phase.
    if (now == m_lastPhaseTicks || m_isComplete)
        return m_phase;

    const ticks_t elapsed = now - m_lastPhaseTicks;
    if (elapsed < m_phaseDuration) {
        m_phaseDuration -= static_cast<int>(elapsed);
        m_lastPhaseTicks = now;
        return m_phase;
    }

    int next;
    // A negative count runs back and forth: three phases show 0, 1, 2, 1, 0, 1.
    if (m_loopCount < 0) {
        int step = m_isGoingBack ? -1 : 1;
        if (m_phase + step < 0 || m_phase + step >= m_animationPhases) {
            m_isGoingBack = !m_isGoingBack;
            step = -step;
        }
        next = m_phase + step;
    } else {
        next = m_phase + 1;
        if (next >= m_animationPhases) {
            // 0 repeats for ever; a count of 2 over three phases shows 0, 1, 2, 0, 1, 2 and then
            // rests on 2.
            if (m_loopCount == 0) {
                next = 0;
            } else if (m_currentLoop < m_loopCount - 1) {
                ++m_currentLoop;
                next = 0;
            } else {
                next = m_phase;
            }
        }
    }

    if (next == m_phase) {
        m_isComplete = true;
        m_lastPhaseTicks = now;
        return m_phase;
    }

    // The next phase is shortened by the time the old one overran.
    const ticks_t duration = getPhaseDuration(next) - (elapsed - m_phaseDuration);
    // Negative when the overrun outlasts the whole next phase: 100 ms left, 350 elapsed and a next
    // phase of 200 give -50. An asynchronous animator still enters that phase, with 0 ms left, and
    // moves on at a later tick.
    if (duration < 0 && !m_async) {
        calculateSynchronousPhase();
    } else {
        m_phase = next;
        m_phaseDuration = static_cast<int>(std::max<ticks_t>(duration, 0));
    }
    m_lastPhaseTicks = now;
    return m_phase;
}

void Animator::calculateSynchronousPhase()
{
    const ticks_t now = g_clock.millis();
    ticks_t total = 0;
    for (int i = 0; i < m_animationPhases; ++i)
        total += getPhaseDuration(i);
    // Read data never sums to 0; an animator that was never read has no phases.
    if (total > 0) {
        // With phases of 100, 200 and 300 ms, a clock of 1000 gives t = 400, which falls in phase
        // 2 (300 to 600) with 200 ms left.
        const ticks_t t = now % total;
        ticks_t start = 0;
        for (int i = 0; i < m_animationPhases; ++i) {
            const int duration = getPhaseDuration(i);
            if (t >= start && t < start + duration) {
                m_phase = i;
                m_phaseDuration = static_cast<int>(start + duration - t);
                break;
            }
            start += duration;
        }
    }
    m_lastPhaseTicks = now;
}
