/*
 * Shows one camera's settings record in a child panel and writes each edit straight back into that
 * record. Load attaches a record owned elsewhere, unpacks its flag word into check states, list
 * items and numbers, and pushes them to the controls. From then on each handler changes its own
 * part of the record and calls Modified(). Handlers do nothing while no record is attached, and
 * the edit and combo handlers also stand aside while m_bLoading says that the code itself is
 * filling the controls.
 */
#include "framework/Framework.h"

#include "tessaly/pages/camera/PanelCamera.h"

#include "tessaly/pages/camera/CameraRules.h"
#include "tessaly/pages/camera/Page5ChannelDVR.h"
#include "tessaly/shell/CfgSession.h"

BEGIN_MESSAGE_MAP(CPanelCamera, CCameraPanel)
    ON_CBN_SELCHANGE(IDC_CAM_COLOR, OnColorChange)
    ON_CBN_SELCHANGE(IDC_CAM_PTZ_PORT, OnPortChange)
    ON_EN_CHANGE(IDC_CAM_PTZ_ADDRESS, OnAddressChange)
    ON_EN_CHANGE(IDC_CAM_IDLE_TIME, OnIdleChange)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CAM_IDLE_SPIN, OnIdleSpin)
    ON_BN_CLICKED(IDC_CAM_TERMINATION, OnTermination)
    ON_BN_CLICKED(IDC_CAM_PTZ_HOME, OnPtzHome)
    ON_BN_CLICKED(IDC_CAM_VIDEO_LOSS, OnVideoLoss)
END_MESSAGE_MAP()

CPanelCamera::CPanelCamera(CPage5ChannelDVR* page) : CCameraPanel(IDD, page) {}

CPanelCamera::~CPanelCamera() = default;

// The two combo boxes are only attached here; their selections are not exchanged. UpdateData
// therefore leaves them alone, and Load and the change handlers move them with SetCurSel and
// GetCurSel.
void CPanelCamera::DoDataExchange(CDataExchange* pDX)
{
    CCameraPanel::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CAM_IDLE_SPIN, m_idleSpin);
    DDX_Control(pDX, IDC_CAM_PTZ_PORT, m_portList);
    DDX_Control(pDX, IDC_CAM_COLOR, m_colorList);
    DDX_Check(pDX, IDC_CAM_TERMINATION, m_bTermination);
    DDX_Check(pDX, IDC_CAM_PTZ_HOME, m_bPtzHome);
    DDX_Text(pDX, IDC_CAM_IDLE_TIME, m_nIdleTime);
    DDX_Check(pDX, IDC_CAM_VIDEO_LOSS, m_bVideoLoss);
    DDX_Text(pDX, IDC_CAM_PTZ_ADDRESS, m_nPtzAddress);
}

BOOL CPanelCamera::OnInitDialog()
{
    // Must come first: the base dialog start-up runs DoDataExchange, which attaches m_colorList
    // and m_idleSpin to their windows before they are used below.
    CCameraPanel::OnInitDialog();
    struct {
        UINT id;
        int x, y, w, h;
    } places[] = {{1392, 6, 10, 38, 13}, {IDC_CAM_STANDARD, 53, 8, 69, 21}, {1398, 152, 10, 33, 13},
                  {IDC_CAM_COLOR, 195, 7, 90, 20}, {IDC_CAM_TERMINATION, 310, 2, 60, 20},
                  {IDC_CAM_VIDEO_LOSS, 6, 45, 200, 16}};
    for (const auto& p : places)
        if (CWnd* w = GetDlgItem(p.id))
            w->MoveWindow(p.x, p.y, p.w, p.h);
    if (CWnd* termination = GetDlgItem(IDC_CAM_TERMINATION))
        termination->ShowWindow(g_SessionModelIndex == 1 ? SW_SHOW : SW_HIDE);
    CString autoText;
    autoText.LoadString(IDS_COLOR_AUTO);
    m_colorList.AddString(autoText);
    m_idleSpin.SetBuddy(GetDlgItem(IDC_CAM_IDLE_TIME));
    m_idleSpin.SetRange(0, 60);
    // These controls are hidden, not destroyed, so DoDataExchange and Load can still reach the
    // port, address, idle-time and home fields among them.
    for (UINT id : {1030u, 1390u, 1391u, 1476u, 1192u, 1580u, 1581u, 1473u, 1583u, 1586u})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    return TRUE;
}

void CPanelCamera::Load(tagCameraSetParm* record)
{
    // Only the pointer is kept, so the record must outlive its use here, and Load must be called
    // again if the record moves. Null detaches the panel. Before the window exists the record is
    // attached but not shown.
    m_pRecord = record;
    if (!record || !m_hWnd)
        return;
    m_bLoading = true;
    const uint16_t word = record->flags;
    SetDlgItemText(IDC_CAM_STANDARD, (word & kCamPal) ? "PAL" : "NTSC");
    m_colorList.SetCurSel(ColorItemOf(word));
    // Reduced to 0 or 1 because DDX_Check expects a check state, not the value of the bit.
    m_bTermination = (word & kCamTermination) ? 1 : 0;
    m_bPtzHome = (word & kCamPtzHome) ? 1 : 0;
    if (g_SessionModelIndex == 3)
        m_nIdleTime = word & 0xFF;
    m_bVideoLoss = (word & kCamVideoLoss) ? 1 : 0;
    // Item 0 means no port and item 1 is port 2, so stored port 3 selects item 2. OnPortChange
    // reverses this by storing item + 1. A stored 1 also shows as item 0 but stays in the record
    // until the user picks something.
    const int port = record->picture[5];
    m_portList.SetCurSel(port ? port - 1 : 0);
    m_nPtzAddress = record->ptzAddress;
    UpdateData(FALSE);
    m_bLoading = false;
}

void CPanelCamera::RefillPorts(int portCount)
{
    if (!m_portList.m_hWnd)
        return;
    // Clearing the list also drops its selection and nothing here restores it, so call Load
    // afterwards to select the record's port again.
    m_portList.ResetContent();
    CString none;
    none.LoadString(IDS_PORT_NONE);
    m_portList.AddString(none);
    // A count of 3 adds "COM 2" and "COM 3" on these models; a count of 0 or 1 leaves just the
    // "none" item.
    const bool numbered = g_SessionModelIndex == 2 || g_SessionModelIndex == 3;
    for (int i = 1; i < portCount; ++i) {
        CString text;
        if (numbered)
            text.Format("COM %d", i + 1);
        else if (i == 1)
            text = "RS-232(PTZ)";
        else if (i == 2)
            text = "RS-422/485(PTZ)";
        m_portList.AddString(text);
    }
}

// Needs an attached record; the callers test m_pRecord first. The other bits of the word are kept.
void CPanelCamera::SetBit(uint16_t bit, bool on)
{
    m_pRecord->flags = static_cast<uint16_t>(on ? (m_pRecord->flags | bit) : (m_pRecord->flags & ~bit));
}

void CPanelCamera::OnColorChange()
{
    if (!m_pRecord || m_bLoading)
        return;
    m_pRecord->flags = WithColorItem(m_pRecord->flags, m_colorList.GetCurSel());
    Modified();
}

void CPanelCamera::OnPortChange()
{
    if (!m_pRecord || m_bLoading)
        return;
    const int item = m_portList.GetCurSel();
    // The list starts at port 2.
    m_pRecord->picture[5] = static_cast<uint8_t>(item <= 0 ? 0 : item + 1);
    Modified();
}

void CPanelCamera::OnAddressChange()
{
    if (!m_pRecord || m_bLoading)
        return;
    // An empty field or a number above 65535, such as 70000, is refused and the stored address is
    // put back.
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(IDC_CAM_PTZ_ADDRESS, &ok, FALSE);
    if (ok && value <= 65535) {
        m_pRecord->ptzAddress = static_cast<uint16_t>(value);
    } else {
        // SetDlgItemInt raises EN_CHANGE, which would enter this handler again without the flag.
        m_bLoading = true;
        SetDlgItemInt(IDC_CAM_PTZ_ADDRESS, m_pRecord->ptzAddress, FALSE);
        m_bLoading = false;
        if (CWnd* edit = GetDlgItem(IDC_CAM_PTZ_ADDRESS))
            edit->SetFocus();
    }
    Modified();
}

void CPanelCamera::OnIdleChange()
{
    if (!m_pRecord || m_bLoading)
        return;
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(IDC_CAM_IDLE_TIME, &ok, FALSE);
    if (ok) {
        m_nIdleTime = static_cast<int>(value & 0xFF);
        // The idle time shares the word with the option bits: it takes the low byte, and the high
        // byte is kept.
        m_pRecord->flags = static_cast<uint16_t>((m_pRecord->flags & 0xFF00) | (m_nIdleTime & 0xFF));
    }
    Modified();
}

void CPanelCamera::OnIdleSpin(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    if (!m_pRecord)
        return;
    const auto* spin = reinterpret_cast<NMUPDOWN*>(notify);
    // Each click moves five units and the result is held within 5 to 60, so 58 goes up to 60
    // rather than 63. That range also fits the low byte without a mask.
    m_nIdleTime = std::max(5, std::min(60, m_nIdleTime + (spin->iDelta > 0 ? 5 : -5)));
    m_pRecord->flags = static_cast<uint16_t>((m_pRecord->flags & 0xFF00) | m_nIdleTime);
    m_bLoading = true;
    UpdateData(FALSE);
    m_bLoading = false;
    Modified();
}

// The check-box handlers need no m_bLoading test, since setting a check from code sends no
// BN_CLICKED. UpdateData refreshes the other members too, but just this one bit goes to the
// record.
void CPanelCamera::OnTermination()
{
    if (!m_pRecord)
        return;
    UpdateData(TRUE);
    SetBit(kCamTermination, m_bTermination != 0);
    Modified();
}

void CPanelCamera::OnPtzHome()
{
    if (!m_pRecord)
        return;
    UpdateData(TRUE);
    SetBit(kCamPtzHome, m_bPtzHome != 0);
    Modified();
}

void CPanelCamera::OnVideoLoss()
{
    if (!m_pRecord)
        return;
    UpdateData(TRUE);
    SetBit(kCamVideoLoss, m_bVideoLoss != 0);
    Modified();
}

bool CPanelCamera::UsesEditColours(CWnd* control) const
{
    // The video standard shows like a read-only field.
    return control->GetDlgCtrlID() == static_cast<int>(IDC_CAM_STANDARD);
}
