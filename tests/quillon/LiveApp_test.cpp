// The live program's start-up under Xvfb: its frame and main panel, the
// texts and notices the frame takes by WM_COPYDATA, its keys, its
// settings, and a second start of the real program.
#include "framework/Framework.h"

#include "moravel/media/FrameTag.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/FrameTagSetting.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/SiteInfo.h"
#include "quillon/LiveApp.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/LiveSettings.h"
#include "quillon/AudioPanelDlg.h"
#include "quillon/EventPanelDlg.h"
#include "quillon/MultiViewDlg.h"
#include "quillon/RelayPanelDlg.h"
#include "quillon/RecordDrives.h"
#include "quillon/ViewModeDlg.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/TitledWnd.h"
#include "support/WindowCapture.h"
#include "tests/quillon/InstallDirValue.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);

// GetWindowRgn copies into a region that must already exist, hence the empty one made first. The
// copy belongs to this function, so it is deleted here. The box is in window coordinates, not
// client ones.
CRect RegionBox(HWND window)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    CRect box;
    if (::GetWindowRgn(window, region) != ERROR)
        GetRgnBox(region, &box);
    DeleteObject(region);
    return box;
}

class LiveFrame : public ::testing::Test {
protected:
    // The panel's files (site, groups, channel names) go to a folder of the
    // test's own, never into the current folder.
    void SetUp() override
    {
        // The settings are one global, so they start from their defaults here and go back to them
        // in TearDown. Otherwise the full-screen flag or drive of one test would reach the next.
        g_LiveSettings = tagLiveSettings();
        char temp[MAX_PATH] = {};
        ::GetTempPathA(sizeof temp, temp);
        // Process id and tick count keep the folders of parallel or repeated runs apart.
        // GetTempPathA ends its path with a backslash, so none is added.
        std::snprintf(m_folder, sizeof m_folder, "%slive_frame_%lu_%lu", temp,
                      static_cast<unsigned long>(::GetCurrentProcessId()), static_cast<unsigned long>(::GetTickCount()));
        ASSERT_TRUE(::CreateDirectoryA(m_folder, nullptr));
        std::snprintf(g_LiveSettings.installDir, sizeof g_LiveSettings.installDir, "%s", m_folder);
        SetInstallDir(m_folder);
    }
    // RemoveDirectoryA fails on a folder that still holds files, so the known files go first. A
    // file that was not written is no error here. A further file saved by the panel has to join
    // this list, or the folder stays behind.
    void RemoveFolder()
    {
        SetInstallDir(nullptr);
        for (const char* name : {"zdvr.info", "group.info", "chname.info"}) {
            std::string path = std::string(m_folder) + "\\" + name;
            ::DeleteFileA(path.c_str());
        }
        ::RemoveDirectoryA(m_folder);
    }
    char m_folder[MAX_PATH] = {};
    // Called by the tests themselves and not by SetUp, so that a test can change settings or the
    // registry before the panel exists.
    void Open()
    {
        panel = new CLiveMainWnd;
        // The frame takes ownership of the panel. The plain pointer in the fixture is for access
        // only and must not be deleted.
        frame = new CMainFrame(std::unique_ptr<CFrameContent>(panel), kLiveFrameLook);
        ASSERT_TRUE(frame->CreateFrame("live frame test"));
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
    }
    // Runs also for a test that never opened a frame or whose window is already gone, hence the
    // two checks. The global panel pointer must be null once the panel is deleted, and the folder
    // goes last because the panel may use it until then.
    void TearDown() override
    {
        if (frame) {
            if (frame->m_hWnd)
                frame->DestroyWindow();
            delete frame;  // and its panel
        }
        EXPECT_EQ(g_pMainPanel, nullptr);
        g_LiveSettings = tagLiveSettings();
        RemoveFolder();
    }
    // SendMessage returns after the frame has handled the data, so a test can check the effect on
    // the next line and the buffer need only live for the call.
    LRESULT Send(DWORD kind, const void* data, DWORD size)
    {
        COPYDATASTRUCT copy = {kind, size, const_cast<void*>(data)};
        return ::SendMessageA(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    }

    CLiveMainWnd* panel = nullptr;
    CMainFrame* frame = nullptr;
};

// The frame has a border of 2 pixels on each side: 992 by 744 outside leaves 988 by 740 inside.
// The window region runs from 2 to 990 and from 2 to 742, so it cuts away just that border.
TEST_F(LiveFrame, IsAPopupWithMaximiseBoxWhosePanelFillsIt)
{
    Open();
    EXPECT_EQ(g_pMainPanel, panel);
    CRect window, client;
    frame->GetWindowRect(&window);
    frame->GetClientRect(&client);
    EXPECT_EQ(window.Size(), CSize(992, 744));
    EXPECT_EQ(client.Size(), CSize(988, 740));
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(frame->m_hWnd, GWL_STYLE));
    // Only the upper word holds general window styles. WS_CLIPSIBLINGS is masked out because the
    // system adds it to top-level windows by itself. What remains is popup, visible, system menu,
    // minimise box and maximise box.
    EXPECT_EQ(style & ~static_cast<DWORD>(WS_CLIPSIBLINGS) & 0xFFFF0000u, 0x900B0000u);
    EXPECT_EQ(RegionBox(frame->m_hWnd), CRect(2, 2, 990, 742));

    ASSERT_TRUE(panel->m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(panel->m_hWnd), 59648);
    CRect inFrame;
    panel->GetWindowRect(&inFrame);
    frame->ScreenToClient(&inFrame);
    EXPECT_EQ(inFrame, client);

    // The layout follows the panel's client area.
    CRect own;
    panel->GetClientRect(&own);
    const tagLivePanelRects expected = RecalcRects({own.left, own.top, own.right, own.bottom});
    // RDW_UPDATENOW makes the panel erase and paint inside this call, before its rectangles are
    // compared.
    panel->RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(panel->Rects().video, expected.video);
    EXPECT_EQ(panel->Rects().right, expected.right);

    // The multi-channel view in its place on the video area.
    ASSERT_NE(panel->View(), nullptr);
    CRect view;
    ::GetWindowRect(panel->View()->m_hWnd, &view);
    panel->ScreenToClient(&view);
    EXPECT_EQ(view, CRect(22, 36, 732, 522));

    // The event panel inside the lower left frame, the panel colour at the
    // top of the right column between the view-mode list and its sequence
    // button, and the video frame's dark edge above the
    // view.
    const tagLiveRect& v = expected.video;
    const tagLiveRect& l = expected.lowerLeft;
    const tagLiveRect& r = expected.right;
    ASSERT_NE(panel->EventPanel(), nullptr);
    CRect events;
    ::GetWindowRect(panel->EventPanel()->m_hWnd, &events);
    panel->ScreenToClient(&events);
    EXPECT_TRUE(CRect(l.left, l.top, l.right, l.bottom).PtInRect(events.CenterPoint())) << events.left << "," << events.top;
    CWindowCapture shot;
    // Child windows paint as messages are pumped, so the capture is repeated until the patch of 20
    // by 18 pixels has the panel colour. A timeout saves the picture for a look at what was drawn.
    ASSERT_TRUE(PumpUntil([&] {
        return shot.Capture(panel->m_hWnd) &&
               shot.AllColor(CRect(r.left + 90, r.top + 22, r.left + 110, r.top + 40), kPanelColour);
    })) << shot.SaveForFailure("live_panel");
    // More than half the width in dark pixels, summed over three rows, is enough. The check does
    // not depend on which of the rows holds the edge.
    EXPECT_GT(shot.CountColor(CRect(v.left, v.top, v.right, v.top + 3), RGB(0x1B, 0x2E, 0x6B)), v.Width() / 2)
        << shot.SaveForFailure("live_panel_frame");
}

// The expected places are worked out from RecalcRects and the panel's client size, so the test
// checks the offsets from those rectangles and not one fixed window size.
TEST_F(LiveFrame, ButtonsAndClockSitWhereTheLayoutPutsThem)
{
    Open();
    CRect client;
    panel->GetClientRect(&client);
    const tagLivePanelRects r = RecalcRects({client.left, client.top, client.right, client.bottom});
    const int R = client.right;
    // GetWindowRect gives screen coordinates, while the layout is in the panel's own, so each
    // rectangle is converted before it is compared.
    auto place = [&](CWnd& w) {
        CRect rect;
        w.GetWindowRect(&rect);
        panel->ScreenToClient(&rect);
        return rect;
    };
    // Of the layout buttons the first and the fifth are listed. They lie 160 apart, from 270 to
    // 110 left of the video's right edge, which is four steps of 40 for buttons 35 wide.
    const struct {
        UINT id;
        CRect rect;
    } cases[] = {
        {IDC_LIVE_ABOUT, CRect(CPoint(R - 108, 10), CSize(17, 15))},
        {IDC_LIVE_CLOSE, CRect(CPoint(R - 38, 10), CSize(17, 15))},
        {IDC_LIVE_LAYOUT1, CRect(CPoint(r.video.right - 270, r.video.bottom + 4), CSize(35, 35))},
        {IDC_LIVE_LAYOUT1 + 4, CRect(CPoint(r.video.right - 110, r.video.bottom + 4), CSize(35, 35))},
        {IDC_LIVE_FULLSCREEN, CRect(CPoint(r.video.right - 40, r.video.bottom + 4), CSize(35, 35))},
        {IDC_LIVE_ADD, CRect(CPoint(R - 218, r.right.bottom + 4), CSize(42, 23))},
        {IDC_LIVE_EDIT, CRect(CPoint(R - 122, r.right.bottom + 4), CSize(42, 23))},
        {IDC_LIVE_REFRESH, CRect(CPoint(R - 71, r.right.bottom + 4), CSize(42, 23))},
        {IDC_LIVE_OPTIONS, CRect(CPoint(R - 218, r.right.bottom + 34), CSize(188, 23))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(place(panel->Button(c.id)), c.rect) << "button " << c.id;
    EXPECT_EQ(place(panel->Clock()),
              CRect(CPoint(r.right.left + 6, 63), CSize(r.right.right - r.right.left - 12, 25)));
    const int B = client.bottom, vB = r.video.bottom, vL = r.video.left, vR = r.video.right;
    EXPECT_EQ(place(*panel->EventPanel()),
              CRect(CPoint(vL + 6, vB + 12), CSize(vL + 418, B - vB - 32)));
    EXPECT_EQ(place(*panel->ViewModePanel()),
              CRect(CPoint(r.right.left + 6, r.right.top + 14), CSize(r.right.right - r.right.left - 9, 32)));
    EXPECT_EQ(place(*panel->AudioPanel()),
              CRect(CPoint(vR - 270, vB + 42), CSize(266, (B - vB) / 4 + 14)));
    // The divisions are whole-number ones and must be done in this order. With 200 pixels below
    // the video, the audio panel covers 42 to 106 (200 / 4 + 14 = 64 high), and the relay panel
    // starts at 185 / 4 + 74 = 120, which leaves a gap of 14.
    EXPECT_EQ(place(*panel->RelayPanel()),
              CRect(CPoint(vR - 270, (B - vB - 15) / 4 + vB + 74), CSize(266, (B - vB) / 4 + 14)));

    // A fixed time makes the text exact. The day of the week is taken from its own field, counted
    // from Sunday as 0, so 2 gives "Tue.".
    SYSTEMTIME t = {};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wDayOfWeek = 2;
    t.wHour = 7;
    t.wMinute = 8;
    t.wSecond = 9;
    EXPECT_EQ(std::string(panel->ClockText(t)), "2024.03.05  Tue.  07:08:09");
    // The clock on the panel shows the current time, so only its length can be compared. That
    // works because the numbers are padded with zeros and the sample has the same form.
    EXPECT_EQ(std::string(panel->Clock().GetText()).size(), std::string("2024.03.05  Tue.  07:08:09").size());
}

TEST_F(LiveFrame, TheChosenLayoutsButtonLooksPressed)
{
    Open();
    // The fourth layout button stands for 13 windows, as the view's layout shows right after the
    // command.
    panel->SendMessage(WM_COMMAND, IDC_LIVE_LAYOUT1 + 3);  // 13 windows
    EXPECT_EQ(panel->View()->GetLayout(), 13);
    // The face colours of the skin: pressed dark, up lighter.
    const COLORREF pressed = RGB(0x1B, 0x2E, 0x6B), up = RGB(0x3A, 0x5C, 0xC0);
    CWindowCapture chosen, other;
    // Pixel (3, 17) lies near the left edge at half the height of a 35-pixel button. One button
    // must look pressed while another looks up in the same round, so a state in which both look
    // alike does not pass.
    ASSERT_TRUE(PumpUntil([&] {
        return chosen.Capture(panel->Button(IDC_LIVE_LAYOUT1 + 3).m_hWnd) &&
               other.Capture(panel->Button(IDC_LIVE_LAYOUT1 + 1).m_hWnd) && chosen.Pixel(3, 17) == pressed &&
               other.Pixel(3, 17) == up;
    })) << chosen.SaveForFailure("layout13") << other.SaveForFailure("layout4");
    // Disabling is checked on the first button and enabling on the fifth, so both ends of the row
    // are touched.
    panel->EnableLayoutButtons(false);
    EXPECT_FALSE(panel->Button(IDC_LIVE_LAYOUT1).IsWindowEnabled());
    panel->EnableLayoutButtons(true);
    EXPECT_TRUE(panel->Button(IDC_LIVE_LAYOUT1 + 4).IsWindowEnabled());
}

TEST_F(LiveFrame, NineButtonsCarryTheirTipsAndMaximiseSwapsItsOwn)
{
    Open();
    EXPECT_EQ(panel->ToolTip().GetToolCount(), kLiveTipButtons);
    const struct {
        UINT button;
        const char* tip;
    } cases[] = {
        {IDC_LIVE_ABOUT, "About Program"}, {IDC_LIVE_MINIMIZE, "Minimize"},  {IDC_LIVE_MAXIMIZE, "Maximize"},
        {IDC_LIVE_CLOSE, "Close"},         {IDC_LIVE_FULLSCREEN, "Fullscreen"}, {IDC_LIVE_ADD, "Add New DVR"},
        {IDC_LIVE_DELETE, "Delete DVR"},   {IDC_LIVE_EDIT, "Edit DVR"},     {IDC_LIVE_REFRESH, "Refresh"},
    };
    for (const auto& c : cases) {
        CString tip;
        panel->ToolTip().GetText(tip, &panel->Button(c.button));
        EXPECT_STREQ(tip, c.tip) << "button " << c.button;
    }
    // GetText leaves the text empty for a button that was not registered with the tooltip, and the
    // tool count above would also rise if Options had been added.
    CString none;
    panel->ToolTip().GetText(none, &panel->Button(IDC_LIVE_OPTIONS));
    EXPECT_STREQ(none, "") << "Options carries no tip";
    // Maximize switches back and forth, and the tip has to change on both ways. The button is the
    // same one throughout; only its text is replaced.
    panel->Maximize();
    CString tip;
    panel->ToolTip().GetText(tip, &panel->Button(IDC_LIVE_MAXIMIZE));
    EXPECT_STREQ(tip, "Restore Down");
    panel->Maximize();
    panel->ToolTip().GetText(tip, &panel->Button(IDC_LIVE_MAXIMIZE));
    EXPECT_STREQ(tip, "Maximize");
}

// The tooltip window's messages, counted by subclassing it.
struct RelayCount {
    // A window procedure gets no object, so the old procedure and the list are static. The message
    // is copied, because lParam points to a MSG that need not outlive the call. Whatever arrives
    // is then handed to the old procedure, so the tooltip keeps working.
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == TTM_RELAYEVENT && lParam)
            relayed.push_back(*reinterpret_cast<const MSG*>(lParam));
        return ::CallWindowProcA(original, w, message, wParam, lParam);
    }
    static WNDPROC original;
    static std::vector<MSG> relayed;
};
WNDPROC RelayCount::original = nullptr;
std::vector<MSG> RelayCount::relayed;

TEST_F(LiveFrame, MouseMessagesArePassedToTheTipOnTheirWay)
{
    Open();
    HWND tips = panel->ToolTip().m_hWnd;
    ASSERT_NE(tips, nullptr);
    // The list is static and outlives a test, so it is emptied before counting.
    RelayCount::relayed.clear();
    // The old procedure must be put back before the asserts at the end, since an ASSERT leaves the
    // function at once and the tooltip would keep the replacement.
    RelayCount::original = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(tips, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RelayCount::Proc)));
    CWnd* base = panel;
    HWND about = panel->Button(IDC_LIVE_ABOUT).m_hWnd;
    MSG move = {about, WM_MOUSEMOVE, 0, MAKELPARAM(4, 4), ::GetTickCount(), {}};
    // False means that the message goes on to be dispatched, so passing it to the tooltip does not
    // use it up.
    EXPECT_FALSE(base->PreTranslateMessage(&move));
    MSG key = {about, WM_KEYDOWN, 'A', 0, ::GetTickCount(), {}};
    base->PreTranslateMessage(&key);
    // A move over the panel's own background where the Close button lies
    // is handed on as a move over that button.
    CRect close;
    panel->Button(IDC_LIVE_CLOSE).GetWindowRect(&close);
    panel->ScreenToClient(&close);
    // The point is in the panel's coordinates, 2 right of and 3 below the Close button's corner.
    // After the translation the tooltip must get (2, 3) relative to that button.
    MSG overPanel = {panel->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(close.left + 2, close.top + 3), ::GetTickCount(), {}};
    base->PreTranslateMessage(&overPanel);
    ::SetWindowLongPtrA(tips, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RelayCount::original));
    // Three messages were given and two arrive: the key press is left out.
    ASSERT_EQ(RelayCount::relayed.size(), 2u) << "mouse messages only";
    EXPECT_EQ(RelayCount::relayed[0].hwnd, about);
    EXPECT_EQ(RelayCount::relayed[1].hwnd, panel->Button(IDC_LIVE_CLOSE).m_hWnd);
    EXPECT_EQ(RelayCount::relayed[1].lParam, MAKELPARAM(2, 3));
    EXPECT_EQ(overPanel.hwnd, panel->m_hWnd) << "the message itself goes on unchanged";
}

// Kind 3 is the state before a click and allows neither command. Kind 2 allows Delete alone, and
// kinds 0 and 1 allow both. The table goes from on to off and back, and sets kind 2 twice running
// to show that a repeated kind changes nothing.
TEST_F(LiveFrame, DeleteAndEditFollowTheKindOfTheNodeClicked)
{
    Open();
    CBitmapButton& erase = panel->Button(IDC_LIVE_DELETE);
    CBitmapButton& edit = panel->Button(IDC_LIVE_EDIT);
    EXPECT_EQ(panel->GetNodeKind(), 3);
    EXPECT_FALSE(erase.IsWindowEnabled()) << "nothing clicked yet";
    EXPECT_FALSE(edit.IsWindowEnabled());
    const struct {
        int kind;
        bool deleteOn, editOn;
    } cases[] = {
        {2, true, false}, {0, true, true}, {3, false, false}, {1, true, true}, {2, true, false}, {2, true, false},
    };
    for (const auto& c : cases) {
        panel->SetNodeKind(c.kind);
        EXPECT_EQ(erase.IsWindowEnabled() != FALSE, c.deleteOn) << "kind " << c.kind;
        EXPECT_EQ(edit.IsWindowEnabled() != FALSE, c.editOn) << "kind " << c.kind;
    }
    EXPECT_TRUE(panel->Button(IDC_LIVE_ADD).IsWindowEnabled());
}

// The box is modal, so SendMessage does not return until it is closed. The answerer therefore has
// to exist before the command is sent; it notes the caption and the version line, then presses OK.
// Both command ids must lead to the same box.
TEST_F(LiveFrame, TheAboutBoxNamesTheProgramAndItsVersion)
{
    std::vector<std::string> seen;
    CDialogAnswerer answerer([&](HWND dialog) {
        seen.push_back(TextOf(dialog) + "|" + TextOf(::GetDlgItem(dialog, 1072)));
        CDialogAnswerer::Press(dialog, IDOK);
        return true;
    });
    Open();
    panel->SendMessage(WM_COMMAND, IDC_LIVE_ABOUT);
    panel->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    // Asserted and not just expected, because the next lines index into the list.
    ASSERT_EQ(answerer.Answered(), 2);
    EXPECT_EQ(seen[0], "About Quillon|Quillon Version 1.0.0.1");
    EXPECT_EQ(seen[1], seen[0]);
}

// The combo box needs a parent window, so a plain popup that is never shown serves as host. Each
// row's letter must match the entry of g_RecordDriveLetters at the same index, since a stored
// drive number is an index into that order.
TEST(RecordDrives, EveryFixedDriveWithFreeSpaceIsListedWithItsLetter)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "drives", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(0, 0, 280, 200), &host, 1066));
    const int count = EnumerateRecordDrives(&combo);
    ASSERT_GE(count, 1);  // the prefix's C: at least
    ASSERT_EQ(combo.GetCount(), count);
    for (int i = 0; i < count; ++i) {
        CString text;
        combo.GetLBText(i, text);
        char letter = 0;
        double gigabytes = 0;
        // The result 2 counts the letter and the number. The blank at the front of the format
        // skips leading blanks, if there are any.
        ASSERT_EQ(std::sscanf(text, " %c:\\ Free Space : %lf  GB", &letter, &gigabytes), 2) << text;
        EXPECT_EQ(letter, g_RecordDriveLetters[i]);
        EXPECT_GT(gigabytes, 0.0);
        const char root[] = {letter, ':', '\\', 0};
        EXPECT_EQ(::GetDriveTypeA(root), static_cast<UINT>(DRIVE_FIXED)) << root;
        ULARGE_INTEGER available = {};
        ASSERT_TRUE(::GetDiskFreeSpaceExA(root, &available, nullptr, nullptr));
        // The text is rounded and other programs may write to the disk between the two readings,
        // so half a gigabyte of difference is allowed. A gigabyte is 2 to the power of 30 bytes
        // here.
        EXPECT_NEAR(gigabytes, available.QuadPart / 1073741824.0, 0.5);
    }
    // Without a list only the count and the letters.
    EXPECT_EQ(EnumerateRecordDrives(nullptr), count);
    host.DestroyWindow();
}

// The start-up's wait: the panel holds the mouse until timer 291, which
// then checks the recording drive against the drives there are.
class LiveStartupWait : public LiveFrame {
protected:
    // The panel is closed first, so it cannot write the value again after it has been deleted. The
    // value lies in the registry and would otherwise be found by later tests.
    void TearDown() override
    {
        LiveFrame::TearDown();
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "RecordDriver");
            RegCloseKey(key);
        }
    }
    // 0xFFFF is what comes back when the key or the value is missing. Neither test expects that
    // number, so a value that was not stored cannot pass for a drive.
    static DWORD StoredDriver()
    {
        DWORD value = 0xFFFF, size = sizeof(value);
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return value;
        RegQueryValueExA(key, "RecordDriver", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return value;
    }
};

// Drive numbers count from 0, so 25 would need 26 listed drives. The number is put in the registry
// and in the settings, because the check has to correct both.
TEST_F(LiveStartupWait, ADriveBeyondTheListIsResetAndTheMouseReleased)
{
    ASSERT_TRUE(WriteLiveNumber("RecordDriver", 25));
    g_LiveSettings.recordDriver = 25;
    Open();
    EXPECT_EQ(::GetCapture(), panel->m_hWnd) << "held while the program starts";
    // The released mouse is the sign that the timer has run. Reading the setting earlier would
    // still find 25.
    ASSERT_TRUE(PumpUntil([&] { return ::GetCapture() != panel->m_hWnd; }));
    EXPECT_EQ(g_LiveSettings.recordDriver, 0);
    EXPECT_EQ(StoredDriver(), 0u);
}

TEST_F(LiveStartupWait, ADriveInTheListStays)
{
    // The last index is the highest one that is still valid, so a comparison that is off by one
    // would reset it and fail here.
    const int last = EnumerateRecordDrives(nullptr) - 1;
    ASSERT_GE(last, 0);
    ASSERT_TRUE(WriteLiveNumber("RecordDriver", static_cast<DWORD>(last)));
    g_LiveSettings.recordDriver = last;
    Open();
    ASSERT_TRUE(PumpUntil([&] { return ::GetCapture() != panel->m_hWnd; }));
    EXPECT_EQ(g_LiveSettings.recordDriver, last);
    EXPECT_EQ(StoredDriver(), static_cast<DWORD>(last));
}

// The text has 12 characters, so 13 bytes are the least that include its zero. With 12 the zero is
// cut off, with 1024 it lies well inside, and in OPEN_MONITORX the 13th byte is an X.
// OPEN_PLAYBACK comes complete in 14 bytes but is another text.
TEST_F(LiveFrame, OpenMonitorCountsOnlyWithItsZeroWithinTheSentBytes)
{
    Open();
    // Each text lies in a buffer that continues with a zero, so a reader
    // that looks past the sent bytes would take the shorter ones.
    struct Case {
        const char* text;
        DWORD size;
        int taken;
    } cases[] = {
        {"OPEN_MONITOR", 13, 1},   {"OPEN_MONITOR", 12, 0}, {"OPEN_MONITOR", 1024, 1},
        {"OPEN_MONITORX", 13, 0}, {"OPEN_PLAYBACK", 14, 0}, {"OPEN_MONITOR", 0, 0},
    };
    int expected = 0;
    for (const Case& c : cases) {
        // The buffer is larger than the largest size sent, so the data described to the frame
        // really exists.
        std::vector<char> buffer(2048, 0);
        std::memcpy(buffer.data(), c.text, std::strlen(c.text));
        Send(COPYDATA_COMMAND, buffer.data(), c.size);
        expected += c.taken;
        EXPECT_EQ(panel->m_nOpenMonitorRequests, expected) << c.text << " in " << c.size;
    }
    // A size without data must be refused, not read: the count stays as it was and the answer is
    // 0.
    EXPECT_EQ(Send(COPYDATA_COMMAND, nullptr, 13), 0);
    EXPECT_EQ(panel->m_nOpenMonitorRequests, expected);
}

// A notice counts when it is exactly 968 bytes long and comes from another program. One byte less,
// half the size or the whole buffer of 1024 is ignored, and so is a notice that names the live
// program itself as its origin.
TEST_F(LiveFrame, SiteNoticesOfOtherProgramsAreApplied)
{
    Open();
    std::vector<uint8_t> notice(1024, 0);
    tagDVrSiteInfo oldInfo = {}, newInfo = {};
    std::strcpy(oldInfo.szName, "yard");
    newInfo = oldInfo;
    struct Case {
        uint32_t origin;
        DWORD size;
        int applied;
    } cases[] = {{kSiteOriginLive, 968, 0},   {kSiteOriginConfig, 968, 1}, {kSiteOriginPlayback, 968, 1},
                 {kSiteOriginConfig, 967, 0}, {kSiteOriginConfig, 484, 0}, {kSiteOriginPlayback, 1024, 0}};
    int expected = 0;
    for (const Case& c : cases) {
        // Origin is the one field that changes from case to case, so a difference in the count
        // comes from it or from the size.
        oldInfo.nOrigin = newInfo.nOrigin = c.origin;
        EncodeSiteChange(oldInfo, newInfo, notice.data());
        Send(COPYDATA_SITE_CHANGE, notice.data(), c.size);
        expected += c.applied;
        EXPECT_EQ(panel->m_nSiteChanges, expected) << "origin " << c.origin << " size " << c.size;
    }
}

// In full screen the region starts at 0 and is 4 larger than the client area, so it covers the
// border of 2 on each side instead of cutting it off. Going back must restore the size and the cut
// region.
TEST_F(LiveFrame, FullScreenTakesTheWholeFrameAndComesBack)
{
    Open();
    panel->Fullscreen();
    EXPECT_TRUE(g_LiveSettings.fullScreen);
    EXPECT_TRUE(frame->IsZoomed());
    CRect client;
    frame->GetClientRect(&client);
    EXPECT_EQ(RegionBox(frame->m_hWnd), CRect(0, 0, client.right + 4, client.bottom + 4));

    panel->Fullscreen();  // Esc or a second Alt+Enter
    EXPECT_FALSE(g_LiveSettings.fullScreen);
    EXPECT_FALSE(frame->IsZoomed());
    EXPECT_FALSE(panel->IsMaximized());
    CRect window;
    frame->GetWindowRect(&window);
    EXPECT_EQ(window.Size(), CSize(992, 744));
    EXPECT_EQ(RegionBox(frame->m_hWnd), CRect(2, 2, 990, 742));
}

// Full screen also zooms the frame, so the panel has to remember that the frame was maximised
// before. After two switches it is still zoomed, and the next Maximize restores it, which shows
// that the remembered state and the window agree.
TEST_F(LiveFrame, FullScreenFromAMaximisedFrameReturnsMaximised)
{
    Open();
    panel->Maximize();
    EXPECT_TRUE(frame->IsZoomed());
    panel->Fullscreen();
    panel->Fullscreen();
    EXPECT_TRUE(panel->IsMaximized());
    EXPECT_TRUE(frame->IsZoomed());
    panel->Maximize();
    EXPECT_FALSE(frame->IsZoomed());
}

// The strip that reacts ends at row 36: a double click at 37 does nothing, one at 36 maximises.
// The button's command then takes the frame back, so both ways share one state.
TEST_F(LiveFrame, ADoubleClickOnTheTopMaximises)
{
    Open();
    panel->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(400, 37));
    EXPECT_FALSE(panel->IsMaximized());
    panel->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(400, 36));
    EXPECT_TRUE(panel->IsMaximized());
    EXPECT_TRUE(frame->IsZoomed());
    panel->SendMessage(WM_COMMAND, IDC_LIVE_MAXIMIZE);
    EXPECT_FALSE(frame->IsZoomed());
}

// TrackLiveKeys keeps nothing itself. Whether Alt is down lives in the variable passed to it,
// which the lambda carries from call to call, so the order of the lines below matters.
TEST(LiveKeys, AltEnterAltOneAndEscape)
{
    using Action = CLiveApp::KeyAction;
    bool alt = false;
    auto key = [&](UINT message, WPARAM w, bool fullScreen = false) {
        MSG msg = {};
        msg.message = message;
        msg.wParam = w;
        return CLiveApp::TrackLiveKeys(msg, alt, fullScreen);
    };
    EXPECT_EQ(key(WM_SYSKEYDOWN, VK_MENU), Action::kNone);
    EXPECT_EQ(key(WM_SYSKEYDOWN, VK_RETURN), Action::kFullscreen);
    EXPECT_EQ(key(WM_SYSKEYDOWN, VK_RETURN), Action::kNone) << "the Alt press was used up";
    EXPECT_EQ(key(WM_SYSKEYDOWN, VK_MENU), Action::kNone);
    // Alt has to be pressed again first, because the Enter before it used up the earlier press.
    EXPECT_EQ(key(WM_SYSKEYDOWN, '1'), Action::kDiagnostics);
    EXPECT_EQ(key(WM_SYSKEYDOWN, VK_MENU), Action::kNone);
    EXPECT_EQ(key(WM_KEYUP, VK_MENU), Action::kNone);  // released
    // After the release an Enter is an ordinary key and does nothing.
    EXPECT_EQ(key(WM_KEYDOWN, VK_RETURN), Action::kNone);
    EXPECT_EQ(key(WM_KEYDOWN, VK_ESCAPE, false), Action::kNone) << "Esc outside full screen";
    EXPECT_EQ(key(WM_KEYDOWN, VK_ESCAPE, true), Action::kFullscreen);
    // A timer or command that happens to carry 13 is no key.
    EXPECT_EQ(key(WM_SYSKEYDOWN, VK_MENU), Action::kNone);
    EXPECT_EQ(key(WM_TIMER, VK_RETURN), Action::kNone);
    // The timer message neither acted nor used up the Alt press, so a real Enter still switches.
    EXPECT_EQ(key(WM_SYSKEYDOWN, VK_RETURN), Action::kFullscreen);
}

// Writes values under the suite's registry key and has ReadLiveSettings read them back. A test
// that writes a value under a new name must add the name to the list in TearDown, or it stays on
// the machine.
class LiveSettingsKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &m_hKey, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        for (LPCSTR name : {"Caption", "DisplayMode", "RecordType", "RecordFolder", "InstallDir", kFrameTagConstantValue})
            RegDeleteValueA(m_hKey, name);
        RegCloseKey(m_hKey);
        // The tag constant is held outside the settings structure and would keep the last test's
        // value.
        SetFrameTagConstant(kDefaultFrameTagConstant);
    }
    void Set(LPCSTR name, DWORD value)
    {
        RegSetValueExA(m_hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    void SetText(LPCSTR name, const std::string& value)
    {
        // The size of a REG_SZ value includes its ending zero, hence one more than the length.
        RegSetValueExA(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    HKEY m_hKey = nullptr;
};

// The recorders of a site stamp their frames with a tag constant of the
// site's setting: the live program takes it with its settings at start-up.
TEST_F(LiveSettingsKey, TheSettingsBringTheSitesTagConstantToTheCheck)
{
    tagLiveSettings s;
    Set(kFrameTagConstantValue, 0x1234ABCD);
    ReadLiveSettings(s);
    EXPECT_EQ(GetFrameTagConstant(), 0x1234ABCDu);
    // A second read without the value has to go back to the built-in constant, not keep the one
    // read before.
    RegDeleteValueA(m_hKey, kFrameTagConstantValue);
    ReadLiveSettings(s);
    EXPECT_EQ(GetFrameTagConstant(), kDefaultFrameTagConstant) << "without the value the built-in constant";
}

// 5 is binary 101 and sets the name and the time; 2 is binary 010 and sets the channel. The same
// structure is read twice, so the name flag of the first reading is still on after the second.
TEST_F(LiveSettingsKey, CaptionBitsOnlyTurnFlagsOn)
{
    tagLiveSettings s;
    Set("Caption", 5);
    ReadLiveSettings(s);
    EXPECT_TRUE(s.captionName);
    EXPECT_FALSE(s.captionChannel);
    EXPECT_TRUE(s.captionTime);
    EXPECT_FALSE(s.captionEvent);
    Set("Caption", 2);
    ReadLiveSettings(s);
    EXPECT_TRUE(s.captionName) << "never cleared by reading";
    EXPECT_TRUE(s.captionChannel);
}

TEST_F(LiveSettingsKey, NumbersAndFolders)
{
    tagLiveSettings s;
    Set("DisplayMode", 1);
    Set("RecordType", 1);
    SetText("InstallDir", "C:\\Velko");
    SetText("RecordFolder", std::string(200, 'r'));  // longer than its buffer: not taken
    ReadLiveSettings(s);
    EXPECT_EQ(s.displayMode, 1);
    EXPECT_EQ(s.recordType, 1);
    EXPECT_STREQ(s.installDir, "C:\\Velko");
    // A text that does not fit leaves the field as it was, here empty, and is not cut to size.
    EXPECT_STREQ(s.recordFolder, "");
}

// A window with the program's title takes the place of the running copy. The real program is then
// started, finds it, sends it the command and ends. The 13 bytes are the 12 characters and their
// zero, the least that the frame accepts.
TEST(LiveSecondStart, FrontsTheRunningCopyAndEnds)
{
    CTitledWnd running;
    ASSERT_TRUE(running.Make("Quillon"));
    ASSERT_TRUE(RunProgramToEnd("Quillon", ""));
    ASSERT_EQ(running.m_texts.size(), 1u);
    EXPECT_EQ(running.m_texts[0], "OPEN_MONITOR");
    EXPECT_EQ(running.m_sizes[0], 13u);
    // It made no window of its own.
    EXPECT_EQ(FindTopWindow("Quillon"), running.m_hWnd);
    running.DestroyWindow();
}

}  // namespace
