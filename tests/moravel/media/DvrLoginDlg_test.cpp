/*
 * Drives the login form through window messages and checks what it shows and what it writes into
 * the caller's record. A test fills a record, opens the form modeless over it, types and presses
 * through Win32 calls, then reads the controls or the record. The form works on a pointer to that
 * record, so the record is declared first and outlives it. Message boxes are collected in a
 * vector, so a refused entry shows up as an id and can't stall the run. The discovery tests add a
 * scripted responder on the loopback address, which has to be running before the form searches.
 */
#include "framework/Framework.h"

#include "moravel/media/DvrLoginDlg.h"
#include "resources/moravel/DvrLoginRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The form with its message boxes recorded instead of shown.
class CTestDvrLoginDlg : public CDvrLoginDlg {
public:
    using CDvrLoginDlg::CDvrLoginDlg;
    // Message ids in the order the form raised them; empty means that nothing was refused.
    std::vector<UINT> messages;

protected:
    // A modal box would keep the SendMessageA in Press from returning, so only the id is kept.
    void ShowMessage(UINT nID, UINT) override { messages.push_back(nID); }
};

// Clears the whole field first, so no bytes of an earlier text stay behind the new one. The text
// has to be shorter than the field: strncpy adds no closing zero when the text fills it.
void Put(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size);
}

// A record as the site picker hands it over.
tagDVrInfo Recorder(const char* pbUser, const char* liveUser, uint32_t pbSaved)
{
    tagDVrInfo r;
    // Fields not set below start at 0, among them connection (an Ethernet recorder) and
    // pwSavedLive, which a test sets itself when it needs it.
    std::memset(&r, 0, sizeof(r));
    Put(r.name, sizeof(r.name), "Yard");
    Put(r.address, sizeof(r.address), "127.0.0.1");
    Put(r.phone, sizeof(r.phone), "5551234");
    // All three ports start alike and differ from the form's default of 80, so a test can tell a
    // port read from the record from a default one.
    r.livePort = r.port2 = r.port3 = 7000;
    Put(r.pbLogin.user, sizeof(r.pbLogin.user), pbUser);
    Put(r.pbLogin.password, sizeof(r.pbLogin.password), "pbsecret");
    Put(r.liveLogin.user, sizeof(r.liveLogin.user), liveUser);
    Put(r.liveLogin.password, sizeof(r.liveLogin.password), "livesecret");
    r.pwSavedPb = pbSaved;
    return r;
}

std::string Text(CWnd& dlg, int id)
{
    // Zeroed, so a control without text gives an empty string.
    char text[256] = {};
    ::GetDlgItemTextA(dlg.GetSafeHwnd(), id, text, sizeof(text));
    return text;
}

// Setting the text of a single-line edit makes it send EN_CHANGE to the form, so the form's
// reaction, such as correcting the port, has already happened when this returns.
void Type(CWnd& dlg, int id, const char* text)
{
    ::SetDlgItemTextA(dlg.GetSafeHwnd(), id, text);
}

bool Visible(CWnd& dlg, int id)
{
    // IsWindowVisible is true only when the parent is visible too, which is why Open shows the
    // form.
    return ::IsWindowVisible(::GetDlgItem(dlg.GetSafeHwnd(), id)) != FALSE;
}

// Sends the click notice straight to the form and leaves the button itself alone. A radio button
// therefore doesn't change its own mark, and the marks tested after a press are the ones the
// form's handler set. SendMessageA returns after the handler has run, so results can be read at
// once.
void Press(CWnd& dlg, int id)
{
    ::SendMessageA(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dlg.GetSafeHwnd(), id)));
}

class DvrLoginDlgTest : public ::testing::Test {
protected:
    // Windows Sockets has to be started before the process makes any socket or host name call. A
    // failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(AfxSocketInit()); }

    // Opens the form over r, which must live longer than the returned form.
    std::unique_ptr<CTestDvrLoginDlg> Open(tagDVrInfo& r, int mode, DvrLoginPair pair = DvrLoginPair::kPlayback)
    {
        std::unique_ptr<CTestDvrLoginDlg> dlg(new CTestDvrLoginDlg(&r, mode, nullptr, pair));
        // Modeless, so the test keeps control while the form is open. EXPECT is used because the
        // ASSERT macros return without a value and can't stand in a function that returns one.
        EXPECT_TRUE(dlg->Create(IDD_DVR_LOGIN, nullptr));
        dlg->ShowWindow(SW_SHOWNOACTIVATE);
        return dlg;
    }
    // OK pressed; true when the form ended (it hides itself then).
    static bool PressOk(CTestDvrLoginDlg& dlg)
    {
        Press(dlg, IDOK);
        return !::IsWindowVisible(dlg.GetSafeHwnd());
    }
};

TEST_F(DvrLoginDlgTest, EditShowsTheRecordOfItsOwnLoginPair)
{
    // The pair that is asked for decides both the user and the saved flag that count. In the rows
    // for "oper" and "viewer" with one flag set, the other pair's flag is the opposite, so a form
    // reading the wrong pair fails. In the admin rows both flags are 1, and still no password is
    // shown and the save box is hidden.
    struct {
        DvrLoginPair pair;
        const char* pbUser;
        const char* liveUser;
        uint32_t pbSaved, liveSaved;
        const char* user;
        const char* password;
        bool saveShown;
    } cases[] = {
        {DvrLoginPair::kPlayback, "oper", "viewer", 1, 0, "oper", "pbsecret", true},
        {DvrLoginPair::kPlayback, "oper", "viewer", 0, 1, "oper", "", true},
        {DvrLoginPair::kPlayback, "admin", "viewer", 1, 1, "admin", "", false},
        {DvrLoginPair::kLive, "oper", "viewer", 0, 1, "viewer", "livesecret", true},
        {DvrLoginPair::kLive, "oper", "admin", 1, 1, "admin", "", false},
    };
    for (const auto& c : cases) {
        tagDVrInfo r = Recorder(c.pbUser, c.liveUser, c.pbSaved);
        r.pwSavedLive = c.liveSaved;
        auto dlg = Open(r, CDvrLoginDlg::kModeEdit, c.pair);
        const std::string what = std::string(c.user) + "/" + c.password;
        EXPECT_EQ(Text(*dlg, IDC_DVR_USER), c.user) << what;
        EXPECT_EQ(Text(*dlg, IDC_DVR_PASSWORD), c.password) << what;
        EXPECT_EQ(Visible(*dlg, IDC_DVR_SAVE_PASSWORD), c.saveShown) << what;
        EXPECT_EQ(Text(*dlg, IDC_DVR_PORT), "7000");
        EXPECT_EQ(Text(*dlg, IDC_DVR_NAME), "Yard");
        EXPECT_EQ(TextOf(dlg->GetSafeHwnd()), "Edit DVR");
        // An existing recorder can't change its kind of line here, and there is nothing to search
        // for.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg->GetSafeHwnd(), IDC_DVR_ETHERNET)));
        EXPECT_FALSE(Visible(*dlg, IDC_DVR_AUTO_DETECT));
        dlg->DestroyWindow();
    }
}

TEST_F(DvrLoginDlgTest, TitlesAndLayoutFollowTheModeAndTheLine)
{
    tagDVrInfo r = Recorder("oper", "oper", 0);
    auto add = Open(r, CDvrLoginDlg::kModeAdd);
    EXPECT_EQ(TextOf(add->GetSafeHwnd()), "Add New DVR");
    EXPECT_TRUE(Visible(*add, IDC_DVR_AUTO_DETECT));
    // The record says 7000, but add mode shows the default port and takes no user from the record
    // either.
    EXPECT_EQ(Text(*add, IDC_DVR_PORT), "80");
    EXPECT_EQ(Text(*add, IDC_DVR_USER), "") << "add mode starts empty";
    EXPECT_FALSE(Visible(*add, IDC_DVR_FOUND_LIST));
    EXPECT_EQ(Text(*add, IDC_DVR_ADDRESS_LABEL), "Address");
    Press(*add, IDC_DVR_DIALOUT);
    EXPECT_EQ(Text(*add, IDC_DVR_ADDRESS_LABEL), "Telephone No.");
    EXPECT_EQ(Text(*add, IDC_DVR_PORT_LABEL), "Dial In IP");
    EXPECT_TRUE(Visible(*add, IDC_DVR_PHONE));
    EXPECT_TRUE(Visible(*add, IDC_DVR_DIALIN_IP));
    EXPECT_FALSE(Visible(*add, IDC_DVR_ADDRESS));
    EXPECT_FALSE(Visible(*add, IDC_DVR_DEFAULT_PORT));
    // Each line button has to clear the other one's mark, since the press didn't do it.
    EXPECT_EQ(::IsDlgButtonChecked(add->GetSafeHwnd(), IDC_DVR_ETHERNET), 0u);
    Press(*add, IDC_DVR_ETHERNET);
    EXPECT_EQ(Text(*add, IDC_DVR_PORT_LABEL), "Port Number");
    EXPECT_TRUE(Visible(*add, IDC_DVR_PORT));
    EXPECT_FALSE(Visible(*add, IDC_DVR_PHONE));
    EXPECT_EQ(::IsDlgButtonChecked(add->GetSafeHwnd(), IDC_DVR_DIALOUT), 0u);
    add->DestroyWindow();

    // 1 opens the dial-out layout although the form itself stores -1 on OK, so reading the flag
    // must not depend on one exact value.
    r.connection = 1;
    Put(r.address, sizeof(r.address), "10.1.2.3");
    auto login = Open(r, CDvrLoginDlg::kModeLogin);
    EXPECT_EQ(TextOf(login->GetSafeHwnd()), "Login");
    EXPECT_TRUE(Visible(*login, IDC_DVR_PHONE)) << "a dial-out record opens on the dial-out layout";
    EXPECT_EQ(Text(*login, IDC_DVR_PHONE), "5551234");
    DWORD address = 0;
    login->m_DialInIp.GetAddress(address);
    EXPECT_EQ(address, 0x0A010203u);
    login->DestroyWindow();
}

TEST_F(DvrLoginDlgTest, ThePortShowsItsNumberWithinItsRange)
{
    tagDVrInfo r = Recorder("oper", "oper", 0);
    auto dlg = Open(r, CDvrLoginDlg::kModeAdd);
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"70000", "65535"}, {"", "1"}, {"0", "1"}, {"8080", "8080"}, {"65535", "65535"}};
    // The form rewrites the text while it is being changed: 70000 is above the range and becomes
    // 65535, while an empty text and 0 become 1. Both ends of the range stay as typed.
    for (const auto& c : cases) {
        Type(*dlg, IDC_DVR_PORT, c.typed);
        EXPECT_EQ(Text(*dlg, IDC_DVR_PORT), c.shown) << c.typed;
    }
    Type(*dlg, IDC_DVR_PORT, "70000");
    Press(*dlg, IDC_DVR_DEFAULT_PORT);
    EXPECT_EQ(Text(*dlg, IDC_DVR_PORT), "80");
    // The save box goes by the whole user name and follows each change: "admin" hides it, and one
    // more character brings it back.
    Type(*dlg, IDC_DVR_USER, "admin");
    EXPECT_FALSE(Visible(*dlg, IDC_DVR_SAVE_PASSWORD));
    Type(*dlg, IDC_DVR_USER, "admin2");
    EXPECT_TRUE(Visible(*dlg, IDC_DVR_SAVE_PASSWORD));
    dlg->DestroyWindow();
}

TEST_F(DvrLoginDlgTest, OkWritesTheRecordAndSharesTheSavedPasswordWithTheSameUser)
{
    tagDVrInfo r = Recorder("oper", "oper", 0);
    auto dlg = Open(r, CDvrLoginDlg::kModeAdd);
    Type(*dlg, IDC_DVR_NAME, "");
    Type(*dlg, IDC_DVR_ADDRESS, "127.0.0.1");
    // One port field feeds all three ports of the record, each of which gets the corrected 65535.
    Type(*dlg, IDC_DVR_PORT, "70000");
    Type(*dlg, IDC_DVR_USER, "oper");
    Type(*dlg, IDC_DVR_PASSWORD, "0123456789abcdefXYZ");
    ::CheckDlgButton(dlg->GetSafeHwnd(), IDC_DVR_SAVE_PASSWORD, BST_CHECKED);
    ASSERT_TRUE(PressOk(*dlg));
    EXPECT_TRUE(dlg->messages.empty());
    EXPECT_EQ(r.livePort, 65535);
    EXPECT_EQ(r.port2, 65535);
    EXPECT_EQ(r.port3, 65535);
    EXPECT_STREQ(r.name, "127.0.0.1") << "an empty name becomes the address";
    // The explicit length of 16 keeps the closing zero in the comparison, which a plain string
    // literal would drop.
    EXPECT_EQ(std::string(r.pbLogin.password, 16), std::string("0123456789abcde\0", 16))
        << "15 characters and a zero (the edit keeps 15; the record never more)";
    EXPECT_EQ(r.pwSavedPb, 1u);
    EXPECT_EQ(r.pwSavedLive, 1u) << "the live login has the same user";
    EXPECT_EQ(0, std::memcmp(r.liveLogin.password, r.pbLogin.password, 16));
    EXPECT_EQ(r.connection, 0);
    dlg->DestroyWindow();
}

// The saved password is shared only between pairs with the same user. Here the users are "oper"
// and "viewer", so saving the live password must leave the playback pair unchanged byte for byte
// and its flag at 0.
TEST_F(DvrLoginDlgTest, TheLiveProgramLeavesAnotherUsersPlaybackPairAlone)
{
    tagDVrInfo r = Recorder("oper", "viewer", 0);
    const tagDVrInfo before = r;
    auto dlg = Open(r, CDvrLoginDlg::kModeEdit, DvrLoginPair::kLive);
    Type(*dlg, IDC_DVR_PASSWORD, "newlive");
    ::CheckDlgButton(dlg->GetSafeHwnd(), IDC_DVR_SAVE_PASSWORD, BST_CHECKED);
    ASSERT_TRUE(PressOk(*dlg));
    EXPECT_STREQ(r.liveLogin.password, "newlive");
    EXPECT_EQ(r.pwSavedLive, 1u);
    EXPECT_EQ(0, std::memcmp(&r.pbLogin, &before.pbLogin, sizeof(r.pbLogin)));
    EXPECT_EQ(r.pwSavedPb, 0u);
    dlg->DestroyWindow();
}

// Both pairs belong to admin and both start as saved. The box is checked even though it is hidden,
// so the rule has to hold when OK writes the record, not just through the box's visibility. Only
// the form's own pair loses its flag; sharing with the same user is skipped for admin.
TEST_F(DvrLoginDlgTest, AdminNeverHasItsPasswordSaved)
{
    tagDVrInfo r = Recorder("admin", "admin", 1);
    r.pwSavedLive = 1;
    auto dlg = Open(r, CDvrLoginDlg::kModeEdit);
    EXPECT_EQ(Text(*dlg, IDC_DVR_PASSWORD), "");
    Type(*dlg, IDC_DVR_PASSWORD, "root");
    ::CheckDlgButton(dlg->GetSafeHwnd(), IDC_DVR_SAVE_PASSWORD, BST_CHECKED);
    ASSERT_TRUE(PressOk(*dlg));
    EXPECT_EQ(r.pwSavedPb, 0u);
    EXPECT_EQ(r.pwSavedLive, 1u) << "the other pair is not touched for admin";
    EXPECT_STREQ(r.liveLogin.password, "livesecret");
    dlg->DestroyWindow();
}

// A refused entry keeps the form open and the record as it was, even
// when earlier checks had passed; a cancel after it changes nothing.
TEST_F(DvrLoginDlgTest, ARefusedEntryLeavesTheRecordUntouched)
{
    // Each row fails at a different check. In "no user" the address has already passed, and in "no
    // dial-in address" the number has, so a form that wrote fields as it checked them would leave
    // a half-changed record.
    const struct {
        const char* what;
        bool dialOut;
        const char* address;
        const char* phone;
        const char* user;
        UINT message;
    } cases[] = {
        {"no address", false, "", "", "oper", IDS_DVR_NO_ADDRESS},
        {"bad address", false, "no such host!", "", "oper", IDS_DVR_BAD_ADDRESS},
        {"no user", false, "127.0.0.1", "", "", IDS_DVR_NO_USER},
        {"no phone", true, "", "", "oper", IDS_DVR_NO_PHONE},
        {"no dial-in address", true, "", "5550000", "oper", IDS_DVR_NO_DIALIN},
    };
    for (const auto& c : cases) {
        tagDVrInfo r = Recorder("oper", "oper", 0);
        const tagDVrInfo before = r;
        auto dlg = Open(r, CDvrLoginDlg::kModeAdd);
        if (c.dialOut)
            Press(*dlg, IDC_DVR_DIALOUT);
        Type(*dlg, IDC_DVR_NAME, "Changed");
        Type(*dlg, IDC_DVR_ADDRESS, c.address);
        Type(*dlg, IDC_DVR_PHONE, c.phone);
        Type(*dlg, IDC_DVR_PORT, "9999");
        Type(*dlg, IDC_DVR_USER, c.user);
        Type(*dlg, IDC_DVR_PASSWORD, "changed");
        EXPECT_FALSE(PressOk(*dlg)) << c.what;
        // Exactly one message: checking stops at the first entry that is refused.
        EXPECT_EQ(dlg->messages, std::vector<UINT>{c.message}) << c.what;
        EXPECT_EQ(0, std::memcmp(&r, &before, sizeof(r))) << c.what;
        Press(*dlg, IDCANCEL);
        EXPECT_EQ(0, std::memcmp(&r, &before, sizeof(r))) << c.what;
        dlg->DestroyWindow();
    }
}

TEST_F(DvrLoginDlgTest, ADialOutRecorderIsNamedAfterItsNumber)
{
    tagDVrInfo r = Recorder("oper", "oper", 0);
    auto dlg = Open(r, CDvrLoginDlg::kModeAdd);
    Press(*dlg, IDC_DVR_DIALOUT);
    Type(*dlg, IDC_DVR_NAME, "");
    // 31 digits: the phone field keeps them all, while the name made from them is cut to 30.
    Type(*dlg, IDC_DVR_PHONE, "0123456789012345678901234567890");
    // C0 A8 01 01, first number highest, is 192.168.1.1.
    dlg->m_DialInIp.SetAddress(0xC0A80101);
    Type(*dlg, IDC_DVR_USER, "oper");
    ASSERT_TRUE(PressOk(*dlg));
    EXPECT_STREQ(r.name, "012345678901234567890123456789") << "30 characters of the number";
    EXPECT_STREQ(r.phone, "0123456789012345678901234567890");
    EXPECT_STREQ(r.address, "192.168.1.1") << "the dial-in address";
    EXPECT_EQ(r.connection, -1);
    dlg->DestroyWindow();

    // Back to Ethernet clears the flag.
    auto edit = Open(r, CDvrLoginDlg::kModeAdd);
    // The record still holds -1 from the first form. Add mode starts on Ethernet by itself, so OK
    // stores 0 without the Ethernet button being pressed.
    Type(*edit, IDC_DVR_ADDRESS, "127.0.0.1");
    Type(*edit, IDC_DVR_USER, "oper");
    ASSERT_TRUE(PressOk(*edit));
    EXPECT_EQ(r.connection, 0);
    edit->DestroyWindow();
}

class DvrLoginDiscoveryTest : public DvrLoginDlgTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the responder needs the sockets it starts.
        DvrLoginDlgTest::SetUp();
        ASSERT_TRUE(responder.Start());
    }
    void TearDown() override { responder.Stop(); }

    // The answers differ in the last MAC byte and share the other five, so lastMac alone tells one
    // recorder from another. The settings port is 9000 in each, whether or not the answer's code
    // makes the form use it.
    static std::vector<uint8_t> Answer(uint16_t code, const char* model, const char* serial, uint8_t lastMac,
                                       uint32_t address = 0x7F000001)
    {
        tagDiscoveryAnswerSpec s;
        s.code = code;
        s.model = model;
        s.serial = serial;
        s.mac[5] = lastMac;
        s.address = address;
        s.settingsPort = 9000;
        return BuildDiscoveryAnswer(s);
    }
    // The cells of one row in column order: port, address, serial number, MAC.
    static std::vector<std::string> Row(CDvrLoginDlg& dlg, int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c)
            cells.push_back(std::string(dlg.m_List.GetItemText(row, c)));
        return cells;
    }

    CDiscoveryResponder responder{"127.0.0.1"};
};

TEST_F(DvrLoginDiscoveryTest, ListsEachAcceptedRecorderOnceAndTakesTheClickedOne)
{
    responder.Script(REQ_DISCOVERY, {
        Answer(0x1101, "TELVA", "FIRST", 0x01),
        Answer(0x1111, "morrix", "SECOND", 0x02, 0x7F000002),
        Answer(0x1111, "TELVA", "AGAIN", 0x01),
        Answer(0x1101, "OTHER", "FOREIGN", 0x03),
        Answer(0x1111, "Telva", "LAST", 0x04),
    });
    tagDVrInfo r = Recorder("oper", "oper", 0);
    auto dlg = Open(r, CDvrLoginDlg::kModeAdd);
    // Both must be set before the press below, which starts the search; otherwise it wouldn't go
    // to the responder.
    dlg->m_strDiscoveryAddress = "127.0.0.1";
    dlg->m_nDiscoveryPort = responder.Port();
    CRect shortRect;
    dlg->GetWindowRect(&shortRect);
    Press(*dlg, IDC_DVR_AUTO_DETECT);
    CRect fullRect;
    dlg->GetWindowRect(&fullRect);
    CRect list;
    dlg->m_List.GetWindowRect(&list);
    EXPECT_EQ(fullRect.Height() - shortRect.Height(), list.Height()) << "the list's height is added";
    EXPECT_TRUE(Visible(*dlg, IDC_DVR_FOUND_LIST));
    // Results reach the form as window messages, so the test has to pump them while it waits.
    // Three of the five answers are listed: AGAIN repeats the MAC of FIRST, and FOREIGN has a
    // model that isn't accepted. LAST shares the address of FIRST but not its MAC, so it counts as
    // another recorder.
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_List.GetItemCount() == 3; }));
    // An answer with code 0x1101 is listed with port 80, one with 0x1111 with its settings port
    // 9000.
    EXPECT_EQ(Row(*dlg, 0), (std::vector<std::string>{"80", "127.0.0.1", "FIRST", "00:1A:2B:AC:BD:01"}));
    EXPECT_EQ(Row(*dlg, 1), (std::vector<std::string>{"9000", "127.0.0.2", "SECOND", "00:1A:2B:AC:BD:02"}));
    EXPECT_EQ(Row(*dlg, 2), (std::vector<std::string>{"9000", "127.0.0.1", "LAST", "00:1A:2B:AC:BD:04"}));
    EXPECT_TRUE(dlg->messages.empty());

    // A click on row 1, built by hand as the list control would report it, copies that row's port
    // and address into the edits.
    NMITEMACTIVATE click = {};
    click.hdr.hwndFrom = dlg->m_List.GetSafeHwnd();
    click.hdr.idFrom = IDC_DVR_FOUND_LIST;
    click.hdr.code = NM_CLICK;
    click.iItem = 1;
    ::SendMessageA(dlg->GetSafeHwnd(), WM_NOTIFY, IDC_DVR_FOUND_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Text(*dlg, IDC_DVR_PORT), "9000");
    EXPECT_EQ(Text(*dlg, IDC_DVR_ADDRESS), "127.0.0.2");

    // A second search lists again and marks the clicked recorder.
    ASSERT_TRUE(responder.WaitForRequests(1));
    Press(*dlg, IDC_DVR_AUTO_DETECT);
    ASSERT_TRUE(PumpUntil([&] { return dlg->m_List.GetItemCount() == 3; }));
    EXPECT_EQ(responder.Requests().size(), 2u);
    EXPECT_EQ(dlg->m_List.GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(dlg->m_List.GetItemState(0, LVIS_SELECTED), 0u);

    Type(*dlg, IDC_DVR_USER, "oper");
    ASSERT_TRUE(PressOk(*dlg));
    // OK also takes the serial number and MAC of the clicked recorder, which no edit was given.
    EXPECT_STREQ(r.serial, "SECOND");
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0xAC, 0xBD, 0x02};
    EXPECT_EQ(0, std::memcmp(r.mac, mac, 6));
    EXPECT_STREQ(r.address, "127.0.0.2");
    EXPECT_EQ(r.port3, 9000);
    dlg->DestroyWindow();
}

TEST_F(DvrLoginDiscoveryTest, AResultForAClosedOrEmptyCallIsDropped)
{
    tagDVrInfo r = Recorder("oper", "oper", 0);
    auto dlg = Open(r, CDvrLoginDlg::kModeAdd);
    // Both parameters are zero and no search was started, so there is no result to list: the
    // handler returns 0 and adds no row.
    EXPECT_EQ(::SendMessageA(dlg->GetSafeHwnd(), WM_DISCOVER_RESULT, 0, 0), 0);
    EXPECT_EQ(dlg->m_List.GetItemCount(), 0);
    dlg->DestroyWindow();
}

}  // namespace
