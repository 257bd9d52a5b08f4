/*
 * Runs the security page, with its panels for local passwords, user accounts and IP filtering,
 * against a scripted recorder. The fixture sets the replies that activation reads; tests then work
 * the controls, apply through ApplyAnswering, which collects the message boxes, and examine the
 * requests made since a mark. The builders make replies and expected bytes alike, and the decoders
 * read sent bodies back. Two kinds of failure differ: input one panel refuses leaves the other
 * panels to be written, while a write the recorder refuses ends the chain. Values the panels
 * cannot show must go back as they were read.
 */
#include "framework/Framework.h"

#include "peers/CfgPeer.h"
#include "peers/WireBuilder.h"
#include "protocol/DeviceUtil.h"
#include "resources/tessaly/SecurityPagesRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/PageHost.h"
#include "support/WindowCapture.h"
#include "tests/tessaly/pages/PageSheetTest.h"
#include "tessaly/pages/security/Page9SecurityVelko.h"
#include "tessaly/pages/security/PanelIpFilter.h"
#include "tessaly/pages/security/PanelLocalPasswords.h"
#include "tessaly/pages/security/PanelUsers.h"
#include "tessaly/shell/CfgSession.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {


// Packs the first number into the top byte, so Ip(10, 0, 0, 1) is 0x0A000001, the layout the IP
// address control's messages use too. Each part must lie within 0 to 255, as nothing is masked.
uint32_t Ip(int a, int b, int c, int d)
{
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(c) << 8) |
           static_cast<uint32_t>(d);
}

// A camera reply: the camera word, then the rest of the 42 bytes.
std::vector<uint8_t> Camera(uint16_t word)
{
    // 2 + 32 + 6 + 2 bytes. A word of 0 makes the camera one that is off; 0x8000 and 0xC000 are
    // cameras in use.
    CWireBuilder b;
    b.U16(word).Fill(0, 32).Fill(0, 6).U16(0);
    return b.bytes();
}

// Three 32-bit words on the wire. The switch is kept as a number, since a test sends a value other
// than 0 and 1.
struct Range {
    uint32_t enabled, start, end;
};

// The body is 4 + 32 + 4 + 10 * 12 = 160 bytes. The head and the 0xAB block are not shown by the
// page; they are marked so that a test can see them come back. Ranges not given are zero.
std::vector<uint8_t> Filter(uint32_t flags, const std::vector<Range>& ranges)
{
    CWireBuilder b;
    b.U32(0x11223344).Fill(0xAB, 32).U32(flags);
    for (size_t i = 0; i < 10; ++i) {
        const Range r = i < ranges.size() ? ranges[i] : Range{0, 0, 0};
        b.U32(r.enabled).U32(r.start).U32(r.end);
    }
    return b.bytes();
}

// The decoded form of a filter request's body.
struct SentFilter {
    uint32_t head = 0, flags = 0;
    std::vector<uint8_t> block;
    Range ranges[10] = {};
};


// The body must hold the full 160 bytes. Range i starts at 40 + 12 * i, so range 1 has its switch
// at 52, its start at 56 and its end at 60.
SentFilter DecodeFilter(const std::vector<uint8_t>& body)
{
    SentFilter f;
    f.head = BigEndian32(body, 0);
    f.block.assign(body.begin() + 4, body.begin() + 36);
    f.flags = BigEndian32(body, 36);
    for (size_t i = 0; i < 10; ++i)
        f.ranges[i] = {BigEndian32(body, 40 + 12 * i), BigEndian32(body, 44 + 12 * i), BigEndian32(body, 48 + 12 * i)};
    return f;
}

// Text longer than 16 characters is cut, and shorter text is padded with zeros before scrambling.
// Text of exactly 16 fills the field and leaves no terminating zero.
std::vector<uint8_t> Field(const std::string& text)
{
    char field[16] = {};
    std::memcpy(field, text.data(), text.size() < 16 ? text.size() : 16);
    ScrambleField16(field);
    return std::vector<uint8_t>(field, field + 16);
}

std::string Unscrambled(const std::vector<uint8_t>& body, size_t at)
{
    // One byte more than the field, so that a full 16 characters are still followed by a zero.
    char field[17] = {};
    std::memcpy(field, body.data() + at, 16);
    UnscrambleField16(field);
    return std::string(field, strnlen(field, 16));
}

// In the flags, 0x8000 marks the account as in use, 0x1000 is "RL" and 0x2000 is "PB". The rights
// are a bit for each camera, counted from the lowest bit of the last byte: 0x05 there is cameras 1
// and 3.
struct Account {
    uint16_t flags;
    std::string name, password;
    std::vector<uint8_t> rights;  // 8 bytes
};

// One account of each kind the tests need: the administrator, two users with differing rights,
// carol who is not in use, and dave who is in use without rights.
std::vector<Account> DefaultAccounts()
{
    return {
        {0xFFFF, "admin", "secret", std::vector<uint8_t>(8, 0)},
        {0x8000 | 0x1000, "alice", "a1", {0, 0, 0, 0, 0, 0, 0, 0x05}},
        {0x8000 | 0x2000, "bob", "b2", {0, 0, 0, 0, 0, 0, 0, 0x0F}},
        {0x0000, "carol", "c3", std::vector<uint8_t>(8, 0)},
        {0x8000, "dave", "d4", std::vector<uint8_t>(8, 0)},
    };
}

// The table is stored by kind and not by account: the flags of all five, then the name and
// password pairs, then the rights. That makes 10 + 160 + 40 = 210 bytes, and the offsets below
// hold for five accounts.
std::vector<uint8_t> UserTable(const std::vector<Account>& accounts)
{
    CWireBuilder b;
    for (const Account& a : accounts)
        b.U16(a.flags);
    for (const Account& a : accounts)
        b.Bytes(Field(a.name)).Bytes(Field(a.password));
    for (const Account& a : accounts)
        b.Bytes(a.rights);
    return b.bytes();
}

// Offsets in a user table body.
size_t FlagsAt(int account) { return 2 * static_cast<size_t>(account); }
// The names start after five flag words of 2 bytes, and a name with its password takes 32, so
// account 2's name is at 10 + 64 = 74.
size_t NameAt(int account) { return 10 + 32 * static_cast<size_t>(account); }
size_t PasswordAt(int account) { return NameAt(account) + 16; }
// 170 is 10 + 5 * 32. Account 2's rights begin at 186, and cameras 1 to 8 are in the last of the
// eight bytes, at 193.
size_t RightsAt(int account) { return 170 + 8 * static_cast<size_t>(account); }

// Opens the activation and leaving handlers to the tests, which call them directly in place of a
// page switch.
class CTestSecurityPage : public CPage9SecurityVelko {
public:
    using CPage9SecurityVelko::OnSetActive;
    using CSettingsPage::OnKillActive;
    bool ApplyEnabled() { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_PAGE_APPLY)) != FALSE; }
};

class SecurityPageTest : public PageSheetTest<CTestSecurityPage> {
protected:
    // What the recorder holds before the page is shown; tests change it and
    // activate the page again.
    void ScriptRecorder() override
    {
        CWireBuilder local;
        // The top bit turns the user password on while the administrator's stays off. 10000, one
        // more than four digits can express, stands for no password and is shown as an empty edit.
        local.U32(0x80000000).U16(1234).U16(10000);
        peer.Script(REQ_GET_LOCAL_PASSWORD, CfgBody(local.bytes()));
        CWireBuilder lock;
        // The key lock is on, with the unlock code 4321.
        lock.U16(1).U16(4321);
        peer.Script(REQ_GET_KEY_LOCK, CfgBody(lock.bytes()));
        peer.Script(REQ_GET_IP_FILTER, CfgBody(Filter(0xC0, {{1, Ip(10, 0, 0, 1), Ip(10, 0, 0, 9)}})));
        // Camera 3 is off.
        peer.Script(REQ_GET_CAMERA, CfgBody(Camera(0x8000)));
        // These answer cameras 1 to 4 in turn. A test that activates the page again and relies on
        // camera 3 being off has to queue the four words once more.
        for (uint16_t word : {0x8000, 0xC000, 0x0000, 0x8000})
            peer.Queue(REQ_GET_CAMERA, CfgBody(Camera(word)));
        peer.Script(REQ_GET_USER_TABLE, CfgBody(UserTable(DefaultAccounts())));
    }
    void Reactivate()
    {
        page->OnSetActive();
        // Lets messages posted while the page loaded be handled before the test goes on.
        PumpUntil([] { return false; }, 20);
    }

    // Apply, answering every message box with OK; returns Apply's result.
    bool ApplyAnswering(std::vector<SeenBox>* seen = nullptr)
    {
        // Guards the list of boxes, which the answerer's callback fills.
        std::mutex lock;
        std::vector<SeenBox> boxes;
        // Declared outside the block, so that it outlives the answerer.
        bool result;
        {
            CDialogAnswerer answerer([&](HWND w) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    // Read before OK is pressed, since that closes the box.
                    boxes.push_back(CDialogAnswerer::ReadBox(w));
                }
                CDialogAnswerer::Press(w, IDOK);
                return true;
            });
            result = page->Apply();
        }
        // Copied after the answerer is gone; a caller that passes nothing does not learn which
        // boxes came up.
        if (seen)
            *seen = boxes;
        return result;
    }

    // The operator's typing: the text set, its change notice goes out.
    static void Type(CWnd& edit, const char* text) { edit.SetWindowText(text); }
    // BM_CLICK flips the box and also sends the click notice to the panel, which setting the check
    // state alone does not do.
    void ClickBox(CWnd* panel, UINT id)
    {
        HWND box = ::GetDlgItem(panel->m_hWnd, static_cast<int>(id));
        ::SendMessageA(box, BM_CLICK, 0, 0);
    }
    // Sends the grid's notice to the users panel, which is the grid's parent, and returns its
    // answer; a nonzero answer keeps the editor closed. Rows 1 to 4 are the accounts after the
    // administrator, columns 1 and 2 are "RL" and "PB", and columns 3 to 6 are cameras 1 to 4.
    LRESULT GridBeginEdit(int row, int col)
    {
        CPanelUsers& users = page->PanelUsers();
        tagGridNotify notify{};
        notify.hdr.hwndFrom = users.Grid().m_hWnd;
        notify.hdr.idFrom = CPanelUsers::kGridId;
        notify.hdr.code = GN_BEGINEDIT;
        notify.row = row;
        notify.col = col;
        return users.SendMessage(WM_NOTIFY, CPanelUsers::kGridId, reinterpret_cast<LPARAM>(&notify));
    }
    HWND IpControl(UINT id) { return ::GetDlgItem(page->PanelIpFilter().m_hWnd, static_cast<int>(id)); }
    // The control returns the address through the pointer, packed as Ip() packs it, so the two
    // compare directly.
    uint32_t IpOf(UINT id)
    {
        DWORD address = 0;
        ::SendMessageA(IpControl(id), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
        return address;
    }
    void SetIp(UINT id, uint32_t address) { ::SendMessageA(IpControl(id), IPM_SETADDRESS, 0, static_cast<LPARAM>(address)); }

};

}  // namespace

// ---- the page ------------------------------------------------------------------

TEST_F(SecurityPageTest, ThreeTabsWithTheirPanelsInOnePlace)
{
    CSkinTabCtrl& tabs = page->GetTabs();
    ASSERT_EQ(tabs.GetItemCount(), 3);
    const char* captions[] = {"Local Passwords", "User Settings", "IP Filtering"};
    const UINT templates[] = {377, 376, 375};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TabText(tabs, i), captions[i]);
        EXPECT_EQ(page->GetPanel(i)->GetTemplateId(), templates[i]);
        CRect r;
        ::GetWindowRect(page->GetPanel(i)->m_hWnd, &r);
        ::MapWindowPoints(nullptr, page->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // The corners were mapped from the screen to the page, so the three panels must share one
        // rectangle, 488 by 400 at (28, 46).
        EXPECT_EQ(r, CRect(28, 46, 28 + 488, 46 + 400));
    }
    EXPECT_EQ(page->GetShownPanel(), 0);
    // Moves away from the first tab, so that the return to it on activation can be seen.
    page->SelectTab(2);
    EXPECT_EQ(page->GetShownPanel(), 2);
    // Activation returns to the local passwords.
    Reactivate();
    EXPECT_EQ(page->GetShownPanel(), 0);
}

TEST_F(SecurityPageTest, ActivationReadsPasswordsKeyLockFilterCamerasAndUsers)
{
    const std::vector<tagCfgPeerRequest> sent = peer.Requests();
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_GET_LOCAL_PASSWORD, REQ_GET_KEY_LOCK, REQ_GET_IP_FILTER,
                                                   REQ_GET_CAMERA, REQ_GET_CAMERA, REQ_GET_CAMERA, REQ_GET_CAMERA,
                                                   REQ_GET_USER_TABLE}));
    // The camera requests follow three others, so camera i is at 3 + i; each has a body of one
    // byte, its number.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[3 + static_cast<size_t>(i)].length, 33u);
        EXPECT_EQ(sent[3 + static_cast<size_t>(i)].body, std::vector<uint8_t>{static_cast<uint8_t>(i)});
    }
    EXPECT_EQ(sent[0].length, 32u);
    EXPECT_EQ(sent[7].length, 32u);
    for (const tagCfgPeerRequest& r : sent)
        EXPECT_TRUE(r.digestsMatch);
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_FALSE(page->GetModifiedFlag());

    // The values shown.
    CPanelLocalPasswords& local = page->PanelLocalPasswords();
    EXPECT_EQ(local.UserSwitch().GetCurSel(), 1);
    EXPECT_EQ(local.AdminSwitch().GetCurSel(), 0);
    EXPECT_EQ(WindowText(local.Edit(IDC_LOCAL_USER_PASSWORD).m_hWnd), "1234");
    // The administrator's 10000 appears as an empty edit, not as digits.
    EXPECT_EQ(WindowText(local.Edit(IDC_LOCAL_ADMIN_PASSWORD).m_hWnd), "");
    EXPECT_EQ(local.KeyLock().GetCurSel(), 1);
    EXPECT_EQ(WindowText(local.Edit(IDC_UNLOCK_CODE).m_hWnd), "4321");
    EXPECT_EQ(IpOf(CPanelIpFilter::StartId(0)), Ip(10, 0, 0, 1));
    EXPECT_EQ(IpOf(CPanelIpFilter::EndId(0)), Ip(10, 0, 0, 9));
    CPanelUsers& users = page->PanelUsers();
    EXPECT_EQ(WindowText(users.NameEdit(1).m_hWnd), "alice");
    EXPECT_EQ(WindowText(users.PasswordEdit(1).m_hWnd), "a1");
    EXPECT_EQ(WindowText(users.ReEntryEdit(1).m_hWnd), "a1");
    // Passwords show only hidden.
    EXPECT_TRUE(::GetWindowLongA(users.PasswordEdit(1).m_hWnd, GWL_STYLE) & ES_PASSWORD);
    EXPECT_TRUE(::GetWindowLongA(users.ReEntryEdit(1).m_hWnd, GWL_STYLE) & ES_PASSWORD);
    EXPECT_TRUE(::GetWindowLongA(local.Edit(IDC_LOCAL_USER_PASSWORD).m_hWnd, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(users.InUseBox(3).GetCheck(), BST_UNCHECKED);
    // An account not in use has its edits disabled. The administrator's name is fixed as well, but
    // his password can be changed.
    EXPECT_FALSE(users.NameEdit(3).IsWindowEnabled());
    EXPECT_FALSE(users.NameEdit(0).IsWindowEnabled());
    EXPECT_TRUE(users.PasswordEdit(0).IsWindowEnabled());
    // alice: RL, cameras 1 and 3 (3 greyed, camera 3 is off).
    EXPECT_EQ(users.Grid().GetItemImage(1, 1), 1);
    // The images are 0 for cleared, 1 for checked, 2 for cleared and greyed, and 3 for checked and
    // greyed.
    EXPECT_EQ(users.Grid().GetItemImage(1, 2), 0);
    EXPECT_EQ(users.Grid().GetItemImage(1, 3), 1);
    EXPECT_EQ(users.Grid().GetItemImage(1, 5), 3);
    EXPECT_EQ(users.Grid().GetItemImage(1, 6), 0);
    EXPECT_EQ(users.Grid().GetItemText(0, 3), CString("Cam1"));
    EXPECT_EQ(users.Grid().GetItemText(2, 0), CString("User2"));
    // carol is not in use: her cells greyed.
    EXPECT_EQ(users.Grid().GetItemImage(3, 1), 2);
}

TEST_F(SecurityPageTest, ApplyWithoutAChangeSendsNothing)
{
    // The page marked modified, yet every panel equals what was read.
    page->SendMessage(WM_PANEL_MODIFIED);
    // The message alone enables Apply, so what decides whether a request goes out is the
    // comparison with the values read, not the modified state.
    ASSERT_TRUE(page->ApplyEnabled());
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    EXPECT_TRUE(RequestsSince(peer, mark).empty());
    EXPECT_FALSE(page->ApplyEnabled());
}

// The passwords and the key lock go out as a pair, so a change to one sends the other with the
// values it was read with.
TEST_F(SecurityPageTest, AChangedKeyLockAloneSendsBothLocalRequests)
{
    ChooseItem(page->PanelLocalPasswords().KeyLock(), 0);
    ASSERT_TRUE(page->GetModifiedFlag());
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto sent = RequestsSince(peer, mark);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_LOCAL_PASSWORD, REQ_SET_KEY_LOCK}));
    EXPECT_EQ(sent[0].length, 40u);
    EXPECT_EQ(BigEndian32(sent[0].body, 0), 0x80000000u);
    EXPECT_EQ(BigEndian16(sent[0].body, 4), 1234);
    // No password goes back as the same 10000, although its edit is empty.
    EXPECT_EQ(BigEndian16(sent[0].body, 6), 10000);
    EXPECT_EQ(sent[1].length, 36u);
    // 4321 is 0x10E1, high byte first.
    EXPECT_EQ(sent[1].body, (std::vector<uint8_t>{0, 0, 0x10, 0xE1}));  // 0, 4321
    EXPECT_FALSE(page->ApplyEnabled());
    EXPECT_FALSE(page->GetModifiedFlag());
}

// Input refused in one place must hold back neither the key lock nor another panel's change, and
// it must stay in the edits so that the operator can correct it.
TEST_F(SecurityPageTest, AMismatchStillSendsTheKeyLockAndFilterAndKeepsApplyEnabled)
{
    CPanelLocalPasswords& local = page->PanelLocalPasswords();
    Type(local.Edit(IDC_LOCAL_USER_PASSWORD), "1111");
    Type(local.Edit(IDC_LOCAL_USER_REENTER), "2222");
    ChooseItem(local.KeyLock(), 0);
    page->SelectTab(2);
    SetIp(CPanelIpFilter::EndId(0), Ip(10, 0, 0, 20));
    const size_t mark = peer.Requests().size();
    std::vector<SeenBox> seen;
    EXPECT_FALSE(ApplyAnswering(&seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "The password does not match. Please re-type the password.");
    const auto sent = RequestsSince(peer, mark);
    // The password request goes out in spite of the refusal, because it is paired with the key
    // lock; it carries the values read and not the typed ones.
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_LOCAL_PASSWORD, REQ_SET_KEY_LOCK, REQ_SET_IP_FILTER}));
    // The passwords as read, the new key lock, the new filter.
    EXPECT_EQ(BigEndian16(sent[0].body, 4), 1234);
    EXPECT_EQ(BigEndian16(sent[1].body, 0), 0);
    EXPECT_EQ(DecodeFilter(sent[2].body).ranges[0].end, Ip(10, 0, 0, 20));
    // The refused edit stays pending, and stays in its edits.
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_TRUE(page->GetModifiedFlag());
    EXPECT_EQ(WindowText(local.Edit(IDC_LOCAL_USER_PASSWORD).m_hWnd), "1111");
    // Once the re-entry matches, the next Apply sends the passwords.
    Type(local.Edit(IDC_LOCAL_USER_REENTER), "1111");
    const size_t second = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto again = RequestsSince(peer, second);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0].code, REQ_SET_LOCAL_PASSWORD);
    EXPECT_EQ(BigEndian16(again[0].body, 4), 1111);
    // The first Apply already delivered the filter, so it must not be sent a second time.
    EXPECT_EQ(FindRequest(peer, second, REQ_SET_IP_FILTER), nullptr);
    EXPECT_FALSE(page->ApplyEnabled());
}

TEST_F(SecurityPageTest, AFailedWriteReportsFailureAndStopsTheChain)
{
    ChooseItem(page->PanelLocalPasswords().KeyLock(), 0);
    // A second change, later in the chain than the key lock, so that stopping there can be told
    // from having nothing more to send.
    SetIp(CPanelIpFilter::EndId(0), Ip(10, 0, 0, 30));
    peer.Queue(REQ_SET_KEY_LOCK, CfgStatus(0xF309));
    const size_t mark = peer.Requests().size();
    EXPECT_FALSE(ApplyAnswering());
    // The password write comes first and is taken, the key lock is refused, and the filter is not
    // tried. Input refused by a panel, in contrast, lets the chain go on.
    EXPECT_EQ(CodesOf(RequestsSince(peer, mark)), (std::vector<uint16_t>{REQ_SET_LOCAL_PASSWORD, REQ_SET_KEY_LOCK}));
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_TRUE(page->GetModifiedFlag());
    EXPECT_TRUE(g_CfgErrorPending);
}

// The new password may be used for requests only after the recorder has accepted the table that
// holds it; used earlier, it would spoil the digests of that very request.
TEST_F(SecurityPageTest, AnAdministratorPasswordChangeTakesEffectAfterTheTableIsWritten)
{
    page->SelectTab(1);
    CPanelUsers& users = page->PanelUsers();
    Type(users.PasswordEdit(0), "newpass");
    Type(users.ReEntryEdit(0), "newpass");
    // Makes the recorder change over at the same point, right after the table is written.
    peer.ChangePasswordAfter(REQ_SET_USER_TABLE, "newpass");
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto sent = RequestsSince(peer, mark);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_USER_TABLE}));
    // 32 bytes and the table's 210.
    EXPECT_EQ(sent[0].length, 242u);
    ASSERT_EQ(sent[0].body.size(), 210u);
    EXPECT_TRUE(sent[0].digestsMatch);  // still the old password
    EXPECT_EQ(Unscrambled(sent[0].body, PasswordAt(0)), "newpass");
    // The field travels scrambled, never in clear.
    EXPECT_NE(std::string(sent[0].body.begin() + static_cast<long>(PasswordAt(0)),
                          sent[0].body.begin() + static_cast<long>(PasswordAt(0)) + 7),
              "newpass");
    EXPECT_EQ(std::string(g_SessionPassword), "newpass");
    const size_t next = peer.Requests().size();
    // Reads everything again, so that the digests of later requests show whether the new password
    // is in use.
    Reactivate();
    const auto later = RequestsSince(peer, next);
    ASSERT_FALSE(later.empty());
    for (const tagCfgPeerRequest& r : later)
        EXPECT_TRUE(r.digestsMatch) << r.code;
}

// The recorder still has the old password after a refusal, so the session must keep it, or the
// digests of the next requests would not match.
TEST_F(SecurityPageTest, ARefusedUserTableKeepsTheLoginPassword)
{
    CPanelUsers& users = page->PanelUsers();
    Type(users.PasswordEdit(0), "other");
    Type(users.ReEntryEdit(0), "other");
    peer.Queue(REQ_SET_USER_TABLE, CfgStatus(0xF309));
    EXPECT_FALSE(ApplyAnswering());
    EXPECT_EQ(std::string(g_SessionPassword), kPagePassword);
}

// ---- IP filter --------------------------------------------------------------------

TEST_F(SecurityPageTest, AnInvertedThirdRangeIsNamedAndFocusedWhileTheUsersAreWritten)
{
    page->SelectTab(2);
    CPanelIpFilter& filter = page->PanelIpFilter();
    ClickBox(&filter, CPanelIpFilter::SwitchId(2));
    SetIp(CPanelIpFilter::StartId(2), Ip(192, 168, 0, 20));
    // The panel copies a new start address to the end address a little later. The test waits for
    // that copy, since otherwise it could overwrite the end set next.
    ASSERT_TRUE(PumpUntil([&] { return IpOf(CPanelIpFilter::EndId(2)) == Ip(192, 168, 0, 20); }, 2000));
    // An end below its start, which makes the range invalid while its switch and the filter are
    // on.
    SetIp(CPanelIpFilter::EndId(2), Ip(192, 168, 0, 10));
    page->SelectTab(1);
    // A change in another panel, which has to be written although the filter is refused.
    GridBeginEdit(2, 1);  // bob gets "RL"
    page->SelectTab(2);
    const size_t mark = peer.Requests().size();
    std::vector<SeenBox> seen;
    EXPECT_FALSE(ApplyAnswering(&seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "The third IP address range is not set correctly.");
    HWND focus = ::GetFocus();
    HWND start = IpControl(2007);
    // An IP address control has four edits as children, so the focus may be on one of them and not
    // on the control itself.
    EXPECT_TRUE(focus == start || ::IsChild(start, focus));
    const auto sent = RequestsSince(peer, mark);
    ASSERT_EQ(CodesOf(sent), (std::vector<uint16_t>{REQ_SET_USER_TABLE}));
    // In use, "PB" as read and the new "RL": 0xB000.
    EXPECT_EQ(BigEndian16(sent[0].body, FlagsAt(2)), 0x8000 | 0x2000 | 0x1000);
    // The refused range stays pending.
    EXPECT_TRUE(page->ApplyEnabled());
    EXPECT_EQ(IpOf(CPanelIpFilter::EndId(2)), Ip(192, 168, 0, 10));
}

TEST_F(SecurityPageTest, FilteringOffSendsTheRangesUncheckedWithFlags0x40)
{
    page->SelectTab(2);
    CPanelIpFilter& filter = page->PanelIpFilter();
    SetIp(CPanelIpFilter::StartId(1), Ip(10, 1, 0, 50));
    // Wait for the start address to be copied, then set an end below it: an enabled range that
    // would be refused with filtering on.
    ASSERT_TRUE(PumpUntil([&] { return IpOf(CPanelIpFilter::EndId(1)) == Ip(10, 1, 0, 50); }, 2000));
    SetIp(CPanelIpFilter::EndId(1), Ip(10, 1, 0, 5));
    ::CheckDlgButton(filter.m_hWnd, static_cast<int>(CPanelIpFilter::SwitchId(1)), BST_CHECKED);
    ClickBox(&filter, IDC_IP_FILTER_ON);  // off
    EXPECT_FALSE(::IsWindowEnabled(IpControl(CPanelIpFilter::StartId(0))));
    const size_t mark = peer.Requests().size();
    std::vector<SeenBox> seen;
    // With filtering off the ranges are not checked, so no box appears and the inverted one is
    // sent as it stands.
    EXPECT_TRUE(ApplyAnswering(&seen));
    EXPECT_TRUE(seen.empty());
    const auto sent = FindRequest(peer, mark, REQ_SET_IP_FILTER);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->length, 192u);
    const SentFilter f = DecodeFilter(sent->body);
    EXPECT_EQ(f.flags, 0x40u);
    // The head and the block have no control on the panel and must return as they were read.
    EXPECT_EQ(f.head, 0x11223344u);
    EXPECT_EQ(f.block, std::vector<uint8_t>(32, 0xAB));
    EXPECT_EQ(f.ranges[1].enabled, 1u);
    EXPECT_EQ(f.ranges[1].start, Ip(10, 1, 0, 50));
    EXPECT_EQ(f.ranges[1].end, Ip(10, 1, 0, 5));
}

// A filter the recorder did not take is not the one it holds: the next
// Apply sends it again (it counted as held before the reply came).
TEST_F(SecurityPageTest, AFilterTheRecorderRefusedIsSentAgainAtTheNextApply)
{
    page->SelectTab(2);
    SetIp(CPanelIpFilter::EndId(0), Ip(10, 0, 0, 30));
    page->SetModifiedFlag(true);
    peer.Queue(REQ_SET_IP_FILTER, CfgStatus(0xF309));
    size_t mark = peer.Requests().size();
    EXPECT_FALSE(ApplyAnswering());
    ASSERT_NE(FindRequest(peer, mark, REQ_SET_IP_FILTER), nullptr);
    EXPECT_TRUE(page->ApplyEnabled());
    // The refused write left this set; it is cleared so that the next Apply starts without an old
    // error.
    g_CfgErrorPending = false;
    mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto again = FindRequest(peer, mark, REQ_SET_IP_FILTER);
    ASSERT_NE(again, nullptr) << "the filter is still to be sent";
    EXPECT_EQ(DecodeFilter(again->body).ranges[0].end, Ip(10, 0, 0, 30));
    // Taken now: a third Apply has nothing of it to send.
    page->SetModifiedFlag(true);
    mark = peer.Requests().size();
    // The result does not matter here, just that no filter request follows.
    ApplyAnswering();
    EXPECT_EQ(FindRequest(peer, mark, REQ_SET_IP_FILTER), nullptr);
}

TEST_F(SecurityPageTest, ATypedStartAddressReachesTheEndAddressAndMarksThePage)
{
    page->SelectTab(2);
    // Loading copied nothing.
    PumpUntil([] { return false; }, 120);
    // Loading sets the start address too, but must not set off the copy, which would turn the end
    // just read, with 9 as its last part, into the start's 1.
    EXPECT_EQ(IpOf(CPanelIpFilter::EndId(0)), Ip(10, 0, 0, 9));
    EXPECT_FALSE(page->GetModifiedFlag());
    // The fifth range was read as zeros, so an end equal to the start can come only from the copy.
    SetIp(CPanelIpFilter::StartId(4), Ip(10, 0, 0, 1));
    EXPECT_TRUE(PumpUntil([&] { return IpOf(CPanelIpFilter::EndId(4)) == Ip(10, 0, 0, 1); }, 2000));
    EXPECT_TRUE(page->GetModifiedFlag());
    EXPECT_TRUE(page->ApplyEnabled());
}

TEST_F(SecurityPageTest, FlagsReadAs0x80GoBackAs0xC0)
{
    peer.Script(REQ_GET_IP_FILTER, CfgBody(Filter(0x80, {{2, Ip(10, 0, 0, 1), Ip(10, 0, 0, 9)}})));
    for (uint16_t word : {0x8000, 0xC000, 0x0000, 0x8000})
        peer.Queue(REQ_GET_CAMERA, CfgBody(Camera(word)));
    Reactivate();
    // An enabled value of 2 left the check box as it was (checked).
    EXPECT_EQ(::IsDlgButtonChecked(page->PanelIpFilter().m_hWnd, static_cast<int>(CPanelIpFilter::SwitchId(0))),
              BST_CHECKED);
    // The filter was not touched by hand, yet it is sent along: what the panel holds, 0xC0 with a
    // switch of 1, differs from the 0x80 and 2 that were read.
    ChooseItem(page->PanelLocalPasswords().KeyLock(), 0);
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto sent = FindRequest(peer, mark, REQ_SET_IP_FILTER);
    ASSERT_NE(sent, nullptr);
    const SentFilter f = DecodeFilter(sent->body);
    EXPECT_EQ(f.flags, 0xC0u);
    EXPECT_EQ(f.ranges[0].enabled, 1u);
}

// ---- user accounts ----------------------------------------------------------------

TEST_F(SecurityPageTest, AnUnusedAccountStillNeedsAUniqueNameAndMatchingPasswords)
{
    // Each case breaks one rule and expects one box and no table. Being out of use does not excuse
    // carol, and "secreT" shows that passwords are compared with regard to case.
    CPanelUsers& users = page->PanelUsers();
    enum Focus { kNone, kName, kReEntry };
    struct Case {
        int row;
        const char* name;
        const char* password;
        const char* again;
        const char* message;
        Focus focus;  // carol's edits are disabled: no focus to check there
        int focusRow;  // a duplicate fails at its first row
    } cases[] = {
        {3, "alice", "c3", "c3", "The user name is duplicated, use different user name's.", kNone, 1},
        {3, "carol", "c3", "cx", "The password does not match. Please re-type the password.", kNone, 3},
        {4, "", "d4", "d4", "The user name is not configured. Please enter the user's ID.", kName, 4},
        {4, "bob", "d4", "d4", "The user name is duplicated, use different user name's.", kName, 2},
        {4, "dave", "d4", "dx", "The password does not match. Please re-type the password.", kReEntry, 4},
        {0, "admin", "secret", "secreT", "The Administrator passwords are invalid. Please re-enter the passwords.", kReEntry, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (uint16_t word : {0x8000, 0xC000, 0x0000, 0x8000})
            peer.Queue(REQ_GET_CAMERA, CfgBody(Camera(word)));
        // Loads the accounts afresh, so that the input refused in one case does not reach the
        // next.
        Reactivate();
        page->SelectTab(1);
        // The text is set by code, which works on carol's disabled edits too.
        Type(users.NameEdit(c.row), c.name);
        Type(users.PasswordEdit(c.row), c.password);
        Type(users.ReEntryEdit(c.row), c.again);
        const size_t mark = peer.Requests().size();
        std::vector<SeenBox> seen;
        EXPECT_FALSE(ApplyAnswering(&seen));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.message);
        EXPECT_EQ(FindRequest(peer, mark, REQ_SET_USER_TABLE), nullptr);
        // A duplicate is reported at the first of its two rows: dave renamed to "bob" puts the
        // focus on bob's row 2, not on row 4.
        if (c.focus != kNone)
            EXPECT_EQ(::GetFocus(), c.focus == kName ? users.NameEdit(c.focusRow).m_hWnd : users.ReEntryEdit(c.focusRow).m_hWnd);
    }
}

TEST_F(SecurityPageTest, NamesDifferingInCaseAreNotDuplicates)
{
    CPanelUsers& users = page->PanelUsers();
    // Carol's name now differs from alice's in case alone, which the check must accept.
    Type(users.NameEdit(3), "ALICE");
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto sent = FindRequest(peer, mark, REQ_SET_USER_TABLE);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(Unscrambled(sent->body, NameAt(3)), "ALICE");
}

TEST_F(SecurityPageTest, RightsCellsToggleExceptForACameraNotInUse)
{
    CPanelUsers& users = page->PanelUsers();
    page->SelectTab(1);
    // A value cell answers nonzero (no editor) and flips.
    EXPECT_NE(GridBeginEdit(4, 2), 0);
    EXPECT_EQ(users.Grid().GetItemImage(4, 2), 1);
    EXPECT_TRUE(page->GetModifiedFlag());
    EXPECT_NE(GridBeginEdit(4, 2), 0);
    // The second toggle takes the right away again, so dave ends as he was read.
    EXPECT_EQ(users.Grid().GetItemImage(4, 2), 0);
    // Camera 3's cells are greyed and stay as read.
    EXPECT_NE(GridBeginEdit(2, 5), 0);
    EXPECT_EQ(users.Grid().GetItemImage(2, 5), 3);
    // Clearing and re-checking an account's in-use box keeps them greyed.
    ClickBox(&users, IDC_USERS_IN_USE + 2);
    // Bob's box has the base number plus his row, 2.
    EXPECT_EQ(users.InUseBox(2).GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(users.NameEdit(2).IsWindowEnabled());
    // He lacks "RL" and has "PB", so taking the account out of use greys the first as cleared and
    // the second as checked. The rights are kept, not erased.
    EXPECT_EQ(users.Grid().GetItemImage(2, 1), 2);
    EXPECT_EQ(users.Grid().GetItemImage(2, 2), 3);
    EXPECT_NE(GridBeginEdit(2, 2), 0);
    // A cell of an account not in use does not flip either.
    EXPECT_EQ(users.Grid().GetItemImage(2, 2), 3);
    ClickBox(&users, IDC_USERS_IN_USE + 2);
    EXPECT_EQ(users.Grid().GetItemImage(2, 2), 1);
    // The camera's own state still counts once the account is back in use, so this cell stays
    // greyed while "PB" becomes live again.
    EXPECT_EQ(users.Grid().GetItemImage(2, 5), 3);
    ClickBox(&users, IDC_USERS_IN_USE + 2);  // bob off again
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto sent = FindRequest(peer, mark, REQ_SET_USER_TABLE);
    ASSERT_NE(sent, nullptr);
    // bob: not in use, "PB" and his four camera bits as checked (camera 3's greyed one too).
    EXPECT_EQ(BigEndian16(sent->body, FlagsAt(2)), 0x2000);
    // The last of the eight bytes holds cameras 1 to 8; 0x0F is the first four.
    EXPECT_EQ(sent->body[RightsAt(2) + 7], 0x0F);
    // dave got "PB".
    EXPECT_EQ(BigEndian16(sent->body, FlagsAt(4)), 0x8000);
    EXPECT_EQ(BigEndian16(sent->body, FlagsAt(0)), 0xFFFF);
}

TEST_F(SecurityPageTest, AClickOnARightsCellTogglesIt)
{
    CPanelUsers& users = page->PanelUsers();
    page->SelectTab(1);
    CRect cell;
    ASSERT_TRUE(users.Grid().GetCellRect(4, 1, &cell));
    const LPARAM at = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
    // The click is posted to the grid itself, so this covers the way from the mouse to the panel's
    // handler, which GridBeginEdit skips.
    users.Grid().PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    users.Grid().PostMessage(WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(PumpUntil([&] { return users.Grid().GetItemImage(4, 1) == 1; }, 2000));
    EXPECT_TRUE(page->GetModifiedFlag());
    // Gives an editor time to appear before the next line checks that there is none.
    PumpUntil([] { return false; }, 50);
    // No in-place editor opened on the grid.
    EXPECT_EQ(::GetDlgItem(users.Grid().m_hWnd, 8), nullptr);
}

TEST_F(SecurityPageTest, RightsAndFlagsThePanelDoesNotShowGoBackAsRead)
{
    std::vector<Account> accounts = DefaultAccounts();
    accounts[1].flags |= 0x0401;                           // bits the panel has no box for
    // Camera 9 is the lowest bit of byte 6 and camera 64 the highest bit of byte 0. The panel has
    // columns for cameras 1 to 4 alone.
    accounts[1].rights = {0x80, 0, 0, 0, 0, 0, 0x01, 0x05};  // camera 9 and camera 64
    accounts[0].rights = {1, 2, 3, 4, 5, 6, 7, 8};
    peer.Script(REQ_GET_USER_TABLE, CfgBody(UserTable(accounts)));
    for (uint16_t word : {0x8000, 0xC000, 0x0000, 0x8000})
        peer.Queue(REQ_GET_CAMERA, CfgBody(Camera(word)));
    Reactivate();
    // Camera 4 is bit 0x08, so her last byte goes from 0x05 to 0x0D while the other seven stay.
    GridBeginEdit(1, 6);  // alice gets camera 4
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto sent = FindRequest(peer, mark, REQ_SET_USER_TABLE);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(BigEndian16(sent->body, FlagsAt(1)), 0x8000 | 0x1000 | 0x0401);
    EXPECT_EQ(std::vector<uint8_t>(sent->body.begin() + static_cast<long>(RightsAt(1)),
                                   sent->body.begin() + static_cast<long>(RightsAt(1)) + 8),
              (std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0x01, 0x0D}));
    // The administrator's rights are no part of this change and go back byte for byte.
    EXPECT_EQ(std::vector<uint8_t>(sent->body.begin() + static_cast<long>(RightsAt(0)),
                                   sent->body.begin() + static_cast<long>(RightsAt(0)) + 8),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(SecurityPageTest, SixteenCharacterFieldsAreShownWholeAndGoBackUnchanged)
{
    std::vector<Account> accounts = DefaultAccounts();
    accounts[2].name = "abcdefghijklmnop";  // no terminating zero
    accounts[2].password = "0123456789ABCDEF";
    peer.Script(REQ_GET_USER_TABLE, CfgBody(UserTable(accounts)));
    for (uint16_t word : {0x8000, 0xC000, 0x0000, 0x8000})
        peer.Queue(REQ_GET_CAMERA, CfgBody(Camera(word)));
    Reactivate();
    CPanelUsers& users = page->PanelUsers();
    EXPECT_EQ(WindowText(users.NameEdit(2).m_hWnd), "abcdefghijklmnop");
    EXPECT_EQ(WindowText(users.PasswordEdit(2).m_hWnd), "0123456789ABCDEF");
    page->SendMessage(WM_PANEL_MODIFIED);
    size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    // Loading the full fields and reading them out again gives the same table, so nothing is sent;
    // a lost sixteenth character would show here as a change.
    EXPECT_TRUE(RequestsSince(peer, mark).empty());
    // A change to alice's row, which makes the whole table go out with bob's fields in it.
    GridBeginEdit(1, 2);
    mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto sent = FindRequest(peer, mark, REQ_SET_USER_TABLE);
    ASSERT_NE(sent, nullptr);
    // Name and password lie side by side, so 32 bytes cover both; they are compared in their
    // scrambled form.
    EXPECT_EQ(std::vector<uint8_t>(sent->body.begin() + static_cast<long>(NameAt(2)),
                                   sent->body.begin() + static_cast<long>(NameAt(2)) + 32),
              [&] {
                  std::vector<uint8_t> both = Field(accounts[2].name);
                  const std::vector<uint8_t> p = Field(accounts[2].password);
                  both.insert(both.end(), p.begin(), p.end());
                  return both;
              }());
}

// ---- local passwords and key lock ----------------------------------------------------

TEST_F(SecurityPageTest, LocalPasswordsAreComparedAsNumbers)
{
    CPanelLocalPasswords& local = page->PanelLocalPasswords();
    // "7" and "0007" agree as numbers, and Apply rewrites both edits with four digits. An empty
    // pair sends 10000, no password, while "0" is a real password of value 0 and is shown as
    // "0000".
    struct Case {
        const char* user;
        const char* again;
        uint16_t sent;
        const char* shown;
    } cases[] = {{"7", "0007", 7, "0007"}, {"", "", 10000, ""}, {"0", "0000", 0, "0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Type(local.Edit(IDC_LOCAL_USER_PASSWORD), c.user);
        Type(local.Edit(IDC_LOCAL_USER_REENTER), c.again);
        // Each case sends a value other than the one before, starting from 1234, so a request is
        // due each time.
        const size_t mark = peer.Requests().size();
        std::vector<SeenBox> seen;
        EXPECT_TRUE(ApplyAnswering(&seen));
        EXPECT_TRUE(seen.empty());
        const auto sent = FindRequest(peer, mark, REQ_SET_LOCAL_PASSWORD);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(BigEndian16(sent->body, 4), c.sent);
        EXPECT_EQ(WindowText(local.Edit(IDC_LOCAL_USER_PASSWORD).m_hWnd), c.shown);
        EXPECT_EQ(WindowText(local.Edit(IDC_LOCAL_USER_REENTER).m_hWnd), c.shown);
    }
}

TEST_F(SecurityPageTest, AMismatchInBothPairsReportsTheUserPair)
{
    CPanelLocalPasswords& local = page->PanelLocalPasswords();
    // Both pairs now differ, 1234 against 9 and nothing against 8, but a single box is expected.
    Type(local.Edit(IDC_LOCAL_USER_REENTER), "9");
    Type(local.Edit(IDC_LOCAL_ADMIN_REENTER), "8");
    std::vector<SeenBox> seen;
    EXPECT_FALSE(ApplyAnswering(&seen));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "The password does not match. Please re-type the password.");
    // The focus goes to the password edit here and not to the re-entry, as it does for the user
    // accounts.
    EXPECT_EQ(::GetFocus(), local.Edit(IDC_LOCAL_USER_PASSWORD).m_hWnd);
}

TEST_F(SecurityPageTest, TheUnlockCodeTakesOnlyTheDigitsOneToFour)
{
    CFilterEdit& code = page->PanelLocalPasswords().Edit(IDC_UNLOCK_CODE);
    code.SetWindowText("");
    // Sent as typed characters, because setting the text would not pass through the edit's filter.
    // 0, 5, 9 and 8 are dropped, which leaves 3, 1, 2.
    for (char c : std::string("0598312"))
        code.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(WindowText(code.m_hWnd), "312");
    CFilterEdit& password = page->PanelLocalPasswords().Edit(IDC_LOCAL_USER_PASSWORD);
    password.SetWindowText("");
    // The password edits take any digit, including 0 and 9, and drop letters.
    for (char c : std::string("9a0x"))
        password.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(WindowText(password.m_hWnd), "90");
}

TEST_F(SecurityPageTest, AKeyLockStateOutsideTheListGoesBackAsRead)
{
    CWireBuilder lock;
    // State 5 has no item in the list, and the code 10000 stands for none.
    lock.U16(5).U16(10000);
    peer.Script(REQ_GET_KEY_LOCK, CfgBody(lock.bytes()));
    for (uint16_t word : {0x8000, 0xC000, 0x0000, 0x8000})
        peer.Queue(REQ_GET_CAMERA, CfgBody(Camera(word)));
    Reactivate();
    CPanelLocalPasswords& local = page->PanelLocalPasswords();
    EXPECT_EQ(local.KeyLock().GetCurSel(), CB_ERR);
    EXPECT_EQ(WindowText(local.Edit(IDC_UNLOCK_CODE).m_hWnd), "");
    // Changes the code alone, so that the request has to carry the state nobody chose.
    Type(local.Edit(IDC_UNLOCK_CODE), "12");
    const size_t mark = peer.Requests().size();
    EXPECT_TRUE(ApplyAnswering());
    const auto sent = FindRequest(peer, mark, REQ_SET_KEY_LOCK);
    ASSERT_NE(sent, nullptr);
    // The state 5 as read, then 12, each as 16 bits with the high byte first.
    EXPECT_EQ(sent->body, (std::vector<uint8_t>{0, 5, 0, 12}));
}

TEST_F(SecurityPageTest, LeavingWithChangesAsksAndApplies)
{
    ChooseItem(page->PanelLocalPasswords().KeyLock(), 0);
    const size_t mark = peer.Requests().size();
    std::mutex lock;
    std::vector<SeenBox> seen;
    BOOL left;
    {
        CDialogAnswerer answerer([&](HWND w) {
            {
                std::lock_guard<std::mutex> hold(lock);
                seen.push_back(CDialogAnswerer::ReadBox(w));
            }
            // OK to the question means saving, so leaving the page runs the same writes as Apply.
            CDialogAnswerer::Press(w, IDOK);
            return true;
        });
        left = page->OnKillActive();
    }
    // A nonzero result lets the page be left.
    EXPECT_TRUE(left);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Do you want to save your settings?");
    EXPECT_EQ(CodesOf(RequestsSince(peer, mark)), (std::vector<uint16_t>{REQ_SET_LOCAL_PASSWORD, REQ_SET_KEY_LOCK}));
    EXPECT_FALSE(page->GetModifiedFlag());
}
