/*
 * Tests the value holders any and packed_any, the two keyed stores built for mixed values, and the
 * compact packed_vector. Counted values reveal whether holders are cloned, moved or released at
 * the right moment, while the other cases fix the defaults for missing keys, the order of entries
 * and the limit of 255 entries. The vector tests also insert a vector's own elements and look at
 * the vector from the destructor of an element being removed. Death tests cover casts to the wrong
 * type and positions out of range.
 */
#include <framework/stdext/any.h>
#include <framework/stdext/dynamic_storage.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/packed_any.h>
#include <framework/stdext/packed_storage.h>
#include <framework/stdext/packed_vector.h>
#include <framework/stdext/shared_object.h>
#include <framework/stdext/types.h>
#include <framework/util/position.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Stand-in for a game record of a string and five small numbers.
struct Market
{
    std::string name;
    uint16 category = 0, requiredLevel = 0, restrictVocation = 0, showAs = 0, tradeAs = 0;
    // Compares member by member, so one comparison covers the whole record.
    bool operator==(const Market&) const = default;
};
// Counts live copies, so a test can see holders being cloned and destroyed.
class Counted
{
public:
    // The stores hand out a default value for missing keys.
    Counted() : Counted(&s_unowned, 0) {}
    // Raises the counter on construction and the destructor lowers it, so it equals the number of
    // objects alive at that moment.
    Counted(int* live, int value) : m_live(live), m_value(value) { ++*m_live; }
    // Declaring this suppresses the implicit move constructor, so moving a Counted also makes a
    // counted copy.
    Counted(const Counted& other) : m_live(other.m_live), m_value(other.m_value) { ++*m_live; }
    // Without assignment a holder cannot overwrite its value in place; it has to be replaced.
    Counted& operator=(const Counted&) = delete;
    ~Counted() { --*m_live; }
    int value() const { return m_value; }

private:
    // Default values count here, so they do not disturb the counter of a test.
    static inline int s_unowned = 0;
    int* m_live;
    int m_value;
};

} // namespace

TEST(Any, HoldsCopiesAndReplaces)
{
    stdext::any a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.type(), typeid(void));

    int live = 0;
    // The temporary is gone at the end of the statement, which leaves only the copy inside the
    // holder.
    a = Counted(&live, 1);
    EXPECT_EQ(live, 1);
    {
        stdext::any copy = a;
        EXPECT_EQ(live, 2);
        EXPECT_EQ(stdext::any_cast<Counted>(copy).value(), 1);
    }
    EXPECT_EQ(live, 1);
    // Storing another type destroys the old value first seen as a drop of live to 0.
    a = std::string("text");
    EXPECT_EQ(live, 0);
    EXPECT_EQ(a.type(), typeid(std::string));

    // The cast of a non-const holder yields a reference, so the stored string itself grows.
    stdext::any_cast<std::string>(a) += "!";
    EXPECT_EQ(stdext::any_cast<std::string>(a), "text!");

    // A literal is stored as a std::string and has to be read back as one.
    a = "literal";
    EXPECT_EQ(stdext::any_cast<std::string>(a), "literal");
    a = Market{"sword", 1, 2, 3, 4, 5};
    const stdext::any b = a;
    // Changes the value inside a; b was cloned earlier and must keep "sword".
    stdext::any_cast<Market>(a).name = "axe";
    EXPECT_EQ(stdext::any_cast<Market>(b), (Market{"sword", 1, 2, 3, 4, 5}));
    a.reset();
    EXPECT_TRUE(a.empty());
}

TEST(AnyDeathTest, WrongTypeIsCaught)
{
    stdext::any a = 5;
    EXPECT_DEATH(stdext::any_cast<std::string>(a), "assertion failed: operand.type\\(\\) == typeid\\(T\\)");
    stdext::any empty;
    // An empty holder reports the type void, so the same type check catches it.
    EXPECT_DEATH(stdext::any_cast<int>(empty), "assertion failed: operand.type\\(\\) == typeid\\(T\\)");
}

TEST(DynamicStorage, SetGrowsToTheKey)
{
    stdext::dynamic_storage<uint8> s;
    // The key is an index, so key 10 needs slots 0 to 10 and the size becomes 11.
    s.set(10, 42);
    EXPECT_EQ(s.size(), 11u);
    for (uint8 k = 0; k < 10; ++k)
        EXPECT_FALSE(s.has(k)) << int(k);
    EXPECT_TRUE(s.has(10));
    EXPECT_EQ(s.get<int>(10), 42);

    s.set(3, std::string("three"));
    EXPECT_EQ(s.size(), 11u);
    // A slot may change its type; here a Position replaces an int.
    s.set(10, Position{1, 2, 7});
    EXPECT_EQ(s.get<Position>(10), (Position{1, 2, 7}));
    s.set(255, Dvk::West);
    EXPECT_EQ(s.size(), 256u);
    EXPECT_EQ(s.get<Dvk::Direction>(255), Dvk::West);
}

TEST(DynamicStorage, MissingKeysGiveTheDefault)
{
    stdext::dynamic_storage<uint8> s;
    s.set(4, 1);
    s.set(1, std::string("x"));
    // The slot stays within the size but becomes empty, which must look the same as a key never
    // set.
    ASSERT_TRUE(s.remove(1));
    // The size is 5 here: 0 and 2 are unset slots, 1 was removed, and 5 and 200 lie past the end.
    for (uint8 key : {uint8(0), uint8(1), uint8(2), uint8(5), uint8(200)}) {
        EXPECT_EQ(s.get<int>(key), 0) << int(key);
        EXPECT_EQ(s.get<std::string>(key), "") << int(key);
        EXPECT_FALSE(s.get<Position>(key).isValid()) << int(key);
        EXPECT_FALSE(s.remove(key)) << int(key);
    }
    EXPECT_EQ(s.get<int>(4), 1);
}

TEST(DynamicStorage, WideKeysBeyondAByteAreRefused)
{
    stdext::dynamic_storage<int> s;
    EXPECT_THROW(s.set(256, 1), stdext::exception);
    EXPECT_THROW(s.set(-1, 1), stdext::exception);
    // The refusal comes before any growth, so the store stays empty.
    EXPECT_EQ(s.size(), 0u);
    // Reading with a key out of range is not an error and gives the default, unlike writing.
    EXPECT_EQ(s.get<int>(-1), 0);
    EXPECT_FALSE(s.has(100000));
}

TEST(DynamicStorage, HoldersAreReleased)
{
    int live = 0;
    {
        stdext::dynamic_storage<uint8> s;
        s.set(2, Counted(&live, 1));
        // Replacing the value releases the previous holder, so live stays at 1.
        s.set(2, Counted(&live, 2));
        EXPECT_EQ(live, 1);
        EXPECT_EQ(s.get<Counted>(2).value(), 2);
        s.set(5, Counted(&live, 3));
        // The copy clones both holders, 2 + 2 = 4, and the removal that follows affects only the
        // original.
        stdext::dynamic_storage<uint8> copy = s;
        EXPECT_EQ(live, 4);
        s.remove(5);
        EXPECT_EQ(live, 3);
    }
    EXPECT_EQ(live, 0);
}

TEST(PackedAny, SmallIntegersAreInline)
{
    struct Case
    {
        stdext::packed_any value;
        bool scalar;
    };
    // Integers of up to 32 bits, bool and the enum are stored inline. The float shows that the
    // kind of value decides and not its size, since it has four bytes as well.
    const Case cases[] = {
        {uint16(65535), true},
        {int16(-2), true},
        {uint32(0xFFFFFFFF), true},
        {int32(-2147483647 - 1), true},
        {true, true},
        {uint8(200), true},
        {Dvk::South, true},
        {int64(1), false},
        {std::string("s"), false},
        {Position(), false},
        {1.5f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.is_scalar(), c.scalar) << c.value.type().name();

    EXPECT_EQ(stdext::packed_any_cast<uint16>(cases[0].value), 65535);
    // The 16 stored bits are 0xFFFE, which read through the same signed type give -2 again.
    EXPECT_EQ(stdext::packed_any_cast<int16>(cases[1].value), -2);
    EXPECT_EQ(stdext::packed_any_cast<uint32>(cases[2].value), 0xFFFFFFFFu);
    EXPECT_EQ(stdext::packed_any_cast<int32>(cases[3].value), -2147483647 - 1);
    EXPECT_TRUE(stdext::packed_any_cast<bool>(cases[4].value));
    EXPECT_EQ(stdext::packed_any_cast<Dvk::Direction>(cases[6].value), Dvk::South);
    // Zero-extended: a 16-bit value reads back unchanged through a wider type.
    EXPECT_EQ(stdext::packed_any_cast<uint32>(cases[0].value), 65535u);
    // The 64-bit integer lives in a holder, yet it is read through the same cast.
    EXPECT_EQ(stdext::packed_any_cast<int64>(cases[7].value), 1);
    EXPECT_EQ(stdext::packed_any_cast<float>(cases[10].value), 1.5f);
    // Keeps an entry small: at most 16 bytes with 64-bit pointers.
    EXPECT_LE(sizeof(stdext::packed_any), 2 * sizeof(void*));
}

TEST(PackedAny, CopiesCloneHolders)
{
    int live = 0;
    {
        stdext::packed_any a = Counted(&live, 7);
        stdext::packed_any b = a;
        EXPECT_EQ(live, 2);
        // The move passes the holder on without cloning it, so live stays at 2 and a is left
        // empty.
        stdext::packed_any c = std::move(a);
        EXPECT_EQ(live, 2);
        EXPECT_TRUE(a.empty());
        // Switching from a holder to an inline value must free the holder; the one in c remains.
        b = uint16(3);
        EXPECT_EQ(live, 1);
        EXPECT_EQ(stdext::packed_any_cast<uint16>(b), 3);
        // The way back, from an inline value to a holder, clones the one in c.
        b = c;
        EXPECT_EQ(live, 2);
        EXPECT_EQ(stdext::packed_any_cast<Counted>(b).value(), 7);
    }
    EXPECT_EQ(live, 0);
}

TEST(PackedStorage, SetReplacesOrAppends)
{
    stdext::packed_storage<uint8> s;
    s.set(5, uint16(1));
    s.set(2, std::string("two"));
    s.set(9, Position{3, 4, 5});
    // Replacing a value keeps the entry at its place, so the keys stay in the order of their first
    // insertion: 5, 2, 9.
    s.set(2, std::string("deux"));
    s.set(5, uint16(11));

    std::vector<int> keys;
    for (const auto& e : s)
        keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<int>{5, 2, 9}));
    EXPECT_EQ(s.get<uint16>(5), 11);
    EXPECT_EQ(s.get<std::string>(2), "deux");
    EXPECT_EQ(s.get<Position>(9), (Position{3, 4, 5}));

    // A key may change its kind of value.
    s.set(5, std::string("five"));
    // The key was found and changed from an integer to a string without a second entry being
    // added.
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s.get<std::string>(5), "five");
}

TEST(PackedStorage, MissingKeysGiveTheDefault)
{
    stdext::packed_storage<uint8> s;
    EXPECT_EQ(s.get<uint32>(1), 0u);
    EXPECT_EQ(s.get<std::string>(1), "");
    EXPECT_FALSE(s.get<Position>(1).isValid());
    s.set(1, uint32(0xDEADBEEF));
    EXPECT_EQ(s.get<uint32>(1), 0xDEADBEEFu);
    // A store that has entries must still give the default for a key that is absent.
    EXPECT_EQ(s.get<uint32>(2), 0u);
    EXPECT_FALSE(s.has(2));
}

TEST(PackedStorage, RemoveKeepsTheOrderOfTheRest)
{
    stdext::packed_storage<uint8> s;
    for (uint8 k : {uint8(1), uint8(2), uint8(3), uint8(4)})
        s.set(k, uint16(k * 10));

    EXPECT_FALSE(s.remove(7));
    EXPECT_EQ(s.size(), 4u);
    EXPECT_TRUE(s.remove(2));
    EXPECT_FALSE(s.remove(2));
    std::vector<int> left;
    // Packs key and value into one number, so entry 3 with value 30 becomes 3 * 1000 + 30 = 3030
    // and a mismatched pair would show.
    for (const auto& e : s)
        left.push_back(e.key * 1000 + stdext::packed_any_cast<uint16>(e.value));
    EXPECT_EQ(left, (std::vector<int>{1010, 3030, 4040}));
    EXPECT_EQ(s.get<uint16>(2), 0);
}

TEST(PackedStorage, CopyIsDeepAndHoldersAreReleased)
{
    int live = 0;
    {
        stdext::packed_storage<uint8> s;
        s.set(1, Counted(&live, 1));
        s.set(2, uint16(2));
        s.set(3, Counted(&live, 3));
        EXPECT_EQ(live, 2);

        stdext::packed_storage<uint8> copy = s;
        EXPECT_EQ(live, 4);
        // Frees the clone under key 1 and adds a new value, so live stays at 4 and the original
        // keeps its own value.
        copy.set(1, Counted(&live, 100));
        EXPECT_EQ(live, 4);
        EXPECT_EQ(s.get<Counted>(1).value(), 1);
        EXPECT_EQ(copy.get<Counted>(1).value(), 100);
        EXPECT_EQ(copy.get<uint16>(2), 2);

        s.remove(3);
        EXPECT_EQ(live, 3);
        // At this point s holds one counted value and copy holds two. Assigning frees the one and
        // clones the two: 3 - 1 + 2 = 4.
        s = copy;
        EXPECT_EQ(live, 4);
    }
    EXPECT_EQ(live, 0);
}

TEST(PackedStorage, The256thEntryIsRefused)
{
    stdext::packed_storage<uint8> s;
    // Fills keys 0 to 254, which makes 255 entries, the most the store accepts.
    for (int k = 0; k < 255; ++k)
        s.set(uint8(k), uint16(k));
    EXPECT_EQ(s.size(), 255u);
    // The limit concerns the number of entries and not the key, as 255 is accepted below once
    // there is room.
    EXPECT_THROW(s.set(uint8(255), uint16(1)), stdext::exception);
    EXPECT_EQ(s.size(), 255u);
    EXPECT_FALSE(s.has(255));

    // A present key can still be replaced, and removing makes room again.
    s.set(uint8(7), std::string("seven"));
    EXPECT_EQ(s.get<std::string>(7), "seven");
    EXPECT_TRUE(s.remove(0));
    s.set(uint8(255), uint16(9));
    EXPECT_EQ(s.get<uint16>(255), 9);
    EXPECT_EQ(s.get<uint16>(254), 254);
}

TEST(PackedStorageDeathTest, WrongKindOfValueIsCaught)
{
    stdext::packed_storage<uint8> s;
    s.set(1, std::string("text"));
    s.set(2, uint16(5));
    // Reading an integer from a held string trips the check of the inline flag, while reading a
    // string from an inline integer trips the type check.
    EXPECT_DEATH(s.get<uint16>(1), "assertion failed: operand.scalar");
    EXPECT_DEATH(s.get<std::string>(2), "assertion failed: operand.type\\(\\) == typeid\\(T\\)");
}

namespace {
std::vector<std::string> contents(const stdext::packed_vector<std::string>& v)
{
    // Copying into a std::vector allows comparison with a list and gives readable output on
    // failure.
    return {v.begin(), v.end()};
}
} // namespace

TEST(PackedVector, InsertAndEraseKeepTheOrder)
{
    typedef std::vector<std::string> L;
    stdext::packed_vector<std::string> v{"a", "b"};

    // The returned iterator points to the new element and replaces the old one, since an insertion
    // may move the storage.
    auto it = v.insert(v.begin(), "new");
    EXPECT_EQ(*it, "new");
    EXPECT_EQ(contents(v), (L{"new", "a", "b"}));
    it = v.insert(v.begin() + 2, "mid");
    EXPECT_EQ(it - v.begin(), 2);
    v.insert(v.end(), "end");
    v.push_back("last");
    EXPECT_EQ(contents(v), (L{"new", "a", "mid", "b", "end", "last"}));

    it = v.erase(v.begin() + 1);
    EXPECT_EQ(*it, "mid");
    // Erasing the last element has no successor to return, so the result is end().
    it = v.erase(std::find(v.begin(), v.end(), "last"));
    EXPECT_EQ(it, v.end());
    EXPECT_EQ(contents(v), (L{"new", "mid", "b", "end"}));
    EXPECT_EQ(v.front(), "new");
    EXPECT_EQ(v.back(), "end");
    EXPECT_EQ(v[2], "b");
    EXPECT_EQ(L(v.rbegin(), v.rend()), (L{"end", "b", "mid", "new"}));

    // The range is half open: it removes indexes 1 and 2, "mid" and "b", and returns the position
    // of "end".
    it = v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_EQ(*it, "end");
    v.pop_back();
    EXPECT_EQ(contents(v), L{"new"});
    v.erase(v.begin());
    EXPECT_TRUE(v.empty());
    // An empty vector keeps no block of memory, so its data pointer is null.
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_THROW(v.at(0), stdext::exception);
}

// The value inserted may be an element of the same vector, which the
// reallocation moves away.
TEST(PackedVector, InsertingItsOwnElement)
{
    // A string on the heap gives up its buffer when moved, so reading the source after the
    // reallocation would give a wrong result.
    stdext::packed_vector<std::string> v{"first element, long enough to live on the heap", "b"};
    v.insert(v.begin(), v[0]);
    v.push_back(v[1]);
    // The moved-from source at index 3 is shifted to index 4 by the insertion and ends up there as
    // the empty string.
    v.insert(v.begin() + 1, std::move(v[3]));
    EXPECT_EQ(contents(v), (std::vector<std::string>{"first element, long enough to live on the heap",
                                                     "first element, long enough to live on the heap",
                                                     "first element, long enough to live on the heap", "b", ""}));
}

TEST(PackedVector, The256thElementIsRefused)
{
    stdext::packed_vector<int> v;
    for (int i = 0; i < 255; ++i)
        v.push_back(i);
    EXPECT_EQ(v.size(), 255u);
    EXPECT_THROW(v.push_back(255), stdext::exception);
    // Inserting at the front must be refused before any element is shifted, as the checks of the
    // first, last and a middle value confirm.
    EXPECT_THROW(v.insert(v.begin(), -1), stdext::exception);
    EXPECT_EQ(v.size(), 255u);
    EXPECT_EQ(v.front(), 0);
    EXPECT_EQ(v.back(), 254);
    EXPECT_EQ(std::count(v.begin(), v.end(), 100), 1);

    v.erase(v.begin() + 100);
    v.insert(v.begin(), -1);
    EXPECT_EQ(v.size(), 255u);
    EXPECT_EQ(v[0], -1);
    // Erasing 100 moves 101 down to index 100, and the insertion at the front moves it back to
    // 101.
    EXPECT_EQ(v[101], 101);
}

namespace {

class Thing : public stdext::shared_object
{
public:
    explicit Thing(int* destroyed) : m_destroyed(destroyed) {}
    // Counts first and then runs the hook, which therefore executes while the object is still
    // being destroyed.
    ~Thing() override
    {
        ++*m_destroyed;
        if (onDestroy)
            onDestroy();
    }
    // Optional; it must not refer to anything that dies before the object does.
    std::function<void()> onDestroy;

private:
    int* m_destroyed;
};
typedef stdext::shared_object_ptr<Thing> ThingPtr;

} // namespace

TEST(PackedVector, HoldsCountedPointers)
{
    int destroyed = 0;
    ThingPtr a(new Thing(&destroyed)), b(new Thing(&destroyed)), c(new Thing(&destroyed));
    {
        stdext::packed_vector<ThingPtr> things;
        things.push_back(a);
        things.push_back(b);
        things.insert(things.begin(), c);
        EXPECT_EQ(a.use_count(), 2);
        // Copying the vector copies the pointers and not the things, so each count rises from 2 to
        // 3.
        stdext::packed_vector<ThingPtr> copy = things;
        EXPECT_EQ(a.use_count(), 3);
        EXPECT_TRUE(copy == things);
        things.erase(std::find(things.begin(), things.end(), a));
        EXPECT_EQ(a.use_count(), 2);
        EXPECT_EQ(c.use_count(), 3);
        copy.clear();
        EXPECT_EQ(c.use_count(), 2);
        // Releases what things still held and takes over the cleared copy, which leaves c with its
        // local owner alone.
        things = std::move(copy);
        EXPECT_EQ(c.use_count(), 1);
        EXPECT_TRUE(things.empty());
    }
    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(destroyed, 3);
}

// Removing the last reference to a thing runs its destructor, which may look
// at the list it was removed from; it must find the list already updated.
TEST(PackedVector, DestroyedElementSeesTheUpdatedVector)
{
    int destroyed = 0;
    stdext::packed_vector<ThingPtr> things;
    things.push_back(ThingPtr(new Thing(&destroyed)));
    ThingPtr kept(new Thing(&destroyed));
    things.push_back(kept);

    // Raw pointers only: taking a reference to a thing under destruction
    // would be a fault of its own.
    std::vector<Thing*> seen;
    // Records what the vector contains at the moment it is called, starting afresh each time.
    const auto look = [&] {
        seen.clear();
        for (const auto& t : things)
            seen.push_back(t.get());
    };
    things[0]->onDestroy = look;
    // The vector holds the only reference to this thing, so the erase destroys it and runs the
    // hook, which must find just the kept one.
    things.erase(things.begin());
    EXPECT_EQ(destroyed, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kept.get());

    kept->onDestroy = look;
    // Leaves the vector as the last owner, so the clear below is what destroys the thing.
    kept.reset();
    things.clear();
    EXPECT_EQ(destroyed, 2);
    // The list still had one entry from the first call, so finding it empty proves that the hook
    // ran again and saw an empty vector.
    EXPECT_TRUE(seen.empty());
}

TEST(PackedVectorDeathTest, PositionsOutsideTheVectorAreCaught)
{
    stdext::packed_vector<int> v{1, 2};
    // The end position has index 2, equal to the size, and so names no element.
    EXPECT_DEATH(v.erase(v.end()), "assertion failed: index < m_size");
    stdext::packed_vector<int> empty;
    EXPECT_DEATH(empty.pop_back(), "assertion failed: !empty\\(\\)");
}
