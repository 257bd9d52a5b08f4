/*
 * Edits four event records through one set of controls. ReadSettings fetches them into m_events;
 * ShowCamera then puts one record into the controls and CollectCamera takes it back, with
 * m_nCurrent naming the record the controls belong to. Because edits of the check box and the
 * sensitivity stay in the controls until collected, CollectCamera has to run before m_nCurrent
 * changes and before the records are sent. A motion area skips the controls: the dialog's result
 * goes straight into the record.
 */
#include "framework/Framework.h"

#include "tessaly/pages/camera/Page16Event.h"

#include "tessaly/pages/camera/MotionAreaDlg.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CPage16Event, CSettingsPage)

BEGIN_MESSAGE_MAP(CPage16Event, CSettingsPage)
    ON_BN_CLICKED(IDC_EVENT_CUSTOM_AREA, OnCustomArea)
    ON_LBN_SELCHANGE(IDC_EVENT_CAMERA_LIST, OnCameraChange)
    ON_BN_CLICKED(IDC_EVENT_INPUT_ON, OnInputAlarm)
END_MESSAGE_MAP()

CPage16Event::CPage16Event() : CSettingsPage(IDD) {}

CPage16Event::~CPage16Event() = default;

void CPage16Event::DoDataExchange(CDataExchange* pDX)
{
    CSettingsPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EVENT_CAMERA_LIST, m_cameraList);
    DDX_Check(pDX, IDC_EVENT_INPUT_ON, m_bInputAlarm);
    DDX_CBIndex(pDX, IDC_EVENT_SENSITIVITY, m_nSensitivity);
}

BOOL CPage16Event::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    CFilling filling(this);
    if (HWND area = ::GetDlgItem(m_hWnd, IDC_EVENT_CUSTOM_AREA))
        m_customAreaBtn.SubclassWindow(area);
    CString caption;
    if (m_customAreaBtn.m_hWnd)
        m_customAreaBtn.GetWindowText(caption);
    // A long translation of the button's caption moves the controls right.
    const bool wide = caption.GetLength() >= 16;
    struct Place {
        UINT id;
        int x, y, w, h;
    };
    const Place narrow[] = {{1437, 117, 37, 65, 13}, {IDC_EVENT_INPUT_ON, 239, 37, 113, 16},
                            {1591, 117, 73, 115, 13}, {IDC_EVENT_SENSITIVITY, 239, 68, 113, 20},
                            {1592, 117, 109, 115, 13}, {IDC_EVENT_CUSTOM_AREA, 239, 104, 114, 23}};
    // Against the narrow layout, the captions are 40 pixels wider and the second column moves from
    // 239 to 279 to match. A button caption of 15 characters still takes the narrow one.
    const Place broad[] = {{1437, 117, 37, 105, 13}, {IDC_EVENT_INPUT_ON, 279, 37, 113, 16},
                           {1591, 117, 73, 155, 13}, {IDC_EVENT_SENSITIVITY, 279, 68, 153, 20},
                           {1592, 117, 109, 155, 13}, {IDC_EVENT_CUSTOM_AREA, 279, 104, 154, 23}};
    const Place common[] = {{1400, 14, 14, 75, 323}, {IDC_EVENT_CAMERA_LIST, 23, 32, 57, 296}, {1362, 99, 14, 431, 323}};
    auto place = [&](const Place& p) {
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    };
    for (const Place& p : wide ? broad : narrow)
        place(p);
    for (const Place& p : common)
        place(p);
    return TRUE;
}

BOOL CPage16Event::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Choosing another camera is no edit of the page.
    if (LOWORD(wParam) == IDC_EVENT_CAMERA_LIST && HIWORD(wParam) == LBN_SELCHANGE)
        return CPropertyPage::OnCommand(wParam, lParam);
    return CSettingsPage::OnCommand(wParam, lParam);
}

bool CPage16Event::ReadSettings()
{
    if (!Get(REQ_GET_CAMERA_COUNT))
        return false;
    // The reply record is reused by the next request, so the count is copied out now.
    m_nLocalCameras = m_pReply->parm.cameraCount.local;
    m_cameraList.ResetContent();
    // The page holds records for four cameras: the list stops there.
    for (int i = 0; i < std::min(m_nLocalCameras, kEventRecords); ++i) {
        CString number;
        number.Format("%d", i + 1);
        m_cameraList.AddString(number);
    }
    m_cameraList.SetCurSel(0);
    m_nCurrent = 0;
    // All four records are read even when the list shows fewer cameras, because WriteSettings
    // sends all four back.
    for (int n = 0; n < kEventRecords; ++n) {
        if (!GetIndexed(REQ_GET_EVENT, static_cast<uint8_t>(n)))
            return false;
        m_events[n] = m_pReply->parm.event;
    }
    ShowCamera(0);
    return true;
}

bool CPage16Event::WriteSettings()
{
    // Edits of the shown camera may still be only in the controls.
    CollectCamera(m_nCurrent);
    for (int n = 0; n < kEventRecords; ++n) {
        tagCfgRequest& req = Request(REQ_SET_EVENT, 54);
        req.parm.event.index = static_cast<uint8_t>(n);
        req.parm.event.event = m_events[n];
        // The first failure ends the loop; the records before it are already written.
        if (!Send())
            return false;
        NoteApplied(CameraName(n + 1));
    }
    return true;
}

void CPage16Event::ShowCamera(int n)
{
    if (n < 0 || n >= kEventRecords)
        return;
    const tagEventSetParm& e = m_events[n];
    m_bInputAlarm = (e.flags & AlarmInputBit(n)) ? 1 : 0;
    // The list has Off at item 0, so sensitivities sit one higher: a stored 3 shows as item 4, and
    // CollectCamera stores item 4 as 3.
    m_nSensitivity = (e.flags & 0x8000) ? e.values[0] + 1 : 0;
    // This reads m_nCurrent, not n, so callers set m_nCurrent before they call ShowCamera.
    UpdateAreaCaption();
    RefreshControls();
}

void CPage16Event::CollectCamera(int n)
{
    // With nothing selected in the list n is -1, which must not reach the array.
    if (n < 0 || n >= kEventRecords)
        return;
    UpdateData(TRUE);
    tagEventSetParm& e = m_events[n];
    if (m_bInputAlarm)
        e.flags = static_cast<uint16_t>(e.flags | AlarmInputBit(n));
    else
        e.flags = static_cast<uint16_t>(e.flags & ~AlarmInputBit(n));
    if (m_nSensitivity != 0) {
        e.flags = static_cast<uint16_t>(e.flags | 0x8000);
        e.values[0] = static_cast<uint8_t>(m_nSensitivity - 1);
    } else {
        // "Off" keeps the stored sensitivity.
        e.flags = static_cast<uint16_t>(e.flags & ~0x8000);
    }
}

void CPage16Event::UpdateAreaCaption()
{
    if (!m_customAreaBtn.m_hWnd || m_nCurrent < 0 || m_nCurrent >= kEventRecords)
        return;
    UINT id = IDS_CUSTOM_AREA;
    switch (ClassifyMdArea(m_events[m_nCurrent].grid.rows)) {
    case MdAreaKind::Clear:
        id = IDS_CLEAR_ALL;
        break;
    case MdAreaKind::All:
        id = IDS_SELECT_ALL;
        break;
    case MdAreaKind::Custom:
        break;
    }
    CString caption;
    caption.LoadString(id);
    m_customAreaBtn.SetWindowText(caption);
    m_customAreaBtn.Invalidate();
}

void CPage16Event::OnCameraChange()
{
    // The old camera's edits are saved while m_nCurrent still names it.
    CollectCamera(m_nCurrent);
    m_nCurrent = m_cameraList.GetCurSel();
    ShowCamera(m_nCurrent);
}

void CPage16Event::OnInputAlarm()
{
    // The new state is taken from the check box later, in CollectCamera.
    MarkEdited();
}

INT_PTR CPage16Event::RunMotionDialog(CMotionAreaDlg& dialog)
{
    return dialog.DoModal();
}

void CPage16Event::OnCustomArea()
{
    const int n = m_cameraList.GetCurSel();
    if (n < 0 || n >= kEventRecords)
        return;
    CMotionAreaDlg dialog(nullptr);
    dialog.SetGrid16(n + 1, m_events[n].values[0], m_events[n].grid.rows);
    dialog.SetEventMode(1);
    // Sixteen columns of 22 pixels and twelve rows of 20 fill the dialog's 352 by 240 picture.
    // More than 8 columns also makes OnOK pack the result.
    dialog.SetBlockSize(true, 16, 12, 22, 20);
    if (RunMotionDialog(dialog) == IDOK) {
        std::memcpy(m_events[n].grid.rows, dialog.GetGrid16(), sizeof m_events[n].grid.rows);
        MarkEdited();
        UpdateAreaCaption();
    }
}
