/*
 * Offers the play speed as a slider whose thumb moves freely and snaps to a whole step when
 * released. OnSpeedReleased turns the position into a step, puts the thumb on it and passes the
 * step to the owning panel, which forwards it to the connection if it changed.
 */
#include "framework/Framework.h"

#include "moravel/windows/PlaySpeedDlg.h"

#include "moravel/windows/PlayControlDlg.h"
#include "resources/moravel/MoravelRes.h"

BEGIN_MESSAGE_MAP(CPlaySpeedDlg, CDialog)
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_PC_SPEED, OnSpeedReleased)
END_MESSAGE_MAP()

CPlaySpeedDlg::CPlaySpeedDlg(CPlayControlDlg* owner) : CDialog(IDD_PLAY_SPEED), m_pOwner(owner) {}

CPlaySpeedDlg::~CPlaySpeedDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CPlaySpeedDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAY_SPEED, parent);
}

int CPlaySpeedDlg::StepOfPosition(int position)
{
    // Adding 0.5 and cutting off the fraction rounds positions from 0 up: 1499 gives 1, 1500 gives
    // 2.
    return static_cast<BYTE>(static_cast<int>(position * 0.001 + 0.5));
}

BOOL CPlaySpeedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_background.CreateSolidBrush(CPlayControlDlg::kPanelColour);
    m_slider.SubclassDlgItem(IDC_PC_SPEED, this);
    // Positions 0 to 7000 make eight steps, 0 to 7, a thousand apart.
    m_slider.SetRange(0, 7 * kStepWidth);
    m_slider.SetTicFreq(kStepWidth);
    m_slider.SetPos(kStepWidth);
    m_slider.SetFaceColor(CPlayControlDlg::kSliderFace);
    m_slider.SetSelectionColor(CPlayControlDlg::kSliderSelection);
    m_slider.SetChannelColor(CPlayControlDlg::kSliderChannel);
    m_slider.MoveWindow(5, 0, 175, 18);
    if (CWnd* scale = GetDlgItem(IDC_PC_SPEED_SCALE))
        scale->SetWindowPos(nullptr, 5, 18, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_slider.SetPos(kStepWidth);
    m_nStep = 1;
    return TRUE;
}

HBRUSH CPlaySpeedDlg::OnCtlColor(CDC* pDC, CWnd*, UINT)
{
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetBkColor(CPlayControlDlg::kPanelColour);
    return static_cast<HBRUSH>(m_background.GetSafeHandle());
}

BOOL CPlaySpeedDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    ::FillRect(pDC->m_hDC, &client, static_cast<HBRUSH>(m_background.GetSafeHandle()));
    return TRUE;
}

// A keyboard change takes effect at the next release of the mouse.
void CPlaySpeedDlg::OnSpeedReleased(NMHDR*, LRESULT* result)
{
    const int step = StepOfPosition(m_slider.GetPos());
    m_nStep = static_cast<BYTE>(step);
    // Snaps the thumb: released at 3400 it is step 3 and moves to 3000.
    m_slider.SetPos(step * kStepWidth);
    if (m_pOwner)
        m_pOwner->SetSpeedStep(step);
    if (result)
        *result = 0;
}
