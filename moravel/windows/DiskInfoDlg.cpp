/*
 * Shows the global recorder status as a text and a usage bar on a skinned panel. UpdateHddStatus
 * and SetActive compare the calling thread with the window's: on the same thread they change the
 * controls directly, otherwise they post WM_DISKINFO_CALL and OnPanelCall does the work on the
 * panel's thread. A status crosses over in pendingStatus under pendingLock, while the active flag
 * travels in the message itself.
 */
#include "framework/Framework.h"

#include "moravel/windows/DiskInfoDlg.h"

#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/PlaybackApp.h"
#include "resources/moravel/MoravelRes.h"

#include <cstdio>

// This value stays in use when the unit string is missing or empty.
char g_UnitChar = 'B';

namespace {
constexpr UINT WM_DISKINFO_CALL = WM_APP + 0x124;
enum PanelCall : WPARAM { kCallStatus, kCallActive };
}  // namespace

BEGIN_MESSAGE_MAP(CDiskInfoDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_DISKINFO_CALL, OnPanelCall)
END_MESSAGE_MAP()

CDiskInfoDlg::CDiskInfoDlg() : CDialog(IDD_DISK_INFO) {}

CDiskInfoDlg::~CDiskInfoDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDiskInfoDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_DISK_INFO, parent);
}

std::string CDiskInfoDlg::SizeText(uint32_t kb, char unit)
{
    char text[48];
    if (kb < 1024) {
        std::snprintf(text, sizeof(text), "%uK%c", kb, unit);
    } else {
        // 1536 KB becomes "1.50MB" with unit 'B'; 2097152 KB is 2048 MB and so becomes "2.00GB".
        const double mb = kb / 1024.0;
        if (mb < 1024)
            std::snprintf(text, sizeof(text), "%.2fM%c", mb, unit);
        else
            std::snprintf(text, sizeof(text), "%.2fG%c", mb / 1024, unit);
    }
    return text;
}

int CDiskInfoDlg::UsagePercent(uint32_t sizeKb, uint32_t freeKb)
{
    // A recorder that reports no disk size would divide by zero.
    if (sizeKb == 0)
        return 0;
    const double s = sizeKb / 1024.0;
    const double f = freeKb / 1024.0;
    // 102 KB free is 0.0996 MB and counts as full; 103 KB is just over the limit.
    if (f < 0.1)
        return 100;
    // 1000000 KB with 250000 KB free gives 75. The cast drops the fraction, so 99.9 shows as 99.
    double p = (s - f) / s * 100;
    if (p < 1)
        p = 1;
    return static_cast<int>(p);
}

CString CDiskInfoDlg::StatusText(const tagDvrStatus& status, bool diagnostics)
{
    char earliest[kDvrTimeTextSize], latest[kDvrTimeTextSize];
    FormatDvrTime(earliest, status.firstTime);
    FormatDvrTime(latest, status.lastTime);
    // A translated format must keep four %s in this order, since the arguments below are all plain
    // strings.
    const CString format =
        AfxLoadFormat(IDS_DISK_STATUS, "HDD Size\t: %s\nFree Space\t: %s\nEarliest\t: %s\nLatest\t: %s");
    CString text;
    text.Format(format, SizeText(status.diskSize, g_UnitChar).c_str(), SizeText(status.freeSpace, g_UnitChar).c_str(),
                earliest, latest);
    if (diagnostics) {
        char nfs[kDvrTimeTextSize];
        FormatDvrTime(nfs, status.nfsTime);
        text.AppendFormat("\nN.F.S\t: %s", nfs);
    }
    return text;
}

BOOL CDiskInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    infoLabel.SubclassDlgItem(IDC_DISK_LABEL, this);
    infoLabel.SetBitmaps(IDB_DISK_LABEL_ACTIVE, IDB_DISK_LABEL_INACTIVE);
    usageBar.SubclassDlgItem(IDC_DISK_BAR, this);
    usageBar.SetRange(0, 100);
    usageBar.SetPos(0);
    usageBar.MoveWindow(2, 28, 182, 18);
    infoLabel.MoveWindow(0, 52, 186, 80);
    usageBar.SetShowText(FALSE);
    usageBar.SetBarColor(kBarColour);
    usageBar.SetTextColor(kBarColour);
    usageBar.SetShowText(TRUE);
    CString unit;
    if (unit.LoadString(IDS_UNIT_BYTES) && unit.GetLength() > 0)
        g_UnitChar = unit[0];
    // active starts at 0, so this call gets past the equality check in ApplyActive and enables the
    // bar.
    SetActive(1);
    return TRUE;
}

BOOL CDiskInfoDlg::OnEraseBkgnd(CDC* pDC)
{
    CDibBitmap panel, title;
    // Both bitmaps are loaded again at each erase, and the title is drawn over the background.
    if (panel.LoadResource(IDB_DISK_BACKGROUND))
        panel.Draw(pDC, 0, 0);
    if (title.LoadResource(IDB_DISK_TITLE))
        title.Draw(pDC, 2, 11);
    return TRUE;
}

bool CDiskInfoDlg::OnOwnThread() const
{
    return ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

void CDiskInfoDlg::UpdateHddStatus()
{
    if (!m_hWnd)
        return;
    if (OnOwnThread()) {
        ShowStatus(g_DvrStatus);
        return;
    }
    {
        // A later call overwrites pendingStatus, so two waiting messages would both show the
        // newest status.
        std::lock_guard<std::mutex> hold(pendingLock);
        pendingStatus = g_DvrStatus;
    }
    PostMessage(WM_DISKINFO_CALL, kCallStatus, 0);
}

void CDiskInfoDlg::ShowStatus(const tagDvrStatus& status)
{
    infoLabel.SetText(StatusText(status, g_bDiagnostics));
    usageBar.SetPos(UsagePercent(status.diskSize, status.freeSpace));
}

void CDiskInfoDlg::SetActive(int on)
{
    if (!m_hWnd)
        return;
    if (OnOwnThread())
        ApplyActive(on);
    else
        PostMessage(WM_DISKINFO_CALL, kCallActive, on);
}

void CDiskInfoDlg::ApplyActive(int on)
{
    if (on == active)
        return;
    active = on;
    infoLabel.SetActive(on);
    usageBar.EnableWindow(on != 0);
    // Switching off empties the text and the bar; switching on leaves them so until the next
    // status arrives.
    if (!on) {
        infoLabel.SetText(CString());
        usageBar.SetPos(0);
    }
}

LRESULT CDiskInfoDlg::OnPanelCall(WPARAM call, LPARAM value)
{
    if (call == kCallStatus) {
        // The status is copied out so that the lock is not held while the controls are updated.
        tagDvrStatus status;
        {
            std::lock_guard<std::mutex> hold(pendingLock);
            status = pendingStatus;
        }
        ShowStatus(status);
    } else if (call == kCallActive) {
        ApplyActive(static_cast<int>(value));
    }
    return 0;
}
