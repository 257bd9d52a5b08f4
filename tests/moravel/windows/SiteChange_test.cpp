/*
 * Sends a changed site record to windows of known titles and checks who hears of it, in what order
 * and with which bytes. Each CNoticePeer owns one such window, keeps what it receives and adds its
 * name to a log in the shared temporary folder. The peers are stopped or destroyed before that log
 * is read. The expected order is the configuration window named in config.pid, then Quillon, then
 * Moravel. The last test skips the windows and hands notices straight to the receiving function.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/SystemHelpers.h"
#include "tests/moravel/windows/NoticePeer.h"
#include "tests/moravel/windows/TempFolder.h"

#include <cstring>

namespace {

// In the order configuration, live, playback. Each has exactly 16 characters and so fills its
// field, leaving no terminating zero there.
const char* const kPasswords[] = {"cfg-secret-pw-01", "exactly16charsXY", "play-secret-pw03"};

tagDVrSiteInfo Info(uint32_t origin, const char* name)
{
    tagDVrSiteInfo info;
    // Clears padding and unused fields too, so that two records built here differ only where a
    // test makes them differ.
    memset(&info, 0, sizeof(info));
    info.nOrigin = origin;
    strcpy(info.szName, name);
    strcpy(info.szSerial, "SN-77");
    info.nIpAddress = 0x0A000002;
    info.nPort1 = 8200;
    // User names are copied without their terminator; the zeros from the memset end them.
    memcpy(info.szConfigUser, "admin", 5);
    memcpy(info.szConfigPassword, kPasswords[0], 16);
    memcpy(info.szLiveUser, "watcher", 7);
    memcpy(info.szLivePassword, kPasswords[1], 16);
    memcpy(info.szPlaybackUser, "viewer", 6);
    memcpy(info.szPlaybackPassword, kPasswords[2], 16);
    info.bConfigPasswordSaved = info.bPlaybackPasswordSaved = info.bLivePasswordSaved = 1;
    info.bDialOut = 1;
    return info;
}

// Gives both records in the notice's byte layout, a from offset 0 and b from kSiteInfoSize, with
// the logins still in them.
std::vector<uint8_t> Encoded(const tagDVrSiteInfo& a, const tagDVrSiteInfo& b)
{
    std::vector<uint8_t> bytes(kSiteChangeSize);
    EncodeSiteChange(a, b, bytes.data());
    return bytes;
}

// What another program is to hear of a record: everything but the logins
// and whether their passwords are saved (it reads those from the site
// file), laid out as ever.
std::vector<uint8_t> Expected(const tagDVrSiteInfo& a, const tagDVrSiteInfo& b)
{
    std::vector<uint8_t> bytes = Encoded(a, b);
    for (size_t record : {size_t(0), kSiteInfoSize}) {
        // Bytes 370 to 465 are the logins, 3 x 32 = 96. Bytes 466 and 467 are reserved and zero
        // already. Bytes 468 to 479 hold the three 4-byte flags, and the dial-out flag at 480 has
        // to stay as it was encoded.
        memset(&bytes[record + 370], 0, 96);  // three logins: user 16, password 16
        memset(&bytes[record + 468], 0, 12);  // three saved-password flags
    }
    return bytes;
}

// No password and no user name of the record anywhere in what was sent.
void ExpectNoLogin(const std::vector<uint8_t>& bytes)
{
    // Built from the whole range rather than from a C string, so the search goes on past the zero
    // bytes between the fields.
    const std::string sent(bytes.begin(), bytes.end());
    for (const char* secret : {kPasswords[0], kPasswords[1], kPasswords[2], "admin", "watcher", "viewer"})
        EXPECT_EQ(sent.find(secret), std::string::npos) << secret;
}

TEST(SiteChange, ReachesQuillonAndMoravelButNotOtherCase)
{
    CTempFolder folder;
    CNoticePeer quillon("Quillon", folder.Path(), "quillon-window");
    CNoticePeer moravel("Moravel", folder.Path(), "moravel-window");
    CNoticePeer lower("quillon", folder.Path(), "lowercase-window");
    ASSERT_TRUE(quillon.Started() && moravel.Started() && lower.Started());
    // The Win32 title search ignores case, so two open windows whose titles differ only in case
    // show that FindTopWindow compares exactly. A trailing blank or a mere beginning of the title
    // must not match either.
    EXPECT_EQ(FindTopWindow("Quillon"), quillon.Window());
    EXPECT_EQ(FindTopWindow("quillon"), lower.Window());
    EXPECT_EQ(FindTopWindow("Quillon "), nullptr);
    EXPECT_EQ(FindTopWindow("Quill"), nullptr);

    tagDVrSiteInfo before = Info(kSiteOriginPlayback, "Gate");
    tagDVrSiteInfo after = Info(kSiteOriginPlayback, "Gate north");
    // The result is the number of windows told: Quillon and Moravel count, the lower-case one does
    // not.
    EXPECT_EQ(SendSiteChange(folder.Path(), before, after), 2);  // no config.pid here
    quillon.Stop();
    moravel.Stop();
    lower.Stop();

    EXPECT_EQ(ReadPeerLog(folder.Path()), (std::vector<std::string>{"quillon-window", "moravel-window"}));
    for (CNoticePeer* peer : {&quillon, &moravel}) {
        auto received = peer->ReadReceived();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].dwData, COPYDATA_SITE_CHANGE);
        EXPECT_EQ(received[0].bytes, Expected(before, after));
        ExpectNoLogin(received[0].bytes);
    }
    EXPECT_TRUE(lower.ReadReceived().empty());
}

TEST(SiteChange, ConfigurationWindowFromConfigPidComesFirst)
{
    CTempFolder folder;
    const char title[] = "Velko Config - Site 4";
    // The file holds just the title's characters, without a terminating zero, so the reader has to
    // take the length from the file.
    ASSERT_TRUE(WriteFileBytes(folder.File("config.pid").c_str(), title, strlen(title)));
    // The peers start in the order Moravel, configuration, Quillon. Neither that order nor its
    // reverse is the one expected in the log, so a pass cannot come from the order in which the
    // windows were made.
    CNoticePeer moravel("Moravel", folder.Path(), "moravel-window");
    CNoticePeer config(title, folder.Path(), "config-window");
    CNoticePeer quillon("Quillon", folder.Path(), "quillon-window");
    ASSERT_TRUE(quillon.Started() && moravel.Started() && config.Started());

    EXPECT_EQ(ReadConfigWindowTitle(folder.Path()), CString(title));
    tagDVrSiteInfo before = Info(kSiteOriginLive, "A");
    tagDVrSiteInfo after = Info(kSiteOriginLive, "B");
    EXPECT_EQ(SendSiteChange(folder.Path(), before, after), 3);
    config.Stop();
    quillon.Stop();
    moravel.Stop();
    EXPECT_EQ(ReadPeerLog(folder.Path()),
              (std::vector<std::string>{"config-window", "quillon-window", "moravel-window"}));
    auto received = config.ReadReceived();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, Expected(before, after));
    ExpectNoLogin(received[0].bytes);
}

TEST(SiteChange, AWindowOfAnotherClassWithTheTitleGetsNothing)
{
    CTempFolder folder;
    const char title[] = "Velko Config - Site 6";
    ASSERT_TRUE(WriteFileBytes(folder.File("config.pid").c_str(), title, strlen(title)));
    // Alone, they get nothing.
    {
        // These windows have the right titles but another window class, so both ways of sending
        // must report 0. The closing brace destroys them before the log is read and before the
        // same titles are used again.
        CNoticePeer config(title, folder.Path(), "foreign-config", CNoticePeer::Kind::kForeign);
        CNoticePeer quillon("Quillon", folder.Path(), "foreign-quillon", CNoticePeer::Kind::kForeign);
        CNoticePeer moravel("Moravel", folder.Path(), "foreign-moravel", CNoticePeer::Kind::kForeign);
        ASSERT_TRUE(config.Started() && quillon.Started() && moravel.Started());
        tagDVrSiteInfo info = Info(kSiteOriginLive, "A");
        EXPECT_EQ(SendSiteChange(folder.Path(), info, info), 0);
        EXPECT_EQ(SendSiteChangeToViewers(info, info), 0);
    }
    EXPECT_TRUE(ReadPeerLog(folder.Path()).empty());

    // Made after the suite's windows, they come first in the windows'
    // order; the suite's windows are still the ones told.
    CNoticePeer config(title, folder.Path(), "config-window");
    CNoticePeer quillon("Quillon", folder.Path(), "quillon-window");
    CNoticePeer moravel("Moravel", folder.Path(), "moravel-window");
    CNoticePeer foreignConfig(title, folder.Path(), "foreign-config", CNoticePeer::Kind::kForeign);
    CNoticePeer foreignQuillon("Quillon", folder.Path(), "foreign-quillon", CNoticePeer::Kind::kForeign);
    CNoticePeer foreignMoravel("Moravel", folder.Path(), "foreign-moravel", CNoticePeer::Kind::kForeign);
    ASSERT_TRUE(config.Started() && quillon.Started() && moravel.Started() && foreignConfig.Started() &&
                foreignQuillon.Started() && foreignMoravel.Started());
    tagDVrSiteInfo before = Info(kSiteOriginPlayback, "A"), after = Info(kSiteOriginPlayback, "B");
    // Six windows share three titles, and only the three of the right class are counted.
    EXPECT_EQ(SendSiteChange(folder.Path(), before, after), 3);
    for (CNoticePeer* peer : {&config, &quillon, &moravel, &foreignConfig, &foreignQuillon, &foreignMoravel})
        peer->Stop();
    EXPECT_EQ(ReadPeerLog(folder.Path()),
              (std::vector<std::string>{"config-window", "quillon-window", "moravel-window"}));
    // The log shows who reported a notice; this also checks that nothing was stored by the windows
    // of the other class.
    for (CNoticePeer* peer : {&foreignConfig, &foreignQuillon, &foreignMoravel})
        EXPECT_TRUE(peer->ReadReceived().empty());
}

TEST(SiteChange, ConfigurationProgramSendsToTheViewersOnly)
{
    CTempFolder folder;
    const char title[] = "Velko Config - Site 5";
    ASSERT_TRUE(WriteFileBytes(folder.File("config.pid").c_str(), title, strlen(title)));
    CNoticePeer config(title, folder.Path(), "config-window");
    CNoticePeer moravel("Moravel", folder.Path(), "moravel-window");
    CNoticePeer quillon("Quillon", folder.Path(), "quillon-window");
    ASSERT_TRUE(quillon.Started() && moravel.Started() && config.Started());

    tagDVrSiteInfo before = Info(kSiteOriginConfig, "A"), after = Info(kSiteOriginConfig, "B");
    // SendSiteChangeToViewers is given no folder, so it has no config.pid to go by. The
    // configuration window is open and named in the file here, yet only the two viewers are
    // counted.
    EXPECT_EQ(SendSiteChangeToViewers(before, after), 2);
    config.Stop();
    quillon.Stop();
    moravel.Stop();
    EXPECT_EQ(ReadPeerLog(folder.Path()), (std::vector<std::string>{"quillon-window", "moravel-window"}));
    EXPECT_TRUE(config.ReadReceived().empty());
    auto received = moravel.ReadReceived();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, Expected(before, after));
    ExpectNoLogin(received[0].bytes);
}

TEST(SiteChange, EmptyOrMissingConfigPidIsSkipped)
{
    CTempFolder folder;
    // First there is no file, then one of zero bytes. Both give an empty title rather than an
    // error, and sending goes on without a configuration window.
    EXPECT_EQ(ReadConfigWindowTitle(folder.Path()), CString(""));
    ASSERT_TRUE(WriteFileBytes(folder.File("config.pid").c_str(), "", 0));
    EXPECT_EQ(ReadConfigWindowTitle(folder.Path()), CString(""));
    // No window of the suite is open: nothing is sent, nothing fails.
    tagDVrSiteInfo info = Info(kSiteOriginConfig, "X");
    EXPECT_EQ(SendSiteChange(folder.Path(), info, info), 0);
}

TEST(SiteChange, ReceiverTakesOnlyTheExactNotice)
{
    tagDVrSiteInfo before = Info(kSiteOriginConfig, "old"), after = Info(kSiteOriginConfig, "new");
    // As an older sender sends it, logins and all.
    std::vector<uint8_t> bytes = Encoded(before, after);
    // The buffer is made longer than the largest size in the table, kSiteChangeSize + 1, so each
    // stated size is backed by real memory.
    bytes.resize(kSiteChangeSize + 16, 0);
    // Only the right dwData together with the exact size is accepted. 484 is the size of one
    // record, half a notice, and the last case has the right size under another dwData.
    struct {
        ULONG_PTR dwData;
        DWORD size;
        bool accepted;
    } cases[] = {
        {COPYDATA_SITE_CHANGE, static_cast<DWORD>(kSiteChangeSize), true},
        {COPYDATA_SITE_CHANGE, static_cast<DWORD>(kSiteChangeSize - 1), false},
        {COPYDATA_SITE_CHANGE, static_cast<DWORD>(kSiteChangeSize + 1), false},
        {COPYDATA_SITE_CHANGE, 484, false},
        {COPYDATA_SITE_CHANGE, 0, false},
        {COPYDATA_COMMAND, static_cast<DWORD>(kSiteChangeSize), false},
    };
    for (const auto& c : cases) {
        COPYDATASTRUCT data = {c.dwData, c.size, bytes.data()};
        tagDVrSiteInfo a, b;
        EXPECT_EQ(ReadSiteChangeNotice(&data, a, b), c.accepted) << c.dwData << " " << c.size;
        if (c.accepted) {
            EXPECT_STREQ(a.szName, "old");
            EXPECT_STREQ(b.szName, "new");
            // The password fills its field without a terminator, hence memcmp. It also shows that
            // the receiver keeps logins when a sender includes them; leaving them out is done on
            // the sending side.
            EXPECT_EQ(memcmp(b.szLivePassword, "exactly16charsXY", 16), 0);
        }
    }
    // A null notice is refused. The two records serve only as output arguments here.
    EXPECT_FALSE(ReadSiteChangeNotice(nullptr, before, after));
}

}  // namespace
