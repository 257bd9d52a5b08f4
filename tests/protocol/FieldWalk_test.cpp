/*
 * Checks that a single walk function, which names a record's fields once, serves both to write the
 * record and to read it back, so the two directions share one field order. WriteFields and
 * ReadFields run the walk over a byte writer or reader in a given byte order. The tests compare
 * exact bytes for both orders, then leave the reader and the writer one byte short, and last drive
 * a text field through the field writer and reader directly.
 */
#include "support/Gtest.h"

#include "protocol/FieldWalk.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct tagSample {
    uint8_t kind;
    uint16_t word;
    int32_t signedWord;
    uint64_t wide;
    char text[3];
    uint8_t reserved[2];
};

// Fields are packed without the compiler's padding: 1 + 2 + 4 + 8 + 3 + 2 = 20 bytes, the size the
// tests below rely on. Both types are deduced, so one body takes a writer or a reader, and a const
// record or one to be filled.
template <class Io, class Sample>
void WalkSample(Io& io, Sample& s)
{
    io.U8(s.kind);
    io.U16(s.word);
    io.U32(s.signedWord);
    io.U64(s.wide);
    io.Bytes(s.text, sizeof s.text);
    io.Skip(sizeof s.reserved);
}

tagSample Sample()
{
    tagSample s = {};
    s.kind = 0xA5;
    s.word = 0x1234;
    s.signedWord = -2;
    s.wide = 0x0102030405060708ull;
    std::memcpy(s.text, "abc", 3);
    s.reserved[0] = 0x77;  // never written: reserved bytes go out as zeros
    return s;
}

TEST(FieldWalk, OneOrderWrittenAndReadInEitherByteOrder)
{
    const struct {
        ByteOrder order;
        Bytes bytes;
    } cases[] = {
        {ByteOrder::kBig, {0xA5, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8, 'a', 'b', 'c', 0, 0}},
        {ByteOrder::kLittle, {0xA5, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 'a', 'b', 'c', 0, 0}},
    };
    for (const auto& c : cases) {
        // The 0xEE fill exposes any byte the writer merely steps over: the two reserved bytes must
        // come out as 0, not 0xEE.
        Bytes out(c.bytes.size(), 0xEE);
        CByteWriter w(out.data(), out.size());
        EXPECT_TRUE(WriteFields(w, c.order, Sample(), WalkSample));
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(w.remaining(), 0u);

        tagSample back = {};
        CByteReader r(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(ReadFields(r, c.order, back, WalkSample));
        EXPECT_EQ(back.kind, 0xA5);
        EXPECT_EQ(back.word, 0x1234);
        EXPECT_EQ(back.signedWord, -2);
        EXPECT_EQ(back.wide, 0x0102030405060708ull);
        EXPECT_EQ(std::memcmp(back.text, "abc", 3), 0);
    }
}

TEST(FieldWalk, ShortInputLeavesTheRecordAndShortRoomFails)
{
    Bytes full(20);
    CByteWriter w(full.data(), full.size());
    ASSERT_TRUE(WriteFields(w, ByteOrder::kLittle, Sample(), WalkSample));
    // The 19 bytes include a good kind of 0xA5, yet the 9 must survive: a failed read hands over
    // none of the fields.
    tagSample kept = {};
    kept.kind = 9;
    CByteReader r(full.data(), full.size() - 1);  // the last reserved byte missing
    EXPECT_FALSE(ReadFields(r, ByteOrder::kLittle, kept, WalkSample));
    EXPECT_EQ(kept.kind, 9);
    Bytes small(19);
    CByteWriter tight(small.data(), small.size());
    EXPECT_FALSE(WriteFields(tight, ByteOrder::kBig, Sample(), WalkSample));
}

// A text field goes out as far as its zero, then zeros: what a shorter
// text left behind in the field never reaches the bytes.
TEST(FieldWalk, TextFieldIsZeroPaddedAfterItsEnd)
{
    struct tagNamed {
        char name[6];
    };
    auto walk = [](auto& io, auto& r) { io.Text(r.name, sizeof r.name); };
    const struct {
        const char* what;
        tagNamed record;
        Bytes bytes;
    } cases[] = {
        {"short, old text behind it", {{'a', 'b', 0, 'x', 'y', 'z'}}, {'a', 'b', 0, 0, 0, 0}},
        {"fills the field, no zero", {{'a', 'b', 'c', 'd', 'e', 'f'}}, {'a', 'b', 'c', 'd', 'e', 'f'}},
        {"empty", {{0, 'q', 'q', 'q', 'q', 'q'}}, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Bytes out(6, 0xEE);
        CByteWriter w(out.data(), out.size());
        CFieldWriter io(w, ByteOrder::kLittle);
        walk(io, c.record);
        EXPECT_TRUE(w.ok()) << c.what;
        EXPECT_EQ(out, c.bytes) << c.what;

        tagNamed back = {};
        CByteReader r(c.bytes.data(), c.bytes.size());
        CFieldReader in(r, ByteOrder::kLittle);
        walk(in, back);
        EXPECT_TRUE(r.ok()) << c.what;
        EXPECT_EQ(std::memcmp(back.name, c.bytes.data(), 6), 0) << c.what;
    }
    // The field's width decides, not its text: "ab" would fit in five bytes, but the field takes
    // six.
    Bytes small(5);
    CByteWriter tight(small.data(), small.size());
    CFieldWriter io(tight, ByteOrder::kLittle);
    walk(io, cases[0].record);
    EXPECT_FALSE(tight.ok());
}

}  // namespace
