/*
 * Exercises the intrusive reference count of shared_object and the pointer type that drives it.
 * Tracked objects add to a counter when destroyed, so the tests can compare the use count with the
 * actual lifetime through copies, moves, casts, self-assignment and use as container keys. A final
 * test lets eight threads drop their references together, with a barrier separating the filling,
 * releasing and checking of each round.
 */
#include <framework/stdext/shared_object.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <map>
#include <memory>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// Reports its destruction through a counter owned by the test, which must outlive the object.
class Tracked : public stdext::shared_object
{
public:
    explicit Tracked(int* destroyed) : m_destroyed(destroyed) {}
    ~Tracked() override { ++*m_destroyed; }

    // An owning link, so destroying one object can release the whole chain behind it.
    stdext::shared_object_ptr<Tracked> next;

private:
    int* m_destroyed;
};
typedef stdext::shared_object_ptr<Tracked> TrackedPtr;

class Derived : public Tracked
{
public:
    using Tracked::Tracked;
};

} // namespace

TEST(SharedObject, CountFollowsPointers)
{
    int destroyed = 0;
    auto* raw = new Tracked(&destroyed);
    // A new object has no owner yet; the first pointer raises the count to 1.
    EXPECT_EQ(raw->ref_count(), 0);
    {
        TrackedPtr a(raw);
        EXPECT_EQ(a.use_count(), 1);
        TrackedPtr b(a);
        EXPECT_EQ(a.use_count(), 2);
        // Moving hands the reference over, so the count stays at 2 and b is left empty.
        TrackedPtr c(std::move(b));
        EXPECT_FALSE(b);
        EXPECT_EQ(c.use_count(), 2);
        // A pointer made from inside the object shares the same count, because the count lives in
        // the object.
        auto self = raw->selfPointer();
        EXPECT_EQ(a.use_count(), 3);
        EXPECT_EQ(self.get(), static_cast<stdext::shared_object*>(raw));
        c.reset();
        EXPECT_FALSE(c);
        EXPECT_EQ(a.use_count(), 2);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedObject, CopyingAnObjectStartsAFreshCount)
{
    int destroyed = 0;
    TrackedPtr a(new Tracked(&destroyed));
    // The copy takes over the fields but must not take over the count. Had it started at 1, b
    // would have raised it to 2 and the reset below would never destroy it.
    TrackedPtr b(new Tracked(*a));
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 1);
    *b = *a;
    // Assigning the contents also leaves the count of the target alone.
    EXPECT_EQ(b.use_count(), 1);
    b.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(a.use_count(), 1);
}

TEST(SharedObject, AssignmentToItselfKeepsTheObject)
{
    int destroyed = 0;
    TrackedPtr p(new Tracked(&destroyed));
    TrackedPtr& alias = p;

    p = alias;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(p.use_count(), 1);

    // Both sides are one pointer, so emptying the source after taking its value would lose the
    // object.
    p.moveAssign(std::move(alias));
    EXPECT_EQ(destroyed, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p.use_count(), 1);

    p = std::move(alias);
    EXPECT_EQ(destroyed, 0);
    ASSERT_TRUE(p);

    // The object has a count of 1 here; dropping the old reference before taking the new one would
    // destroy it.
    p = p.get();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(p.use_count(), 1);
}

// Walking a chain through its own links: the old object owns the only
// reference to the new one, so the new one must be referenced before the
// old one goes.
TEST(SharedObject, AssignmentFromAFieldOfTheReleasedObject)
{
    int destroyed = 0;
    TrackedPtr head(new Tracked(&destroyed));
    // A raw pointer can be assigned directly and gains its first reference here.
    head->next = new Tracked(&destroyed);
    head->next->next = new Tracked(&destroyed);

    // Destroying the first object also destroys its link, so the second one ends with head as its
    // sole owner.
    head = head->next;
    EXPECT_EQ(destroyed, 1);
    // Takes the third object out of the second, which is then destroyed with an empty link.
    head.moveAssign(std::move(head->next));
    EXPECT_EQ(destroyed, 2);
    ASSERT_TRUE(head);
    EXPECT_EQ(head.use_count(), 1);
    // release() drops the reference here, so the last object is destroyed and not handed back to
    // the caller.
    head.release();
    EXPECT_EQ(destroyed, 3);
}

TEST(SharedObject, ConversionsAndCasts)
{
    int destroyed = 0;
    stdext::shared_object_ptr<Derived> derived(new Derived(&destroyed));
    TrackedPtr base = derived;
    EXPECT_EQ(base, derived);
    EXPECT_EQ(base.use_count(), 2);

    auto back = stdext::dynamic_pointer_cast<Derived>(base);
    EXPECT_EQ(back, derived);
    // The failed cast holds no reference, so the temporary object dies at the end of this
    // statement and accounts for the one destruction checked next.
    EXPECT_EQ(stdext::dynamic_pointer_cast<Derived>(TrackedPtr(new Tracked(&destroyed))), nullptr);
    EXPECT_EQ(destroyed, 1);

    TrackedPtr moved = std::move(derived);
    EXPECT_FALSE(derived);
    // The three owners are base, back and moved; the converting move added none.
    EXPECT_EQ(moved.use_count(), 3);
}

TEST(SharedObject, PointersServeAsKeys)
{
    int destroyed = 0;
    std::vector<TrackedPtr> objects;
    for (int i = 0; i < 16; ++i)
        objects.emplace_back(new Tracked(&destroyed));

    std::map<TrackedPtr, int> ordered;
    std::unordered_set<TrackedPtr> hashed;
    for (int i = 0; i < 16; ++i) {
        ordered[objects[i]] = i;
        hashed.insert(objects[i]);
    }
    EXPECT_EQ(ordered.size(), 16u);
    EXPECT_EQ(hashed.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        // A new pointer made from the raw address must find the same entry, so ordering and
        // hashing depend on the object and not on the pointer instance.
        TrackedPtr lookup = objects[i].get();
        EXPECT_EQ(ordered.at(lookup), i);
        EXPECT_EQ(hashed.count(lookup), 1u);
    }
    EXPECT_TRUE(std::is_sorted(ordered.begin(), ordered.end(),
                               [](const auto& a, const auto& b) { return a.first.get() < b.first.get(); }));
    EXPECT_TRUE(TrackedPtr() == nullptr);
    EXPECT_TRUE(objects[0] == objects[0].get());
}

TEST(SharedObjectDeathTest, NullDereferenceIsCaught)
{
    TrackedPtr empty;
    EXPECT_DEATH((void)*empty, "assertion failed: px != nullptr");
    // Member access goes through the same null check as dereferencing.
    EXPECT_DEATH(empty->next.reset(), "assertion failed: px != nullptr");
}

namespace {

constexpr int kThreads = 8;

// Every releasing thread leaves a mark in the object before dropping its
// reference; whichever thread destroys the object must see all of them.
class Marked : public stdext::shared_object
{
public:
    // The counters belong to the test and outlive the objects, since the destructor writes to
    // them.
    Marked(std::atomic<int>* destructions, std::atomic<int>* unseenMarks)
        : m_destructions(destructions), m_unseenMarks(unseenMarks)
    {
    }
    ~Marked() override
    {
        m_destructions->fetch_add(1, std::memory_order_relaxed);
        // Adds the number of marks not seen: 0 if all eight are visible, 1 if one thread's write
        // was missed.
        m_unseenMarks->fetch_add(kThreads - static_cast<int>(std::count(marks, marks + kThreads, true)),
                                 std::memory_order_relaxed);
    }

    // Deliberately not atomic. Each thread writes its own element, and the destroying thread sees
    // them all only if dropping a reference also orders the writes made before it.
    bool marks[kThreads] = {};

private:
    std::atomic<int>* m_destructions;
    std::atomic<int>* m_unseenMarks;
};

} // namespace

// Many objects, each referenced once by every thread; all threads start
// releasing together, half of them in the same order so that last releases
// collide on the same object, the other half in the opposite order.
TEST(SharedObject, ConcurrentLastReleasesDestroyExactlyOnce)
{
    constexpr int kRounds = 20;
    constexpr int kObjects = 2000;

    std::vector<std::atomic<int>> destructions(kObjects);
    std::atomic<int> unseenMarks{0};
    std::vector<std::vector<stdext::shared_object_ptr<Marked>>> held(kThreads);
    // One place more than there are worker threads, for the main thread.
    std::barrier sync(kThreads + 1);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, because the loop variable changes while the threads are
        // running.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                sync.arrive_and_wait(); // references handed out
                auto& mine = held[t];
                const auto release = [&](stdext::shared_object_ptr<Marked>& p) {
                    // The mark must come before the reset, after which the object may already be
                    // gone.
                    p->marks[t] = true;
                    p.reset();
                };
                if (t % 2 == 0)
                    std::for_each(mine.begin(), mine.end(), release);
                else
                    std::for_each(mine.rbegin(), mine.rend(), release);
                sync.arrive_and_wait(); // round done
            }
        });
    }

    for (int round = 0; round < kRounds; ++round) {
        for (auto& d : destructions)
            d.store(0);
        for (int t = 0; t < kThreads; ++t)
            held[t].clear();
        for (int i = 0; i < kObjects; ++i) {
            // This local reference ends with each pass, so by the time the barrier opens the
            // workers hold the only eight.
            stdext::shared_object_ptr<Marked> p(new Marked(&destructions[i], &unseenMarks));
            for (int t = 0; t < kThreads; ++t)
                held[t].push_back(p);
        }
        // The first wait starts the releases and the second returns once they are finished, so the
        // main thread touches the lists and counters only while the workers wait.
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        const int wrong = static_cast<int>(
            std::count_if(destructions.begin(), destructions.end(), [](const auto& d) { return d.load() != 1; }));
        // A failure must not leave the function here, or the threads would stay at the barrier and
        // be destroyed unjoined.
        EXPECT_EQ(wrong, 0) << "round " << round;
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(unseenMarks.load(), 0);
}
