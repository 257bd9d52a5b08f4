/*
 * Carries three list selections between the page and the recorder. ReadSettings fetches the
 * playback byte and then the disk-mode pair, keeps the raw bytes in the Read members and shows
 * them through ShowMembers. WriteSettings sends them in the same order and falls back to a kept
 * byte where a list has no selection. The warning level has no index member: it is set in and read
 * from its list control directly, while the hidden edit and spin only serve the data exchange.
 */
#include "framework/Framework.h"

#include "tessaly/pages/Page10HddDvrVelko.h"

IMPLEMENT_DYNAMIC(CPage10HddDvrVelko, CSettingsPage)

CPage10HddDvrVelko::CPage10HddDvrVelko() : CSettingsPage(IDD) {}

CPage10HddDvrVelko::~CPage10HddDvrVelko() = default;

namespace {

// An index beyond the list clears the selection (the list would keep the
// one it had).
void SelectOrClear(HWND combo, int index)
{
    if (!combo)
        return;
    // With three entries, index 2 is selected, while 3 fails the count test and is sent as -1. A
    // failed count comes back as -1, so it also clears.
    const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index >= 0 && index < count ? index : -1), 0);
}

}  // namespace

void CPage10HddDvrVelko::DoDataExchange(CDataExchange* pDX)
{
    CSettingsPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DISK_FULL_WARNING_SPIN, m_warningSpin);
    DDX_Control(pDX, IDC_DISK_FULL_WARNING, m_warningList);
    DDX_CBIndex(pDX, IDC_DISK_BLOCK_DAYS, m_nBlockIndex);
    DDX_CBIndex(pDX, IDC_DISK_RECORD_MODE, m_nRecordMode);
    DDX_Text(pDX, IDC_DISK_FULL_WARNING_EDIT, m_nWarningValue);
    // The check has to follow the DDX_Text of the same field directly. On saving, a value outside
    // the range makes the exchange fail.
    DDV_MinMaxInt(pDX, m_nWarningValue, 5, 95);
}

BOOL CPage10HddDvrVelko::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    CFilling filling(this);
    // Client pixels, not dialog units, so the layout does not follow the dialog font. The hidden
    // edit and the visible warning list share the corner 195, 65.
    struct {
        int id;
        int x, y, cx, cy;
    } places[] = {
        {IDC_DISK_SETUP_GROUP, 14, 16, 518, 85},        {IDC_DISK_RECORD_MODE_LABEL, 26, 40, 150, 13},
        {IDC_DISK_RECORD_MODE, 195, 36, 113, 20},       {IDC_DISK_FULL_WARNING_LABEL, 26, 68, 169, 13},
        {IDC_DISK_FULL_WARNING, 195, 65, 113, 20},      {IDC_DISK_FULL_WARNING_EDIT, 195, 65, 100, 23},
        {IDC_DISK_FULL_WARNING_SPIN, 292, 65, 18, 24},  {IDC_DISK_BLOCK_GROUP, 14, 110, 518, 55},
        {IDC_DISK_BLOCK_DAYS_LABEL, 26, 135, 150, 13},  {IDC_DISK_BLOCK_DAYS, 195, 131, 113, 20},
    };
    for (const auto& p : places)
        if (HWND control = ::GetDlgItem(m_hWnd, p.id))
            ::MoveWindow(control, p.x, p.y, p.cx, p.cy, FALSE);
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_DISK_FULL_WARNING_EDIT))
        ::ShowWindow(edit, SW_HIDE);
    if (m_warningSpin.IsWindow()) {
        m_warningSpin.ShowWindow(SW_HIDE);
        m_warningSpin.SetBuddy(GetDlgItem(IDC_DISK_FULL_WARNING_EDIT));
        m_warningSpin.SetRange32(5, 95);
        // From the first moment an arrow is held (0 seconds) each step counts 5.
        UDACCEL accel = {0, 5};
        m_warningSpin.SetAccel(1, &accel);
    }
    if (m_warningList.IsWindow()) {
        m_warningList.ShowWindow(SW_SHOW);
        m_warningList.SetCurSel(0);
    }
    return TRUE;
}

bool CPage10HddDvrVelko::ReadSettings()
{
    if (!Get(REQ_GET_BLOCK_PLAYBACK))
        return false;
    m_nBlockRead = m_pReply->parm.byte;
    m_nBlockIndex = m_nBlockRead;
    if (!Get(REQ_GET_DISK_MODE)) {
        // The values read before the failure are shown.
        ShowMembers();
        return false;
    }
    m_nRecordModeRead = m_pReply->parm.diskMode.recordMode;
    m_nWarningRead = m_pReply->parm.diskMode.fullWarning;
    m_nRecordMode = m_nRecordModeRead;
    ShowMembers();
    // ShowMembers does not cover this list, so its byte is applied here: 3 selects the fourth
    // entry, 20 per cent.
    if (m_warningList.IsWindow())
        SelectOrClear(m_warningList.m_hWnd, m_nWarningRead);
    return true;
}

void CPage10HddDvrVelko::ShowMembers()
{
    RefreshControls();
    // The exchange leaves a list's old selection for an index beyond it.
    SelectOrClear(::GetDlgItem(m_hWnd, IDC_DISK_BLOCK_DAYS), m_nBlockIndex);
    SelectOrClear(::GetDlgItem(m_hWnd, IDC_DISK_RECORD_MODE), m_nRecordMode);
}

bool CPage10HddDvrVelko::WriteSettings()
{
    // A list left without a selection sends back what the recorder reported.
    const uint8_t block = m_nBlockIndex >= 0 ? static_cast<uint8_t>(m_nBlockIndex) : m_nBlockRead;
    Request(REQ_SET_BLOCK_PLAYBACK, 1).parm.byte = block;
    if (!Send())
        return false;
    // Without a window or a selection this is -1, and the byte read last is sent instead.
    const int warning = m_warningList.IsWindow() ? m_warningList.GetCurSel() : -1;
    tagCfgRequest& req = Request(REQ_SET_DISK_MODE, 2);
    req.parm.diskMode.recordMode = m_nRecordMode >= 0 ? static_cast<uint8_t>(m_nRecordMode) : m_nRecordModeRead;
    req.parm.diskMode.fullWarning = warning >= 0 ? static_cast<uint8_t>(warning) : m_nWarningRead;
    return Send();
}

void CPage10HddDvrVelko::OnLeaving()
{
    RefreshControls();
}
