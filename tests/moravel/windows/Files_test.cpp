/*
 * Checks the client's small stores and settings: channel names, daylight saving rules, date and
 * time formats, the frame tag constant, and the host and clock helpers. The channel name tests
 * change a store in a temporary folder and then decode the file afresh, so that memory and disk
 * are both covered. The formats, the tag constant and the daylight saving rules are global to the
 * process, so the tests that set them put them back at the end.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "moravel/windows/ChannelNameStore.h"
#include "moravel/windows/DstConfig.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/FrameTagSetting.h"
#include "moravel/media/FrameTag.h"
#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/SystemHelpers.h"
#include "moravel/windows/TimeZone.h"
#include "tests/moravel/windows/TempFolder.h"

#include <cstring>
#include <string>

namespace {

// Serves both as a stored record and as a search key; a key fills in just the fields it is meant
// to match by. Zeroing first leaves the MAC and the other fifteen names blank, and snprintf cuts
// long texts to their fields.
tagChNameRecord Record(const char* serial, const char* address, int port, const char* firstName)
{
    tagChNameRecord r;
    memset(&r, 0, sizeof(r));
    snprintf(r.szSerial, sizeof(r.szSerial), "%s", serial);
    snprintf(r.szAddress, sizeof(r.szAddress), "%s", address);
    r.nPort = port;
    snprintf(r.szNames[0], sizeof(r.szNames[0]), "%s", firstName);
    return r;
}

TEST(ChannelNameStore, LoadsAFileAndFindsTheFirstMatch)
{
    CTempFolder folder;
    tagChNameRecord byMac = Record("", "", 0, "mac record");
    byMac.Mac[5] = 9;
    std::vector<tagChNameRecord> records = {
        Record("", "10.0.0.1", 8200, "address record"),
        byMac,
        Record("SN9", "", 0, "serial record"),
    };
    std::vector<uint8_t> bytes = EncodeChNameFile(records);
    std::string path = folder.File("chname.info");
    ASSERT_TRUE(WriteFileBytes(path.c_str(), bytes.data(), bytes.size()));

    CChannelNameStore store;
    store.SetPath(path.c_str());
    store.Load();
    ASSERT_EQ(store.GetCount(), 3);

    // Serial of the third record, MAC of the second: the second wins.
    tagChNameRecord key = Record("SN9", "", 0, "");
    key.Mac[5] = 9;
    // The order of the records decides, not the kind of match: the MAC in record two is met before
    // the serial in record three.
    const CChannelNameStore::ChannelNames* names = store.FindNames(key);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ((*names)[0], "mac record");
    names = store.FindNames(Record("", "10.0.0.1", 8200, ""));
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ((*names)[0], "address record");
    // Address and port have to match together: with port 8201 instead of 8200 nothing is found.
    EXPECT_EQ(store.FindNames(Record("", "10.0.0.1", 8201, "")), nullptr);

    store.Close();
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.FindNames(key), nullptr);
}

TEST(ChannelNameStore, MissingOrForeignFileLeavesItEmpty)
{
    CTempFolder folder;
    CChannelNameStore store;
    store.Load();  // no path: nothing
    EXPECT_EQ(store.GetCount(), 0);
    std::string path = folder.File("chname.info");
    store.SetPath(path.c_str());
    store.Load();
    EXPECT_EQ(store.GetCount(), 0);

    std::vector<uint8_t> bytes = EncodeChNameFile({Record("S", "", 0, "n")});
    ASSERT_TRUE(WriteFileBytes(path.c_str(), bytes.data(), bytes.size()));
    store.Load();
    EXPECT_EQ(store.GetCount(), 1);
    // The first byte belongs to the magic at the start of the file, so changing it makes the file
    // foreign.
    bytes[0] = 'X';
    ASSERT_TRUE(WriteFileBytes(path.c_str(), bytes.data(), bytes.size()));
    store.Load();
    EXPECT_EQ(store.GetCount(), 0) << "records of the earlier load are gone too";
}

// The file as another reader finds it on disk.
std::vector<tagChNameRecord> RecordsOnDisk(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::vector<tagChNameRecord> records;
    EXPECT_TRUE(ReadFileBytes(path.c_str(), bytes, 1 << 20));
    EXPECT_TRUE(DecodeChNameFile(bytes.data(), bytes.size(), records));
    return records;
}

TEST(ChannelNameStore, AddingARecorderWithARecordKeepsItsNames)
{
    CTempFolder folder;
    const std::string path = folder.File("chname.info");
    CChannelNameStore store;
    store.SetPath(path.c_str());
    store.AddRecord(Record("SN1", "10.0.0.1", 80, "gate"));
    store.AddRecord(Record("SN2", "10.0.0.2", 80, ""));
    // The newcomer's address, port and blank name are all dropped, and the stored record stays as
    // it was.
    store.AddRecord(Record("SN1", "10.9.9.9", 81, ""));  // same serial: the same recorder
    ASSERT_EQ(store.GetCount(), 2);
    // Nothing here calls Save: AddRecord writes the file itself.
    const std::vector<tagChNameRecord> onDisk = RecordsOnDisk(path);
    ASSERT_EQ(onDisk.size(), 2u);
    EXPECT_STREQ(onDisk[0].szSerial, "SN1");
    EXPECT_STREQ(onDisk[0].szNames[0], "gate");
    EXPECT_STREQ(onDisk[0].szAddress, "10.0.0.1");
    EXPECT_STREQ(onDisk[1].szSerial, "SN2");
}

TEST(ChannelNameStore, RemovingTheOnlyRecordWritesAnEmptyFile)
{
    CTempFolder folder;
    const std::string path = folder.File("chname.info");
    CChannelNameStore store;
    store.SetPath(path.c_str());
    store.AddRecord(Record("SN1", "10.0.0.1", 80, "a"));
    store.RemoveRecord(Record("SN9", "10.0.0.9", 80, ""));  // no match: written all the same
    EXPECT_EQ(RecordsOnDisk(path).size(), 1u);
    store.RemoveRecord(Record("SN1", "", 0, ""));
    EXPECT_EQ(store.GetCount(), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(path.c_str(), bytes, 1 << 20));
    // The file stays, cut down to its header; the four header bytes from 18 on are zero when no
    // record follows.
    ASSERT_EQ(bytes.size(), kChNameHeaderSize);
    EXPECT_EQ(memcmp(bytes.data(), kChNameMagic, kChNameMagicSize), 0);
    EXPECT_EQ(bytes[18] | bytes[19] | bytes[20] | bytes[21], 0);
}

TEST(ChannelNameStore, RenamingAChannelWritesItsFieldCutTo23Characters)
{
    CTempFolder folder;
    const std::string path = folder.File("chname.info");
    CChannelNameStore store;
    store.SetPath(path.c_str());
    store.AddRecord(Record("SN0", "10.0.0.1", 80, "x"));
    store.AddRecord(Record("SN1", "10.0.0.2", 80, "first"));
    store.SetChannelName(Record("SN1", "", 0, ""), 16, "abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
    // Channels are numbered from 1 to 16, so 17 and 0 are ignored and must not write beside the
    // name table.
    store.SetChannelName(Record("SN1", "", 0, ""), 17, "never");
    store.SetChannelName(Record("SN1", "", 0, ""), 0, "never");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(path.c_str(), bytes, 1 << 20));
    ASSERT_EQ(bytes.size(), kChNameHeaderSize + 2 * sizeof(tagChNameRecord));
    const uint8_t* second = bytes.data() + kChNameHeaderSize + sizeof(tagChNameRecord);
    // The names start at byte 296 of a record and take 24 bytes each, so channel 16 is at 296 + 15
    // * 24 = 656. The field holds 23 characters, a to w, and the closing zero.
    const char* field = reinterpret_cast<const char*>(second + 296 + 15 * 24);
    EXPECT_EQ(std::string(field, 24), std::string("abcdefghijklmnopqrstuvw") + '\0');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second + 296), 5), "first");
    // Channel names of the other record and the rest of this one untouched.
    const std::vector<tagChNameRecord> onDisk = RecordsOnDisk(path);
    EXPECT_STREQ(onDisk[0].szNames[15], "");
    EXPECT_STREQ(onDisk[1].szNames[14], "");
}

TEST(ChannelNameStore, NamesFoundStayInPlaceWhileRecordsAreAdded)
{
    CTempFolder folder;
    CChannelNameStore store;
    store.SetPath(folder.File("chname.info").c_str());
    store.AddRecord(Record("SN0", "10.0.0.0", 80, "zero"));
    const CChannelNameStore::ChannelNames* names = store.FindNames(Record("SN0", "", 0, ""));
    ASSERT_NE(names, nullptr);
    // Forty additions are enough to make a contiguous array move its elements, which would leave
    // the pointer taken above dangling.
    for (int i = 1; i <= 40; ++i)
        store.AddRecord(Record(("SN" + std::to_string(i)).c_str(), ("10.0.0." + std::to_string(i)).c_str(), 80, ""));
    ASSERT_EQ(store.GetCount(), 41);
    // Recorder records hold these pointers: growing the list moves nothing.
    EXPECT_EQ(store.FindNames(Record("SN0", "", 0, "")), names);
    EXPECT_STREQ((*names)[0], "zero");
}

TEST(ChannelNameStore, AFileThatCannotBeReplacedKeepsItsOldContent)
{
    CTempFolder folder;
    const std::string path = folder.File("chname.info");
    CChannelNameStore store;
    store.SetPath(path.c_str());
    store.AddRecord(Record("SN1", "", 0, "old"));
    // Another program holds the file open without sharing its deletion.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The new name is kept in memory although it can't be written; the Save after the handle is
    // closed brings it to disk.
    store.SetChannelName(Record("SN1", "", 0, ""), 1, "new");
    EXPECT_FALSE(store.Save());
    CloseHandle(held);
    const std::vector<tagChNameRecord> onDisk = RecordsOnDisk(path);
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_STREQ(onDisk[0].szNames[0], "old");
    // No temporary file is left beside it.
    WIN32_FIND_DATAA found;
    // A failed save must also remove the .new file it prepared, so the search has to find nothing.
    HANDLE find = FindFirstFileA((folder.Path() + std::string("\\*.new")).c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    EXPECT_TRUE(store.Save());
    EXPECT_STREQ(RecordsOnDisk(path)[0].szNames[0], "new");
}

TEST(DstConfig, ReadsTheInstallationFoldersFile)
{
    CTempFolder folder;
    // A folder without dst.cfg gives -1 and leaves no rules.
    EXPECT_EQ(ReadDstConfig(folder.Path()), -1);
    EXPECT_EQ(g_nDstRuleCount, 0);

    // One rule, a line with a semicolon that ends the rules, then one number per zone. Zone 24
    // names rule 1 and the other zones have 0.
    std::string text = "EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\r\n;\r\n";
    for (int zone = 0; zone < kZoneCount; ++zone)
        text += std::string(zone ? "," : "") + (zone == 24 ? "1" : "0");
    text += "\r\n";
    ASSERT_TRUE(WriteFileBytes(folder.File("dst.cfg").c_str(), text.data(), text.size()));
    EXPECT_EQ(ReadDstConfig(folder.Path()), 0);
    EXPECT_EQ(g_nDstRuleCount, 1);
    // The time is 1 July 2024, 12:00 UTC, inside the rule's period, and the rule's closing 60
    // minutes come back as 3600 seconds.
    EXPECT_EQ(GetDstOffset(1719835200, 24), 3600);

    // With the zone line left out the file is refused with -2, a different result from the missing
    // file's -1.
    const char noZoneLine[] = "EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\n;\n";
    ASSERT_TRUE(WriteFileBytes(folder.File("dst.cfg").c_str(), noZoneLine, strlen(noZoneLine)));
    EXPECT_EQ(ReadDstConfig(folder.Path()), -2);
    // The rules are global, so they are cleared for the tests that follow.
    ClearDstConfig();
}

// Works on the suite's own key under HKEY_LOCAL_MACHINE. TearDown deletes the values and also
// resets the formats and the tag constant in memory, since reading the settings changes them for
// the whole process.
class RegistryFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &m_hKey, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegDeleteValueA(m_hKey, "DateFormat");
        RegDeleteValueA(m_hKey, "TimeFormat");
        RegDeleteValueA(m_hKey, kFrameTagConstantValue);
        RegCloseKey(m_hKey);
        SetDateTimeFormats(0, 0);
        SetFrameTagConstant(kDefaultFrameTagConstant);
    }
    void Set(LPCSTR name, DWORD value)
    {
        RegSetValueExA(m_hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    HKEY m_hKey = nullptr;
};

TEST_F(RegistryFormats, ValuesAreBoundedToTheTables)
{
    // Dates run from 0 to 14 and times from 0 to 5; a value outside becomes 0 without touching the
    // other one. The two large values would be negative as a signed int, so a check of the upper
    // bound alone would let them through.
    const struct {
        DWORD date, time;
        int expectedDate, expectedTime;
    } cases[] = {
        {3, 1, 3, 1}, {14, 5, 14, 5}, {15, 6, 0, 0}, {0xFFFFFFFF, 2, 0, 2}, {7, 0x80000000, 7, 0},
    };
    for (const auto& c : cases) {
        Set("DateFormat", c.date);
        Set("TimeFormat", c.time);
        ReadDateTimeFormats();
        EXPECT_EQ(CurrentDateFormat(), c.expectedDate) << c.date;
        EXPECT_EQ(CurrentTimeFormat(), c.expectedTime) << c.time;
    }
    // The last case left date format 7 in force, so a missing value must go back to 0 rather than
    // keep it. A time stored as text counts as missing too.
    RegDeleteValueA(m_hKey, "DateFormat");
    RegSetValueExA(m_hKey, "TimeFormat", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2);
    ReadDateTimeFormats();
    EXPECT_EQ(CurrentDateFormat(), 0);
    EXPECT_EQ(CurrentTimeFormat(), 0);
}

// A frame stamped by a recorder whose tag constant is not the built-in one
// passes the check once the setting names that constant, and only then.
TEST_F(RegistryFormats, TheTagConstantSettingReachesTheCheck)
{
    const uint32_t site = 0x1234ABCD;
    ASSERT_NE(site, kDefaultFrameTagConstant);
    // A tagged payload: tag, prefix, three sub-header words, picture bytes.
    std::vector<uint8_t> payload(28 + 40);
    // The first 8 bytes are left for the tag. The length passed on doesn't count them: 68 - 8 =
    // 60.
    for (size_t i = 8; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 37);
    SetFrameTagConstant(site);
    // The payload is also the place the tag is written to, so this stamps it as a recorder with
    // the site's constant would.
    ASSERT_TRUE(ComputeFrameTag(2, payload.data(), static_cast<int>(payload.size()) - 8, payload.data()));
    SetFrameTagConstant(kDefaultFrameTagConstant);
    const int length = static_cast<int>(payload.size()) - 8;

    EXPECT_EQ(ReadFrameTagSetting(), kDefaultFrameTagConstant);  // no value: the default
    EXPECT_EQ(CheckFrameTag(2, payload.data(), length), -1);
    Set(kFrameTagConstantValue, site);
    // Reading the setting also puts it in force, which is why the same check passes from here on.
    EXPECT_EQ(ReadFrameTagSetting(), site);
    EXPECT_EQ(GetFrameTagConstant(), site);
    EXPECT_EQ(CheckFrameTag(2, payload.data(), length), 0);
    // A value of another type is no setting.
    RegSetValueExA(m_hKey, kFrameTagConstantValue, 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    EXPECT_EQ(ReadFrameTagSetting(), kDefaultFrameTagConstant);
    EXPECT_EQ(CheckFrameTag(2, payload.data(), length), -1);
}

TEST(SystemHelpers, ResolvesLoopbackAndDottedAddresses)
{
    // Name lookup needs Winsock started first.
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    EXPECT_EQ(ResolveHost("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(ResolveHost("10.1.2.3"), 0x0A010203u);
    EXPECT_EQ(ResolveHost("localhost"), 0x7F000001u);
    EXPECT_EQ(ResolveHost(""), 0u);
    EXPECT_EQ(ResolveHost("no-such-host.invalid"), 0u);
    WSACleanup();
}

TEST(SystemHelpers, ClockAgreesWithTheSystemTime)
{
    long parts[2];
    EXPECT_EQ(GetUnixSeconds(parts), 0);
    // The first part is whole seconds and the second is microseconds, from a clock that counts in
    // milliseconds: a multiple of 1000 below a million.
    EXPECT_EQ(parts[1] % 1000, 0);
    EXPECT_LT(parts[1], 1000000);
    SYSTEMTIME st;
    GetSystemTime(&st);
    int64_t now = TimeFromUtcFields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    // Same clock read moments apart: within a minute, whatever the machine's load.
    EXPECT_LE(std::abs(now - parts[0]), 60);
    double seconds = GetClockSeconds();
    EXPECT_LE(std::abs(seconds - double(now)), 60.0);
}

}  // namespace
