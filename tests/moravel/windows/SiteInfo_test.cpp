/*
 * Pins down the bytes of a site change notice: the old record, then the new one, 484 bytes each,
 * with fixed text fields and little-endian numbers. SampleInfo builds the records,
 * EncodeSiteChange writes the pair, and the tests read it at raw offsets or through
 * DecodeSiteChange. Other programs read the same bytes, so a field that moves breaks the exchange
 * with them.
 */
#include "support/Gtest.h"
#include "moravel/windows/SiteInfo.h"

#include <cstring>
#include <vector>

namespace {

tagDVrSiteInfo SampleInfo(uint32_t origin)
{
    tagDVrSiteInfo info;
    // Padding is cleared as well, because the round-trip test compares whole records with memcmp.
    memset(&info, 0, sizeof(info));
    info.nOrigin = origin;
    strcpy(info.szName, "Gate 3");
    strcpy(info.szPhone, "0301234567");
    strcpy(info.szAddress, "dvr.example.lan");
    info.nIpAddress = 0xC0A80001;
    info.nPort3 = 0x11223344;
    info.nPort1 = 8200;
    info.nPort2 = 8201;
    strcpy(info.szSerial, "SN-0042");
    const uint8_t mac[6] = {0x00, 0x1C, 0x2D, 0x3E, 0x4F, 0x50};
    memcpy(info.Mac, mac, 6);
    memcpy(info.szConfigUser, "admin", 5);
    memcpy(info.szConfigPassword, "0123456789abcdef", 16);  // fills the field
    memcpy(info.szLiveUser, "live", 4);
    memcpy(info.szPlaybackUser, "play", 4);
    info.bConfigPasswordSaved = 1;
    info.bPlaybackPasswordSaved = 0;
    info.bLivePasswordSaved = 1;
    info.bDialOut = 1;
    return info;
}

uint32_t LE32At(const uint8_t* p)
{
    // The bytes 44 33 22 11 give 0x11223344. The top byte is widened before its shift, since a
    // value of 0x80 or more would not fit an int when shifted by 24.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

TEST(SiteInfo, EncodesFieldsAtTheirOffsetsLittleEndian)
{
    uint8_t out[kSiteChangeSize];
    // A byte that the encoder skips would keep this filler; the reserved bytes at 466 and 467 are
    // checked for that.
    memset(out, 0xEE, sizeof(out));
    tagDVrSiteInfo oldInfo = SampleInfo(kSiteOriginPlayback);
    tagDVrSiteInfo newInfo = SampleInfo(kSiteOriginPlayback);
    strcpy(newInfo.szName, "Gate 4");
    EncodeSiteChange(oldInfo, newInfo, out);

    EXPECT_EQ(LE32At(out + 0), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out + 4), "Gate 3");
    EXPECT_STREQ(reinterpret_cast<const char*>(out + 132), "0301234567");
    EXPECT_STREQ(reinterpret_cast<const char*>(out + 196), "dvr.example.lan");
    EXPECT_EQ(out[324], 0x01);  // least significant byte first
    EXPECT_EQ(out[327], 0xC0);
    // The third port lies before the first and second. Its four bytes all differ, so a wrong byte
    // order cannot go unnoticed.
    EXPECT_EQ(LE32At(out + 328), 0x11223344u);
    EXPECT_EQ(LE32At(out + 332), 8200u);
    EXPECT_EQ(LE32At(out + 336), 8201u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out + 340), "SN-0042");
    EXPECT_EQ(out[364], 0x00);
    EXPECT_EQ(out[369], 0x50);
    EXPECT_EQ(memcmp(out + 370, "admin", 5), 0);
    EXPECT_EQ(memcmp(out + 386, "0123456789abcdef", 16), 0);
    EXPECT_EQ(memcmp(out + 402, "live", 4), 0);
    EXPECT_EQ(memcmp(out + 434, "play", 4), 0);
    EXPECT_EQ(out[466], 0);
    EXPECT_EQ(out[467], 0);
    // The logins above lie in the order configuration, live, playback, but the flags do not: the
    // playback flag, the only one at 0, is in the middle.
    EXPECT_EQ(LE32At(out + 468), 1u);
    EXPECT_EQ(LE32At(out + 472), 0u);
    EXPECT_EQ(LE32At(out + 476), 1u);
    EXPECT_EQ(LE32At(out + 480), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out + 484 + 4), "Gate 4");
}

TEST(SiteInfo, DecodesWhatItEncodes)
{
    uint8_t out[kSiteChangeSize];
    tagDVrSiteInfo oldInfo = SampleInfo(kSiteOriginLive);
    tagDVrSiteInfo newInfo = SampleInfo(kSiteOriginLive);
    newInfo.nPort1 = 9000;
    EncodeSiteChange(oldInfo, newInfo, out);

    tagDVrSiteInfo a, b;
    ASSERT_TRUE(DecodeSiteChange(out, sizeof(out), a, b));
    // Covers each byte of the record, so a field added to the struct but not to the encoding fails
    // here once SampleInfo sets it.
    EXPECT_EQ(memcmp(&a, &oldInfo, sizeof(a)), 0);
    EXPECT_EQ(memcmp(&b, &newInfo, sizeof(b)), 0);
}

TEST(SiteInfo, RefusesNoticeOfAnyOtherSize)
{
    std::vector<uint8_t> block(kSiteChangeSize + 1, 0);
    tagDVrSiteInfo a, b;
    // An empty notice, a single record of 484 bytes, and one byte too few or too many.
    for (size_t size : {size_t(0), size_t(484), kSiteChangeSize - 1, kSiteChangeSize + 1}) {
        // A marker value that shows whether a refused notice has written to the output.
        a.nOrigin = 77;
        EXPECT_FALSE(DecodeSiteChange(block.data(), size, a, b)) << size;
        EXPECT_EQ(a.nOrigin, 77u) << "untouched on refusal";
    }
    EXPECT_FALSE(DecodeSiteChange(nullptr, kSiteChangeSize, a, b));
    EXPECT_TRUE(DecodeSiteChange(block.data(), kSiteChangeSize, a, b));
}

TEST(SiteInfo, TerminatesUnterminatedTextsFromASender)
{
    // No byte of this notice is zero, so each text can end only where the decoder puts a
    // terminator, in the last byte of its field.
    std::vector<uint8_t> block(kSiteChangeSize, 'x');
    tagDVrSiteInfo a, b;
    ASSERT_TRUE(DecodeSiteChange(block.data(), block.size(), a, b));
    EXPECT_EQ(strlen(a.szName), sizeof(a.szName) - 1);
    EXPECT_EQ(strlen(b.szPhone), sizeof(b.szPhone) - 1);
    EXPECT_EQ(strlen(b.szAddress), sizeof(b.szAddress) - 1);
    EXPECT_EQ(strlen(b.szSerial), sizeof(b.szSerial) - 1);
    // A 16-byte password field may be full: it is kept whole.
    EXPECT_EQ(b.szLivePassword[15], 'x');
}

}  // namespace
