// The Options dialog in a real window: the pages change the settings at
// once, OK stores them in the registry (and says so when it cannot),
// Cancel puts them back, the folder text keeps its form and the drive list
// shows the fixed drives.
#include "framework/Framework.h"

#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/FormatSettings.h"
#include "quillon/LiveSettings.h"
#include "quillon/OptionsDlg.h"
#include "quillon/RecordDrives.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <cstring>
#include <string>

namespace {

constexpr DWORD kGuardMs = 10000;  // a bound for a hang, not a speed check

// Replaces the two points where the dialog meets the outside world. A test decides whether the
// store succeeds, and a failed store is counted instead of running the base class's ShowNotSaved,
// which would otherwise act in the middle of an unattended test.
class CTestOptions : public COptionsDlg {
public:
    bool writeFails = false;
    int notSaved = 0;
    // While writeFails is set the base class is not called at all, so the registry keeps exactly
    // what it held before OK.
    bool WriteSettings() override { return !writeFails && COptionsDlg::WriteSettings(); }

protected:
    void ShowNotSaved() override { ++notSaved; }
};

// Gives 0xFFFFFFFF when the key or the value is missing. The tests read that number as "never
// written", so a stored 0 can be told from no value at all.
DWORD ReadNumber(const char* name)
{
    DWORD value = 0xFFFFFFFF, size = sizeof value;
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        ::RegCloseKey(key);
    }
    return value;
}

// The buffer starts zeroed, so a missing value reads as an empty string. The size is the byte
// count the registry reports, which may be more than the text's length; if the key cannot be
// opened it stays at 512.
std::string ReadText(const char* name, DWORD* size = nullptr)
{
    char value[512] = {};
    DWORD bytes = sizeof value;
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
        ::RegCloseKey(key);
    }
    if (size)
        *size = bytes;
    return value;
}

// Runs the dialog modeless below a small host window, so that a test can send it messages and look
// at the result between them. Settings, formats and registry values are global, which is why both
// SetUp and TearDown reset them.
class OptionsDialog : public ::testing::Test {
protected:
    // The values the dialog writes, gone before and after each test: the
    // prefix's registry is every test program's.
    static void DeleteValues()
    {
        HKEY key;
        // Creating opens the key if it is already there. Deleting a value that does not exist
        // merely returns an error, which is ignored, so this works on a fresh registry too.
        if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr) != ERROR_SUCCESS)
            return;
        for (const char* name : {"DisplayMode", "RecordDriver", "RecordType", "DateFormat", "TimeFormat", "Caption",
                                 "RecordFolder"})
            ::RegDeleteValueA(key, name);
        ::RegCloseKey(key);
    }
    void SetUp() override
    {
        // The globals must have their defaults before the dialog is created, because it takes its
        // snapshot of them then.
        g_LiveSettings = tagLiveSettings();
        SetDateTimeFormats(0, 0);
        DeleteValues();
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
        // The host is visible because a child window counts as visible only when its parents are.
        // A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(host.CreateEx(0, cls, "options host", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr));
        ASSERT_TRUE(dialog.Create(COptionsDlg::IDD, &host));
        dialog.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // A test may have destroyed the dialog itself, and its handle is null then. The dialog
        // goes before the host it was created on.
        if (dialog.m_hWnd)
            dialog.DestroyWindow();
        host.DestroyWindow();
        g_LiveSettings = tagLiveSettings();
        SetDateTimeFormats(0, 0);
        DeleteValues();
    }
    // Sends the page the message a clicked button would send to its parent. The button itself is
    // not pressed, so a check mark seen afterwards was set by the page's handler.
    static void Click(CWnd* page, UINT id)
    {
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(id)->GetSafeHwnd()));
    }
    bool Checked(CWnd* page, UINT id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }
    void TypeFolder(const char* text)
    {
        CWnd* edit = dialog.RecordPage()->GetDlgItem(IDC_OPT_FOLDER);
        ::SetWindowTextA(edit->m_hWnd, text);  // the edit tells its page with EN_CHANGE
    }
    std::string FolderShown()
    {
        char text[256] = {};
        ::GetWindowTextA(dialog.RecordPage()->GetDlgItem(IDC_OPT_FOLDER)->m_hWnd, text, sizeof text);
        return text;
    }

    CWnd host;
    CTestOptions dialog;
};

// Caption keeps one bit for each of the four flags, so all of them together give 1 + 2 + 4 + 8 =
// 15.
TEST_F(OptionsDialog, SelectAllAndOkWriteCaptionFifteen)
{
    CDisplayOptionsDlg* page = dialog.DisplayPage();
    ASSERT_TRUE(page && page->IsWindowVisible());
    EXPECT_FALSE(dialog.RecordPage()->IsWindowVisible());
    Click(page, IDC_OPT_SELECT_ALL);
    EXPECT_TRUE(g_LiveSettings.captionName && g_LiveSettings.captionChannel && g_LiveSettings.captionTime &&
                g_LiveSettings.captionEvent);
    for (UINT id = IDC_OPT_CAPTION_NAME; id <= IDC_OPT_CAPTION_EVENT; ++id)
        EXPECT_TRUE(Checked(page, id)) << id;
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible()) << "OK ends the dialog";
    EXPECT_EQ(ReadNumber("Caption"), 15u);
    // A zero here still proves a write, since a value that was not stored would read as
    // 0xFFFFFFFF.
    EXPECT_EQ(ReadNumber("DisplayMode"), 0u);
    EXPECT_EQ(ReadNumber("RecordType"), 0u);
    DWORD size = 0;
    ReadText("RecordFolder", &size);
    // The length is checked rather than the text: the folder value is expected to take 128 bytes
    // in the registry.
    EXPECT_EQ(size, 128u);
}

TEST_F(OptionsDialog, EachCaptionBoxTurnsItsFlagAtOnce)
{
    CDisplayOptionsDlg* page = dialog.DisplayPage();
    const struct {
        UINT id;
        // A pointer to member lets one loop pair each check box with the flag it must change.
        bool tagLiveSettings::*flag;
    } boxes[] = {{IDC_OPT_CAPTION_NAME, &tagLiveSettings::captionName},
                 {IDC_OPT_CAPTION_CHANNEL, &tagLiveSettings::captionChannel},
                 {IDC_OPT_CAPTION_TIME, &tagLiveSettings::captionTime},
                 {IDC_OPT_CAPTION_EVENT, &tagLiveSettings::captionEvent}};
    // Each box is clicked on and off again, so all four flags are clear after the loop. The two
    // clicks that follow leave only time and event, which are stored as 4 + 8 = 12.
    for (const auto& b : boxes) {
        Click(page, b.id);
        EXPECT_TRUE(g_LiveSettings.*b.flag) << b.id;
        EXPECT_TRUE(Checked(page, b.id)) << b.id;
        Click(page, b.id);
        EXPECT_FALSE(g_LiveSettings.*b.flag) << b.id;
    }
    Click(page, IDC_OPT_CAPTION_TIME);
    Click(page, IDC_OPT_CAPTION_EVENT);
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(ReadNumber("Caption"), 12u);
}

// The same dialog gets OK twice, first with a failing store and then with a working one. This
// shows that the failure loses neither the window nor the choices: the second OK still stores 15.
TEST_F(OptionsDialog, AnOkThatCannotStoreTheOptionsSaysSoAndStaysOpen)
{
    Click(dialog.DisplayPage(), IDC_OPT_SELECT_ALL);
    dialog.writeFails = true;
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(dialog.notSaved, 1);
    EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog stays for Cancel or another try";
    EXPECT_TRUE(g_LiveSettings.captionEvent) << "the options stay in force";
    EXPECT_EQ(ReadNumber("Caption"), 0xFFFFFFFFu);
    dialog.writeFails = false;
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ(ReadNumber("Caption"), 15u);
}

TEST_F(OptionsDialog, CancelPutsBackWhatThePagesChanged)
{
    // The dialog takes its snapshot when it is made: one made now.
    dialog.DestroyWindow();
    g_LiveSettings.captionName = true;
    std::strcpy(g_LiveSettings.recordFolder, "\\before");
    CTestOptions options;
    ASSERT_TRUE(options.Create(COptionsDlg::IDD, &host));
    Click(options.DisplayPage(), IDC_OPT_UNSELECT_ALL);
    // The flag was set before the dialog was made, so the page has changed a live setting that
    // Cancel must later bring back.
    EXPECT_FALSE(g_LiveSettings.captionName);
    Click(options.DisplayPage(), IDC_OPT_DIRECTX);
    EXPECT_EQ(g_LiveSettings.displayMode, 1);
    options.SelectTab(1);
    Click(options.RecordPage(), IDC_OPT_AVI);
    EXPECT_EQ(g_LiveSettings.recordType, 1);
    ::SetWindowTextA(options.RecordPage()->GetDlgItem(IDC_OPT_FOLDER)->m_hWnd, "\\after");
    CListBox* dates = static_cast<CListBox*>(options.DisplayPage()->GetDlgItem(IDC_OPT_DATE_FORMATS));
    // Selecting from code sends no LBN_SELCHANGE, so the notification is sent by hand; without it
    // the page would not learn of the choice.
    dates->SetCurSel(3);
    options.DisplayPage()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPT_DATE_FORMATS, LBN_SELCHANGE),
                                       reinterpret_cast<LPARAM>(dates->m_hWnd));
    EXPECT_EQ(CurrentDateFormat(), 3);
    options.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_FALSE(options.IsWindowVisible());
    EXPECT_EQ(g_LiveSettings.displayMode, 0);
    EXPECT_EQ(g_LiveSettings.recordType, 0);
    EXPECT_TRUE(g_LiveSettings.captionName);
    // This flag was clear in the snapshot: Cancel restores each flag's own value and does not
    // simply turn the captions on.
    EXPECT_FALSE(g_LiveSettings.captionTime);
    EXPECT_EQ(CurrentDateFormat(), 0);
    EXPECT_STREQ(g_LiveSettings.recordFolder, "\\before");
    EXPECT_EQ(ReadNumber("DisplayMode"), 0xFFFFFFFFu) << "Cancel stores nothing";
    // Cancel only hid this dialog. It is a local that TearDown does not know, so its window is
    // destroyed here, before the object and the host go.
    options.DestroyWindow();
}

// The text is read back right after it is set, so the page must correct it while handling the
// change, not later at OK.
TEST_F(OptionsDialog, TheFolderTextKeepsItsFormWhileTyped)
{
    dialog.SelectTab(1);
    EXPECT_TRUE(dialog.RecordPage()->IsWindowVisible());
    EXPECT_FALSE(dialog.DisplayPage()->IsWindowVisible());
    TypeFolder("C:\\video");
    EXPECT_EQ(FolderShown(), "\\video");
    TypeFolder("  \\a/b  ");
    EXPECT_EQ(FolderShown(), "\\ab");
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_STREQ(g_LiveSettings.recordFolder, "\\ab");
    EXPECT_EQ(ReadText("RecordFolder"), "\\ab");
}

TEST_F(OptionsDialog, TheDriveListShowsTheFixedDrivesAndChoosesTheRecordingDrive)
{
    dialog.SelectTab(1);
    CRecordOptionsDlg* page = dialog.RecordPage();
    // m_nDrives is negative until the list has been filled. Messages are pumped meanwhile, so the
    // window can go on working during the wait.
    ASSERT_TRUE(PumpUntil([&] { return page->m_nDrives >= 0; }, kGuardMs));
    ASSERT_GE(page->m_nDrives, 1);
    EXPECT_EQ(page->m_drives.GetCount(), page->m_nDrives);
    EXPECT_EQ(page->m_drives.GetCurSel(), 0);
    CString first;
    page->m_drives.GetLBText(0, first);
    char letter = 0;
    double gigabytes = 0;
    // Two conversions must succeed, the drive letter and the number. The leading blank in the
    // pattern accepts any white space, or none, before the letter.
    ASSERT_EQ(std::sscanf(first, " %c:\\ Free Space : %lf  GB", &letter, &gigabytes), 2) << static_cast<LPCSTR>(first);
    EXPECT_EQ(letter, g_RecordDriveLetters[0]);
    // A machine with a single fixed drive has no second entry to choose, so this part runs only
    // where there is one.
    if (page->m_nDrives > 1) {
        page->m_drives.SetCurSel(1);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPT_DRIVES, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(page->m_drives.m_hWnd));
        EXPECT_EQ(g_LiveSettings.recordDriver, 1);
    }
    EXPECT_NE(GetCapture(), page->m_hWnd) << "the mouse is free once the list is filled";
}

TEST_F(OptionsDialog, TheFormatListsShowTheChosenFormats)
{
    CListBox* dates = static_cast<CListBox*>(dialog.DisplayPage()->GetDlgItem(IDC_OPT_DATE_FORMATS));
    CListBox* times = static_cast<CListBox*>(dialog.DisplayPage()->GetDlgItem(IDC_OPT_TIME_FORMATS));
    EXPECT_EQ(dates->GetCount(), 12) << "the twelve formats that are not empty";
    EXPECT_EQ(times->GetCount(), 6);
    CString sample;
    dates->GetText(3, sample);  // "%Y-%m-%d"
    // Four digits, a hyphen, two digits, a hyphen and two digits make 10 characters, with the
    // hyphens at positions 4 and 7.
    ASSERT_EQ(sample.GetLength(), 10) << static_cast<LPCSTR>(sample);
    EXPECT_EQ(sample[4], '-');
    EXPECT_EQ(sample[7], '-');
    times->GetText(1, sample);  // " %I:%M:%S %p"
    EXPECT_TRUE(sample.Right(2) == "AM" || sample.Right(2) == "PM") << static_cast<LPCSTR>(sample);
    // SetUp chose format 0 for both lists before the dialog was created.
    EXPECT_EQ(dates->GetCurSel(), 0);
    times->SetCurSel(1);
    dialog.DisplayPage()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPT_TIME_FORMATS, LBN_SELCHANGE),
                                      reinterpret_cast<LPARAM>(times->m_hWnd));
    EXPECT_EQ(CurrentTimeFormat(), 1);
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(ReadNumber("TimeFormat"), 1u);
}

}  // namespace
