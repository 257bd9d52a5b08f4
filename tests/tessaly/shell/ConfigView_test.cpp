// The configuration view against the settings peer on loopback: the login
// panel's port rules, a refused and an accepted login, the settings sheet
// it builds, and the status display that ends a session after a failed
// request.
#include "framework/Framework.h"

#include "tests/tessaly/shell/TessalyWindows.h"

#include "protocol/CfgProtocol.h"
#include "protocol/DeviceUtil.h"
#include "tessaly/pages/PropertyConfig.h"
#include "tessaly/pages/SettingsPage.h"
#include "tessaly/shell/AboutDlg.h"
#include "tessaly/shell/CfgNetCtrl.h"
#include "tessaly/shell/ExchangeWait.h"
#include "tessaly/shell/ConfigPid.h"
#include "tessaly/shell/InfoListCtrl.h"
#include "tessaly/shell/IpAddressDlg.h"
#include "tessaly/shell/IpChangeDlg.h"
#include "tests/peers/CfgPeer.h"
#include "tests/peers/WireBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

const char kPassword[] = "1234";
constexpr uint32_t kLoopback = 0x7F000001;

class LoginTest : public TessalyFrameTest {
protected:
    void SetUp() override
    {
        TessalyFrameTest::SetUp();
        ASSERT_TRUE(peer.Start());
        char folder[MAX_PATH] = {};
        GetTempPathA(sizeof(folder), folder);
        char name[MAX_PATH] = {};
        GetTempFileNameA(folder, "tsl", 0, name);
        pidPath = name;
        ASSERT_TRUE(AcquireConfigPid("Tessaly", pidPath.c_str()));
        CWireBuilder body;
        body.U32(4).Text("DVR-16A", 16).Text("HW 1.0", 32).Text("2.1.4", 32).Text("SN0001", 24).U32(kLoopback);
        body.Bytes("\x00\x1a\x2b\x3c\x4d\x5e", 6).U16(0).Text("Front door", 32);
        tagCfgPeerReply info;
        info.body = body.bytes();
        peer.Script(REQ_GET_DEVICE_INFO, info);
        // The Information page settles the ports at login: a recorder in
        // single-port mode on the peer's port keeps every request there.
        tagCfgPeerReply firewall;
        firewall.body = CWireBuilder().U32(1).U32(peer.Port()).bytes();
        peer.Script(REQ_GET_FIREWALL, firewall);
    }
    void TearDown() override
    {
        TessalyFrameTest::TearDown();
        peer.Stop();
        ReleaseConfigPid();
        DeleteFileA(pidPath.c_str());
        g_CfgDeviceKind = 0;
    }

    void Select(uint32_t address = kLoopback)
    {
        DVR_SELECT_INFO record = MakeRecorder(address, peer.Port());
        pane->Notify(WM_DEVICE_SELECTED, 0, &record);
    }
    void Type(int id, const char* text) { ::SetDlgItemTextA(view->m_hWnd, id, text); }
    std::vector<uint16_t> Codes()
    {
        std::vector<uint16_t> codes;
        for (const tagCfgPeerRequest& r : peer.Requests())
            codes.push_back(r.code);
        return codes;
    }
    std::string PidContent()
    {
        return std::string(ReadConfigPidTitle(pidPath.c_str()));
    }
    void LogIn()
    {
        Select();
        Type(IDC_PASSWORD, kPassword);
        view->Login();
        ASSERT_FALSE(view->IsLoginPanelShown());
    }
    // Waits for the status display's next ticks.
    void PumpTicks(int ticks) { Pump([] { return false; }, 1100 * ticks); }

    CCfgPeer peer{kDefaultCfgFixedUser, kPassword};
    std::string pidPath;
};

TEST_F(LoginTest, PortFieldTakesDigitsFrom1To65535Only)
{
    CBoxLog boxes;
    Select();
    Type(IDC_PASSWORD, kPassword);
    for (const char* port : {"0", "65536", "80a", ""}) {
        Type(IDC_PORT, port);
        view->Login();
        EXPECT_TRUE(view->IsLoginPanelShown()) << port;
    }
    ASSERT_TRUE(Pump([&] { return boxes.Count() == 4; }));
    for (const std::string& text : boxes.Texts())
        EXPECT_EQ(text, "Port is invalid. Please use a value between 1 and 65535.");
    EXPECT_EQ(peer.Connections(), 0) << "nothing was sent";

    // Leading zeros pass the digit test.
    char padded[16];
    std::snprintf(padded, sizeof(padded), "0%u", static_cast<unsigned>(peer.Port()));
    Type(IDC_PORT, padded);
    view->Login();
    EXPECT_FALSE(view->IsLoginPanelShown());
    EXPECT_EQ(g_SessionDevice.port3, peer.Port());
}

// The operator reads what went wrong, once: "Password incorrect." for a
// refused password, not "Connection failed." before it.
TEST_F(LoginTest, RefusedPasswordIsReportedOnceByItsOwnTextAndThePanelStays)
{
    CBoxLog boxes;
    Select();
    Type(IDC_PASSWORD, "wrong");
    view->Login();
    EXPECT_TRUE(view->IsLoginPanelShown());
    ASSERT_TRUE(Pump([&] { return boxes.Count() >= 1; }));
    EXPECT_EQ(boxes.Texts()[0], "Password incorrect.");
    PumpTicks(2);
    EXPECT_EQ(boxes.Count(), 1u) << "shown once";
    EXPECT_TRUE(view->IsLoginPanelShown());
    EXPECT_FALSE(view->ArePagesBuilt());
}

TEST_F(LoginTest, ClosedConnectionAtLoginIsReportedOnceByItsOwnText)
{
    CBoxLog boxes;
    tagCfgPeerReply close;
    close.close = true;
    peer.Script(REQ_GET_DEVICE_INFO, close);
    Select();
    Type(IDC_PASSWORD, kPassword);
    view->Login();
    ASSERT_TRUE(Pump([&] { return boxes.Count() >= 1; }));
    EXPECT_EQ(boxes.Texts()[0], "Connection closed.");
    PumpTicks(2);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(view->IsLoginPanelShown());
}

// The Information page reads the zone list at login; a recorder that
// answers it with the reply of another request (its body then chosen by
// the recorder) ends the session as a closed connection does. The program
// took the peer's bytes for the list's count and pointers before, and
// vanished.
TEST_F(LoginTest, ReplyWithAnotherCodeAtLoginEndsTheSessionAsAClosedConnection)
{
    CBoxLog boxes;
    tagCfgPeerReply zone;
    zone.code = REQ_GET_TIME_ZONE + kCfgReplyOffset;
    zone.body = CWireBuilder().U32(5).U32(0x41414141).U32(0x41414141).U32(0).U32(0).bytes();
    peer.Script(REQ_GET_TIME_ZONE_LIST, zone);
    tagCfgPeerReply offset;
    offset.code = REQ_GET_TIME_OFFSET + kCfgReplyOffset;
    offset.body = CWireBuilder().U32(5).U32(0).bytes();
    peer.Script(REQ_GET_TIME_ZONE_FLAGS, offset);
    LogIn();
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown() && boxes.Count() >= 1; }));
    EXPECT_EQ(boxes.Texts()[0], "Connection closed.");
    EXPECT_EQ(view->GetSheet(), nullptr);
}

struct tagWaitProbe {
    HWND frame = nullptr;
    LONG answered = 0;
    LONG unanswered = 0;
    LONG clicked = 0;
};

DWORD WINAPI ProbeThenCancel(LPVOID p)
{
    auto* s = static_cast<tagWaitProbe*>(p);
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < kTessalyBound) {
        DWORD_PTR result = 0;
        if (::SendMessageTimeoutA(s->frame, WM_NULL, 0, 0, SMTO_NORMAL, 200, &result))
            ++s->answered;
        else
            ++s->unanswered;
        HWND waiting = ::FindWindowA(CExchangeWait::kWindowClass, nullptr);
        if (waiting && ::IsWindowVisible(waiting) && s->answered >= 5) {
            ::PostMessageA(::GetDlgItem(waiting, IDCANCEL), BM_CLICK, 0, 0);
            s->clicked = 1;
            return 0;
        }
        ::Sleep(50);
    }
    return 0;
}

// A silent recorder at login: the frame answers while the login waits, the
// waiting window's Cancel ends the wait, and nothing is reported.
TEST_F(LoginTest, LoginToASilentRecorderKeepsTheFrameAnsweringAndCancelEndsIt)
{
    CBoxLog boxes;
    peer.SetSilent(true);
    Select();
    Type(IDC_PASSWORD, kPassword);
    tagWaitProbe probe;
    probe.frame = hFrame;
    // Another thread watches as the operator would: it probes the frame
    // until the waiting window appears, then clicks its Cancel.
    HANDLE thread = ::CreateThread(nullptr, 0, ProbeThenCancel, &probe, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    view->Login();
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    EXPECT_EQ(probe.clicked, 1) << "the waiting window came";
    EXPECT_GE(probe.answered, 5);
    EXPECT_EQ(probe.unanswered, 0) << "the frame answered within 200 ms throughout";
    EXPECT_TRUE(view->IsLoginPanelShown());
    EXPECT_FALSE(view->ArePagesBuilt());
    EXPECT_EQ(::FindWindowA(CExchangeWait::kWindowClass, nullptr), nullptr) << "the waiting window is gone";
    EXPECT_TRUE(::IsWindowEnabled(hFrame));
    PumpTicks(2);
    EXPECT_EQ(boxes.Count(), 0u) << "a cancelled login says nothing";
    EXPECT_FALSE(g_CfgErrorPending);

    // The recorder answers again: the login goes through.
    peer.SetSilent(false);
    LogIn();
}

TEST_F(LoginTest, LoginShowsTheNineTabsAndNamesTheRecorder)
{
    LogIn();
    CPropertyConfig* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(::IsWindowVisible(sheet->m_hWnd));
    CTabCtrl* tab = sheet->GetTabControl();
    ASSERT_NE(tab, nullptr);
    const char* expected[] = {"Information",     "Camera",   "Recording",    "Event Setup", "System Settings",
                              "Connectivity",    "Profiles", "Disk Manager", "Security"};
    ASSERT_EQ(tab->GetItemCount(), 9);
    for (int i = 0; i < 9; ++i) {
        char text[64] = {};
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        tab->SendMessage(TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, expected[i]) << "tab " << i;
    }
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(Text(hFrame), "Shop floor");
    EXPECT_EQ(PidContent(), "Shop floor") << "config.pid follows the title";
    // The login's own request, then the Information page's (its ports and
    // its first reading), then the start of the configuration.
    const std::vector<uint16_t> codes = Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], REQ_GET_DEVICE_INFO);
    EXPECT_EQ(codes[1], REQ_GET_FIREWALL);
    EXPECT_EQ(codes.back(), REQ_CONFIG_START);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), REQ_CONFIG_START), 1);
    EXPECT_TRUE(pane->Called("SavePassword(0,0)"));
    EXPECT_TRUE(pane->Called("SetSelectedPorts(8403,8402," + std::to_string(peer.Port()) + ")"));
    EXPECT_TRUE(pane->Called("SetSelectedConnected(1)"));
    EXPECT_TRUE(pane->Called("SetLastCam(0)"));
    EXPECT_STREQ(g_SessionDevice.description, "Front door") << "the recorder's own name";
    EXPECT_STREQ(g_SessionDevice.address, "127.0.0.1");
}

// Every page sits at the same place on every visit: the sheet's own page
// change put a page where the tab control's display area begins, a few
// pixels off the place the first visit fitted it to.
TEST_F(LoginTest, PagesKeepTheirPlaceBetweenVisits)
{
    CBoxLog boxes;
    LogIn();
    CPropertyConfig* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    auto placeOf = [&](int index) {
        CRect rect;
        sheet->GetPage(index)->GetWindowRect(&rect);
        sheet->ScreenToClient(&rect);
        return rect;
    };
    const CRect first = placeOf(0);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, sheet->GetTabControl()->GetRowCount() * 20 + 5);
    for (int index : {7, 0, 7}) {
        sheet->SetActivePage(index);
        ASSERT_TRUE(Pump([&] { return sheet->GetActiveIndex() == index; }));
        const CRect place = placeOf(index);
        EXPECT_EQ(place.left, first.left) << "page " << index;
        EXPECT_EQ(place.top, first.top) << "page " << index;
        EXPECT_EQ(place.Width(), first.Width()) << "page " << index;
        EXPECT_EQ(place.bottom, first.bottom) << "page " << index;
    }
    // The operator's way: a click on the first tab.
    CTabCtrl* tab = sheet->GetTabControl();
    CRect item;
    ASSERT_TRUE(tab->GetItemRect(0, &item));
    const LPARAM at = MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y);
    tab->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    tab->SendMessage(WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(Pump([&] { return sheet->GetActiveIndex() == 0; }));
    EXPECT_EQ(placeOf(0), first);
    EXPECT_EQ(view->GetSheet(), sheet) << "the session stays";
}

// Wine draws the close button of a message box with the Marlett font: in a
// prefix without it another face shows the letter "r" there.
TEST(MessageBoxLook, CaptionButtonsHaveTheirSymbolFont)
{
    LOGFONTA wanted = {};
    wanted.lfHeight = -12;
    wanted.lfCharSet = SYMBOL_CHARSET;
    std::strcpy(wanted.lfFaceName, "Marlett");
    HFONT font = ::CreateFontIndirectA(&wanted);
    ASSERT_NE(font, nullptr);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    char face[LF_FACESIZE] = {};
    ::GetTextFaceA(dc, sizeof(face), face);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    EXPECT_STREQ(face, "Marlett");
}

TEST_F(LoginTest, RefusedLaterRequestEndsTheSessionOnce)
{
    CBoxLog boxes;
    LogIn();
    tagCfgPeerReply refused;
    refused.status = ERR_PASSWORD;
    peer.Script(REQ_GET_DHCP, refused);
    std::unique_ptr<tagCfgReply> reply(new tagCfgReply());
    CCfgNetCtrl page;
    EXPECT_FALSE(page.ReqDhcp(reply.get()));
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown(); }));
    PumpTicks(2);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Password incorrect.");
    EXPECT_EQ(view->GetSheet(), nullptr) << "the pages are gone";
    const std::vector<uint16_t> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), REQ_CONFIG_END), 1);
    EXPECT_EQ(codes.back(), REQ_CONFIG_END);
    EXPECT_EQ(Text(hFrame), "Tessaly");
    EXPECT_EQ(PidContent(), "Tessaly");
}

TEST_F(LoginTest, NetworkErrorEndsASessionWithItsTextAndIsSilentWithoutPages)
{
    CBoxLog boxes;
    LogIn();
    g_CfgErrorCode = ERR_NETWORK;
    g_CfgErrorPending = true;
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown(); }));
    ASSERT_TRUE(Pump([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Texts()[0], "Network error!");

    // No pages: the login reports its own failure, the display adds nothing.
    peer.Stop();
    Type(IDC_PASSWORD, kPassword);
    view->Login();
    ASSERT_TRUE(Pump([&] { return boxes.Count() == 2; }));
    EXPECT_EQ(boxes.Texts()[1], "Connection failed.");
    PumpTicks(2);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_FALSE(g_CfgErrorPending) << "the display has seen it";
}

TEST_F(LoginTest, StatusWithoutATextEndsTheSessionNamingTheCode)
{
    CBoxLog boxes;
    LogIn();
    g_CfgErrorCode = 0xF305;
    g_CfgErrorPending = true;
    ASSERT_TRUE(Pump([&] { return view->IsLoginPanelShown() && boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Texts()[0], "The recorder refused the request (status 0xF305).");
    EXPECT_EQ(Codes().back(), REQ_CONFIG_END);
}

// A language module's status text that asks for a text where the program
// passes the status number is not used as the format: the program's own
// text is (it read a pointer from the number before).
TEST_F(TessalyFrameTest, StatusTextTakesTheLanguageModulesFormatOnlyWithTheProgramsArguments)
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder = path;
    folder = folder.substr(0, folder.find_last_of("\\/") + 1);
    // As the program loads its language module.
    HMODULE module = ::LoadLibraryExA((folder + "KordimTest.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    AfxSetResourceHandle(module);
    CString loaded;
    loaded.LoadString(IDS_STATUS_CODE);
    const CString text = CConfigView::StatusText(0xF305, true);
    AfxSetResourceHandle(nullptr);
    ::FreeLibrary(module);
    EXPECT_EQ(std::string(loaded), "Der Rekorder lehnte ab: %s") << "the module's text is the one loaded";
    EXPECT_EQ(std::string(text), "The recorder refused the request (status 0xF305).");
}

TEST_F(LoginTest, CancelOnAPageEndsTheSessionAndOkKeepsTheDeviceConnected)
{
    LogIn();
    view->OnOkBtn();
    EXPECT_TRUE(view->IsLoginPanelShown());
    EXPECT_EQ(Codes().back(), REQ_CONFIG_START) << "OK sends no end";
    EXPECT_EQ(Text(hFrame), "Tessaly");
    EXPECT_EQ(ViewItemText(IDC_PASSWORD), "");

    Type(IDC_PASSWORD, kPassword);
    view->Login();
    ASSERT_FALSE(view->IsLoginPanelShown());
    view->OnCancelBtn();
    EXPECT_TRUE(view->IsLoginPanelShown());
    EXPECT_EQ(Codes().back(), REQ_CONFIG_END);
    EXPECT_TRUE(pane->Called("SetSelectedConnected(0)"));
}

TEST_F(LoginTest, ChoosingTheSessionsDeviceAgainReturnsToItsSheet)
{
    LogIn();
    const std::vector<uint16_t> before = Codes();
    Select(0x0A000099);  // another device: the panel comes back, the pages stay
    EXPECT_TRUE(view->IsLoginPanelShown());
    EXPECT_NE(view->GetSheet(), nullptr);
    EXPECT_EQ(Codes().back(), REQ_CONFIG_END);
    Select();
    EXPECT_FALSE(view->IsLoginPanelShown());
    const std::vector<uint16_t> codes = Codes();
    EXPECT_EQ(codes.back(), REQ_CONFIG_START) << "no new login, the start again";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), REQ_GET_DEVICE_INFO),
              std::count(before.begin(), before.end(), REQ_GET_DEVICE_INFO))
        << "no new login, no new reading";
}

std::string ListText(shell::CInfoListCtrl& list, int row)
{
    return std::string(list.GetItemText(row, 1));
}

TEST_F(TessalyFrameTest, InformationListShowsZeroMacAndAddressZero)
{
    DVR_SELECT_INFO record = MakeRecorder(0, 80);
    std::memset(record.mac, 0, sizeof(record.mac));
    pane->Notify(WM_DEVICE_SELECTED, 0, &record);
    shell::CInfoListCtrl& list = view->GetInfoList();
    EXPECT_EQ(ListText(list, 0), "DVR-16A");
    EXPECT_EQ(ListText(list, 4), "0.0.0.0");
    EXPECT_EQ(ListText(list, 5), "00:00:00:00:00:00");
    EXPECT_EQ(ListText(list, 6), "Velko TELVA Digital Video Recorder");
    pane->Notify(WM_DEVICE_NONE, 0, nullptr);
    EXPECT_EQ(ListText(list, 0), "");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(view->m_hWnd, IDC_LOGIN)));
}

TEST_F(TessalyFrameTest, PasswordFieldIsPasswordStyleAndTakes14Characters)
{
    HWND password = ::GetDlgItem(view->m_hWnd, IDC_PASSWORD);
    EXPECT_TRUE(::GetWindowLongA(password, GWL_STYLE) & ES_PASSWORD);
    ::SetWindowTextA(password, "");
    ::SendMessageA(password, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("12345678901234567890"));
    EXPECT_EQ(TextOf(password).size(), 14u);
}

TEST_F(TessalyFrameTest, AddressDialogRefusesZeroAndUsesAPasswordField)
{
    std::vector<std::string> seen;
    HWND dialogWindow = nullptr;
    CDialogAnswerer answerer([&](HWND w) {
        HWND field = ::GetDlgItem(w, IDC_IP_ADDRESS);
        if (!field && ::GetDlgItem(w, 0xFFFF)) {  // the refusal: answered, then a good address
            seen.push_back(CDialogAnswerer::ReadBox(w).text);
            CDialogAnswerer::Press(w, IDOK);
            ::SendMessageA(::GetDlgItem(dialogWindow, IDC_IP_ADDRESS), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 0, 0, 1));
            CDialogAnswerer::Press(dialogWindow, IDOK);
            return true;
        }
        if (!field)
            return false;
        dialogWindow = w;
        const LONG style = ::GetWindowLongA(::GetDlgItem(w, IDC_IP_PASSWORD), GWL_STYLE);
        seen.push_back(style & ES_PASSWORD ? "password style" : "plain");
        ::SendMessageA(field, IPM_SETADDRESS, 0, 0);
        CDialogAnswerer::Press(w, IDOK);
        return true;
    });
    CIpAddressDlg dialog;
    dialog.SetTexts("192.168.0.5", "secret");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "password style");
    EXPECT_EQ(seen[1], "Invalid IP address. Please enter a correct IP address.");
    EXPECT_EQ(dialog.newAddress, 0x0A000001u);
    EXPECT_EQ(std::string(dialog.addressText), "10.0.0.1");
    EXPECT_EQ(std::string(dialog.passwordText), "secret");
}

TEST_F(TessalyFrameTest, AddressNoteIgnoresEnterAndEscapeAndKeepsItsLastTextForASecond)
{
    CIpChangeDlg note;
    ASSERT_TRUE(note.CreateNote());
    note.SetText("IP Address of the DVR is being changed!");
    EXPECT_EQ(Text(::GetDlgItem(note.m_hWnd, IDC_IP_CHANGE_TEXT)), "IP Address of the DVR is being changed!");
    CRect rect, main;
    note.GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 530);
    EXPECT_EQ(rect.Height(), 38);
    note.SendMessage(WM_COMMAND, IDOK);
    note.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(::IsWindowVisible(note.m_hWnd)) << "Enter and Esc do nothing";
    const DWORD start = GetTickCount();
    note.Finish("IP address was changed successfully!");
    EXPECT_GE(GetTickCount() - start, 1000u);
    EXPECT_EQ(Text(::GetDlgItem(note.m_hWnd, IDC_IP_CHANGE_TEXT)), "IP address was changed successfully!");
    EXPECT_FALSE(::IsWindowVisible(note.m_hWnd));
}

// Every discovery answer of the session's recorder selects it again; the
// operator at work on a page keeps the keyboard focus (the hidden
// password field took it, and with it what was typed).
TEST_F(LoginTest, SelectingTheSessionsRecorderAgainLeavesTheFocusOnThePage)
{
    LogIn();
    CPropertyPage* page = view->GetSheet()->GetActivePage();
    ASSERT_NE(page, nullptr);
    HWND cancel = ::GetDlgItem(page->m_hWnd, IDC_PAGE_CANCEL);
    ASSERT_NE(cancel, nullptr);
    ::SetFocus(cancel);
    ASSERT_EQ(::GetFocus(), cancel);
    Select();
    EXPECT_FALSE(view->IsLoginPanelShown());
    EXPECT_NE(::GetFocus(), ::GetDlgItem(view->m_hWnd, IDC_PASSWORD));
    EXPECT_EQ(::GetFocus(), cancel);
    // Another recorder brings the login panel back, with the focus in it.
    Select(0x0A000099);
    EXPECT_TRUE(view->IsLoginPanelShown());
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(view->m_hWnd, IDC_PASSWORD));
}

TEST_F(LoginTest, EnterInThePanelLogsIn)
{
    Select();
    Type(IDC_PASSWORD, kPassword);
    // The key as the program's message loop hands it on: through the
    // windows' PreTranslateMessage, from the focus up to the frame.
    MSG key = {::GetDlgItem(view->m_hWnd, IDC_PASSWORD), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    CWinThread::WalkPreTranslateTree(hFrame, &key);
    EXPECT_FALSE(view->IsLoginPanelShown());
    EXPECT_EQ(Codes().front(), REQ_GET_DEVICE_INFO);
}

TEST_F(TessalyFrameTest, RefreshAndUpdateNoticesReachTheListAndTheAddress)
{
    DVR_SELECT_INFO record = MakeRecorder(0x0A000001, 80);
    pane->Notify(WM_DEVICE_SELECTED, 0, &record);
    std::strcpy(record.model, "DVR-8B");
    pane->Notify(WM_DEVICE_REFRESHED, 0, &record);
    EXPECT_EQ(std::string(view->GetInfoList().GetItemText(0, 1)), "DVR-8B");
    record.ip = 0x0A000002;
    pane->Notify(WM_DEVICE_UPDATED, 1, &record);
    DWORD shown = 0;
    ::SendMessageA(::GetDlgItem(view->m_hWnd, IDC_DEVICE_ADDRESS), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown, 0x0A000002u);
    EXPECT_EQ(std::string(view->GetInfoList().GetItemText(4, 1)), "10.0.0.2");
    // A selection with the clear flag empties and disables the panel.
    pane->Notify(WM_DEVICE_SELECTED, 1, &record);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(view->m_hWnd, IDC_LOGIN)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(view->m_hWnd, IDC_PASSWORD)));
}

// The address control is made before the panel is laid out; its four
// fields still have to be wide enough to show the selected address.
TEST_F(TessalyFrameTest, SelectedAddressShowsInTheFourFields)
{
    DVR_SELECT_INFO record = MakeRecorder(0x0A000102, 80);
    pane->Notify(WM_DEVICE_SELECTED, 0, &record);
    HWND control = ::GetDlgItem(view->m_hWnd, IDC_DEVICE_ADDRESS);
    ASSERT_NE(control, nullptr);
    std::vector<HWND> fields;
    for (HWND child = ::GetWindow(control, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == "Edit")
            fields.push_back(child);
    ASSERT_EQ(fields.size(), 4u);
    std::sort(fields.begin(), fields.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        ::GetWindowRect(a, &ra);
        ::GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    RECT outer;
    ::GetWindowRect(control, &outer);
    HDC dc = ::GetDC(fields[0]);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(fields[0], WM_GETFONT, 0, 0)));
    SIZE digits = {};
    ::GetTextExtentPoint32A(dc, "255", 3, &digits);
    ::SelectObject(dc, old);
    ::ReleaseDC(fields[0], dc);
    const char* const expected[4] = {"10", "0", "1", "2"};
    for (int i = 0; i < 4; ++i) {
        RECT r;
        ::GetWindowRect(fields[i], &r);
        EXPECT_EQ(Text(fields[i]), expected[i]) << "field " << i;
        EXPECT_GE(r.right - r.left, digits.cx) << "field " << i << " too narrow for three digits";
        EXPECT_GE(r.left, outer.left) << "field " << i;
        EXPECT_LE(r.right, outer.right) << "field " << i;
    }
}

TEST(AboutBox, NamesTheVersion)
{
    EXPECT_EQ(std::string(CAboutDlg::VersionText()), "Tessaly Version 1.0.0.1");
}

}  // namespace
