/*
 * Converts an item to a site record and back, and checks what a broadcast made from two items
 * carries. FillItem supplies the values for both checks, and they differ from field to field so
 * that swapped fields show. The direct conversion keeps the logins. The broadcast goes to a peer
 * window, whose received bytes are decoded again and must hold the recorder's other data with the
 * logins and saved-password flags zeroed.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "moravel/windows/SiteInfoItem.h"
#include "tests/moravel/windows/NoticePeer.h"
#include "tests/moravel/windows/TempFolder.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

void FillItem(CItemInfo& item)
{
    item.SetItemText("Warehouse recorder");
    strcpy(item.phone, "+49 30 1234567");
    strcpy(item.address, "warehouse.example.lan");
    item.ip = 0xC0A80A14;
    item.port1 = 8201;
    item.port2 = 8202;
    item.port3 = 8405;
    strcpy(item.serial, "VK-2024-0007");
    const BYTE mac[6] = {0x00, 0x0E, 0x7F, 0x11, 0x22, 0x33};
    memcpy(item.mac, mac, 6);
    // The login texts are copied without a terminator, so the string comparisons below depend on a
    // new CItemInfo starting with zeroed login fields.
    memcpy(item.login0.user, "admin", 5);
    memcpy(item.login0.password, "0123456789ABCDEF", 16);  // a full field
    // logins2 goes to the record's live fields and logins1 to its playback fields, so the
    // numbering does not follow the record's order of configuration, live, playback.
    memcpy(item.logins2[0].user, "watcher", 7);
    memcpy(item.logins2[0].password, "live-pw", 7);
    memcpy(item.logins1[0].user, "viewer", 6);
    memcpy(item.logins1[0].password, "play-pw", 7);
    item.passwordSaved[0] = 1;
    // The only flag at 0, which lets the test tell that index 1 is the playback flag.
    item.passwordSaved[1] = 0;
    item.passwordSaved[2] = 1;
    item.dialOut = 5;  // any nonzero byte means dial-out
}

TEST(SiteInfoItem, RecordFromAndBackToAnItem)
{
    CItemInfo item;
    FillItem(item);
    tagDVrSiteInfo info;
    // The filler makes a field that the conversion forgets to write show up, such as the reserved
    // byte, which must come out as 0.
    memset(&info, 0xEE, sizeof(info));
    SiteInfoFromItemInfo(info, &item);
    // An item has no origin to give. The conversion sets 0, and a sender passes the real origin to
    // BroadcastSiteChange.
    EXPECT_EQ(info.nOrigin, 0u);
    EXPECT_STREQ(info.szName, "Warehouse recorder");
    EXPECT_STREQ(info.szPhone, "+49 30 1234567");
    EXPECT_STREQ(info.szAddress, "warehouse.example.lan");
    EXPECT_EQ(info.nIpAddress, 0xC0A80A14u);
    EXPECT_EQ(info.nPort1, 8201u);
    EXPECT_EQ(info.nPort2, 8202u);
    EXPECT_EQ(info.nPort3, 8405u);
    EXPECT_STREQ(info.szSerial, "VK-2024-0007");
    EXPECT_EQ(memcmp(info.Mac, item.mac, 6), 0);
    // All 16 bytes are text, so there is no terminator for a string comparison to stop at.
    EXPECT_EQ(memcmp(info.szConfigPassword, "0123456789ABCDEF", 16), 0);
    EXPECT_STREQ(info.szLiveUser, "watcher");
    EXPECT_STREQ(info.szLivePassword, "live-pw");
    EXPECT_STREQ(info.szPlaybackUser, "viewer");
    EXPECT_STREQ(info.szPlaybackPassword, "play-pw");
    EXPECT_EQ(info.Reserved[0], 0);
    EXPECT_EQ(info.bConfigPasswordSaved, 1u);
    EXPECT_EQ(info.bPlaybackPasswordSaved, 0u);
    EXPECT_EQ(info.bLivePasswordSaved, 1u);
    EXPECT_EQ(info.bDialOut, 1u);

    CItemInfo back;
    SiteInfoToItemInfo(&back, info);
    EXPECT_EQ(back.GetItemText(), item.GetItemText());
    EXPECT_STREQ(back.phone, item.phone);
    EXPECT_STREQ(back.address, item.address);
    EXPECT_EQ(back.ip, item.ip);
    EXPECT_EQ(back.port1, item.port1);
    EXPECT_EQ(back.port2, item.port2);
    EXPECT_EQ(back.port3, item.port3);
    EXPECT_STREQ(back.serial, item.serial);
    EXPECT_EQ(memcmp(back.mac, item.mac, 6), 0);
    // Compares whole logins, including the bytes behind the texts, so leftovers in a shorter name
    // or password would fail.
    EXPECT_EQ(memcmp(&back.login0, &item.login0, sizeof(tagSiteLogin)), 0);
    EXPECT_EQ(memcmp(&back.logins1[0], &item.logins1[0], sizeof(tagSiteLogin)), 0);
    EXPECT_EQ(memcmp(&back.logins2[0], &item.logins2[0], sizeof(tagSiteLogin)), 0);
    EXPECT_EQ(back.passwordSaved[0], 1u);
    EXPECT_EQ(back.passwordSaved[1], 0u);
    EXPECT_EQ(back.passwordSaved[2], 1u);
    // The item started with 5. The record holds only 0 or 1, so the way back gives 1 and the
    // original value is not restored.
    EXPECT_EQ(back.dialOut, 1);
}

TEST(SiteInfoItem, LongNameIsCutToTheField)
{
    CItemInfo item;
    item.SetItemText(CString('n', 300));
    tagDVrSiteInfo info;
    SiteInfoFromItemInfo(info, &item);
    // The 300 characters are cut to the field size less one. The record is not cleared beforehand,
    // so the conversion itself has to write the terminating zero.
    EXPECT_EQ(strlen(info.szName), sizeof(info.szName) - 1);
}

TEST(SiteInfoItem, BroadcastCarriesBothItemsWithTheOriginAndNoLogin)
{
    CTempFolder folder;
    CNoticePeer moravel("Moravel", folder.Path(), "moravel-window");
    // Any program can make a window with the playback program's title;
    // made last, it comes first in the windows' order.
    CNoticePeer impostor("Moravel", folder.Path(), "impostor-window", CNoticePeer::Kind::kForeign);
    ASSERT_TRUE(moravel.Started() && impostor.Started());
    CItemInfo before, after;
    FillItem(before);
    FillItem(after);
    after.SetItemText("Warehouse east");
    after.port1 = 9201;
    // One window is told: the folder has no config.pid, no Quillon window is started here, and the
    // second Moravel window has another class.
    EXPECT_EQ(BroadcastSiteChange(kSiteOriginLive, &before, &after, folder.Path()), 1);
    moravel.Stop();
    impostor.Stop();

    EXPECT_TRUE(impostor.ReadReceived().empty()) << "a window of another class hears nothing";
    auto received = moravel.ReadReceived();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].bytes.size(), kSiteChangeSize);
    // The string takes the zero bytes in as well, so the search below covers both records to their
    // end.
    const std::string sent(received[0].bytes.begin(), received[0].bytes.end());
    for (const char* secret : {"0123456789ABCDEF", "live-pw", "play-pw", "admin", "watcher", "viewer"})
        EXPECT_EQ(sent.find(secret), std::string::npos) << secret << " left the program";
    tagDVrSiteInfo a, b;
    ASSERT_TRUE(DecodeSiteChange(received[0].bytes.data(), received[0].bytes.size(), a, b));
    EXPECT_EQ(a.nOrigin, kSiteOriginLive);
    EXPECT_EQ(b.nOrigin, kSiteOriginLive);
    EXPECT_STREQ(a.szName, "Warehouse recorder");
    EXPECT_STREQ(b.szName, "Warehouse east");
    EXPECT_EQ(b.nPort1, 9201u);
    // Both records are checked, since a login left in the old one would leave the program just as
    // well.
    for (const tagDVrSiteInfo* info : {&a, &b}) {
        // What the receivers find the recorder by and take from the notice.
        EXPECT_STREQ(info->szSerial, "VK-2024-0007");
        EXPECT_EQ(memcmp(info->Mac, before.mac, 6), 0);
        EXPECT_EQ(info->nIpAddress, 0xC0A80A14u);
        EXPECT_EQ(info->nPort3, 8405u);
        EXPECT_STREQ(info->szAddress, "warehouse.example.lan");
        EXPECT_STREQ(info->szPhone, "+49 30 1234567");
        EXPECT_EQ(info->bDialOut, 1u);
        // The logins they read from the site file.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(info);
        // The loop covers the three logins as long as they are declared together from szConfigUser
        // up to Reserved. A field moved out of that range would no longer be checked.
        for (size_t at = offsetof(tagDVrSiteInfo, szConfigUser); at < offsetof(tagDVrSiteInfo, Reserved); ++at)
            EXPECT_EQ(bytes[at], 0) << "login byte " << at;
        EXPECT_EQ(info->bConfigPasswordSaved, 0u);
        EXPECT_EQ(info->bPlaybackPasswordSaved, 0u);
        EXPECT_EQ(info->bLivePasswordSaved, 0u);
    }
    CItemInfo applied;
    // Applies the new record as a receiver would; the zeroed logins do not keep the name from
    // arriving.
    SiteInfoToItemInfo(&applied, b);
    EXPECT_EQ(applied.GetItemText(), CString("Warehouse east"));
}

}  // namespace
