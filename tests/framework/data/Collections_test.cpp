/*
 * Checks the list, array and map classes by changing small collections and comparing the full
 * result, mostly as joined text, sizes or single elements. The tests share no state, and the two
 * join helpers walk a string list in either direction, so broken links show up whichever way they
 * point. Much of the attention goes to edge cases: removing during a walk, adding an element of
 * the array to itself, indexes out of range and sizes that cannot be allocated.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include <set>
#include <string>

namespace {

// GetNext returns the element at the position and moves the position on, to null after the last.
// The comma depends on the text so far, so an empty string at the front would leave no trace.
std::string Joined(const CStringList& list)
{
    std::string out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        if (!out.empty())
            out += ",";
        out += static_cast<LPCSTR>(list.GetNext(pos));
    }
    return out;
}

// Follows the backward links, which a walk from the head would not test.
std::string JoinedBackwards(const CStringList& list)
{
    std::string out;
    for (POSITION pos = list.GetTailPosition(); pos;) {
        if (!out.empty())
            out += ",";
        out += static_cast<LPCSTR>(list.GetPrev(pos));
    }
    return out;
}

TEST(StringList, KeepsOrderThroughInsertsAndRemoves)
{
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail("b");
    list.AddTail(CString("c"));
    list.AddHead("a");
    // The position stays valid while neighbours are inserted around it, so one Find serves both
    // calls.
    POSITION c = list.Find("c");
    ASSERT_NE(c, nullptr);
    list.InsertBefore(c, "b2");
    list.InsertAfter(c, "d");
    EXPECT_EQ(Joined(list), "a,b,b2,c,d");
    EXPECT_EQ(JoinedBackwards(list), "d,c,b2,b,a");
    EXPECT_EQ(list.GetCount(), 5);

    list.RemoveAt(list.Find("b2"));
    EXPECT_STREQ(list.RemoveHead(), "a");
    EXPECT_STREQ(list.RemoveTail(), "d");
    EXPECT_EQ(Joined(list), "b,c");
    EXPECT_STREQ(list.GetHead(), "b");
    EXPECT_STREQ(list.GetTail(), "c");
    list.SetAt(list.GetHeadPosition(), "B");
    EXPECT_EQ(Joined(list), "B,c");
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(StringList, FindsByValueIndexAndStartingPoint)
{
    CStringList list;
    for (const char* s : {"x", "y", "x", "z"})
        list.AddTail(s);
    POSITION first = list.Find("x");
    // The search begins after the given position, not at it. Otherwise it would find the first "x"
    // again.
    POSITION second = list.Find("x", first);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(list.Find("x", second), nullptr);
    EXPECT_EQ(list.Find("missing"), nullptr);
    EXPECT_EQ(list.FindIndex(2), second);
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    EXPECT_STREQ(list.GetAt(list.FindIndex(3)), "z");
}

TEST(StringList, AppendsWholeListsInOrder)
{
    CStringList front;
    CStringList back;
    CStringList list;
    front.AddTail("1");
    front.AddTail("2");
    back.AddTail("8");
    back.AddTail("9");
    list.AddTail("5");
    // The added list keeps its own order in front of the 5: it gives 1, 2, 5 and not 2, 1, 5.
    list.AddHead(&front);
    list.AddTail(&back);
    EXPECT_EQ(Joined(list), "1,2,5,8,9");
}

TEST(PtrList, RemovingWhileWalkingKeepsTheRest)
{
    int values[6] = {0, 1, 2, 3, 4, 5};
    CPtrList list;
    for (int& v : values)
        list.AddTail(&v);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the element is removed, so the walk does not depend on the
        // deleted node. Removing 0, 2 and 4 leaves 1, 3 and 5.
        POSITION here = pos;
        int* v = static_cast<int*>(list.GetNext(pos));
        if (*v % 2 == 0)
            list.RemoveAt(here);
    }
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetHead(), &values[1]);
    EXPECT_EQ(list.GetTail(), &values[5]);
}

TEST(Array, GrowsInsertsAndRemoves)
{
    CDWordArray a;
    EXPECT_EQ(a.Add(10), 0);
    EXPECT_EQ(a.Add(20), 1);
    a.InsertAt(1, 15);
    // The third argument is a count: the value 1 goes in twice at the front.
    a.InsertAt(0, 1, 2);
    // 1 1 10 15 20
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(a[2], 10u);
    EXPECT_EQ(a.GetAt(3), 15u);
    a.RemoveAt(0, 2);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[0], 10u);
    // Just two elements follow index 0, so the count of 100 is cut to what is there and the 10
    // remains.
    a.RemoveAt(1, 100);
    EXPECT_EQ(a.GetSize(), 1);
    a.RemoveAt(5);  // outside: nothing happens
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetUpperBound(), 0);
}

TEST(Array, NewElementsStartAtZeroAndGrowOnDemand)
{
    CUIntArray a;
    a.SetSize(4);
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        EXPECT_EQ(a[i], 0u);
    // Index 9 in an array of four makes the size 10; the elements 4 to 8 in between become zero.
    a.SetAtGrow(9, 7);
    EXPECT_EQ(a.GetSize(), 10);
    EXPECT_EQ(a[8], 0u);
    EXPECT_EQ(a[9], 7u);
    a.InsertAt(12, 3);  // beyond the end: grows to it first
    EXPECT_EQ(a.GetSize(), 13);
    EXPECT_EQ(a[12], 3u);
    a.SetSize(2);
    EXPECT_EQ(a.GetSize(), 2);
}

TEST(Array, AddingItsOwnElementWhileGrowingIsSafe)
{
    CStringArray a;
    a.Add("first");
    // Add gets a reference into the array's own storage, which growing may move. The value has to
    // survive that move. The loop ends with 101 elements, so index 100 is the last.
    for (int i = 0; i < 100; ++i)
        a.Add(a[0]);
    a.SetAtGrow(500, a[0]);
    EXPECT_STREQ(a[100], "first");
    EXPECT_STREQ(a[500], "first");
    EXPECT_TRUE(a[400].IsEmpty());
}

TEST(Array, CopiesAndAppends)
{
    CByteArray a;
    CByteArray b;
    for (BYTE v : {1, 2, 3})
        a.Add(v);
    b.Copy(a);
    EXPECT_EQ(b.Append(a), 3);
    // Append returns the index of the first new element, which is the old size. Appending the
    // array to itself must copy the six elements it had at the start and stop there, giving 12.
    EXPECT_EQ(b.Append(b), 6);
    ASSERT_EQ(b.GetSize(), 12);
    EXPECT_EQ(b[11], 3);
    CByteArray c;
    c.Add(9);
    c.InsertAt(0, &a);
    EXPECT_EQ(c.GetSize(), 4);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[3], 9);
    EXPECT_EQ(memcmp(c.GetData(), "\x01\x02\x03\x09", 4), 0);
}

TEST(Array, ImpossibleSizeThrowsMemoryException)
{
    CArray<double, double> a;
    bool thrown = false;
    try {
        a.SetSize(-1);
    } catch (CMemoryException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    thrown = false;
    try {
        // 2^60 elements of 8 bytes are 2^63 bytes, too many for a signed 64-bit size. The array
        // has to refuse before it multiplies and wraps round to a small allocation.
        a.SetSize(static_cast<INT_PTR>(1) << 60);
    } catch (CMemoryException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(a.GetSize(), 0);
}

TEST(Map, StoresLooksUpAndRemovesStrings)
{
    CMapStringToPtr map;
    int one = 1;
    int two = 2;
    map.SetAt("one", &one);
    // The index operator creates a missing key, so it can be assigned to directly.
    map["two"] = &two;
    void* found = nullptr;
    EXPECT_TRUE(map.Lookup("one", found));
    EXPECT_EQ(found, &one);
    EXPECT_FALSE(map.Lookup("ONE", found));  // keys are case-sensitive
    // An existing key gets the new value and no second entry, so the count stays at 2.
    map.SetAt("one", &two);
    EXPECT_TRUE(map.Lookup(CString("one"), found));
    EXPECT_EQ(found, &two);
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_TRUE(map.RemoveKey("one"));
    EXPECT_FALSE(map.RemoveKey("one"));
    EXPECT_FALSE(map.Lookup("one", found));
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(Map, WalksEveryEntryOnceEvenWhenRemovingAsItGoes)
{
    CMap<int, int, CString, const CString&> map;
    constexpr int kEntries = 1000;  // several rehashes
    for (int i = 0; i < kEntries; ++i) {
        CString text;
        text.Format("v%d", i);
        map[i] = text;
    }
    EXPECT_EQ(map.GetCount(), kEntries);
    std::set<int> seen;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        int key = -1;
        CString value;
        // Moves pos to the next entry before returning, which is what allows the entry just read
        // to be removed below.
        map.GetNextAssoc(pos, key, value);
        CString expected;
        expected.Format("v%d", key);
        EXPECT_EQ(value, expected);
        EXPECT_TRUE(seen.insert(key).second) << "visited twice: " << key;
        if (key % 3 == 0) {
            EXPECT_TRUE(map.RemoveKey(key));
        }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), kEntries);
    // The keys 0, 3, up to 999 are removed, (1000 + 2) / 3 = 334 of them, and 666 remain.
    EXPECT_EQ(map.GetCount(), kEntries - (kEntries + 2) / 3);
    CString value;
    EXPECT_FALSE(map.Lookup(3, value));
    EXPECT_TRUE(map.Lookup(4, value));
    EXPECT_STREQ(value, "v4");
}

TEST(Map, PointerKeysAndEmptyMap)
{
    CMapPtrToPtr map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    void* out = nullptr;
    // Any address can serve as a key; here it is looked up in an empty map, which must report a
    // miss.
    EXPECT_FALSE(map.Lookup(&out, out));
    EXPECT_FALSE(map.RemoveKey(&out));
    int a = 0;
    int b = 0;
    map[&a] = &b;
    map[&b] = &a;
    EXPECT_TRUE(map.Lookup(&a, out));
    EXPECT_EQ(out, &b);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

}  // namespace
