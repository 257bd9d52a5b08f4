/*
 * Keeps the live program's options dialog and its undo copy. The constructor copies the settings
 * before the pages exist, because the pages then write straight into g_LiveSettings and the date
 * and time formats. OnOK adds the record folder from its page and passes the result to
 * WriteSettings; OnCancel writes the copy back. Both end the dialog themselves, but a failed save
 * leaves it open with the copy intact, so Cancel can still undo.
 */
#include "framework/Framework.h"

#include "quillon/OptionsDlg.h"

#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/FormatSettings.h"
#include "moravel/windows/ProcessTexts.h"
#include "quillon/LiveMainWnd.h"
#include "quillon/LiveSettings.h"
#include "quillon/MultiViewDlg.h"

#include <cstring>

namespace {

constexpr UINT IDC_OPT_TABS = 1054;
constexpr UINT IDS_TAB_RECORDING = 61124;  // "Instant Recording"
constexpr UINT IDS_TAB_DISPLAY = 61125;    // "Display"
constexpr int kDisplayPageBottomGap = 10;
constexpr int kRecordPageTopGap = 45;
// Both the size of the registry value and the most characters OnOK copies from the page.
constexpr DWORD kFolderValueSize = 128;

CString LoadText(UINT id, LPCSTR fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}

bool WriteNumber(HKEY key, LPCSTR name, DWORD value)
{
    return ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

}  // namespace

// Does nothing before the main panel and its view exist, and skips channel windows that are not
// created yet.
void ApplyDisplayMode()
{
    if (!g_pMainPanel || !g_pMainPanel->View())
        return;
    for (int i = 0; i < kChannelWindows; ++i)
        if (CChannelViewDlg* window = g_pMainPanel->View()->Window(i))
            if (window->m_hWnd)
                window->RecreateDisplay();
}

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_OPT_TABS, OnTabChange)
END_MESSAGE_MAP()

COptionsDlg::COptionsDlg(CWnd* parent) : CDialog(IDD, parent)
{
    m_bCaptionName = g_LiveSettings.captionName;
    m_bCaptionChannel = g_LiveSettings.captionChannel;
    m_bCaptionTime = g_LiveSettings.captionTime;
    m_bCaptionEvent = g_LiveSettings.captionEvent;
    m_nDateFormat = CurrentDateFormat();
    m_nTimeFormat = CurrentTimeFormat();
    m_nRecordDriver = g_LiveSettings.recordDriver;
    m_nRecordType = g_LiveSettings.recordType;
    m_nDisplayMode = g_LiveSettings.displayMode;
    // Reads 129 bytes, room for 128 characters and a zero, so the array in g_LiveSettings must be
    // at least that long.
    std::memcpy(m_szRecordFolder, g_LiveSettings.recordFolder, sizeof m_szRecordFolder);
}

COptionsDlg::~COptionsDlg() = default;

BOOL COptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tab.Attach(GetDlgItem(IDC_OPT_TABS)->GetSafeHwnd());
    m_tab.InsertItem(0, LoadText(IDS_TAB_DISPLAY, "Display"));
    m_tab.InsertItem(1, LoadText(IDS_TAB_RECORDING, "Instant Recording"));
    // Tab 0 is Display and tab 1 is Instant Recording; SelectTab relies on this order.
    m_pDisplay.reset(new CDisplayOptionsDlg(this));
    m_pRecord.reset(new CRecordOptionsDlg(this));
    m_pDisplay->Create(CDisplayOptionsDlg::IDD, this);
    m_pRecord->Create(CRecordOptionsDlg::IDD, this);
    // Each page keeps its size, centred across the tab control.
    CRect tabs;
    m_tab.GetWindowRect(&tabs);
    // The pages are placed in the dialog's client coordinates, so the tab rectangle is converted;
    // of the page rectangles only width and height are used. With tabs 400 wide from x = 10 and a
    // page 360 wide, the page starts at 10 + 20 = 30.
    ScreenToClient(&tabs);
    CRect page;
    m_pDisplay->GetWindowRect(&page);
    m_pDisplay->SetWindowPos(nullptr, tabs.left + (tabs.Width() - page.Width()) / 2,
                             tabs.bottom - kDisplayPageBottomGap - page.Height(), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER);
    m_pRecord->GetWindowRect(&page);
    m_pRecord->SetWindowPos(nullptr, tabs.left + (tabs.Width() - page.Width()) / 2, tabs.top + kRecordPageTopGap, 0,
                            0, SWP_NOSIZE | SWP_NOZORDER);
    SelectTab(0);
    return TRUE;
}

void COptionsDlg::SelectTab(int tab)
{
    m_nTab = tab;
    // Setting the selection from code sends no TCN_SELCHANGE, so this does not come back through
    // OnTabChange.
    if (m_tab.m_hWnd && m_tab.GetCurSel() != tab)
        m_tab.SetCurSel(tab);
    if (m_pDisplay && m_pDisplay->m_hWnd)
        m_pDisplay->ShowWindow(tab == 0 ? SW_SHOW : SW_HIDE);
    if (m_pRecord && m_pRecord->m_hWnd)
        m_pRecord->ShowWindow(tab == 1 ? SW_SHOW : SW_HIDE);
}

void COptionsDlg::OnTabChange(NMHDR*, LRESULT* result)
{
    SelectTab(m_tab.GetCurSel() == 1 ? 1 : 0);
    if (result)
        *result = 0;
}

bool COptionsDlg::WriteSettings()
{
    // The key is opened, not created: a missing key, or an account without full access to it,
    // gives false.
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    // One bit for each caption part: name and time on, the others off, gives 1 + 4 = 5.
    const DWORD caption = (g_LiveSettings.captionName ? 1 : 0) | (g_LiveSettings.captionChannel ? 2 : 0) |
                          (g_LiveSettings.captionTime ? 4 : 0) | (g_LiveSettings.captionEvent ? 8 : 0);
    // The chain stops at the first failure; values written before it stay in the registry.
    bool ok = WriteNumber(key, "DisplayMode", static_cast<DWORD>(g_LiveSettings.displayMode)) &&
              WriteNumber(key, "RecordDriver", static_cast<DWORD>(g_LiveSettings.recordDriver)) &&
              WriteNumber(key, "RecordType", static_cast<DWORD>(g_LiveSettings.recordType)) &&
              WriteNumber(key, "DateFormat", static_cast<DWORD>(CurrentDateFormat())) &&
              WriteNumber(key, "TimeFormat", static_cast<DWORD>(CurrentTimeFormat())) &&
              WriteNumber(key, "Caption", caption);
    if (ok) {
        // The folder in a 128-byte value, as the other programs read it.
        char folder[kFolderValueSize] = {};
        // At most 127 characters go into the zeroed buffer, so the stored text ends in a zero.
        std::strncpy(folder, g_LiveSettings.recordFolder, sizeof folder - 1);
        ok = ::RegSetValueExA(key, "RecordFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                              kFolderValueSize) == ERROR_SUCCESS;
    }
    ::RegCloseKey(key);
    return ok;
}

void COptionsDlg::ShowNotSaved()
{
    MessageBoxA(LoadText(IDS_OPTIONS_NOT_SAVED, "The options could not be saved."), g_strProgramTitle,
                MB_ICONWARNING);
}

void COptionsDlg::OnOK()
{
    if (m_pRecord) {
        const CString folder = m_pRecord->m_strFolder;
        // The zero fill must come first: strncpy adds no terminator when the folder has 128
        // characters or more.
        std::memset(g_LiveSettings.recordFolder, 0, sizeof g_LiveSettings.recordFolder);
        std::strncpy(g_LiveSettings.recordFolder, folder, kFolderValueSize);
    }
    // The settings are in force already; the operator learns that they will
    // not outlast the program, and the dialog stays for another try or
    // Cancel.
    if (!WriteSettings()) {
        ShowNotSaved();
        return;
    }
    EndDialog(IDOK);
}

void COptionsDlg::OnCancel()
{
    g_LiveSettings.captionName = m_bCaptionName;
    g_LiveSettings.captionChannel = m_bCaptionChannel;
    g_LiveSettings.captionTime = m_bCaptionTime;
    g_LiveSettings.captionEvent = m_bCaptionEvent;
    SetDateTimeFormats(m_nDateFormat, m_nTimeFormat);
    g_LiveSettings.recordDriver = m_nRecordDriver;
    g_LiveSettings.recordType = m_nRecordType;
    std::memcpy(g_LiveSettings.recordFolder, m_szRecordFolder, sizeof m_szRecordFolder);
    // The windows are recreated only if the mode differs, and after the old mode is back, since
    // they draw in the mode then set.
    if (g_LiveSettings.displayMode != m_nDisplayMode) {
        g_LiveSettings.displayMode = m_nDisplayMode;
        ApplyDisplayMode();
    }
    EndDialog(IDCANCEL);
}
