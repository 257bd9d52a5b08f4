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
    const CChannelNameStore::ChannelNames* names = store.FindNames(key);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ((*names)[0], "mac record");
    names = store.FindNames(Record("", "10.0.0.1", 8200, ""));
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ((*names)[0], "address record");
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
    bytes[0] = 'X';
    ASSERT_TRUE(WriteFileBytes(path.c_str(), bytes.data(), bytes.size()));
    store.Load();
    EXPECT_EQ(store.GetCount(), 0) << "records of the earlier load are gone too";
}

TEST(DstConfig, ReadsTheInstallationFoldersFile)
{
    CTempFolder folder;
    EXPECT_EQ(ReadDstConfig(folder.Path()), -1);
    EXPECT_EQ(g_nDstRuleCount, 0);

    std::string text = "EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\r\n;\r\n";
    for (int zone = 0; zone < kZoneCount; ++zone)
        text += std::string(zone ? "," : "") + (zone == 24 ? "1" : "0");
    text += "\r\n";
    ASSERT_TRUE(WriteFileBytes(folder.File("dst.cfg").c_str(), text.data(), text.size()));
    EXPECT_EQ(ReadDstConfig(folder.Path()), 0);
    EXPECT_EQ(g_nDstRuleCount, 1);
    EXPECT_EQ(GetDstOffset(1719835200, 24), 3600);

    const char noZoneLine[] = "EU:1-3,0,0,0,1,0-10,0,0,0,1,0-60\n;\n";
    ASSERT_TRUE(WriteFileBytes(folder.File("dst.cfg").c_str(), noZoneLine, strlen(noZoneLine)));
    EXPECT_EQ(ReadDstConfig(folder.Path()), -2);
    ClearDstConfig();
}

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
    for (size_t i = 8; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 37);
    SetFrameTagConstant(site);
    ASSERT_TRUE(ComputeFrameTag(2, payload.data(), static_cast<int>(payload.size()) - 8, payload.data()));
    SetFrameTagConstant(kDefaultFrameTagConstant);
    const int length = static_cast<int>(payload.size()) - 8;

    EXPECT_EQ(ReadFrameTagSetting(), kDefaultFrameTagConstant);  // no value: the default
    EXPECT_EQ(CheckFrameTag(2, payload.data(), length), -1);
    Set(kFrameTagConstantValue, site);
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
