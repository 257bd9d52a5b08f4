/*
 * Pins down the stored form of an archive: header, index entries, stream keys, the tail's key and
 * content lists, log records, password digest and split part names. The header, index and tail
 * tests encode known values, check bytes at literal offsets and then decode, so a mistake made
 * alike in encoder and decoder still shows. SampleHeader supplies a consistent header that other
 * tests copy and damage one case at a time, and PutRecord fills slots for the log filter. The
 * closing test sends pseudo-random headers through decode and validation to check section bounds.
 */
#include "support/Gtest.h"

#include <cstring>
#include <vector>

#include "moravel/media/ArchiveFormat.h"
#include "protocol/Md4.h"

namespace {

// The sections butt against one another, so changing one offset or count means recomputing those
// after it. The index at 1208 holds 10 entries of 40 bytes and ends at 1608, 32 log bytes reach
// 1640, 3 keys of 2 bytes reach 1646, and 32 content words of 4 bytes end at 1774, the total size.
// The validation test relies on that exact end.
tagARCHIVEHEADER SampleHeader()
{
    tagARCHIVEHEADER h = {};
    h.magic = kArchiveMagic;
    h.version = kArchiveVersion;
    h.byteOrder = 1;
    for (int i = 0; i < 16; ++i)
        h.guid[i] = static_cast<uint8_t>(0xA0 + i);
    h.timeZoneIndex = 21;
    h.dstFlag = 1;
    h.firstVideoTime = 1000;
    h.lastVideoTime = 2000;
    h.dataOffset = kArchiveHeaderSize;
    h.indexOffset = 1208;
    h.indexCount = 10;
    h.logOffset = 1608;
    h.logSize = 32;
    h.streamKeyOffset = 1640;
    h.streamKeyCount = 3;
    h.contentOffset = 1646;
    h.contentCount = 32;
    h.totalSize = 1774;
    // Four different bytes, so a wrong byte order shows at offsets 128 and 131.
    h.nfsTime = 0x01020304;
    ArchivePasswordDigest("secret", h.passwordDigest);
    return h;
}

TEST(ArchiveFormat, HeaderIsLittleEndianAtItsOffsets)
{
    uint8_t bytes[kArchiveHeaderSize];
    EncodeArchiveHeader(SampleHeader(), bytes);
    const uint8_t magic[] = {0x02, 0x08, 0x00, 0xBF};
    EXPECT_EQ(0, std::memcmp(bytes, magic, 4));
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[12], 0xA0);
    EXPECT_EQ(bytes[32], 21);
    EXPECT_EQ(bytes[34], 1);
    // 1000 is 0x03E8: the low byte 0xE8 comes first, then 0x03.
    EXPECT_EQ(bytes[36], 1000 & 0xFF);
    EXPECT_EQ(bytes[37], 1000 >> 8);
    EXPECT_EQ(bytes[48], 1774 & 0xFF);
    // One byte is compared with the whole header size, which works while that size stays below
    // 256.
    EXPECT_EQ(bytes[72], kArchiveHeaderSize);
    EXPECT_EQ(bytes[100], 10);
    EXPECT_EQ(bytes[128], 0x04);
    EXPECT_EQ(bytes[131], 0x01);
    // The buffer starts uninitialised, so the encoder itself has to write the zeros that follow
    // the last field.
    for (int i = 132; i < kArchiveHeaderSize; ++i)
        ASSERT_EQ(bytes[i], 0) << i;

    // Encoding the decoded header again compares the whole layout at once. Two fields swapped in
    // both directions would still pass that, which is why a few are also checked by value.
    tagARCHIVEHEADER back;
    ASSERT_TRUE(DecodeArchiveHeader(bytes, sizeof(bytes), back));
    uint8_t again[kArchiveHeaderSize];
    EncodeArchiveHeader(back, again);
    EXPECT_EQ(0, std::memcmp(bytes, again, sizeof(bytes)));
    EXPECT_EQ(back.logOffset, 1608u);
    EXPECT_EQ(back.contentCount, 32u);
}

TEST(ArchiveFormat, RefusesShortHeader)
{
    uint8_t bytes[kArchiveHeaderSize];
    EncodeArchiveHeader(SampleHeader(), bytes);
    tagARCHIVEHEADER h;
    EXPECT_FALSE(DecodeArchiveHeader(bytes, kArchiveHeaderSize - 1, h));
    EXPECT_FALSE(DecodeArchiveHeader(bytes, 0, h));
}

TEST(ArchiveFormat, ValidatesHeaderAgainstFileSize)
{
    // The changes are lambdas without captures, so they convert to a plain function pointer.
    struct Case {
        const char* what;
        void (*change)(tagARCHIVEHEADER&);
        uint64_t fileSize;
        int expected;
    };
    // Offsets and counts come from the file, so their sums must not be believed after wrapping.
    // Two keys of 2 bytes at 2^64 - 2 would wrap to an end of 2, and 400 index bytes at ~0 to 399,
    // both seemingly inside the file. Moving the log to 1770 puts its end at 1802, past 1774.
    // Sections with a count or size of zero are accepted.
    const Case cases[] = {
        {"intact", [](tagARCHIVEHEADER&) {}, 1774, 0},
        {"version 2", [](tagARCHIVEHEADER& h) { h.version = 2; }, 1774, ARCHIVE_ERR_VERSION},
        {"field at 6 set", [](tagARCHIVEHEADER& h) { h.reserved6 = 1; }, 1774, ARCHIVE_ERR_VERSION},
        {"file cut inside content", [](tagARCHIVEHEADER&) {}, 1773, ARCHIVE_ERR_OPEN},
        {"index count past end", [](tagARCHIVEHEADER& h) { h.indexCount = 0xFFFFFFFF; }, 1774, ARCHIVE_ERR_OPEN},
        {"index offset past end", [](tagARCHIVEHEADER& h) { h.indexOffset = ~0ull; }, 1774, ARCHIVE_ERR_OPEN},
        {"log size odd", [](tagARCHIVEHEADER& h) { h.logSize = 17; }, 1774, ARCHIVE_ERR_OPEN},
        {"log past end", [](tagARCHIVEHEADER& h) { h.logOffset = 1770; }, 1774, ARCHIVE_ERR_OPEN},
        {"keys wrap", [](tagARCHIVEHEADER& h) { h.streamKeyOffset = ~0ull - 1; h.streamKeyCount = 2; }, 1774, ARCHIVE_ERR_OPEN},
        {"data before header end", [](tagARCHIVEHEADER& h) { h.dataOffset = 100; }, 1774, ARCHIVE_ERR_OPEN},
        {"no log and no index", [](tagARCHIVEHEADER& h) { h.indexCount = 0; h.logSize = 0; }, 1774, 0},
    };
    for (const Case& c : cases) {
        // A fresh sample for each case keeps the changes from adding up.
        tagARCHIVEHEADER h = SampleHeader();
        c.change(h);
        EXPECT_EQ(ValidateArchiveHeader(h, c.fileSize), c.expected) << c.what;
    }
}

TEST(ArchiveFormat, IndexEntryRoundTripsInBothByteOrders)
{
    tagARCHIVEINDEX e = {};
    e.streamKey = MakeStreamKey(KIND_VIDEO, 1, 4);
    e.attrA = 0x11;
    e.attrB = 0x22;
    e.keyFrame = 1;
    e.gop = 7;
    e.seconds = 0x61234567;
    e.micros = 999000;
    e.headerWord = 0xCAFEBABE;
    e.size = 4321;
    e.offset = 0x123456789Aull;
    uint8_t be[kArchiveIndexSize];
    EncodeArchiveIndex(e, true, be);
    EXPECT_EQ(be[0], 0x0E);  // kind 3 << 2, flag bit 9 -> 0x0E
    EXPECT_EQ(be[1], 0x04);
    EXPECT_EQ(be[8], 0x61);
    EXPECT_EQ(be[20], 0x00);
    // 4321 is 0x10E1, so the big-endian size at 20 to 23 reads 00 00 10 E1.
    EXPECT_EQ(be[23], 4321 & 0xFF);
    // The offset fills bytes 32 to 39 as 00 00 00 12 34 56 78 9A. It needs more than 32 bits, so
    // cutting it to a 32-bit value would lose the 0x12.
    EXPECT_EQ(be[35], 0x12);
    EXPECT_EQ(be[39], 0x9A);
    uint8_t le[kArchiveIndexSize];
    EncodeArchiveIndex(e, false, le);
    // Fields keep their positions in both orders; just the bytes within a field turn round, so
    // 0x61234567 now starts with 0x67.
    EXPECT_EQ(le[8], 0x67);
    EXPECT_EQ(le[32], 0x9A);
    for (bool bigEndian : {true, false}) {
        tagARCHIVEINDEX back;
        ASSERT_TRUE(DecodeArchiveIndex(bigEndian ? be : le, kArchiveIndexSize, bigEndian, back));
        EXPECT_EQ(back.streamKey, e.streamKey);
        EXPECT_EQ(back.attrA, e.attrA);
        EXPECT_EQ(back.attrB, e.attrB);
        EXPECT_EQ(back.keyFrame, e.keyFrame);
        EXPECT_EQ(back.gop, e.gop);
        EXPECT_EQ(back.seconds, e.seconds);
        EXPECT_EQ(back.micros, e.micros);
        EXPECT_EQ(back.headerWord, e.headerWord);
        EXPECT_EQ(back.size, e.size);
        EXPECT_EQ(back.offset, e.offset);
    }
    tagARCHIVEINDEX back;
    EXPECT_FALSE(DecodeArchiveIndex(be, kArchiveIndexSize - 1, true, back));
}

TEST(ArchiveFormat, StreamKeysPackKindFlagAndChannel)
{
    // A key is the kind shifted by 10, the flag shifted by 9 and the channel in the low byte. Kind
    // 3, flag 1, channel 16 gives 0x0C00 + 0x0200 + 0x10 = 0x0E10. Channel 255 fills the low byte
    // without reaching bit 8, which stays clear.
    struct Case {
        int kind, flag, channel;
        uint16_t key;
    } cases[] = {
        {3, 0, 1, 0x0C01}, {3, 1, 16, 0x0E10}, {1, 0, 2, 0x0402}, {7, 0, 0, 0x1C00}, {0, 1, 255, 0x02FF},
    };
    for (const Case& c : cases) {
        const uint16_t key = MakeStreamKey(c.kind, c.flag, c.channel);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(StreamKeyKind(key), c.kind);
        EXPECT_EQ(StreamKeyFlag(key), c.flag);
        EXPECT_EQ(StreamKeyChannel(key), c.channel);
        EXPECT_EQ(key & 0x100, 0);
    }
}

// The tail's stream keys and content words follow the file's byte order.
TEST(ArchiveFormat, TailWordsAreInTheFilesByteOrder)
{
    // Both rows hold the same two keys and two words. The order turns the bytes inside a value,
    // not the sequence of values: 0x0C01 is 0C 01 or 01 0C, and still comes first.
    struct Case {
        bool bigEndian;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {true, {0x0C, 0x01, 0x10, 0x02, 0x00, 0x00, 0x12, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}},
        {false, {0x01, 0x0C, 0x02, 0x10, 0x00, 0x12, 0x00, 0x00, 0xDD, 0xCC, 0xBB, 0xAA}},
    };
    const std::vector<uint16_t> keys = {0x0C01, 0x1002};
    const std::vector<uint32_t> words = {0x1200, 0xAABBCCDD};
    for (const Case& c : cases) {
        std::vector<uint8_t> tail = {0x77};  // appended after what is there
        AppendStreamKeys(keys, c.bigEndian, tail);
        AppendContentWords(words, c.bigEndian, tail);
        ASSERT_EQ(tail.size(), 1 + c.bytes.size()) << c.bigEndian;
        EXPECT_EQ(tail[0], 0x77);
        EXPECT_EQ(std::vector<uint8_t>(tail.begin() + 1, tail.end()), c.bytes) << c.bigEndian;

        std::vector<uint16_t> keysBack;
        std::vector<uint32_t> wordsBack;
        // The length is in bytes and the count in elements: 2 keys take 4 bytes, and the 2 words
        // after them take 8.
        ASSERT_TRUE(DecodeStreamKeys(c.bytes.data(), 4, 2, c.bigEndian, keysBack));
        ASSERT_TRUE(DecodeContentWords(c.bytes.data() + 4, 8, 2, c.bigEndian, wordsBack));
        EXPECT_EQ(keysBack, keys);
        EXPECT_EQ(wordsBack, words);
    }
}

TEST(ArchiveFormat, TailShorterThanItsCountIsRefused)
{
    const uint8_t bytes[8] = {0x0C, 0x01, 0x10, 0x02, 1, 2, 3, 4};
    // Filled beforehand to show that a refused decode leaves the caller's list as it was.
    std::vector<uint16_t> keys = {0x4321};
    std::vector<uint32_t> words = {0x87654321};
    // Two keys need 4 bytes and two words need 8, so both calls are one byte short.
    EXPECT_FALSE(DecodeStreamKeys(bytes, 3, 2, true, keys));
    EXPECT_FALSE(DecodeContentWords(bytes, 7, 2, true, words));
    // A count far past the bytes (a damaged header) is refused before
    // anything is made for it.
    EXPECT_FALSE(DecodeStreamKeys(bytes, sizeof(bytes), size_t(1) << 62, false, keys));
    // With a 64-bit size_t, 2^62 words of 4 bytes come to 2^64, which wraps to 0. A check that
    // multiplies the count first would let this through.
    EXPECT_FALSE(DecodeContentWords(bytes, sizeof(bytes), size_t(1) << 62, false, words));
    EXPECT_EQ(keys, std::vector<uint16_t>{0x4321});
    EXPECT_EQ(words, std::vector<uint32_t>{0x87654321});
    // No count, no bytes: an empty list.
    EXPECT_TRUE(DecodeStreamKeys(nullptr, 0, 0, true, keys));
    // The old 0x4321 is gone: a successful decode replaces the list instead of appending to it.
    EXPECT_TRUE(keys.empty());
}

TEST(ArchiveFormat, FindsControlByteInTaggedAndUntaggedPayloads)
{
    // The first four bytes select the layout: all 0xFF puts the control byte at 16, while the
    // zeros here put it at 24.
    uint8_t tagged[40] = {};
    tagged[24] = 0x65;
    uint8_t untagged[40] = {0xFF, 0xFF, 0xFF, 0xFF};
    untagged[16] = 0x42;
    uint8_t b = 0;
    ASSERT_TRUE(GetVideoControlByte(tagged, sizeof(tagged), b));
    EXPECT_EQ(b, 0x65);
    ASSERT_TRUE(GetVideoControlByte(untagged, sizeof(untagged), b));
    EXPECT_EQ(b, 0x42);
    // A length of 24 ends just before index 24, and 16 just before index 16. Three bytes do not
    // even cover the four that select the layout.
    EXPECT_FALSE(GetVideoControlByte(tagged, 24, b));
    EXPECT_FALSE(GetVideoControlByte(untagged, 16, b));
    EXPECT_FALSE(GetVideoControlByte(untagged, 3, b));
    EXPECT_FALSE(GetVideoControlByte(nullptr, 0, b));
}

// Encodes one 16-byte slot at p, which must have room for it. The extra argument is the number of
// continuation bytes said to follow the slot; the caller has to write them.
void PutRecord(uint8_t* p, uint32_t seconds, uint16_t extra, uint32_t code)
{
    tagLOGRECORD r = {};
    r.seconds = seconds;
    r.extraLength = extra;
    r.eventCode = code;
    r.channel = 3;
    EncodeLogRecord(r, p);
}

TEST(ArchiveFormat, LogFilterDropsCodes4000To5FFFAndKeepsOrder)
{
    // The filter packs what it keeps to the front of the same buffer and returns the length in
    // bytes. The slots at 16, 32, 64, 80 and 96 move to 0, 16, 32, 48 and 64, which makes 80. The
    // codes test both edges: 0x3FFF and 0x6000 stay, 0x5FFF goes.
    uint8_t block[16 * 7] = {};
    PutRecord(block + 0, 100, 0, 0x4001);   // dropped
    PutRecord(block + 16, 101, 16, 0x0101); // kept with its continuation
    std::memset(block + 32, 0xAB, 16);      // continuation data
    PutRecord(block + 48, 102, 0, 0x5FFF);  // dropped
    PutRecord(block + 64, 103, 0, 0x6000);  // kept
    PutRecord(block + 80, 104, 0, 0x3FFF);  // kept
    // The length field of this slot is all ones too, so the slot must be recognised as empty
    // before that length is used.
    std::memset(block + 96, 0xFF, 16);      // empty slot: kept
    const uint32_t kept = FilterLogRecords(block, sizeof(block));
    ASSERT_EQ(kept, 16u * 5);
    tagLOGRECORD r;
    ASSERT_TRUE(DecodeLogRecord(block, 16, r));
    EXPECT_EQ(r.seconds, 101u);
    EXPECT_EQ(r.extraLength, 16);
    EXPECT_EQ(block[16], 0xAB);
    ASSERT_TRUE(DecodeLogRecord(block + 32, 16, r));
    EXPECT_EQ(r.seconds, 103u);
    ASSERT_TRUE(DecodeLogRecord(block + 48, 16, r));
    EXPECT_EQ(r.seconds, 104u);
    ASSERT_TRUE(DecodeLogRecord(block + 64, 16, r));
    EXPECT_EQ(r.seconds, kEmptyLogSlot);

    uint8_t all[32];
    PutRecord(all, 1, 0, 0x4000);
    PutRecord(all + 16, 2, 0, 0x5A10);
    EXPECT_EQ(FilterLogRecords(all, sizeof(all)), 0u);
}

TEST(ArchiveFormat, LogFilterStopsAtRecordCrossingTheEnd)
{
    uint8_t block[32] = {};
    PutRecord(block, 1, 0, 0x0100);
    // 0xFFF0 is 65520 bytes, while the block ends right after this slot. The kept length therefore
    // stops at 16, behind the first record.
    PutRecord(block + 16, 2, 0xFFF0, 0x0100);  // claims far more than the block holds
    EXPECT_EQ(FilterLogRecords(block, sizeof(block)), 16u);
    EXPECT_EQ(FilterLogRecords(block, 15), 0u);
}

TEST(ArchiveFormat, PasswordDigestMarksProtection)
{
    // A digest is produced even without a password, so its presence says nothing;
    // IsPasswordProtected has to recognise that particular digest.
    uint8_t none[16], empty[16], pw[16], zeros[16] = {}, expected[16];
    ArchivePasswordDigest(nullptr, none);
    ArchivePasswordDigest("", empty);
    ArchivePasswordDigest("1234", pw);
    MD4Digest(zeros, 16, expected);
    EXPECT_EQ(0, std::memcmp(none, expected, 16));
    EXPECT_EQ(0, std::memcmp(none, empty, 16));
    EXPECT_FALSE(IsPasswordProtected(none));
    EXPECT_TRUE(IsPasswordProtected(pw));
    // Only the first 16 characters count.
    uint8_t a[16], b[16];
    ArchivePasswordDigest("0123456789abcdefXYZ", a);
    ArchivePasswordDigest("0123456789abcdef", b);
    EXPECT_EQ(0, std::memcmp(a, b, 16));
}

TEST(ArchiveFormat, SplitPartsAreNumberedAfterTheChosenName)
{
    EXPECT_EQ(MakeSplitPartName("backup.dv4", 1), "backup(1).dv4");
    EXPECT_EQ(MakeSplitPartName("backup.dv4", 2), "backup(2).dv4");
    // The number goes before the last dot; earlier dots stay part of the name.
    EXPECT_EQ(MakeSplitPartName("a.b.dv4", 12), "a.b(12).dv4");
}

}  // namespace

namespace {

// Random headers: whatever a damaged file claims, a header that validates
// has every section inside the file.
TEST(ArchiveFormat, ValidatedSectionsAlwaysLieInsideTheFile)
{
    // The fixed seed gives the same headers on each run, so a failure can be repeated. It must not
    // be zero, because these shifts and xors would then yield zeros forever.
    uint64_t x = 88172645463325252ull;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        uint8_t bytes[kArchiveHeaderSize];
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(next());
        // Version 3 followed by zeros gets past the version checks. The magic at 0 to 3 stays
        // random, so this test needs validation to accept headers whatever their magic.
        bytes[4] = 3;
        bytes[5] = bytes[6] = bytes[7] = 0;
        // Small values often enough that some headers validate.
        for (int at : {56, 64, 72, 80, 88})
            std::memset(bytes + at + 2, 0, 6);
        for (int at : {96, 100, 104, 108})
            std::memset(bytes + at + 1, 0, 3);
        // With its upper bytes cleared above, the word at 104 becomes a multiple of 16 from 0 to
        // 240. A log size that is not made of whole slots would be refused.
        bytes[104] &= 0xF0;
        tagARCHIVEHEADER h;
        ASSERT_TRUE(DecodeArchiveHeader(bytes, sizeof(bytes), h));
        const uint64_t fileSize = next() % 70000;
        if (ValidateArchiveHeader(h, fileSize) != 0)
            continue;
        ++valid;
        // These sums cannot wrap themselves: the clearing above left 16 bits of each offset and 8
        // of each count.
        EXPECT_LE(h.indexOffset + uint64_t(h.indexCount) * kArchiveIndexSize, fileSize);
        EXPECT_LE(h.logOffset + h.logSize, fileSize);
        EXPECT_LE(h.streamKeyOffset + uint64_t(h.streamKeyCount) * 2, fileSize);
        EXPECT_LE(h.contentOffset + uint64_t(h.contentCount) * 4, fileSize);
        EXPECT_GE(h.dataOffset, uint64_t(kArchiveHeaderSize));
    }
    // Without enough accepted headers the checks in the loop would hardly run, and the test would
    // pass while proving little.
    EXPECT_GT(valid, 50);
}

}  // namespace
