// The playback program's roads to a connection under Xvfb: a recorder
// picked in the site picker (saved password, the entry dialog, dial-out),
// a launch text of the live program, and an archive file served by the
// program's own local server; against the recorder simulator on loopback
// and archives written by the project's sample writer.
#include "framework/Framework.h"

#include "moravel/media/ArchiveFormat.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "orbisk/SiteStorage.h"
#include "orbisk/Win32SiteStorage.h"
#include "peers/RecorderSim.h"
#include "platform/ras/RasLine.h"
#include "support/DialogAnswerer.h"
#include "tessaly/shell/RasDial.h"
#include "tests/peers/ScriptedRasLine.h"
#include "protocol/Md4.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/moravel/media/MediaTestSupport.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tools/sample_archive/SampleArchive.h"
#include "PlaybackTestWnd.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The site file record, the picked item and one of the launch texts name these same six bytes, so
// they all mean one recorder.
const uint8_t kMac[6] = {0x00, 0x1c, 0xa7, 0x12, 0x34, 0x56};

// The MD4 digest of a zero-padded 16-byte field, as logins carry it.
std::vector<uint8_t> Digest(const std::string& text)
{
    // A text of 16 characters fills the field without a terminator and a longer one is cut, so the
    // digest always covers exactly 16 bytes.
    uint8_t field[16] = {};
    std::memcpy(field, text.data(), std::min<size_t>(text.size(), 16));
    uint8_t out[kDigestSize];
    MD4Digest(field, sizeof(field), out);
    return std::vector<uint8_t>(out, out + kDigestSize);
}

// Clears the whole field before copying, so no tail of an earlier text remains. A text as long as
// the field leaves no terminator, which some tests use on purpose.
void SetText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(std::strlen(text), size));
}

TEST(PlaybackRecords, ARecorderRecordTakesOnlyTheItemsTelephoneNumber)
{
    CItemInfo item;
    item.SetItemText("Gate house");
    std::memset(item.phone, '7', sizeof(item.phone));  // all 64 bytes used
    SetText(item.dialInText, sizeof(item.dialInText), "10.9.9.9");
    SetText(item.serial, sizeof(item.serial), "SN-1");
    SetText(item.address, sizeof(item.address), "gate.example");
    std::memcpy(item.mac, kMac, 6);
    // The playback login and its flag sit at different indexes: logins1[0] arrives in pbLogin,
    // while passwordSaved[1] arrives in pwSavedPb.
    SetText(item.logins1[0].user, 16, "play");
    SetText(item.logins1[0].password, 16, "pw");
    item.port1 = 8000;
    item.port2 = 8000;
    item.port3 = 80;
    item.dialOut = 1;
    item.passwordSaved[1] = 1;
    tagDVrInfo record;
    DvrInfoFromItemInfo(record, item);
    EXPECT_EQ(std::string(record.name, 10), "Gate house");
    // The item's number has no terminator, so a copy that looks for one would run on into the
    // neighbouring fields. The record's field is longer than 64 bytes, and its rest must be zero.
    EXPECT_EQ(std::string(record.phone, 64), std::string(64, '7'));
    for (size_t i = 64; i < sizeof(record.phone); ++i)
        ASSERT_EQ(record.phone[i], 0) << "byte " << i << " is not the telephone number's";
    EXPECT_STREQ(record.dialInAddress, "10.9.9.9");
    EXPECT_STREQ(record.pbLogin.user, "play");
    EXPECT_EQ(record.pwSavedPb, 1u);
    // Equal live and playback ports: port 3 follows them, the flag is set.
    EXPECT_EQ(record.port3, 8000);
    EXPECT_EQ(record.portsEqual, 1);
    EXPECT_EQ(record.connection, -1);
    // With 8000 and 8001 the ports differ, so port 3 keeps the item's own 80 and the flag goes
    // back to 0. The record is reused, which shows that both are set anew on each conversion.
    item.port2 = 8001;
    DvrInfoFromItemInfo(record, item);
    EXPECT_EQ(record.port3, 80);
    EXPECT_EQ(record.portsEqual, 0);

    CItemInfo back;
    // The way back also turns the address text into a number, with the first part in the highest
    // byte: 127 becomes 0x7F at the top.
    SetText(record.address, sizeof(record.address), "127.0.0.1");
    SetText(record.dialInAddress, sizeof(record.dialInAddress), "192.168.100.200-extra");
    ItemInfoFromDvrInfo(back, record);
    EXPECT_EQ(back.ip, 0x7F000001u);
    EXPECT_EQ(std::string(back.dialInText), "192.168.100.200-");  // the first 16 bytes
    EXPECT_EQ(back.dialOut, 1);
    EXPECT_EQ(back.port2, 8001u);
    EXPECT_STREQ(back.GetItemText(), "Gate house");
    // A name that cannot be resolved gives 0. The item still holds the loopback number from
    // before, so the 0 must be written and not just left.
    SetText(record.address, sizeof(record.address), "no-such-host.invalid");
    ItemInfoFromDvrInfo(back, record);
    EXPECT_EQ(back.ip, 0u);
}

// The main window beside the recorder simulator and a site file of its own.
class PlaybackLogin : public PlaybackFrame {
protected:
    void SetUp() override
    {
        // The site files are directed to the scratch folder before the main window opens, so no
        // test touches real ones. If the simulator or the live window fails to come up, the
        // assertion leaves here and the test body is skipped.
        PlaybackFrame::SetUp();
        SetUpSiteFilesIn(folder.path().c_str());
        SetSiteFileNotice(nullptr);
        ASSERT_TRUE(sim.Start());
        ASSERT_TRUE(live.Make("Quillon"));
        Open();
    }
    void TearDown() override
    {
        // The main window goes first, while the simulator and the live window it talks to still
        // exist. The site storage is reset last, after its users are gone.
        PlaybackFrame::TearDown();
        live.DestroyWindow();
        sim.Stop();
        SetSiteStorage(nullptr);
    }
    // A site file whose recorder has the playback login play/<saved>,
    // saved when savedFlag is set.
    void WriteSiteFile(const char* saved, bool savedFlag)
    {
        FixtureRecord folderNode(1, 0, "F", true);
        FixtureRecord rec(2, 1, "Yard", false);
        // Serial, MAC, address and ports are those PickRecorder fills in. Only port2, the playback
        // port, leads to the simulator.
        rec.serial = "SN-Y";
        std::memcpy(rec.mac, kMac, 6);
        rec.address = "127.0.0.1";
        rec.logins1 = {{"play", saved}};
        rec.saved[1] = savedFlag ? 1 : 0;
        rec.port1 = 8401;
        rec.port2 = static_cast<uint32_t>(sim.Port());
        WinWriteBytes(GetSiteFilePath(2), SiteFileBytes(0x1000003, {folderNode, rec}));
    }
    // The site picker chooses that recorder.
    void PickRecorder(bool savedFlag, bool dialOut = false)
    {
        view->m_bPickerAnswer = true;
        // The function runs later, when the command opens the picker, so it captures the flags by
        // value. It sets no password: one that reaches the recorder without the entry dialog must
        // have come from the site file.
        view->m_pick = [this, savedFlag, dialOut](CItemInfo& item) {
            item.SetItemText("Yard");
            SetText(item.serial, sizeof(item.serial), "SN-Y");
            std::memcpy(item.mac, kMac, 6);
            SetText(item.address, sizeof(item.address), "127.0.0.1");
            item.ip = 0x7F000001;
            item.fromFile = 1;
            item.treeKind = 2;
            item.handoverKind = 0;
            item.passwordSaved[1] = savedFlag ? 1 : 0;
            SetText(item.logins1[0].user, 16, "play");
            item.port1 = 8401;
            item.port2 = static_cast<DWORD>(sim.Port());
            item.dialOut = dialOut ? 1 : 0;
            SetText(item.phone, sizeof(item.phone), "5557123");
        };
    }
    // Waits, pumping, for the login request; its password digest.
    std::vector<uint8_t> LoginPasswordDigest(int count = 1)
    {
        // Requests arrive from the network thread some time after the window has started it, so
        // messages are pumped until enough logins were seen.
        EXPECT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_PB_LOGIN) >= count; }));
        // Finds login number count, starting at 1. The counter goes down only at logins, because
        // the command is compared first: for 2 the first login leaves 1 and the second reaches 0.
        // Bytes 16 to 31 of the body are the password digest. If no such login came, or its body
        // is too short, the result is empty and the comparison in the test fails.
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_PB_LOGIN && --count == 0 && r.body.size() >= 32)
                return std::vector<uint8_t>(r.body.begin() + 16, r.body.begin() + 32);
        return {};
    }
    // Gives bytes 0 to 15 of the first login. It does not wait, so LoginPasswordDigest has to be
    // called before it.
    std::vector<uint8_t> LoginUserDigest()
    {
        for (const tagSimRequest& r : sim.Requests())
            if (r.header.command == REQ_PB_LOGIN && r.body.size() >= 32)
                return std::vector<uint8_t>(r.body.begin(), r.body.begin() + 16);
        return {};
    }
    void Login(const std::string& launch)
    {
        // The launch text travels in a global buffer and the message only says that it is there.
        // Clearing it first keeps the tail of a longer earlier text out. The text must be shorter
        // than the buffer. SendMessage returns after the handler is done, so its outcome can be
        // checked at once.
        std::memset(g_szLaunchText, 0, sizeof(g_szLaunchText));
        std::memcpy(g_szLaunchText, launch.data(), launch.size());
        view->SendMessage(WM_PB_AUTOLOGIN);
    }
    std::string Port() const { return std::to_string(sim.Port()); }

    CWinSiteFolder folder;
    CRecorderSim sim;
    // Plays the live program's main window; the site change notices sent to it are read with
    // SiteNotices.
    CTitledWnd live;
};

TEST_F(PlaybackLogin, ASavedPasswordSkipsTheEntryDialog)
{
    WriteSiteFile("kept-pw", true);
    PickRecorder(true);
    // Command 1021 is one button for both directions: it logs in without a connection and logs out
    // with one, and its tooltip names what it would do next.
    view->SendMessage(WM_COMMAND, 1021);
    EXPECT_EQ(view->m_nPickerRuns, 1);
    EXPECT_TRUE(view->m_entryModes.empty());
    ASSERT_NE(view->NetCtrl(), nullptr) << (view->m_boxes.empty() ? "" : view->m_boxes[0]);
    EXPECT_EQ(LoginPasswordDigest(), Digest("kept-pw"));
    EXPECT_EQ(LoginUserDigest(), Digest("play"));
    EXPECT_TRUE(view->IsConnected());
    EXPECT_STREQ(view->LoginRecord().address, "127.0.0.1");
    EXPECT_EQ(view->LoginRecord().port, static_cast<uint32_t>(sim.Port()));
    EXPECT_STREQ(view->NameLabel().GetText(), "  Yard");
    EXPECT_TRUE(view->NameLabel().IsActive());
    CString tip;
    view->ToolTip().GetText(tip, &view->Button(1021));
    EXPECT_STREQ(tip, "Logout");
    EXPECT_TRUE(view->m_boxes.empty());

    // Login again while connected asks first; No keeps the connection.
    view->SendMessage(WM_COMMAND, 1021);
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Do you want to disconnect?");
    EXPECT_NE(view->NetCtrl(), nullptr);
    EXPECT_EQ(view->m_nPickerRuns, 1);
    view->m_answers = {IDYES};
    view->SendMessage(WM_COMMAND, 1021);
    // The connection ends through further messages, so it may still exist when SendMessage
    // returns.
    ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() == nullptr; }));
    view->ToolTip().GetText(tip, &view->Button(1021));
    EXPECT_STREQ(tip, "Login");
}

TEST_F(PlaybackLogin, WithoutASavedPasswordTheEntryDialogAsksAndTellsTheOtherPrograms)
{
    WriteSiteFile("", false);
    PickRecorder(false);
    view->m_entry = [](tagDVrInfo& record, int) {
        SetText(record.pbLogin.password, 16, "typed-pw");
        return true;
    };
    view->SendMessage(WM_COMMAND, 1021);
    // The dialog is opened in mode 2, which completes the login of a picked recorder. Modes 0 and
    // 1 belong to adding and editing.
    ASSERT_EQ(view->m_entryModes, std::vector<int>{2});
    ASSERT_NE(view->NetCtrl(), nullptr);
    EXPECT_EQ(LoginPasswordDigest(), Digest("typed-pw"));
    // The change went to the live program, as the playback program's.
    ASSERT_EQ(SiteNotices(live).size(), 1u);
    EXPECT_EQ(SiteNotices(live)[0].nOrigin, kSiteOriginPlayback);
}

TEST_F(PlaybackLogin, ACancelledEntryDialogConnectsNothing)
{
    WriteSiteFile("", false);
    PickRecorder(false);
    // No m_entry function is set in this test, which acts like pressing Cancel in the dialog.
    view->SendMessage(WM_COMMAND, 1021);
    EXPECT_EQ(view->m_entryModes, std::vector<int>{2});
    EXPECT_EQ(view->NetCtrl(), nullptr);
    EXPECT_TRUE(SiteNotices(live).empty());
    EXPECT_EQ(sim.CountRequests(REQ_PB_LOGIN), 0);
    // A cancelled picker clears the name.
    view->m_bPickerAnswer = false;
    view->SendMessage(WM_COMMAND, 1021);
    EXPECT_STREQ(view->NameLabel().GetText(), "");
}

TEST_F(PlaybackLogin, AddingARecorderSendsNoNoticeEditingOneDoes)
{
    // One function serves both dialogs. It fills in a name only when adding, so the edit below is
    // confirmed without a change and must still be announced.
    view->m_entry = [](tagDVrInfo& record, int mode) {
        if (mode == 0)
            SetText(record.name, sizeof(record.name), "New one");
        return true;
    };
    view->SendMessage(WM_INSERT_DVR);
    EXPECT_EQ(view->m_entryModes, std::vector<int>{0});
    EXPECT_TRUE(SiteNotices(live).empty());

    // The window takes ownership through the LPARAM, so the item has to come from new and may not
    // be used after the message.
    auto* copy = new CItemInfo;
    copy->SetItemText("Edited");
    SetText(copy->serial, sizeof(copy->serial), "SN-E");
    view->SendMessage(WM_EDIT_ITEM, 0, reinterpret_cast<LPARAM>(copy));  // the window frees it
    EXPECT_EQ(view->m_entryModes, (std::vector<int>{0, 1}));
    ASSERT_EQ(SiteNotices(live).size(), 1u);
    EXPECT_EQ(SiteNotices(live)[0].nOrigin, kSiteOriginPlayback);
    EXPECT_STREQ(SiteNotices(live)[0].szSerial, "SN-E");
    view->SendMessage(WM_EDIT_ITEM, 0, 0);  // nothing
    EXPECT_EQ(view->m_entryModes.size(), 2u);
}

TEST_F(PlaybackLogin, ARefusedPasswordAsksAgainAndLogsInWithTheNewOne)
{
    WriteSiteFile("old-pw", true);
    PickRecorder(true);
    // The simulator answers logins with this status until the script is changed.
    sim.Script().loginStatus = ST_AUTH_FAILED;
    view->SendMessage(WM_COMMAND, 1021);
    ASSERT_NE(view->NetCtrl(), nullptr);
    EXPECT_EQ(LoginPasswordDigest(), Digest("old-pw"));
    // The refusal is lifted inside the dialog, before the new login goes out, so the second
    // attempt succeeds.
    view->m_entry = [this](tagDVrInfo& record, int) {
        sim.Script().loginStatus = 0;
        SetText(record.pbLogin.password, 16, "new-pw");
        return true;
    };
    ASSERT_TRUE(PumpUntil([&] { return !view->m_entryModes.empty(); }));
    EXPECT_EQ(view->m_entryModes[0], 2);
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "User name or password is incorrect.");
    EXPECT_EQ(LoginPasswordDigest(2), Digest("new-pw"));
    // The controller is tested for null on each round because the repeated login may replace it
    // while messages are pumped.
    ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() && view->NetCtrl()->IsLoggedIn(); }));
}

// A refused login left the connection open, sending
// keep-alives, for as long as the operator took to read the message.
TEST_F(PlaybackLogin, ARefusedLoginIsClosedBeforeTheMessageWaitsForTheOperator)
{
    for (uint16_t refusal : {ST_USER_LIMIT, ST_AUTH_FAILED}) {
        SCOPED_TRACE(refusal);
        // The simulator's count of closed connections goes on through both rounds, so each round
        // waits for one more than it began with.
        const int closedBefore = sim.ClosedConnections();
        WriteSiteFile("pw", true);
        PickRecorder(true);
        sim.Script().loginStatus = refusal;
        bool closedWhileUp = false;
        int boxes = 0;
        // Runs while the message box is up and blocks there for up to 5 seconds without pumping.
        // The close is thus seen only if it does not depend on the operator dismissing the box.
        view->m_onBox = [&](const std::string&) {
            ++boxes;
            closedWhileUp = sim.WaitForClosed(closedBefore + 1, 5000);
        };
        // After a wrong password the dialog asks again; cancelling it ends the attempt, so both
        // refusals finish without a controller.
        view->m_entry = [](tagDVrInfo&, int) { return false; };
        view->SendMessage(WM_COMMAND, 1021);
        ASSERT_TRUE(PumpUntil([&] { return boxes > 0; }));
        EXPECT_TRUE(closedWhileUp) << "the connection is closed while the message is up";
        EXPECT_EQ(sim.CountRequests(REQ_PB_KEEPALIVE), 0);
        ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() == nullptr; }));
        // The function refers to variables of this round and must not outlive them.
        view->m_onBox = nullptr;
    }
}

TEST_F(PlaybackLogin, ADialOutRecorderIsDialledFirst)
{
    WriteSiteFile("kept-pw", true);
    PickRecorder(true, true);
    view->SendMessage(WM_COMMAND, 1021);
    // The line is dialled with the recorder's playback login and telephone number, after the saved
    // password was read from the site file.
    ASSERT_EQ(view->m_dialOuts, std::vector<std::string>{"play/kept-pw/5557123"});
    EXPECT_EQ(view->NetCtrl(), nullptr);  // the line did not come up
    EXPECT_EQ(view->DialOutMode(), 0);
    EXPECT_STREQ(view->DialOutEntry(), "");

    view->m_bDialOutAnswer = true;
    view->SendMessage(WM_COMMAND, 1021);
    ASSERT_NE(view->NetCtrl(), nullptr);
    EXPECT_EQ(view->DialOutMode(), 1);
    EXPECT_STREQ(view->DialOutEntry(), "5557123");
    // At logout the operator is asked whether the line goes too.
    view->m_boxes.clear();
    view->SendMessage(WM_PB_LOGOUT);
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Close PSTN Connection?");
    // The mode and the entry are cleared even though no Yes was queued for the question.
    EXPECT_EQ(view->DialOutMode(), 0);
    EXPECT_STREQ(view->DialOutEntry(), "");
}

TEST_F(PlaybackLogin, ALaunchTextChoosesTheChannelAndItsPasswordNoneIsEmpty)
{
    // The last three words are the port, the channel and the event time. The mark in the name
    // becomes a blank, and the password word none stands for an empty password.
    Login("Gate\x04house SN-9 127.0.0.1 none 00:1C:A7:12:34:56 none admin none " + Port() + " 3 1700000000");
    ASSERT_NE(view->NetCtrl(), nullptr) << (view->m_boxes.empty() ? "" : view->m_boxes[0]);
    EXPECT_EQ(LoginPasswordDigest(), Digest(""));
    EXPECT_EQ(LoginUserDigest(), Digest("admin"));
    // The controller knows the chosen channel at once, from the launch text. The window's own list
    // is filled only after the recorder has sent its content list, hence the pumping below.
    EXPECT_EQ(view->NetCtrl()->ChannelCount(), 1);
    EXPECT_EQ(view->NetCtrl()->Channels()[0], 3);
    EXPECT_STREQ(view->NameLabel().GetText(), "  Gate house");
    EXPECT_EQ(std::memcmp(view->SiteItem().mac, kMac, 6), 0);
    EXPECT_STREQ(view->SiteItem().serial, "SN-9");
    EXPECT_EQ(g_nLaunchEventTime, 1700000000);
    EXPECT_TRUE(g_bAutoLogin);
    // The recorder's channels after the content list: the launch chose one.
    ASSERT_TRUE(PumpUntil([&] { return view->ChannelCount() == 1; }));
    EXPECT_EQ(view->ChannelList()[0], 3);

    // A second launch text while connected asks first; No keeps it.
    CPBNetCtrl* first = view->NetCtrl();
    Login("Other SN-1 127.0.0.1 none 00:00:00:00:00:00 none admin pw " + Port() + " 255 0");
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Moravel is already activated. Do you want to close current connection?");
    EXPECT_EQ(view->NetCtrl(), first);
    // Yes: channel 255 starts with the recorder's own channels.
    view->m_answers = {IDYES};
    Login("Other SN-1 127.0.0.1 none 00:00:00:00:00:00 none admin pw " + Port() + " 255 0");
    ASSERT_NE(view->NetCtrl(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return sim.CountRequests(REQ_PB_LOGOUT) >= 1; }));  // the first one went
    EXPECT_EQ(view->NetCtrl()->ChannelCount(), 0);
    // The count of 2 skips the login of the first connection, which had an empty password.
    EXPECT_EQ(LoginPasswordDigest(2), Digest("pw"));
}

TEST_F(PlaybackLogin, ALaunchTextWithoutAnAddressConnectsNothing)
{
    // The MAC is no host name: nothing is sent anywhere.
    Login("Gate SN-9 none none 00:1C:A7:12:34:56 none admin pw " + Port() + " 255 0");
    EXPECT_EQ(view->NetCtrl(), nullptr);
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Connection failed.");
    // The flag does not stay set after a failed launch, unlike after the successful one in the
    // test before.
    EXPECT_FALSE(g_bAutoLogin);
    // Short or malformed texts likewise.
    view->m_boxes.clear();
    // Three words instead of eleven: the text is refused before any connection and shows one
    // message.
    Login("Gate SN-9 127.0.0.1");
    EXPECT_EQ(view->NetCtrl(), nullptr);
    EXPECT_EQ(view->m_boxes.size(), 1u);
}

// A thread that does not come up in time.
class CSlowNetCtrl : public CPBNetCtrl {
public:
    explicit CSlowNetCtrl(IPBNetView* view) : CPBNetCtrl(view) {}
    BOOL InitInstance() override
    {
        // The delay comes before the base class starts its work, so for 800 ms the thread exists
        // but is not ready.
        Sleep(800);
        return CPBNetCtrl::InitInstance();
    }
};

TEST_F(PlaybackLogin, ANetworkThreadThatDoesNotStartIsGivenUp)
{
    // The window waits 100 ms for a thread that needs at least 800, so it gives up long before the
    // thread is ready.
    view->SetThreadStartWait(100);
    view->m_newNetCtrl = [this] { return new CSlowNetCtrl(view); };
    Login("Gate SN-9 127.0.0.1 none 00:00:00:00:00:00 none admin pw " + Port() + " 255 0");
    EXPECT_EQ(view->NetCtrl(), nullptr);
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "Connection failed.");
    // The late thread ends by itself; nothing reaches the recorder.
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(sim.CountRequests(REQ_PB_LOGIN), 0);
}

// The program's own dial-out dialog, on a scripted modem.
class PlaybackDialOut : public PlaybackLogin {
protected:
    void TearDown() override
    {
        // The window closes before its lines are hung up, and the scripted lines are replaced only
        // after that. The phone book entries are named after their numbers. The results are
        // ignored because not every test creates both entries.
        PlaybackLogin::TearDown();
        CRasDial::HangUpAll();
        RasUseConfiguredLines();
        RasDeleteEntry(nullptr, "5557123");
        RasDeleteEntry(nullptr, "5557999");
    }
};

TEST_F(PlaybackDialOut, CancellingTheDialShowsTheProgramsTextsAndConnectsNothing)
{
    // The line is held at its first step, so the call is still under way when Cancel is pressed.
    // It would reach the connected state only after that.
    auto modem = std::make_shared<CScriptedRasLine>(
        "Test Modem", std::vector<tagScriptStep>{{RASCS_ConnectDevice, 0, true}, {RASCS_Connected, 0, false}});
    RasSetLines({modem});
    WriteSiteFile("kept-pw", true);
    PickRecorder(true, true);
    view->m_bRealDialOut = true;
    std::string progress;
    std::vector<SeenBox> boxes;
    // Handles the dialogs that come up while the SendMessage below has not returned. The progress
    // dialog is known by its title, and whatever else appears is recorded as a message box and
    // closed with OK.
    CDialogAnswerer answerer([&](HWND w) {
        if (TextOf(w) == "Connecting via Dial-out connection...") {
            if (!modem->WaitHeldOrEnded(20000))
                return false;
            // The line may be held before the dialog has written its text, so the label is read
            // every 20 ms, for at most 10 seconds, and Cancel is pressed after that.
            for (int i = 0; i < 500 && progress.empty(); ++i, Sleep(20))
                progress = TextOf(::GetDlgItem(w, 1091));
            CDialogAnswerer::Press(w, IDCANCEL);
            return true;
        }
        boxes.push_back(CDialogAnswerer::ReadBox(w));
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    view->SendMessage(WM_COMMAND, 1021);
    EXPECT_EQ(progress, "Dialing 5557123 ...");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Dial-out Connection Error");
    EXPECT_EQ(boxes[0].text, "Dial-out Connection Canceled.");
    // Cancelling must also release the modem, not just close the dialog.
    EXPECT_TRUE(modem->WasHungUp());
    EXPECT_EQ(view->NetCtrl(), nullptr);
    EXPECT_EQ(view->DialOutMode(), 0);
    EXPECT_EQ(modem->LastUser(), "play");
    EXPECT_EQ(modem->LastPassword(), "kept-pw");
}

TEST_F(PlaybackDialOut, ALineAlreadyUpIsUsedAndOnlyItIsHungUpAtLogout)
{
    auto modem = std::make_shared<CScriptedRasLine>("Test Modem",
                                                    std::vector<tagScriptStep>{{RASCS_Connected, 0, false}});
    auto other = std::make_shared<CScriptedRasLine>("Other Modem",
                                                    std::vector<tagScriptStep>{{RASCS_Connected, 0, false}});
    RasSetLines({modem, other});
    WriteSiteFile("kept-pw", true);
    PickRecorder(true, true);
    view->m_bRealDialOut = true;
    // Another program's line on the other modem, listed first.
    RASENTRY entry = {};
    // RAS uses the size field to tell the structure's version, so it has to be set before the
    // call. The same holds for the dial parameters below.
    entry.dwSize = sizeof(entry);
    lstrcpyA(entry.szLocalPhoneNumber, "5557999");
    lstrcpyA(entry.szDeviceType, "modem");
    lstrcpyA(entry.szDeviceName, "Other Modem");
    ASSERT_EQ(RasSetEntryProperties(nullptr, "5557999", &entry, sizeof(entry), nullptr, 0), 0u);
    RASDIALPARAMS params = {};
    params.dwSize = sizeof(params);
    lstrcpyA(params.szEntryName, "5557999");
    HRASCONN otherLine = nullptr;
    // Without a notification function RasDial works synchronously, so the line is up when the call
    // returns. A logout that hung up the first connection it found would take this one down.
    ASSERT_EQ(RasDial(nullptr, nullptr, &params, 0, nullptr, &otherLine), 0u);
    // The recorder's line is up already (dialled before).
    CRasDial first(nullptr);
    // The entry is named after the telephone number. The window can find the line by that name
    // when the recorder asks for the same number.
    ASSERT_TRUE(first.Dial("5557123", "play", "kept-pw", false));
    ASSERT_EQ(modem->Calls(), 1);
    view->SendMessage(WM_COMMAND, 1021);
    EXPECT_EQ(modem->Calls(), 1);  // not dialled again
    ASSERT_NE(view->NetCtrl(), nullptr);
    EXPECT_EQ(view->DialOutMode(), 1);
    // Queued before the logout, because the question comes up while that message is being handled.
    view->m_answers = {IDYES};
    view->SendMessage(WM_PB_LOGOUT);
    ASSERT_FALSE(view->m_boxes.empty());
    EXPECT_EQ(view->m_boxes.back(), "Close PSTN Connection?");
    EXPECT_TRUE(modem->WasHungUp());
    // The other program's line stays up.
    EXPECT_FALSE(other->WasHungUp());
    int count = 0;
    RASCONN list[kRasDialMaxConnections];
    // The list is read from RAS itself, so the test does not rely on the window's own view of what
    // it hung up.
    ASSERT_TRUE(CRasDial::EnumConnections(&count, list));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].szEntryName, "5557999");
}

// Archives written by the sample writer, served by the program's own
// local archive server.
class PlaybackArchive : public PlaybackFrame {
protected:
    // The archives are written once for all tests of the class, which only read them.
    static void SetUpTestSuite()
    {
        s_folder = new CScratchFolder;
        SampleArchiveSpec spec;
        spec.seconds = 10;
        spec.channels = 2;
        spec.password = "secret16chars-ok";  // all 16 characters
        // Each result is 0 on success. They are combined with |=, so a single failure stays
        // visible and Open refuses to go on.
        s_written = WriteSampleArchive(s_folder->Win().c_str(), "locked.dv4", spec);
        spec.password = nullptr;
        s_written |= WriteSampleArchive(s_folder->Win().c_str(), "open.dv4", spec);
        s_written |= WriteSampleArchive(s_folder->Win().c_str(), "old.dv4", spec);
        // The old file claims format version 2.
        HANDLE f = CreateFileA(s_folder->Win("old.dv4").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            SetFilePointer(f, offsetof(tagARCHIVEHEADER, version), nullptr, FILE_BEGIN);
            // The version is stored in two bytes, the low one first, so 2, 0 reads as 2. The rest
            // of the file stays a proper archive, leaving the version as the only reason to refuse
            // it.
            const uint8_t two[2] = {2, 0};
            DWORD done = 0;
            WriteFile(f, two, 2, &done, nullptr);
            CloseHandle(f);
        }
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    // Hands over a path in the same global buffer as a launch text; the message decides how it is
    // read. The buffer is cleared first because a test may open a shorter name after a longer one.
    void Open(const std::string& name)
    {
        ASSERT_EQ(s_written, 0);
        const std::string path = s_folder->Win(name.c_str());
        std::memset(g_szLaunchText, 0, sizeof(g_szLaunchText));
        std::memcpy(g_szLaunchText, path.data(), path.size());
        view->SendMessage(WM_PB_OPENBACKUP);
    }
    void SetUp() override
    {
        PlaybackFrame::SetUp();
        // The Open with a file name hides the one of the base class, which creates the window, so
        // that one has to be named in full.
        PlaybackFrame::Open();
    }

    // Static because the suite's setup runs before any test object exists. It is freed once, after
    // the last test.
    static CScratchFolder* s_folder;
    static int s_written;
};
CScratchFolder* PlaybackArchive::s_folder = nullptr;
int PlaybackArchive::s_written = 0;

TEST_F(PlaybackArchive, AnOpenArchivePlaysWithoutAPassword)
{
    Open("open.dv4");
    ASSERT_NE(view->NetCtrl(), nullptr) << (view->m_boxes.empty() ? "" : view->m_boxes[0]);
    EXPECT_EQ(view->m_nArchivePasswordRuns, 0);
    ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl()->IsLoggedIn(); }));
    EXPECT_STREQ(view->NameLabel().GetText(), "  open.dv4");
    // An archive takes the same road as a recorder: the local server is reached over loopback and
    // the controller logs in there. The archive flag in the login record tells the two apart.
    EXPECT_STREQ(view->LoginRecord().address, "127.0.0.1");
    EXPECT_EQ(view->LoginRecord().archive, 1u);
    EXPECT_TRUE(view->m_boxes.empty());
}

TEST_F(PlaybackArchive, ALockedArchiveTakesItsSixteenCharacterPassword)
{
    view->m_bArchivePasswordAnswer = true;
    // All 16 characters are needed. A field that kept its last byte for a terminator would lose
    // one and the login would be refused.
    view->m_strArchivePassword = "secret16chars-ok";
    Open("locked.dv4");
    EXPECT_EQ(view->m_nArchivePasswordRuns, 1);
    ASSERT_NE(view->NetCtrl(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() && view->NetCtrl()->IsLoggedIn(); }));
    EXPECT_TRUE(view->m_boxes.empty());
}

TEST_F(PlaybackArchive, AWrongPasswordIsAskedAgain)
{
    view->m_bArchivePasswordAnswer = true;
    view->m_strArchivePassword = "wrong";
    Open("locked.dv4");
    // The first question comes at opening, the second after the server has refused the login and
    // the message was shown.
    ASSERT_TRUE(PumpUntil([&] { return view->m_nArchivePasswordRuns >= 2; }));
    ASSERT_GE(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "User name or password is incorrect.");
    // Cancelled the second time: logged out.
    view->m_bArchivePasswordAnswer = false;
    // The second question may already have been answered with the same wrong password, so the
    // cancel may only take effect at a third one. The wait accepts either course.
    ASSERT_TRUE(PumpUntil([&] { return view->m_nArchivePasswordRuns >= 3 || view->NetCtrl() == nullptr; }));
    view->m_bArchivePasswordAnswer = false;
    ASSERT_TRUE(PumpUntil([&] { return view->NetCtrl() == nullptr; }));
}

TEST_F(PlaybackArchive, ACancelledPasswordConnectsNothing)
{
    // The answer flag is left as it starts, which counts as Cancel. The question comes before the
    // connection, so no controller is created.
    Open("locked.dv4");
    EXPECT_EQ(view->m_nArchivePasswordRuns, 1);
    EXPECT_EQ(view->NetCtrl(), nullptr);
}

TEST_F(PlaybackArchive, AnOldFormatAndAMissingFileHaveTheirTexts)
{
    Open("old.dv4");
    EXPECT_EQ(view->NetCtrl(), nullptr);
    ASSERT_EQ(view->m_boxes.size(), 1u);
    EXPECT_EQ(view->m_boxes[0], "The version of archived file format is not compatible. ");
    // The window stays usable after the refused file. The messages add up, so this one is the
    // second in the list.
    Open("missing.dv4");
    EXPECT_EQ(view->NetCtrl(), nullptr);
    ASSERT_EQ(view->m_boxes.size(), 2u);
    EXPECT_EQ(view->m_boxes[1], "File Open Failed.");
}

}  // namespace
