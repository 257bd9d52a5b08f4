/*
 * Checks the layout of the channel-name file and the rule that pairs a stored record with a key.
 * Record builds the inputs, EncodeChNameFile turns them into bytes and DecodeChNameFile reads them
 * back; in between, the tests look at fixed offsets, change single bytes or lengthen the data. The
 * header takes 22 bytes, an 18-byte magic and a 4-byte count with its low byte first, and a record
 * takes 684. ChNameMatches is tried without a file, on a table of record and key pairs.
 */
#include "support/Gtest.h"
#include "moravel/windows/ChNameRecord.h"

#include <cstring>
#include <string>

namespace {

tagChNameRecord Record(const char* serial, const uint8_t* mac, const char* address, int port,
                       int dialOut = 0, const char* phone = "")
{
    tagChNameRecord r;
    // Clears the padding and the unset fields too, since the layout test compares records with
    // memcmp. A null mac thus leaves six zero bytes.
    memset(&r, 0, sizeof(r));
    snprintf(r.szSerial, sizeof(r.szSerial), "%s", serial);
    if (mac != nullptr)
        memcpy(r.Mac, mac, 6);
    snprintf(r.szAddress, sizeof(r.szAddress), "%s", address);
    r.nPort = port;
    r.bDialOut = dialOut;
    snprintf(r.szPhone, sizeof(r.szPhone), "%s", phone);
    return r;
}

const uint8_t kMacA[6] = {0, 0x1C, 0x2D, 0x3E, 0x4F, 0x50};
// Differs from kMacA in the last byte alone, so a comparison that stops early would take the two
// for equal.
const uint8_t kMacB[6] = {0, 0x1C, 0x2D, 0x3E, 0x4F, 0x51};

TEST(ChNameRecord, FileLayout)
{
    // The port has four different bytes, which shows their order in the file: 0x04 at offset 160
    // and 0x01 at 163.
    tagChNameRecord r = Record("SN1", kMacA, "10.0.0.5", 0x01020304, 1, "555");
    strcpy(r.szNames[0], "Door");
    strcpy(r.szNames[15], "Yard");
    std::vector<uint8_t> file = EncodeChNameFile({r});
    ASSERT_EQ(file.size(), 22u + 684u);
    EXPECT_EQ(memcmp(file.data(), "VELKO_DVR_CHNAME03", 18), 0);
    EXPECT_EQ(file[18], 1);
    EXPECT_EQ(file[21], 0);
    const uint8_t* p = file.data() + 22;
    EXPECT_STREQ(reinterpret_cast<const char*>(p), "SN1");
    EXPECT_EQ(p[24 + 5], 0x50);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 30), "10.0.0.5");
    EXPECT_EQ(p[160], 0x04);
    EXPECT_EQ(p[163], 0x01);
    EXPECT_EQ(p[164], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 168), "555");
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 296), "Door");
    // Names lie 24 bytes apart from offset 296, so the sixteenth begins at 296 + 360 = 656.
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 296 + 15 * 24), "Yard");

    std::vector<tagChNameRecord> back;
    ASSERT_TRUE(DecodeChNameFile(file.data(), file.size(), back));
    ASSERT_EQ(back.size(), 1u);
    // Compares only the first kChNameKeySize bytes; the name is checked on its own.
    EXPECT_EQ(memcmp(&back[0], &r, kChNameKeySize), 0);
    EXPECT_STREQ(back[0].szNames[15], "Yard");
}

TEST(ChNameRecord, NameOfTwentyFourCharactersReadsAsTwentyThree)
{
    tagChNameRecord r = Record("SN1", nullptr, "", 0);
    // This name fills its field and the next one follows directly, so reading without a forced end
    // would run on into it. The 24th character gives way to the terminator.
    memcpy(r.szNames[3], "ABCDEFGHIJKLMNOPQRSTUVWX", 24);  // no terminator
    memcpy(r.szNames[4], "abcdefghijklmnopqrstuvwx", 24);
    std::vector<uint8_t> file = EncodeChNameFile({r});
    std::vector<tagChNameRecord> back;
    ASSERT_TRUE(DecodeChNameFile(file.data(), file.size(), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_STREQ(back[0].szNames[3], "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_STREQ(back[0].szNames[4], "abcdefghijklmnopqrstuvw");
}

TEST(ChNameRecord, CountLargerThanTheRecordsPresent)
{
    std::vector<tagChNameRecord> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(Record(("S" + std::to_string(i)).c_str(), nullptr, "", 0));
    std::vector<uint8_t> file = EncodeChNameFile(records);
    file[18] = 5;               // says five
    // Three records make 22 + 3 * 684 = 2074 bytes. The 100 more are less than a record, so
    // decoding stops at three and still succeeds.
    file.resize(file.size() + 100);  // and a piece of a fourth
    std::vector<tagChNameRecord> back;
    ASSERT_TRUE(DecodeChNameFile(file.data(), file.size(), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_STREQ(back[2].szSerial, "S2");
}

// The result tells whether the header is accepted, not whether there are records: a count of zero
// or less gives true and an empty list.
TEST(ChNameRecord, ForeignOrEmptyFilesGiveNoRecords)
{
    std::vector<uint8_t> good = EncodeChNameFile({Record("S", nullptr, "", 0)});
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool isChNameFile;
    } cases[] = {
        {"empty", {}, false},
        {"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 18), false},
        {"older magic", good, false},
        {"count 0", good, true},
        {"negative count", good, true},
    };
    cases[2].bytes[17] = '2';
    cases[3].bytes[18] = 0;
    // Sets the top byte of the count, so 1 becomes 0x80000001, negative as a signed 32-bit number.
    cases[4].bytes[21] = 0x80;
    for (auto& c : cases) {
        // Starts with two records to show that decoding empties the list even when it fails.
        std::vector<tagChNameRecord> back(2);
        EXPECT_EQ(DecodeChNameFile(c.bytes.data(), c.bytes.size(), back), c.isChNameFile) << c.what;
        EXPECT_TRUE(back.empty()) << c.what;
    }
}

TEST(ChNameRecord, MatchOrder)
{
    const tagChNameRecord bySerial = Record("SN1", nullptr, "", 0);
    const tagChNameRecord byMac = Record("", kMacA, "", 0);
    const tagChNameRecord byPhone = Record("", nullptr, "", 0, 1, "555-1");
    const tagChNameRecord byAddress = Record("", nullptr, "dvr.lan", 8200);
    struct {
        const char* what;
        // A reference may bind to a temporary here: brace initialization keeps that record alive
        // as long as the array.
        const tagChNameRecord& record;
        tagChNameRecord key;
        bool matches;
    } cases[] = {
        {"serial", bySerial, Record("SN1", kMacB, "x", 1), true},
        {"serial case", bySerial, Record("sn1", nullptr, "x", 0), false},
        {"empty serial never matches", Record("", nullptr, "a", 1), Record("", nullptr, "a", 2), false},
        {"mac", byMac, Record("OTHER", kMacA, "", 0), true},
        {"other mac", byMac, Record("", kMacB, "x", 0), false},
        {"zero macs do not match", Record("", nullptr, "a", 5), Record("", nullptr, "b", 5), false},
        {"phone", byPhone, Record("", nullptr, "", 0, 1, "555-1"), true},
        {"other phone", byPhone, Record("", nullptr, "", 0, 1, "555-2"), false},
        {"dial-out key and address record", byAddress, Record("", nullptr, "dvr.lan", 8200, 1, ""), false},
        {"dial-out record and address key", Record("", nullptr, "dvr.lan", 8200, 1, "9"),
         Record("", nullptr, "dvr.lan", 8200), false},
        {"address and port", byAddress, Record("", nullptr, "dvr.lan", 8200), true},
        {"other port", byAddress, Record("", nullptr, "dvr.lan", 8201), false},
        {"address case", byAddress, Record("", nullptr, "DVR.lan", 8200), false},
    };
    // An equal serial is enough although the MAC differs, and an equal MAC is enough although the
    // serial differs. Failing both, dial-out records go by phone and the others by address and
    // port. Empty serials and zero MACs count as absent, not as equal.
    for (const auto& c : cases)
        EXPECT_EQ(ChNameMatches(c.record, c.key), c.matches) << c.what;
}

}  // namespace
