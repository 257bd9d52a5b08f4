/*
 * Pins the byte layout of the site file and the rules by which two records count as the same
 * recorder. Header, recorder and server records are encoded into plain buffers, checked at fixed
 * offsets and read back through a CByteReader; whole structs are then compared with memcmp, so
 * those filled by hand are zeroed first. Passwords are masked by XOR with the MAC, which lets one
 * function serve both directions. Identity is decided in steps, serial first, then MAC, then in
 * ComparUlmo an address, and a later step counts only when the earlier ones can't decide.
 */
#include "orbisk/SiteFileFormat.h"

#include "SiteFixtures.h"
#include "support/Gtest.h"
#include "protocol/ByteReader.h"

#include <cstring>
#include <ostream>

namespace {

const uint8_t kMac[6] = {0x00, 0x1c, 0xa7, 0x10, 0x20, 0x30};

FILE_NODE SampleRecorder()
{
    FILE_NODE n;
    // memcmp later compares the whole struct, including bytes that no line below sets; without
    // this they would hold whatever was in memory.
    std::memset(&n, 0, sizeof n);
    n.nodeNo = 7;
    n.parentNo = 3;
    SetField(n.name, sizeof n.name, "Lobby");
    n.dialOut = 1;
    SetField(n.phone, sizeof n.phone, "5551234");
    SetField(n.dialIn, sizeof n.dialIn, "GROUP-1");
    SetField(n.item.serial, sizeof n.item.serial, "SN0042");
    n.item.ip = 0xC0A80105;  // 192.168.1.5
    std::memcpy(n.item.mac, kMac, 6);
    SetField(n.item.address, sizeof n.item.address, "dvr.example");
    n.item.passwordSaved[0] = 1;
    n.item.passwordSaved[2] = 1;
    SetField(n.item.login0.user, 16, "admin");
    std::memcpy(n.item.login0.password, "secret", 6);
    SetField(n.item.logins1[0].user, 16, "play");
    SetField(n.item.logins2[0].user, 16, "live");
    n.item.port1 = 8401;
    n.item.port2 = 8402;
    n.item.port3 = 8405;
    SetField(n.item.model, sizeof n.item.model, "X16");
    SetField(n.item.swVersion, sizeof n.item.swVersion, "2.1.7");
    return n;
}

}  // namespace

TEST(SiteFileFormat, RecordFieldsLandAtTheirFileOffsets)
{
    std::vector<uint8_t> b(kFileNodeSize);
    EncodeFileNode(SampleRecorder(), b.data());
    EXPECT_EQ(LE32(b, 0), 7u);
    EXPECT_EQ(LE32(b, 4), 3u);
    EXPECT_EQ(TextAt(b, 8, 50), "Lobby");
    EXPECT_EQ(b[59], 1);
    EXPECT_EQ(TextAt(b, 60, 64), "5551234");
    EXPECT_EQ(TextAt(b, 124, 16), "GROUP-1");
    EXPECT_EQ(TextAt(b, 156, 24), "SN0042");
    EXPECT_EQ(LE32(b, 180), 0xC0A80105u);
    EXPECT_EQ(0, std::memcmp(&b[184], kMac, 6));
    EXPECT_EQ(TextAt(b, 190, 128), "dvr.example");
    EXPECT_EQ(LE32(b, 320), 1u);
    EXPECT_EQ(LE32(b, 324), 0u);
    EXPECT_EQ(LE32(b, 328), 1u);
    EXPECT_EQ(TextAt(b, 332, 16), "admin");
    EXPECT_EQ(TextAt(b, 348, 16), "secret");
    EXPECT_EQ(TextAt(b, 364, 16), "play");
    // login0 takes bytes 332 to 363. From 364 to 684 lie 320 bytes, room for ten pairs of a
    // 16-byte user and password, and logins2 has the same room up to port1 at 1004.
    EXPECT_EQ(TextAt(b, 684, 16), "live");
    EXPECT_EQ(LE32(b, 1004), 8401u);
    EXPECT_EQ(LE32(b, 1008), 8402u);
    EXPECT_EQ(LE32(b, 1012), 8405u);
    EXPECT_EQ(TextAt(b, 1016, 16), "X16");
    EXPECT_EQ(TextAt(b, 1032, 32), "2.1.7");

    CByteReader reader(b.data(), b.size());
    FILE_NODE back;
    ASSERT_TRUE(DecodeFileNode(reader, back));
    FILE_NODE sample = SampleRecorder();
    // back was not cleared before decoding, so the decoder itself has to leave each byte equal,
    // not just the fields checked above.
    EXPECT_EQ(0, std::memcmp(&back, &sample, sizeof back));
}

TEST(SiteFileFormat, HeaderAndServerRecordOffsets)
{
    tagSiteFileHeader h = NewSiteFileHeader();
    h.lastCam[1].nodeNo = 9;
    SetField(h.lastCam[1].serial, 24, "SN9");
    std::memcpy(h.lastCam[2].mac, kMac, 6);
    h.nodeCount = 4;
    h.doxNodeCount = 2;
    std::vector<uint8_t> b(kSiteHeaderSize);
    EncodeSiteHeader(h, b.data());
    EXPECT_EQ(LE32(b, 0), 0x1000003u);
    EXPECT_EQ(LE32(b, 4), 132u);
    // The three lastCam slots take 36 bytes each from offset 8 on: slot 1 begins at 8 + 36 = 44
    // and slot 2 at 80. Within a slot the number takes 4 bytes and the serial 24, which puts the
    // MAC at 28.
    EXPECT_EQ(LE32(b, 44), 9u);
    EXPECT_EQ(TextAt(b, 48, 24), "SN9");
    EXPECT_EQ(0, std::memcmp(&b[80 + 28], kMac, 6));
    EXPECT_EQ(LE32(b, 116), 1064u);
    EXPECT_EQ(LE32(b, 120), 4u);
    EXPECT_EQ(LE32(b, 124), 164u);
    EXPECT_EQ(LE32(b, 128), 2u);

    FixtureDox d;
    d.nodeNo = 2;
    d.parentNo = 1;
    d.name = "GRP7";
    d.regGroup = true;
    d.address = "nlx.example";
    d.groupId = "7";
    std::vector<uint8_t> dox = DoxBytes(d);
    CByteReader reader(dox.data(), dox.size());
    FILE_DOX_NODE n;
    ASSERT_TRUE(DecodeFileDoxNode(reader, n));
    EXPECT_EQ(n.nodeNo, 2u);
    EXPECT_EQ(n.parentNo, 1u);
    EXPECT_STREQ(n.name, "GRP7");
    EXPECT_EQ(n.regGroup, 1);
    EXPECT_EQ(n.regServer, 0);
    EXPECT_STREQ(n.address, "nlx.example");
    EXPECT_STREQ(n.groupId, "7");
}

TEST(SiteFileFormat, HeaderAndServerRecordComeBackAsWritten)
{
    tagSiteFileHeader h = NewSiteFileHeader();
    h.lastCam[0].nodeNo = 5;
    SetField(h.lastCam[0].serial, 24, "SN5");
    std::memcpy(h.lastCam[0].mac, kMac, 6);
    // Bytes in unused, reserved and tail get values too: what was read from a file has to be
    // written back unchanged, even where no other field covers it.
    h.lastCam[2].unused[1] = 0x7F;
    h.nodeCount = 3;
    h.doxNodeCount = 1;
    std::vector<uint8_t> b(kSiteHeaderSize);
    EncodeSiteHeader(h, b.data());
    CByteReader headerReader(b.data(), b.size());
    tagSiteFileHeader back;
    ASSERT_TRUE(DecodeSiteHeader(headerReader, back));
    EXPECT_EQ(0, std::memcmp(&back, &h, sizeof h));

    FILE_DOX_NODE d;
    std::memset(&d, 0, sizeof d);
    d.nodeNo = 4;
    d.parentNo = 2;
    SetField(d.name, sizeof d.name, "North");
    d.dialOut = 1;
    d.regServer = 1;
    SetField(d.address, sizeof d.address, "nlx.example");
    SetField(d.groupId, sizeof d.groupId, "G9");
    d.reserved[15] = 0x5A;
    d.tail[6] = 0x21;
    std::vector<uint8_t> dox(kFileDoxNodeSize);
    EncodeFileDoxNode(d, dox.data());
    EXPECT_EQ(dox[58], 1);
    EXPECT_EQ(dox[59], 1);
    EXPECT_EQ(TextAt(dox, 61, 64), "nlx.example");
    EXPECT_EQ(TextAt(dox, 125, 16), "G9");
    // The last byte of the 164-byte record; a tail written too short or shifted would miss it.
    EXPECT_EQ(dox[163], 0x21);
    CByteReader doxReader(dox.data(), dox.size());
    FILE_DOX_NODE doxBack;
    ASSERT_TRUE(DecodeFileDoxNode(doxReader, doxBack));
    EXPECT_EQ(0, std::memcmp(&doxBack, &d, sizeof d));
}

TEST(SiteFileFormat, DecodersRefuseShortInput)
{
    // One buffer serves all three readers. It is a byte short for a recorder record, and the other
    // two reads are limited to one byte below their own size.
    std::vector<uint8_t> b(kFileNodeSize - 1, 0x41);
    FILE_NODE node;
    // A mark that shows whether a failed decode has already written part of its result.
    node.nodeNo = 0xDEAD;
    CByteReader reader(b.data(), b.size());
    EXPECT_FALSE(DecodeFileNode(reader, node));
    EXPECT_EQ(node.nodeNo, 0xDEADu);  // untouched
    tagSiteFileHeader h;
    CByteReader shortHeader(b.data(), kSiteHeaderSize - 1);
    EXPECT_FALSE(DecodeSiteHeader(shortHeader, h));
    FILE_DOX_NODE dox;
    CByteReader shortDox(b.data(), kFileDoxNodeSize - 1);
    EXPECT_FALSE(DecodeFileDoxNode(shortDox, dox));
}

TEST(SiteFileFormat, MaskIsTheMacKeyAndUndoesItself)
{
    uint8_t password[16] = {};
    // XOR with zeros brings out the key itself: position i holds MAC byte i % 6, so 16 bytes are
    // two whole MACs and the first four bytes of a third. Position 15 holds MAC byte 3, which is
    // 0x10.
    MaskPassword(password, kMac);
    const uint8_t key[16] = {0x00, 0x1c, 0xa7, 0x10, 0x20, 0x30, 0x00, 0x1c,
                             0xa7, 0x10, 0x20, 0x30, 0x00, 0x1c, 0xa7, 0x10};
    EXPECT_EQ(0, std::memcmp(password, key, 16));

    uint8_t full[16];
    std::memcpy(full, "0123456789abcdef", 16);
    MaskPassword(full, kMac);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(full), 16), Masked("0123456789abcdef", kMac));
    MaskPassword(full, kMac);
    EXPECT_EQ(0, std::memcmp(full, "0123456789abcdef", 16));
}

TEST(SiteFileFormat, MaskLoginsStopsAtTheFirstEmptyUser)
{
    FILE_NODE n = SampleRecorder();
    std::memcpy(n.item.logins1[0].password, "p1", 2);
    // Entry 1 is empty; entry 2 is behind it and must stay as it is.
    SetField(n.item.logins1[2].user, 16, "ghost");
    std::memcpy(n.item.logins1[2].password, "p3", 2);
    FILE_NODE masked = n;
    MaskLogins(masked.item);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(masked.item.login0.password), 16), Masked("secret", kMac));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(masked.item.logins1[0].password), 16), Masked("p1", kMac));
    EXPECT_EQ(0, std::memcmp(masked.item.logins1[2].password, "p3", 2));
    // The zero password of an entry without a user must stay zero; masking it would write the MAC
    // key in its place.
    EXPECT_EQ(0, std::memcmp(masked.item.logins1[1].password, n.item.logins1[1].password, 16));
}

// One row of the identity table: a record, a key and the answer expected from each of two forms.
// Non-zero MACs share the first five bytes of kMac, so a row gives just the last one.
struct CompareCase {
    const char* what;
    const char* recSerial;
    uint8_t recMacLast;  // 0 = all-zero MAC
    const char* recAddress;
    uint32_t recPort3;
    const char* keySerial;
    uint8_t keyMacLast;
    const char* keyAddress;
    uint32_t keyPort3;
    bool item;   // CItemInfo's form: address alone decides
    bool tree;   // the site tree's form: address and port 3
};

// GoogleTest finds this through the type of its argument and prints the row's name on a failure;
// without it the raw bytes of the struct would be shown.
void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.what;
}

class ComparUlmoTable : public testing::TestWithParam<CompareCase> {};

TEST_P(ComparUlmoTable, DecidesIdentity)
{
    const CompareCase& c = GetParam();
    FileItemType rec;
    std::memset(&rec, 0, sizeof rec);
    SetField(rec.serial, sizeof rec.serial, c.recSerial);
    if (c.recMacLast) {
        std::memcpy(rec.mac, kMac, 5);
        rec.mac[5] = c.recMacLast;
    }
    SetField(rec.address, sizeof rec.address, c.recAddress);
    rec.port3 = c.recPort3;
    char serial[24], address[128];
    uint8_t mac[6] = {};
    SetField(serial, sizeof serial, c.keySerial);
    SetField(address, sizeof address, c.keyAddress);
    if (c.keyMacLast) {
        std::memcpy(mac, kMac, 5);
        mac[5] = c.keyMacLast;
    }
    SiteRecordKey key;
    key.serial = serial;
    key.mac = mac;
    key.address = address;
    key.port3 = c.keyPort3;
    // The same key is compared twice: first as it comes, where an equal address is enough, then
    // with port 3 required as well.
    EXPECT_EQ(ComparUlmo(rec, key), c.item) << c.what;
    key.addressNeedsPort3 = true;
    EXPECT_EQ(ComparUlmo(rec, key), c.tree) << c.what;
}

// The two forms part only in the sixth row: no serial or MAC on either side, equal addresses, but
// ports 1 and 2, so the item form matches and the tree form doesn't. In the fifth row MACs 5 and 6
// settle the answer before the address is asked, although address and port agree.
INSTANTIATE_TEST_SUITE_P(
    SiteFileFormat, ComparUlmoTable,
    testing::Values(
        CompareCase{"equal serials", "SN1", 1, "a", 1, "SN1", 2, "b", 2, true, true},
        CompareCase{"different serials end the test", "SN1", 1, "a", 1, "SN2", 1, "a", 1, false, false},
        CompareCase{"case counts in serials", "sn1", 0, "", 0, "SN1", 0, "", 0, false, false},
        CompareCase{"one serial empty: equal MACs", "", 5, "a", 1, "SN2", 5, "b", 2, true, true},
        CompareCase{"different MACs never match, whatever the address", "", 5, "a", 1, "", 6, "a", 1, false, false},
        CompareCase{"no serial or MAC: equal addresses", "", 0, "dvr", 1, "", 0, "dvr", 2, true, false},
        CompareCase{"no serial or MAC: equal addresses and ports", "", 0, "dvr", 7, "", 0, "dvr", 7, true, true},
        CompareCase{"one MAC zero falls to the address", "", 5, "dvr", 7, "", 0, "dvr", 7, true, true},
        CompareCase{"different addresses", "", 0, "dvr1", 7, "", 0, "dvr2", 7, false, false},
        CompareCase{"nothing to compare", "", 0, "", 7, "", 0, "", 7, false, false}));

TEST(SiteFileFormat, CameraIdentityFallsBackToAddresses)
{
    FileItemType rec;
    std::memset(&rec, 0, sizeof rec);
    CAM_SERIAL_MAC_INFO cam;
    std::memset(&cam, 0, sizeof cam);
    rec.ip = cam.ip = 0x0A000001;
    EXPECT_TRUE(ComparUlmo(rec, cam));
    cam.ip = 0x0A000002;
    EXPECT_FALSE(ComparUlmo(rec, cam));
    cam.ip = 0;
    rec.ip = 0;
    EXPECT_FALSE(ComparUlmo(rec, cam));  // zero addresses are no identity

    LastCamInfo slot;
    std::memset(&slot, 0, sizeof slot);
    rec.ip = 0x0A000001;
    EXPECT_FALSE(CompareCAM(rec, slot));  // the slot form never uses addresses
    std::memcpy(rec.mac, kMac, 6);
    std::memcpy(slot.mac, kMac, 6);
    EXPECT_TRUE(CompareCAM(rec, slot));
    // The MACs are still equal, but two filled serials that differ settle it before the MAC is
    // asked.
    SetField(rec.serial, 24, "A");
    SetField(slot.serial, 24, "B");
    EXPECT_FALSE(CompareCAM(rec, slot));
}
