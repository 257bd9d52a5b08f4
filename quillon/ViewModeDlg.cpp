/*
 * Runs the controls that choose the view mode, start or stop the sequence and set its dwell time.
 * User actions change the controls here first and are then passed to the main panel, if there is
 * one. The running flag drives the button's pictures and locks the dwell controls while a sequence
 * runs.
 */
#include "framework/Framework.h"

#include "quillon/ViewModeDlg.h"

#include "quillon/LiveMainWnd.h"

namespace {

constexpr UINT kSequenceUp = 240, kSequenceDown = 239, kSequenceDisabled = 238;

}  // namespace

BEGIN_MESSAGE_MAP(CViewModeDlg, CLivePanelDlg)
    ON_WM_SIZE()
    ON_EN_KILLFOCUS(IDC_VIEW_DWELL, OnDwellKillFocus)
    ON_CBN_SELCHANGE(IDC_VIEW_MODE, OnModeChange)
    ON_BN_CLICKED(IDC_VIEW_SEQUENCE, OnSequence)
END_MESSAGE_MAP()

BOOL CViewModeDlg::OnInitDialog()
{
    CLivePanelDlg::OnInitDialog();
    m_mode.SubclassDlgItem(IDC_VIEW_MODE, this);
    m_mode.AddString("DVR");
    m_mode.AddString("Group");
    m_mode.SetCurSel(0);
    m_sequence.SubclassDlgItem(IDC_VIEW_SEQUENCE, this);
    ShowButtonImages();
    m_sequence.SizeToContent();
    m_sequence.EnableWindow(FALSE);
    m_spin.SubclassDlgItem(IDC_VIEW_DWELL_SPIN, this);
    m_spin.SetRange32(kMinDwell, kMaxDwell);
    m_spin.SetPos32(kMinDwell);
    SetDwell(kMinDwell);
    // Sizes that arrive before this point are ignored because the controls are not attached yet,
    // so the first layout is done explicitly below.
    m_bInitialised = true;
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width());
    return TRUE;
}

void CViewModeDlg::OnSize(UINT type, int cx, int cy)
{
    CLivePanelDlg::OnSize(type, cx, cy);
    if (m_bInitialised)
        LayoutControls(cx);
}

// The right-hand controls follow the width: at 200 the button spans 102 to 132, the edit 150 to
// 180 and the spin 178 to 196.
void CViewModeDlg::LayoutControls(int w)
{
    m_mode.MoveWindow(3, 3, 76, 180);
    m_sequence.MoveWindow(w - 98, 3, 30, 24);
    if (CWnd* edit = GetDlgItem(IDC_VIEW_DWELL))
        edit->MoveWindow(w - 50, 3, 30, 22);
    m_spin.MoveWindow(w - 22, 3, 18, 22);
}

int CViewModeDlg::GetMode() const
{
    // No selection counts as mode 0.
    return m_mode.m_hWnd && m_mode.GetCurSel() == 1 ? 1 : 0;
}

void CViewModeDlg::SetMode(int index)
{
    if (m_mode.m_hWnd)
        m_mode.SetCurSel(index == 1 ? 1 : 0);
}

int CViewModeDlg::GetDwell() const
{
    BOOL ok = FALSE;
    const int seconds = static_cast<int>(GetDlgItemInt(IDC_VIEW_DWELL, &ok, TRUE));
    // Empty or non-numeric text gives the minimum, but a number is not clamped here: a typed 72 is
    // returned until the edit loses focus.
    return ok ? seconds : kMinDwell;
}

void CViewModeDlg::SetDwell(int seconds)
{
    SetDlgItemInt(IDC_VIEW_DWELL, static_cast<UINT>(seconds), TRUE);
}

void CViewModeDlg::OnDwellKillFocus()
{
    int seconds = GetDwell();
    if (seconds < kMinDwell)
        seconds = kMinDwell;
    if (seconds > kMaxDwell)
        seconds = kMaxDwell;
    SetDwell(seconds);
}

void CViewModeDlg::ShowButtonImages()
{
    if (m_bRunning)
        m_sequence.LoadBitmaps(kSequenceDown, kSequenceUp, 0, kSequenceDisabled);
    else
        m_sequence.LoadBitmaps(kSequenceUp, kSequenceDown, 0, kSequenceDisabled);
}

void CViewModeDlg::FlipSequenceButton()
{
    // The main panel is not told, so Reset can use this without toggling the sequence there.
    m_bRunning = !m_bRunning;
    ShowButtonImages();
    m_sequence.RedrawWindow();
    if (CWnd* edit = GetDlgItem(IDC_VIEW_DWELL))
        edit->EnableWindow(!m_bRunning);
    m_spin.EnableWindow(!m_bRunning);
}

void CViewModeDlg::EnableSequenceButton(bool on)
{
    if (m_sequence.m_hWnd)
        m_sequence.EnableWindow(on);
}

bool CViewModeDlg::IsSequenceEnabled() const
{
    return m_sequence.m_hWnd && m_sequence.IsWindowEnabled();
}

void CViewModeDlg::Reset()
{
    if (m_bRunning)
        FlipSequenceButton();
    EnableSequenceButton(false);
}

void CViewModeDlg::OnModeChange()
{
    if (g_pMainPanel)
        g_pMainPanel->ChangeMode();
}

void CViewModeDlg::OnSequence()
{
    // Flipped first, so IsRunning already gives the new state during ToggleSequence.
    FlipSequenceButton();
    if (g_pMainPanel)
        g_pMainPanel->ToggleSequence();
}
