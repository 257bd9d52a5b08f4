/*
 * Shows the recording settings and takes edits as they are made. Drive and format choices go
 * straight into g_LiveSettings, while the cleaned folder text is kept in m_strFolder. OnInitDialog
 * sets up the controls and starts a timer, whose first tick fills the drive list; until then
 * m_nDrives is -1 and drive changes are ignored.
 */
#include "framework/Framework.h"

#include "quillon/RecordOptionsDlg.h"

#include "quillon/LiveSettings.h"
#include "quillon/RecordDrives.h"
#include "quillon/RecordName.h"

namespace {

constexpr UINT_PTR kFillTimer = 291;
constexpr UINT kFillDelayMs = 100;

}  // namespace

BEGIN_MESSAGE_MAP(CRecordOptionsDlg, CDialog)
    ON_WM_TIMER()
    ON_CBN_SELCHANGE(IDC_OPT_DRIVES, OnDriveChange)
    ON_BN_CLICKED(IDC_OPT_DV4, OnDv4)
    ON_BN_CLICKED(IDC_OPT_AVI, OnAvi)
    ON_EN_CHANGE(IDC_OPT_FOLDER, OnFolderChange)
END_MESSAGE_MAP()

CRecordOptionsDlg::CRecordOptionsDlg(CWnd* parent) : CDialog(IDD, parent)
{
    m_nAvi = g_LiveSettings.recordType ? 0 : -1;
    m_nDv4 = g_LiveSettings.recordType ? -1 : 0;
    m_strFolder = g_LiveSettings.recordFolder;
}

BOOL CRecordOptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // EnumerateRecordDrives skips a combo box without a window handle, so this must come before
    // the timer fires.
    m_drives.Attach(GetDlgItem(IDC_OPT_DRIVES)->GetSafeHwnd());
    CheckDlgButton(IDC_OPT_DV4, m_nDv4 == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_AVI, m_nAvi == 0 ? BST_CHECKED : BST_UNCHECKED);
    // Setting the text sends EN_CHANGE before the call returns; the flag keeps OnFolderChange from
    // treating it as typing.
    m_bSettingFolder = true;
    SetDlgItemText(IDC_OPT_FOLDER, m_strFolder);
    m_bSettingFolder = false;
    // Listing the drives can take a while: after the page shows, with the
    // wait cursor.
    SetCapture();
    m_hOldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    SetTimer(kFillTimer, kFillDelayMs, nullptr);
    return TRUE;
}

void CRecordOptionsDlg::OnTimer(UINT_PTR id)
{
    if (id != kFillTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Makes the timer one-shot, so the list is not rebuilt on every tick.
    KillTimer(kFillTimer);
    m_drives.ResetContent();
    m_nDrives = EnumerateRecordDrives(&m_drives);
    // SetCurSel sends no selection-change message, so the saved setting is not rewritten here.
    m_drives.SetCurSel(g_LiveSettings.recordDriver);
    ::SetCursor(m_hOldCursor ? m_hOldCursor : ::LoadCursor(nullptr, IDC_ARROW));
    // Another window may have taken the capture meanwhile; only our own is released.
    if (GetCapture() == this)
        ReleaseCapture();
}

void CRecordOptionsDlg::OnDriveChange()
{
    // Not while the list is being filled, nor without a choice.
    if (m_nDrives < 0 || m_drives.GetCurSel() < 0)
        return;
    // The value is a list position, the same index that g_RecordDriveLetters uses, not a drive
    // letter.
    g_LiveSettings.recordDriver = m_drives.GetCurSel();
}

void CRecordOptionsDlg::OnDv4()
{
    m_nDv4 = 0;
    m_nAvi = -1;
    g_LiveSettings.recordType = 0;
}

void CRecordOptionsDlg::OnAvi()
{
    m_nDv4 = -1;
    m_nAvi = 0;
    g_LiveSettings.recordType = 1;
}

void CRecordOptionsDlg::OnFolderChange()
{
    if (m_bSettingFolder)
        return;
    CString typed;
    GetDlgItemText(IDC_OPT_FOLDER, typed);
    const std::string kept = RecordFolderText(static_cast<LPCSTR>(typed));
    m_strFolder = kept.c_str();
    // Text that is already clean is not written back, which leaves the caret where the user is
    // typing. A rewrite resets the caret, so it is then put at the end.
    if (kept != static_cast<LPCSTR>(typed)) {
        // Putting the text back changes the edit again: that change is ours.
        m_bSettingFolder = true;
        SetDlgItemText(IDC_OPT_FOLDER, m_strFolder);
        if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(IDC_OPT_FOLDER)))
            edit->SetSel(m_strFolder.GetLength(), m_strFolder.GetLength());
        m_bSettingFolder = false;
    }
}
