/*
 * Checks the small helpers that the device code shares: model lookup, dotted addresses, the
 * reversible scrambling of 16-byte fields, date conversion and the model key tables. Most are
 * plain functions tested by value. The scramble key and the fixed user name are shared settings
 * instead, so the tests that change them put the old value back before they end; otherwise later
 * tests would run with the wrong setting.
 */
#include "support/Gtest.h"
#include "protocol/DeviceUtil.h"

#include <cstring>

namespace {

TEST(DeviceUtil, ChannelClassOfModels)
{
    // Upper and lower case are both accepted, but the whole name must match: a trailing blank or
    // the bare prefix qy77 gives -1, as do an empty and a null model.
    struct {
        const char* model;
        int channelClass;
    } const cases[] = {
        {"TELVA", 0},       {"ulmo", 0},           {"4CH DVR", 0},          {"qy350", 1},      {"8ch dvr", 1},
        {"QY7700", 2},      {"qy7700T", 2},        {"ez-5092j", 2},         {"16CH DVR(120)", 2},
        {"QY7700W", 3},     {"16ch dvr(240)", 3},  {"nuq-2871", 3},         {"qy7700W ", -1},  {"", -1},
        {"ez-5092c", -1},   {"qy77", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetChannelClass(c.model), c.channelClass) << "'" << c.model << "'";
    EXPECT_EQ(GetChannelClass(nullptr), -1);
}

TEST(DeviceUtil, ContainsLetter)
{
    EXPECT_FALSE(ContainsLetter(nullptr));
    EXPECT_FALSE(ContainsLetter(""));
    EXPECT_FALSE(ContainsLetter("192.168.0.5"));
    EXPECT_TRUE(ContainsLetter("dvr1.local"));
    EXPECT_TRUE(ContainsLetter("10.0.0.x"));
}

TEST(DeviceUtil, DottedNumbers)
{
    struct {
        const char* text;
        uint32_t value;
    } const cases[] = {
        {"192.168.0.5", 0xC0A80005},
        {"172.16.1.2", 0xAC100102},
        {"0.0.0.0", 0},
        {"nodots", 0},
        {"10.1", 0x0A010000},            // missing parts count as 0
        {"1.2.3.4.5", 0x01020304},       // further parts are ignored
        {"a.2.b.4", 0x00020004},         // a part without digits counts as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDottedNumbers(c.text), c.value) << c.text;
}

TEST(DeviceUtil, ScrambleRestoresEveryByteAndAltersZeros)
{
    char field[16];
    // Sixteen fields of 16 bytes run through the values 0 to 255 once.
    for (int start = 0; start < 256; start += 16) {
        for (int i = 0; i < 16; ++i)
            field[i] = static_cast<char>(start + i);
        char copy[16];
        std::memcpy(copy, field, 16);
        ScrambleField16(field);
        // Holds for the field as a whole, not for each byte: with the default key 0x95 + 0x35 =
        // 0xCA, which rotated left once is 0x95 again.
        EXPECT_NE(0, std::memcmp(copy, field, 16));
        UnscrambleField16(field);
        EXPECT_EQ(0, std::memcmp(copy, field, 16)) << start;
    }
    char zeros[16] = {};
    ScrambleField16(zeros);
    for (char c : zeros)
        EXPECT_NE(c, 0);
}

TEST(DeviceUtil, ScrambleAddsThenRotatesLeft)
{
    // With the default key: (0 + 0x35) rotated left once = 0x6A;
    // (0xE0 + 0x35) = 0x15 rotated = 0x2A; 0xCB + 0x35 = 0x00.
    char field[16] = {};
    field[1] = static_cast<char>(0xE0);
    // This byte scrambles to 0, so a scrambled field can hold a zero anywhere and must be handled
    // as 16 raw bytes, not as a C string.
    field[2] = static_cast<char>(0xCB);
    field[3] = static_cast<char>(0x4B);  // 0x80 rotates into bit 0
    ScrambleField16(field);
    EXPECT_EQ(static_cast<uint8_t>(field[0]), 0x6A);
    EXPECT_EQ(static_cast<uint8_t>(field[1]), 0x2A);
    EXPECT_EQ(static_cast<uint8_t>(field[2]), 0x00);
    EXPECT_EQ(static_cast<uint8_t>(field[3]), 0x01);
}

TEST(DeviceUtil, ScrambleKeyIsASetting)
{
    // Keeps a copy of the key to restore. The checks below are EXPECTs, which carry on after a
    // failure, so the restore is still reached.
    const tagFieldScrambleKey saved = FieldScrambleKey();
    SetFieldScrambleKey({0x10, 3});
    char field[16] = {};
    ScrambleField16(field);
    // 0 + 0x10 rotated left by 3 is 0x80; the way back rotates right by 3 and subtracts 0x10.
    EXPECT_EQ(static_cast<uint8_t>(field[0]), 0x80);
    UnscrambleField16(field);
    EXPECT_EQ(field[0], 0);
    SetFieldScrambleKey(saved);
    EXPECT_EQ(FieldScrambleKey().addend, kDefaultFieldScrambleKey.addend);
}

TEST(DeviceUtil, FixedUserIsASettingWithItsDefault)
{
    EXPECT_STREQ(CFG_FIXED_USER, kDefaultCfgFixedUser);
    EXPECT_LE(std::strlen(kDefaultCfgFixedUser), 15u);
    SetCfgFixedUser("a-very-long-user-name");
    // Cut to 15 characters, the same limit that the default is checked against above.
    EXPECT_STREQ(CFG_FIXED_USER, "a-very-long-use");
    SetCfgFixedUser(kDefaultCfgFixedUser);
    EXPECT_STREQ(CFG_FIXED_USER, "admin");
}

// Offers the getters of a date class, so OleDateToTime can be tested without the real one. Day of
// week and day of year are fixed and do not fit the dates used; mktime ignores both on input, so
// the result does not depend on them.
struct FakeDate {
    int y, mo, d, h, mi, s;
    int GetYear() const { return y; }
    int GetMonth() const { return mo; }
    int GetDay() const { return d; }
    int GetHour() const { return h; }
    int GetMinute() const { return mi; }
    int GetSecond() const { return s; }
    int GetDayOfWeek() const { return 7; }
    int GetDayOfYear() const { return 1; }
};

TEST(DeviceUtil, OleDateToTimeIsLocalMktime)
{
    std::tm t = {};
    t.tm_year = 105;
    t.tm_mon = 0;
    t.tm_mday = 1;
    // -1 lets mktime work out whether daylight saving applies, so the expected value follows the
    // time zone of the machine. Years count from 1900 and months from 0, hence 105 and 0 for
    // January 2005.
    t.tm_isdst = -1;
    EXPECT_EQ(OleDateToTime(FakeDate{2005, 1, 1, 0, 0, 0}), std::mktime(&t));

    std::tm u = {};
    u.tm_year = 124;
    u.tm_mon = 6;
    u.tm_mday = 15;
    u.tm_hour = 13;
    u.tm_min = 45;
    u.tm_sec = 30;
    u.tm_isdst = -1;
    EXPECT_EQ(OleDateToTime(FakeDate{2024, 7, 15, 13, 45, 30}), std::mktime(&u));
    EXPECT_EQ(OleDateToTime(FakeDate{2024, 7, 15, 13, 45, 31}) - OleDateToTime(FakeDate{2024, 7, 15, 13, 45, 30}), 1);
    EXPECT_EQ(OleDateToTime(FakeDate{-1, -1, -1, -1, -1, -1}), time_t(-1));  // an invalid date
}

TEST(DeviceUtil, ModelKeyTables)
{
    // Entries are checked by index, so inserting or reordering keys ahead of these positions
    // breaks the test.
    EXPECT_STREQ(kModuleFamilyKeys[0], "ovk");
    EXPECT_STREQ(kCameraServerFamilyKeys[4], "wendrix_m");
    EXPECT_STREQ(kCameraServerFamilyKeys[5], "zorq58");
    EXPECT_STREQ(kVideoServerFamilyKeys[2], "pym-7130");
    EXPECT_STREQ(kRecorderModelKeys[3], "qy7700T");
}

}  // namespace
