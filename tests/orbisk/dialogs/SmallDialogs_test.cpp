/*
 * Drives the library's small dialogs through their real window messages and checks which buttons
 * are enabled and what ends up in the dialogs' members. The text dialogs run modeless on the
 * test's own thread. The prompts run modally, so a second thread plays the operator. The probe
 * tests join a dialog, a host window, a discovery socket and a loopback responder: a request goes
 * from the dialog through the host to the socket, and the answer comes back as a window message
 * that the host hands to the dialog. That way back needs a running message loop, so those tests
 * pump until a state is reached.
 */
#include "framework/Framework.h"

#include "orbisk/MsgSocket.h"
#include "orbisk/OrbiskResources.h"
#include "orbisk/dialogs/InsertDox.h"
#include "orbisk/dialogs/InsertDoxGroupId.h"
#include "orbisk/dialogs/NewGroupDlg.h"
#include "orbisk/dialogs/NewIvrel.h"
#include "orbisk/dialogs/ProbeOwner.h"
#include "orbisk/dialogs/SiteTreePrompts.h"
#include "orbisk/ExploreMessages.h"
#include "protocol/CfgProtocol.h"
#include "resources/orbisk/OrbiskRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"

#include <functional>
#include <memory>
#include <string>

namespace {

const DWORD kBound = 20000;  // a bound for a stuck test, never a timing check

// A missing control counts as disabled, so a wrong id would satisfy EXPECT_FALSE. The tests
// therefore also expect the same button to be enabled at some point.
bool Enabled(CWnd& dialog, int id)
{
    HWND control = ::GetDlgItem(dialog.GetSafeHwnd(), id);
    return control && ::IsWindowEnabled(control);
}

// The edit notifies its dialog within this call, so the tests can check the buttons right
// afterwards without pumping messages.
void Type(CWnd& dialog, int id, const char* text)
{
    ::SetWindowTextA(::GetDlgItem(dialog.GetSafeHwnd(), id), text);
}

// One of the three text dialogs, made modeless so that the test drives it
// from its own thread.
struct TextDialogCase {
    const char* name;
    // Gives a new dialog on each call; the test that calls it owns the result.
    std::function<CDialog*()> make;
    UINT templateId;
    int field;     // the edit whose text enables OK
    int other;     // another edit that must not, or 0
    // Casts to the concrete class that make created, so the two lambdas of a row must name the
    // same class.
    std::function<CString(CDialog*)> member;
};

// Each row tests one other edit at most. CInsertDox has two edits beside the server that must not
// enable OK, so it takes two rows under different names.
std::vector<TextDialogCase> TextDialogCases()
{
    return {
        {"InsertDox", [] { return new CInsertDox(); }, IDD_INSERT_DOX, IDC_REG_SERVER, IDC_REG_ID,
         [](CDialog* d) { return static_cast<CInsertDox*>(d)->m_strServer; }},
        {"InsertDoxPassword", [] { return new CInsertDox(); }, IDD_INSERT_DOX, IDC_REG_SERVER, IDC_REG_PASSWD,
         [](CDialog* d) { return static_cast<CInsertDox*>(d)->m_strServer; }},
        {"InsertDoxGroupId", [] { return new CInsertDoxGroupId(); }, IDD_INSERT_DOX_GROUP, IDC_GROUP_ID, 0,
         [](CDialog* d) { return static_cast<CInsertDoxGroupId*>(d)->m_strGroupId; }},
        {"NewGroupDlg", [] { return new CNewGroupDlg(); }, IDD_NEW_GROUP, IDC_NEW_GROUP_NAME, 0,
         [](CDialog* d) { return static_cast<CNewGroupDlg*>(d)->m_strName; }},
    };
}

class TextDialogs : public ::testing::TestWithParam<TextDialogCase> {};

TEST_P(TextDialogs, OkFollowsTheirOwnFieldOnly)
{
    const TextDialogCase& c = GetParam();
    // DestroyWindow at the end removes only the window; the C++ object is freed here. This works
    // only for dialogs that do not delete themselves when their window goes.
    std::unique_ptr<CDialog> dlg(c.make());
    ASSERT_TRUE(dlg->Create(c.templateId, nullptr));
    EXPECT_FALSE(Enabled(*dlg, IDOK)) << "OK starts disabled";
    if (c.other) {
        Type(*dlg, c.other, "something");
        EXPECT_FALSE(Enabled(*dlg, IDOK)) << "another field does not enable OK";
    }
    Type(*dlg, c.field, "x");
    EXPECT_TRUE(Enabled(*dlg, IDOK));
    // The test calls no UpdateData, so the dialog itself has to copy the text to its member on
    // every change, also when the text is cleared.
    EXPECT_EQ(std::string(c.member(dlg.get())), "x");
    Type(*dlg, c.field, "");
    EXPECT_FALSE(Enabled(*dlg, IDOK)) << "cleared again";
    EXPECT_EQ(std::string(c.member(dlg.get())), "");
    dlg->DestroyWindow();
}

// The row's name becomes part of the test's name, so it must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(SmallDialogs, TextDialogs, ::testing::ValuesIn(TextDialogCases()),
                         [](const ::testing::TestParamInfo<TextDialogCase>& i) { return std::string(i.param.name); });

TEST(SmallDialogs, TheNewGroupTitleIsTheCallersCaptionOrEmpty)
{
    for (const char* caption : {"", "Nova pasta"}) {
        CNewGroupDlg dlg;
        // The caption is set before Create, and the title is read as soon as Create returns.
        dlg.m_strCaption = caption;
        ASSERT_TRUE(dlg.Create(IDD_NEW_GROUP, nullptr));
        EXPECT_EQ(TextOf(dlg.GetSafeHwnd()), caption);
        dlg.DestroyWindow();
    }
}

TEST(SmallDialogs, TheLibrarysTemplatesAndTextsWinOverTheHostsOfTheSameNumbers)
{
    // The test program carries a template 104 (with an edit 2999) and strings
    // 62005 and 62028 of its own.
    CNewGroupDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_NEW_GROUP, nullptr));
    EXPECT_NE(::GetDlgItem(dlg.GetSafeHwnd(), IDC_NEW_GROUP_NAME), nullptr);
    // Only the test program's own template has this edit, so finding none shows that the template
    // did not come from there.
    EXPECT_EQ(::GetDlgItem(dlg.GetSafeHwnd(), 2999), nullptr);
    dlg.DestroyWindow();
    EXPECT_EQ(std::string(OrbiskString(IDS_NAME_IN_USE)),
              "This name is already being used. Please use a different name.");
    EXPECT_EQ(std::string(OrbiskString(IDS_BACKUP_FORMAT)), "The version of archived file format is not compatible. ");
    // Where the library has no text, the host's comes through.
    EXPECT_EQ(std::string(OrbiskString(IDS_PROBE_TRY1)), "TRY-1");
}

TEST(SmallDialogs, TheLibraryHasItsIcon)
{
    COrbiskScope scope;
    HINSTANCE module = OrbiskResourceModule();
    ASSERT_NE(module, nullptr);
    HICON icon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(IDI_EXPLORE), IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP bm = {};
    ::GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
    // Only the width is compared, as it is 32 in both cases: a monochrome icon has no color
    // bitmap, and its mask is twice as high because it holds both images.
    EXPECT_EQ(bm.bmWidth, 32);
    // GetIconInfo hands out copies of the bitmaps, which the caller has to delete apart from the
    // icon.
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
}

// The prompts run the dialogs modally, as the tree's commands do; an
// operator thread types and presses.
TEST(SiteTreePrompts, TheFolderNameComesFromTheModalDialog)
{
    std::string seenTitle;
    // The operator must exist before the prompt is called, because AskFolderName returns only when
    // the dialog has closed.
    CDialogAnswerer op([&](HWND w) {
        if (!::GetDlgItem(w, IDC_NEW_GROUP_NAME))
            return false;
        // The title is read before OK is pressed, as the window may be gone afterwards.
        seenTitle = TextOf(w);
        ::SendMessageA(::GetDlgItem(w, IDC_NEW_GROUP_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Hall"));
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    CSiteTreePrompts prompts;
    // Starts with another text, so that "Hall" can only have come from the dialog.
    CString name = "old";
    ASSERT_TRUE(prompts.AskFolderName("Nova pasta", name));
    EXPECT_EQ(std::string(name), "Hall");
    EXPECT_EQ(seenTitle, "Nova pasta");
}

TEST(SiteTreePrompts, CancelLeavesTheTextAsItWas)
{
    CDialogAnswerer op([&](HWND w) {
        if (!::GetDlgItem(w, IDC_REG_SERVER))
            return false;
        ::SendMessageA(::GetDlgItem(w, IDC_REG_SERVER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed"));
        CDialogAnswerer::Press(w, IDCANCEL);
        return true;
    });
    CSiteTreePrompts prompts;
    CString server = "kept";
    EXPECT_FALSE(prompts.AskServer(server));
    EXPECT_EQ(std::string(server), "kept");
}

TEST(SiteTreePrompts, ServerAndGroupIdComeFromTheirDialogs)
{
    CDialogAnswerer op([&](HWND w) {
        // One operator serves both prompts and tells the dialogs apart by the edit they contain.
        // For a window with neither edit, field is 0 and nothing is pressed.
        const int field = ::GetDlgItem(w, IDC_REG_SERVER) ? IDC_REG_SERVER : ::GetDlgItem(w, IDC_GROUP_ID) ? IDC_GROUP_ID : 0;
        if (!field)
            return false;
        ::SendMessageA(::GetDlgItem(w, field), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(field == IDC_REG_SERVER ? "nlx.example" : "G-7"));
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    CSiteTreePrompts prompts;
    CString server, group;
    ASSERT_TRUE(prompts.AskServer(server));
    ASSERT_TRUE(prompts.AskGroupId(group));
    EXPECT_EQ(std::string(server), "nlx.example");
    EXPECT_EQ(std::string(group), "G-7");
}

// The probe's host: the discovery socket's answers reach this window and go
// on to the dialog, as a picker would hand them over.
class CProbeHost : public CWnd, public IProbeOwner {
public:
    bool ReqUniQuestMsg(const CString& address) override
    {
        // Counted before the socket is asked, so a request that could not be sent counts too.
        ++requests;
        CString a = address;
        return socket.ReqUniQuestMsg(a);
    }
    void SetProbeAddr(DWORD address) override { probeAddr = address; }

    CMsgSocket socket;
    CNewIvrel* dialog = nullptr;
    // Starts at a value no test enters, so the 0 set when a probe gives up can be told from a call
    // that never came.
    DWORD probeAddr = 0xFFFFFFFF;
    int requests = 0;

protected:
    LRESULT OnResDiscover(WPARAM w, LPARAM)
    {
        // The pointer is null until SetUp connects the dialog and again from TearDown on; an
        // answer that arrives then is ignored.
        if (dialog)
            dialog->ResUniQuestMsg(reinterpret_cast<RES_DISCOVER_IVREL*>(w));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeHost, CWnd)
    ON_MESSAGE(WM_RES_DISCOVER, OnResDiscover)
END_MESSAGE_MAP()

class NewIvrel : public ::testing::Test {
protected:
    // The order matters: the socket needs the host's window to report to, the responder has a port
    // to ask for only once started, and the dialog gets its owner before its window is created.
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "probe host", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        ASSERT_TRUE(responder.Start());
        // Port 0 lets the system choose a free local port, so parallel runs do not collide.
        ASSERT_TRUE(host.socket.Create(0, SOCK_DGRAM));
        host.socket.Init(&host);
        host.socket.SetDiscoveryPort(responder.Port());
        dlg.m_pOwner = &host;
        host.dialog = &dlg;
        ASSERT_TRUE(dlg.Create(IDD_NEW_IVREL, nullptr));
    }
    void TearDown() override
    {
        // Cut first, so that a late answer cannot reach the dialog while it is torn down.
        host.dialog = nullptr;
        // TearDown also runs when an assertion in SetUp failed, and then the dialog may have no
        // window yet.
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        host.socket.Close();
        responder.Stop();
        host.DestroyWindow();
    }
    // Setting the address from code sends no IPN_FIELDCHANGED, so the notification that typing
    // would cause is sent by hand. It carries a bare NMHDR, so the dialog's handler must take the
    // address from the control. Addresses are in host order: 0x7F000001 is 127.0.0.1.
    void EnterAddress(DWORD address)
    {
        dlg.m_IpCtrl.SetAddress(address);
        NMHDR nm = {};
        nm.hwndFrom = dlg.m_IpCtrl.GetSafeHwnd();
        nm.idFrom = IDC_PROBE_ADDRESS;
        nm.code = IPN_FIELDCHANGED;
        dlg.SendMessage(WM_NOTIFY, IDC_PROBE_ADDRESS, reinterpret_cast<LPARAM>(&nm));
    }
    // The command goes straight to the dialog and works even if the button is disabled, so tests
    // that care about the button check it separately.
    void StartProbe() { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START_PROBE, BN_CLICKED), 0); }

    CProbeHost host;
    CDiscoveryResponder responder;
    CNewIvrel dlg;
};

TEST_F(NewIvrel, OnlyANonZeroAddressCanBeProbed)
{
    EXPECT_FALSE(Enabled(dlg, IDC_START_PROBE));
    EXPECT_FALSE(Enabled(dlg, IDOK));
    EnterAddress(0);
    EXPECT_FALSE(Enabled(dlg, IDC_START_PROBE));
    EnterAddress(0x7F000001);
    EXPECT_TRUE(Enabled(dlg, IDC_START_PROBE));
}

TEST_F(NewIvrel, AProbeAnsweredAtTheSecondTryShowsTheRecorder)
{
    EnterAddress(0x7F000001);
    StartProbe();
    EXPECT_EQ(host.probeAddr, 0x7F000001u);
    EXPECT_EQ(dlg.m_nTry, 1);
    EXPECT_FALSE(Enabled(dlg, IDC_START_PROBE));
    // The script may be set only after the first request was heard. Set earlier, it could answer
    // the first try, and m_nTry would stay 1.
    ASSERT_TRUE(responder.WaitForRequests(1));
    // The recorder answers from the second request on.
    tagDiscoveryAnswerSpec spec;
    spec.serial = "SN-PROBE";
    spec.mac[5] = 0x5A;
    responder.Script(REQ_DISCOVERY, {BuildDiscoveryAnswer(spec)});
    // Pumping delivers both the timer that starts the second try and the socket's message with the
    // answer.
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_bAnswered != 0; }, kBound));
    EXPECT_EQ(dlg.m_nTry, 2);
    EXPECT_EQ(host.requests, 2);
    EXPECT_EQ(std::string(dlg.m_Result.serial), "SN-PROBE");
    EXPECT_EQ(dlg.m_Result.mac[5], 0x5A);
    EXPECT_EQ(dlg.m_Result.address, 0x7F000001u);
    CString shown;
    dlg.GetDlgItemText(IDC_PROBE_RESULT, shown);
    const std::string text(shown);
    // With position 0, rfind looks only at the start of the text, so 0 means that the text begins
    // with this line.
    EXPECT_EQ(text.rfind(" TRY-2 $ ANSWERED!!!", 0), 0u) << text;
    EXPECT_EQ(text.find("SILENT"), std::string::npos) << "the answer replaces the unanswered lines";
    EXPECT_NE(text.find("\r\n << Cam Inforamation >>\r\n $ Serial Number : SN-PROBE"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n $ MAC Address : 00:1a:2b:ac:bd:5a"), std::string::npos) << text;
    EXPECT_TRUE(Enabled(dlg, IDOK));
    EXPECT_FALSE(Enabled(dlg, IDC_START_PROBE));
    // "Add" keeps the answer.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(std::string(dlg.m_Result.serial), "SN-PROBE");
}

TEST_F(NewIvrel, AnUnansweredProbeGivesUpAfterThreeTriesAndAddsTheAddressAlone)
{
    // The responder has no answer scripted: it hears the requests and keeps
    // silent.
    EnterAddress(0x7F000001);
    const DWORD start = ::GetTickCount();
    StartProbe();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dlg, IDOK); }, kBound));
    // Three waits of 3 s make 9000 ms; the bound leaves 500 ms for coarse timers. The unsigned
    // difference stays right when the tick count wraps.
    EXPECT_GE(::GetTickCount() - start, 8500u) << "three tries 3 s apart";
    // The counter runs through 1, 2 and 3 for the requests sent and reaches 4 when the dialog
    // gives up, so only three requests are heard.
    EXPECT_EQ(dlg.m_nTry, 4);
    EXPECT_EQ(host.probeAddr, 0u);
    EXPECT_EQ(responder.Requests().size(), 3u);
    EXPECT_FALSE(Enabled(dlg, IDC_START_PROBE));
    CString shown;
    dlg.GetDlgItemText(IDC_PROBE_RESULT, shown);
    EXPECT_EQ(std::string(shown), " TRY-1 $ SILENT!!!\r\n TRY-2 $ SILENT!!!\r\n TRY-3 $ SILENT!!!");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(dlg.m_Result.settingsPort, 8405u);
    EXPECT_EQ(dlg.m_Result.address, 0x7F000001u);
    EXPECT_EQ(std::string(dlg.m_Result.description), "Welcome to Pelmora");
    EXPECT_EQ(dlg.m_bAnswered, 0) << "nobody may take it for a found recorder";
    EXPECT_NE(std::string(dlg.m_strResult).find("No recorder answered"), std::string::npos);
}

TEST_F(NewIvrel, ChangingTheAddressAfterAnAnswerDisablesAdd)
{
    EnterAddress(0x7F000001);
    tagDiscoveryAnswerSpec spec;
    // Scripted before the start, so that the first try is answered already.
    responder.Script(REQ_DISCOVERY, {BuildDiscoveryAnswer(spec)});
    StartProbe();
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_bAnswered != 0; }, kBound));
    EXPECT_TRUE(Enabled(dlg, IDOK));
    EnterAddress(0x7F000002);
    EXPECT_FALSE(Enabled(dlg, IDOK));
    EXPECT_TRUE(Enabled(dlg, IDC_START_PROBE));
}

TEST(NewIvrelAlone, WithoutAnOwnerStartProbeDoesNothing)
{
    CNewIvrel dlg;
    ASSERT_TRUE(dlg.Create(IDD_NEW_IVREL, nullptr));
    // No notification is sent here, and the command below does not need an enabled button. What
    // stops the probe is the owner that was never set.
    dlg.m_IpCtrl.SetAddress(0x7F000001);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START_PROBE, BN_CLICKED), 0);
    EXPECT_EQ(dlg.m_nTry, 0);
    EXPECT_EQ(dlg.m_nProbeTimer, 0u);
    // An answer nobody asked for is not taken.
    RES_DISCOVER_IVREL stray = {};
    std::strcpy(stray.serial, "STRAY");
    dlg.ResUniQuestMsg(&stray);
    EXPECT_EQ(dlg.m_bAnswered, 0);
    dlg.DestroyWindow();
}

}  // namespace
