/*
 * Checks how long an arena lives by watching stdext::arena::alive, the number of arenas that
 * exist. An open scope makes new objects and arrays come from its arena, and the arena goes away
 * only when the scope has closed and the last object in it is gone. Since the count is shared by
 * the whole process, each test reads it first and compares with before + n. Items carry values
 * derived from their index, so damaged storage shows up as a wrong number.
 */
#include <framework/stdext/arena.h>
#include <framework/stdext/shared_object.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

class Item : public stdext::shared_object, public stdext::arena_object<Item>
{
public:
    // The lambda uses the parameter and not m_value, because sprites is declared first and is
    // therefore built before m_value is set. Item(5) holds the sprites 5, 6, 7, 8.
    explicit Item(int value) : sprites(4, [value](std::size_t i) { return value + int(i); }), m_value(value) {}

    int value() const { return m_value; }
    stdext::arena_array<int> sprites;

private:
    int m_value;
    std::array<char, 40> m_padding{};
};
typedef stdext::shared_object_ptr<Item> ItemPtr;

// Item i has the value i. Whether the items lie in an arena or on the heap depends on the scope
// open at the time of the call.
std::vector<ItemPtr> makeItems(int count)
{
    std::vector<ItemPtr> items;
    for (int i = 0; i < count; ++i)
        items.emplace_back(new Item(i));
    return items;
}

} // namespace

TEST(Arena, ObjectsOutliveTheirScopeAndTheLastOneFreesTheArena)
{
    const int64 before = stdext::arena::alive();
    std::vector<ItemPtr> items;
    {
        const stdext::arena::scope scope;
        EXPECT_EQ(stdext::arena::alive(), before + 1);
        // Enough to fill several blocks.
        items = makeItems(30000);
        // Released while the scope is open: the arena stays.
        items.erase(items.begin(), items.begin() + 100);
    }
    ASSERT_EQ(stdext::arena::alive(), before + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first 100 items were erased, so index 0 now holds the item with value 100, and index
        // 12345 the one with 12445.
        const int value = int(i) + 100;
        ASSERT_EQ(items[i]->value(), value);
        ASSERT_EQ(items[i]->sprites[3], value + 3);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(items[i].get()) % stdext::arena::Alignment, 0u);
    }

    // One object keeps the whole arena.
    ItemPtr last = items[12345];
    items.clear();
    EXPECT_EQ(stdext::arena::alive(), before + 1);
    EXPECT_EQ(last->value(), 12445);
    last = nullptr;
    EXPECT_EQ(stdext::arena::alive(), before);
}

TEST(Arena, AScopeWithoutObjectsFreesItsArenaWhenItCloses)
{
    const int64 before = stdext::arena::alive();
    {
        const stdext::arena::scope scope;
        // Declared after the scope, so it is destroyed before it, and the arena is already empty
        // when the scope closes.
        ItemPtr gone(new Item(1));
    }
    EXPECT_EQ(stdext::arena::alive(), before);
}

TEST(Arena, OutsideAScopeObjectsComeFromTheHeap)
{
    const int64 before = stdext::arena::alive();
    ItemPtr heap(new Item(5));
    std::vector<ItemPtr> made;
    {
        const stdext::arena::scope scope;
        made = makeItems(10);
    }
    // A copy made after the scope is the heap's, and outlives the arena.
    stdext::arena_array<int> copy = made[9]->sprites;
    made.clear();
    EXPECT_EQ(stdext::arena::alive(), before);
    EXPECT_EQ(copy[0], 9);
    EXPECT_EQ(heap->sprites[2], 7);
}

TEST(Arena, NestedScopesEachHaveTheirArena)
{
    const int64 before = stdext::arena::alive();
    ItemPtr outer;
    ItemPtr inner;
    {
        const stdext::arena::scope first;
        {
            const stdext::arena::scope second;
            inner = ItemPtr(new Item(2));
        }
        // The inner scope has closed, so the first one is in effect again and this item goes into
        // its arena. If both items shared one arena, the count would not drop when inner alone is
        // let go.
        outer = ItemPtr(new Item(1));
    }
    EXPECT_EQ(stdext::arena::alive(), before + 2);
    inner = nullptr;
    EXPECT_EQ(stdext::arena::alive(), before + 1);
    EXPECT_EQ(outer->sprites[1], 2);
    outer = nullptr;
    EXPECT_EQ(stdext::arena::alive(), before);
}

TEST(Arena, AFailingArrayGivesBackItsStorage)
{
    const int64 before = stdext::arena::alive();
    {
        const stdext::arena::scope scope;
        EXPECT_THROW(stdext::arena_array<int>(8,
                                              [](std::size_t i) {
                                                  // Elements 0 to 4 exist when the sixth call throws.
                                                  // Storage still counted as in use would keep the
                                                  // arena alive past its scope.
                                                  if (i == 5)
                                                      throw std::runtime_error("bad");
                                                  return int(i);
                                              }),
                     std::runtime_error);
    }
    // Nothing in the arena kept it.
    EXPECT_EQ(stdext::arena::alive(), before);
}

TEST(Arena, ObjectsLetGoOnOtherThreads)
{
    const int64 before = stdext::arena::alive();
    std::vector<ItemPtr> items;
    {
        const stdext::arena::scope scope;
        items = makeItems(4000);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Copies the pointers, so every item has two owners until one side lets go.
        std::vector<ItemPtr> share(items.begin() + t * 1000, items.begin() + (t + 1) * 1000);
        threads.emplace_back([share = std::move(share)]() mutable {
            int sum = 0;
            for (const ItemPtr& item : share)
                sum += item->sprites[0];
            EXPECT_GT(sum, -1);
            share.clear();
        });
    }
    // Runs while the threads may still be reading or clearing, so the last reference to an item
    // can go on either side. Both the reference counts and the arena's own count must bear this.
    items.clear();
    // The count is settled only after every thread has cleared its share; a thread destroyed
    // without a join would also end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(stdext::arena::alive(), before);
}
