/*
 * Runs a row of five bitmap buttons that choose between one channel and all panes. A click reaches
 * Press through OnCommand, which calls the zoom callback and then moves the highlight with
 * SetSelection. The highlight is no button state of Windows: ShowButton swaps the normal image.
 * SetSelection alone changes the look without zooming.
 */
#include "framework/Framework.h"

#include "moravel/windows/ChannelBarDlg.h"

#include "moravel/windows/PlaybackMainWnd.h"
#include "resources/moravel/MoravelRes.h"

namespace {
// By button number: 1..4 the channels, 5 All.
constexpr int kIds[CChannelBarDlg::kAll] = {IDC_CB_CH1, IDC_CB_CH2, IDC_CB_CH3, IDC_CB_CH4, IDC_CB_ALL};
constexpr UINT kNormal[CChannelBarDlg::kAll] = {IDB_CB_CH1, IDB_CB_CH2, IDB_CB_CH3, IDB_CB_CH4, IDB_CB_ALL};
constexpr UINT kHighlighted[CChannelBarDlg::kAll] = {IDB_CB_CH1_ON, IDB_CB_CH2_ON, IDB_CB_CH3_ON, IDB_CB_CH4_ON,
                                                     IDB_CB_ALL_ON};
constexpr UINT kDisabled[CChannelBarDlg::kAll] = {IDB_CB_CH1_DISABLED, IDB_CB_CH2_DISABLED, IDB_CB_CH3_DISABLED,
                                                  IDB_CB_CH4_DISABLED, IDB_CB_ALL_DISABLED};
}  // namespace

BEGIN_MESSAGE_MAP(CChannelBarDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CChannelBarDlg::CChannelBarDlg() : CDialog(IDD_CHANNEL_BAR) {}

CChannelBarDlg::~CChannelBarDlg()
{
    // The window goes while the button members still exist; they are destroyed after this body.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CChannelBarDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_CHANNEL_BAR, parent);
}

// Gives null for numbers outside 1 to 5, which ShowButton relies on.
CBitmapButton* CChannelBarDlg::Button(int n)
{
    CBitmapButton* buttons[kAll] = {&ch1Button, &ch2Button, &ch3Button, &ch4Button, &allButton};
    return n >= 1 && n <= kAll ? buttons[n - 1] : nullptr;
}

BOOL CChannelBarDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int n = 1; n <= kAll; ++n) {
        // The order matters: the button is attached first, then given its bitmaps, which
        // SizeToContent measures.
        Button(n)->SubclassDlgItem(kIds[n - 1], this);
        ShowButton(n, false);
        Button(n)->SizeToContent();
    }
    initialised = true;
    Layout();
    return TRUE;
}

BOOL CChannelBarDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CChannelBarDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can come before the buttons are attached, when there is nothing to move yet.
    if (initialised)
        Layout();
}

void CChannelBarDlg::Layout()
{
    // All, then CH1 to CH4, 37 pixels apart.
    const int order[kAll] = {kAll, 1, 2, 3, 4};
    // All stands at 0, CH1 at 37 and CH4 at 148, each 35 pixels wide with a gap of 2.
    for (int i = 0; i < kAll; ++i)
        Button(order[i])->MoveWindow(37 * i, 0, 35, 35);
}

void CChannelBarDlg::ShowButton(int n, bool highlighted)
{
    CBitmapButton* button = Button(n);
    if (!button)
        return;
    const UINT normal = highlighted ? kHighlighted[n - 1] : kNormal[n - 1];
    // No pressed or focused image is given, so the normal one serves for those too. A disabled
    // button looks the same whether highlighted or not.
    button->LoadBitmaps(normal, 0, 0, kDisabled[n - 1]);
    shownImages[n - 1] = normal;
    if (button->m_hWnd)
        button->Invalidate(FALSE);
}

void CChannelBarDlg::SetSelection(int n)
{
    if (n == selection)
        return;
    // The old highlight goes first. A number that is no button, such as 0, leaves none
    // highlighted.
    ShowButton(selection, false);
    if (n >= 1 && n <= kAll)
        ShowButton(n, true);
    selection = static_cast<BYTE>(n);
}

void CChannelBarDlg::Press(int n)
{
    if (g_pMainWnd && zoom)
        zoom(n == kAll ? kAllPanes : n - 1);
    SetSelection(n);
}

BOOL CChannelBarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, the same as the high word of a menu command; the control handle in lParam
    // tells them apart.
    if (HIWORD(wParam) == BN_CLICKED && lParam)
        for (int n = 1; n <= kAll; ++n)
            if (kIds[n - 1] == LOWORD(wParam)) {
                Press(n);
                return TRUE;
            }
    return CDialog::OnCommand(wParam, lParam);
}

void CChannelBarDlg::Enable(bool on)
{
    // Both enabling and disabling return to the view of all panes first.
    Press(kAll);
    for (int n = 1; n <= kAll; ++n)
        Button(n)->EnableWindow(on);
    SetSelection(kAll);
}

void CChannelBarDlg::OnChannels(int count)
{
    const bool dialOut = g_pMainWnd && g_pMainWnd->m_nDialOut != 0;
    // With a count of 2, CH1 and CH2 are enabled and CH3 and CH4 disabled.
    for (int n = 1; n <= 4; ++n)
        Button(n)->EnableWindow(n <= count);
    // For a dial-out connection the All button keeps the state it had.
    if (!dialOut)
        allButton.EnableWindow(TRUE);
    // One pane shows the first channel: its button is CH1, whatever the
    // recorder numbers that channel.
    if (count == 1 || dialOut)
        SetSelection(1);
}
