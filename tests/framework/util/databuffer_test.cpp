/*
 * Pins down how DataBuffer manages storage: when capacity grows and by how much, what survives a
 * reallocation, and what copies and moves leave behind. Capacities are compared exactly, and
 * data() is compared as a pointer to show that no reallocation took place.
 */
#include <framework/util/databuffer.h>
#include <framework/stdext/types.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(DataBuffer, CapacityDoublesAsElementsArrive)
{
    DataBuffer<float> buffer;
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.capacity(), 64u);

    struct Step
    {
        std::size_t count;
        std::size_t capacity;
    };
    // Counts are cumulative, since the same buffer keeps filling. The pairs sit on both sides of
    // each limit: element 65 takes 64 to 128, element 129 takes it to 256.
    const Step steps[] = {{64, 64}, {65, 128}, {128, 128}, {129, 256}, {256, 256}, {257, 512}};
    for (const auto& step : steps) {
        while (buffer.size() < step.count)
            buffer.add(static_cast<float>(buffer.size()));
        EXPECT_EQ(buffer.capacity(), step.capacity) << step.count << " elements";
    }
    // The values must have survived three reallocations.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], static_cast<float>(i));
}

TEST(DataBuffer, NeverShrinks)
{
    DataBuffer<float> buffer;
    for (int i = 0; i < 200; ++i)
        buffer.add(1.0f);
    const float* storage = buffer.data();
    const std::size_t capacity = buffer.capacity();

    // Emptied and refilled as a vertex array is every frame: same storage.
    for (int frame = 0; frame < 3; ++frame) {
        buffer.clear();
        EXPECT_TRUE(buffer.empty());
        for (int i = 0; i < 200; ++i)
            buffer.add(2.0f);
        EXPECT_EQ(buffer.data(), storage);
        EXPECT_EQ(buffer.capacity(), capacity);
    }
    // Both requests lie below the capacity of 256, so the storage stays. grow sets the size, here
    // down from 200 to 5.
    buffer.reserve(10);
    buffer.grow(5);
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.data(), storage);
    EXPECT_EQ(buffer.size(), 5u);
}

TEST(DataBuffer, ReserveAndBulkGrowth)
{
    struct Case
    {
        std::size_t initial;
        std::size_t appended;
        std::size_t capacity;
    };
    // From capacity 3, seven elements double it twice, 3 to 6 to 12, where an exact fit would have
    // been 7.
    const Case cases[] = {
        {64, 300, 512},              // doubled as often as needed, from the current capacity
        {64, 64, 64},   {0, 10, 10}, // no storage yet: straight to the size needed
        {0, 0, 0},      {3, 7, 12},
    };
    for (const auto& c : cases) {
        DataBuffer<uint8> buffer(c.initial);
        EXPECT_EQ(buffer.capacity(), c.initial);
        std::vector<uint8> bytes(c.appended);
        std::iota(bytes.begin(), bytes.end(), uint8(1));
        buffer.append(bytes.data(), bytes.size());
        EXPECT_EQ(buffer.capacity(), c.capacity) << c.initial << " + " << c.appended;
        EXPECT_EQ(std::vector<uint8>(buffer.begin(), buffer.end()), bytes);
    }

    DataBuffer<uint8> buffer(0);
    buffer.add(1);
    buffer.add(2);
    EXPECT_EQ(buffer.capacity(), 2u);
    // reserve takes the requested 100 as it is, where doubling from 2 would have reached 128.
    buffer.reserve(100);
    EXPECT_EQ(buffer.capacity(), 100u);
    EXPECT_EQ(std::vector<uint8>(buffer.begin(), buffer.end()), (std::vector<uint8>{1, 2}));
}

TEST(DataBuffer, GrowZeroesNewElements)
{
    DataBuffer<uint8> buffer;
    // Fills the storage with 0xAB so that stale values remain behind index 10 after the size
    // drops. Growing to 100 has to clear those as well as the newly allocated part.
    for (int i = 0; i < 64; ++i)
        buffer.add(0xAB);
    buffer.grow(10);
    buffer.grow(100);
    EXPECT_EQ(buffer.capacity(), 128u);
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ(buffer[i], i < 10 ? 0xAB : 0) << i;
}

TEST(DataBuffer, CopiesAreIndependent)
{
    DataBuffer<int> a;
    for (int i = 0; i < 100; ++i)
        a.add(i);
    DataBuffer<int> b = a;
    b[0] = -1;
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(b.size(), 100u);
    EXPECT_EQ(b.capacity(), a.capacity());

    DataBuffer<int> c = std::move(b);
    EXPECT_EQ(c[0], -1);
    EXPECT_EQ(b.capacity(), 0u);
    b.add(5); // a moved-from buffer is an empty one without storage
    EXPECT_EQ(b.capacity(), 1u);
    // Assigns over a buffer that already owns storage.
    a = c;
    EXPECT_EQ(a[0], -1);
}
