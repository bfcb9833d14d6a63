#include "clienttesting.h"

#include <client/animator.h>
#include <framework/core/filestream.h>
#include <support/thrown.h>

#include <set>

using namespace appearance;

namespace {

std::string animatorBytes(bool async, int32 loops, int8 start, const std::vector<std::pair<uint32, uint32>>& phases)
{
    std::string bytes = u8(async ? 0 : 1) + u32(static_cast<uint32>(loops)) + u8(static_cast<uint8>(start));
    for (const auto& [minimum, maximum] : phases)
        bytes += u32(minimum) + u32(maximum);
    return bytes;
}

AnimatorPtr readAnimator(const std::string& bytes, int phases)
{
    FileStream fin("animator", bytes);
    AnimatorPtr animator(new Animator);
    animator->unserialize(phases, fin);
    return animator;
}

const std::vector<std::pair<uint32, uint32>> s_threeOf100 = {{100, 100}, {100, 100}, {100, 100}};

} // namespace

using AnimatorTest = ClientTest;

// Phases read every 100 ms from the reading on, with the complete flag last.
TEST_F(AnimatorTest, LoopCountsPlayTheirSequences)
{
    const struct
    {
        int loops;
        std::vector<int> phases;
        bool complete;
    } cases[] = {
        {2, {0, 1, 2, 0, 1, 2, 2, 2}, true},
        {1, {0, 1, 2, 2, 2, 2, 2, 2}, true},
        {0, {0, 1, 2, 0, 1, 2, 0, 1}, false},
        {-1, {0, 1, 2, 1, 0, 1, 2, 1}, false},
    };
    // Read at a multiple of the 300 ms cycle, a synchronous animator keeps
    // the same steps as the clock.
    for (bool async : {true, false}) {
        for (const auto& c : cases) {
            stepClockTo(1200);
            const AnimatorPtr animator = readAnimator(animatorBytes(async, c.loops, 0, s_threeOf100), 3);
            std::vector<int> seen;
            for (int step = 0; step < 8; ++step) {
                stepClockTo(1200 + step * 100);
                seen.push_back(animator->getPhase());
            }
            EXPECT_EQ(seen, c.phases) << "loops " << c.loops << " async " << async;
            EXPECT_EQ(animator->isComplete(), c.complete) << "loops " << c.loops << " async " << async;
            // A new start clears the loops and the end; a synchronous one
            // starts where the clock is (1900 ms lies in phase 1).
            animator->resetAnimationState();
            EXPECT_FALSE(animator->isComplete());
            EXPECT_EQ(animator->getPhase(), async ? 0 : 1);
        }
    }
}

TEST_F(AnimatorTest, APauseMovesOnePhaseAndOverrunsShortenTheNext)
{
    stepClockTo(0);
    const AnimatorPtr animator = readAnimator(animatorBytes(true, 0, 0, s_threeOf100), 3);
    stepClockTo(150); // 50 ms into phase 1, which has 50 left
    EXPECT_EQ(animator->getPhase(), 1);
    stepClockTo(199);
    EXPECT_EQ(animator->getPhase(), 1);
    stepClockTo(200);
    EXPECT_EQ(animator->getPhase(), 2);
    stepClockTo(5000); // far past both the current and the next phase
    EXPECT_EQ(animator->getPhase(), 0);
    stepClockTo(5001); // the moved-to phase had nothing left
    EXPECT_EQ(animator->getPhase(), 1);

    animator->resetAnimation();
    EXPECT_EQ(animator->getPhase(), 0);
    stepClockTo(5101);
    EXPECT_EQ(animator->getPhase(), 1);
}

TEST_F(AnimatorTest, SynchronousAnimatorsFollowTheClock)
{
    stepClockTo(1250);
    const AnimatorPtr first = readAnimator(animatorBytes(false, 0, 2, s_threeOf100), 3);
    const AnimatorPtr second = readAnimator(animatorBytes(false, 0, 1, s_threeOf100), 3);
    first->resetAnimation();
    second->resetAnimation();
    EXPECT_EQ(first->getPhase(), 0); // 1250 mod 300 lies in phase 0
    EXPECT_EQ(second->getPhase(), 0);
    stepClockTo(1300);
    EXPECT_EQ(first->getPhase(), 1);
    stepClockTo(1650); // overran by more than a phase: back to the clock's phase
    EXPECT_EQ(first->getPhase(), 1);
    EXPECT_EQ(second->getPhase(), 1);
    stepClockTo(1700);
    EXPECT_EQ(first->getPhase(), 2);
    second->calculateSynchronousPhase();
    EXPECT_EQ(second->getPhase(), 2);
}

TEST_F(AnimatorTest, RandomStartsAndDurationsStayInTheirRanges)
{
    std::set<int> starts;
    for (int i = 0; i < 200; ++i)
        starts.insert(readAnimator(animatorBytes(true, 0, -1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}), 4)->getPhase());
    EXPECT_EQ(starts, (std::set<int>{0, 1, 2, 3}));

    const AnimatorPtr animator = readAnimator(animatorBytes(true, 0, 0, {{100, 200}, {7, 7}}), 2);
    std::set<int> durations;
    for (int i = 0; i < 2000; ++i) {
        const int d = animator->getPhaseDuration(0);
        ASSERT_GE(d, 100);
        ASSERT_LE(d, 200);
        durations.insert(d);
    }
    EXPECT_TRUE(durations.count(100) && durations.count(200));
    EXPECT_EQ(animator->getPhaseDuration(1), 7);
}

TEST_F(AnimatorTest, DataNoAnimationCanRunOnIsRefused)
{
    const struct
    {
        std::string bytes;
        const char* error;
    } cases[] = {
        {animatorBytes(true, 0, 3, s_threeOf100), "invalid animator start phase 3 of 3 phases"},
        {animatorBytes(true, 0, -2, s_threeOf100), "invalid animator start phase -2 of 3 phases"},
        {animatorBytes(true, 0, 0, {{100, 100}, {200, 199}, {1, 1}}),
         "invalid animator phase 1: maximum 199 below minimum 200"},
        {animatorBytes(false, 0, 0, {{0, 0}, {0, 0}, {0, 0}}), "invalid synchronous animator: its phases last 0 ms"},
        {animatorBytes(true, 0, 0, {{100, 100}}), "in file 'animator': read failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownMessage([&] { readAnimator(c.bytes, 3); }), c.error);

    // Phases of 0 ms last 1 ms, so every later division has a divisor.
    const AnimatorPtr zero = readAnimator(animatorBytes(true, 0, 0, {{0, 0}, {0, 0}, {0, 0}}), 3);
    EXPECT_EQ(zero->getPhaseDuration(0), 1);
    const AnimatorPtr sync = readAnimator(animatorBytes(false, 0, 0, {{0, 0}, {0, 5}, {0, 0}}), 3);
    EXPECT_EQ(sync->getPhaseDurations()[0], std::make_pair(1, 1));
}
