/*
 * Turns button presses into calls on the current connection and keeps the buttons' images in step
 * with the state. A press handler sets the state first and then calls the object from NetCtrl,
 * which is fetched anew each time and may be null. EnableControls, SetPlayState and SetAudioBlink
 * can come from other threads: they post WM_PLAYCONTROL_CALL, and OnPanelCall runs the matching
 * Apply method on the thread that owns the window. Images go through ShowImages, which also
 * remembers the normal one. playState and audioOn decide which presses and timer ticks have an
 * effect.
 */
#include "framework/Framework.h"

#include "moravel/windows/PlayControlDlg.h"

#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/ToolBarDlg.h"
#include "moravel/windows/ToolTipRelay.h"
#include "resources/moravel/MoravelRes.h"

#include <cstdlib>
#include <ctime>

namespace {

// Calls that reach the panel from other threads.
constexpr UINT WM_PLAYCONTROL_CALL = WM_APP + 0x122;
// Travels in wParam and selects the Apply method; the argument goes in lParam.
enum PanelCall : WPARAM { kCallEnable, kCallPlayState, kCallAudioBlink };

constexpr int kFirstButton = IDC_PC_PREV;

// An id of 0 means that the button has no image of its own for that state.
struct tagButtonImages {
    int id;
    UINT normal, pressed, focus, disabled;
};
// The images every button starts with.
constexpr tagButtonImages kInitialImages[] = {
    {IDC_PC_PREV, IDB_PREV, IDB_PREV_DOWN, IDB_PREV, IDB_PREV_DISABLED},
    {IDC_PC_REVERSE, IDB_REVERSE, 0, IDB_REVERSE, IDB_REVERSE_DISABLED},
    {IDC_PC_PAUSE, IDB_PAUSE, 0, IDB_PAUSE, IDB_PAUSE_DISABLED},
    {IDC_PC_PLAY, IDB_PLAY, 0, IDB_PLAY, IDB_PLAY_DISABLED},
    {IDC_PC_NEXT, IDB_NEXT, IDB_NEXT_DOWN, IDB_NEXT, IDB_NEXT_DISABLED},
    {IDC_PC_AUDIO, IDB_AUDIO_ON, 0, 0, IDB_AUDIO_DISABLED},
    {IDC_PC_TEXTLIST, IDB_TEXTLIST, IDB_TEXTLIST_DOWN, 0, IDB_TEXTLIST_DISABLED},
};

CString Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

}  // namespace

// The second press of a quick pair arrives as a double click instead of a click, so both step
// buttons map it to the same handler; otherwise fast stepping would lose presses.
BEGIN_MESSAGE_MAP(CPlayControlDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_PC_PREV, OnPrev)
    ON_BN_DOUBLECLICKED(IDC_PC_PREV, OnPrev)
    ON_BN_CLICKED(IDC_PC_REVERSE, OnReverse)
    ON_BN_CLICKED(IDC_PC_PAUSE, OnPause)
    ON_BN_CLICKED(IDC_PC_PLAY, OnPlay)
    ON_BN_CLICKED(IDC_PC_NEXT, OnNext)
    ON_BN_DOUBLECLICKED(IDC_PC_NEXT, OnNext)
    ON_BN_CLICKED(IDC_PC_AUDIO, OnAudio)
    ON_BN_CLICKED(IDC_PC_TEXTLIST, OnTextList)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_PC_VOLUME, OnVolumeReleased)
    ON_MESSAGE(WM_PLAYCONTROL_CALL, OnPanelCall)
END_MESSAGE_MAP()

CPlayControlDlg::CPlayControlDlg() : CDialog(IDD_PLAY_CONTROL) {}

// The panel owns speedDlg, which is null if the dialog was never initialised. It goes first, while
// its parent window still exists.
CPlayControlDlg::~CPlayControlDlg()
{
    delete speedDlg;
    if (m_hWnd)
        DestroyWindow();
}

BOOL CPlayControlDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAY_CONTROL, parent);
}

CPBNetCtrl* CPlayControlDlg::NetCtrl()
{
    return g_pMainWnd ? g_pMainWnd->m_pNetCtrl : nullptr;
}

// Compares with the thread that created the window, so the callers check m_hWnd beforehand.
bool CPlayControlDlg::OnOwnThread() const
{
    return ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

BOOL CPlayControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    background.CreateSolidBrush(kPanelColour);
    tooltip.Create(this);

    volumeSlider.SubclassDlgItem(IDC_PC_VOLUME, this);
    volumeSlider.SetRange(0, 128);
    volumeSlider.SetPos(100);
    volumeSlider.SetFaceColor(kSliderFace);
    volumeSlider.SetSelectionColor(kSliderSelection);
    volumeSlider.SetChannelColor(kSliderChannel);

    // Paired by index with kInitialImages, so both lists must keep the same order.
    CBitmapButton* buttons[] = {&prevButton, &reverseButton, &pauseButton, &playButton,
                                &nextButton, &audioButton,   &textListButton};
    for (size_t i = 0; i < sizeof(buttons) / sizeof(buttons[0]); ++i) {
        const tagButtonImages& b = kInitialImages[i];
        // Subclassing comes first because ShowImages finds the button through the permanent handle
        // map and does nothing for one that is not in it. SizeToContent then takes its size from
        // the loaded bitmap.
        buttons[i]->SubclassDlgItem(b.id, this);
        ShowImages(b.id, b.normal, b.pressed, b.focus, b.disabled);
        buttons[i]->SizeToContent();
    }

    speedDlg = new CPlaySpeedDlg(this);
    speedDlg->Create(this);

    struct {
        CWnd* control;
        UINT tip;
    } tips[] = {
        {&prevButton, IDS_TIP_PREV},   {&nextButton, IDS_TIP_NEXT},   {&playButton, IDS_TIP_PLAY},
        {&reverseButton, 0},           {&pauseButton, IDS_TIP_PAUSE}, {&audioButton, IDS_TIP_AUDIO},
        {&volumeSlider, IDS_TIP_VOLUME}, {&textListButton, IDS_TIP_TEXTLIST},
    };
    // The play backwards button has tip 0 in the table, and its text is put together from two
    // strings. tipTargets keeps the controls for PreTranslateMessage, so the count of 8 must agree
    // in both places.
    for (int i = 0; i < 8; ++i) {
        const CString text = tips[i].tip ? Text(tips[i].tip) : Text(IDS_TIP_REVERSE) + Text(IDS_TIP_PLAY);
        tooltip.AddTool(tips[i].control, text);
        tipTargets[i] = tips[i].control;
    }
    tooltip.Activate(TRUE);
    playState = kPaused;
    speedStep = 1;
    // OnSize ignores sizes that arrive before this point, while controls may still be missing, so
    // the first layout is done by hand below.
    initialised = true;
    blinkPhase = false;
    CRect client;
    GetClientRect(&client);
    Layout(client.Width());
    return TRUE;
}

BOOL CPlayControlDlg::PreTranslateMessage(MSG* pMsg)
{
    RelayToolTipEvent(pMsg, this, tipTargets, 8, tooltip);
    return CDialog::PreTranslateMessage(pMsg);
}

// Sound controls stay at the left, the speed panel at the right edge, and the play buttons are
// placed around the middle. With w = 830, a is 400: step back starts at 311, pause at 389, step
// forwards at 451, the speed panel at 615. With w = 570 the step forwards button ends at 355, just
// where the speed panel begins, so a much narrower panel would overlap them.
void CPlayControlDlg::Layout(int w)
{
    const int a = (w - 30) / 2;
    struct {
        int id, x, y, cx, cy;
    } places[] = {
        {IDC_PC_AUDIO, 2, 4, 34, 23},        {IDC_PC_VOLUME, 36, 6, 62, 20},     {IDC_PC_TEXTLIST, 98, 2, 34, 27},
        {IDC_PC_PREV, a - 89, 4, 34, 22},    {IDC_PC_REVERSE, a - 54, 4, 34, 22}, {IDC_PC_PAUSE, a - 11, 4, 19, 22},
        {IDC_PC_PLAY, a + 16, 4, 34, 22},    {IDC_PC_NEXT, a + 51, 4, 34, 22},
    };
    for (const auto& p : places)
        if (CWnd* c = GetDlgItem(p.id))
            c->MoveWindow(p.x, p.y, p.cx, p.cy, TRUE);
    if (speedDlg && speedDlg->m_hWnd)
        speedDlg->MoveWindow(w - 215, 2, 215, 28, TRUE);
}

void CPlayControlDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (initialised)
        Layout(cx);
}

// Windows does not take over the returned brush, so it stays a member that lives as long as the
// panel.
HBRUSH CPlayControlDlg::OnCtlColor(CDC* pDC, CWnd*, UINT)
{
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(background.GetSafeHandle());
}

BOOL CPlayControlDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    ::FillRect(pDC->m_hDC, &client, static_cast<HBRUSH>(background.GetSafeHandle()));
    return TRUE;
}

// The cast holds only for the bitmap buttons, so the volume slider's id must not be passed. All
// four images are replaced together: a caller that changes one has to repeat the others, and a 0
// drops that image.
void CPlayControlDlg::ShowImages(int id, UINT normal, UINT pressed, UINT focus, UINT disabled)
{
    auto* button = static_cast<CBitmapButton*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, id)));
    if (!button)
        return;
    button->LoadBitmaps(normal, pressed, focus, disabled);
    button->Invalidate(FALSE);
    if (id >= kFirstButton && id < kFirstButton + 9)
        shownImages[id - kFirstButton] = normal;
}

UINT CPlayControlDlg::ShownImage(int id) const
{
    return id >= kFirstButton && id < kFirstButton + 9 ? shownImages[id - kFirstButton] : 0;
}

void CPlayControlDlg::SetTip(int id, const CString& tip)
{
    if (CWnd* control = GetDlgItem(id))
        tooltip.UpdateTipText(tip, control);
}

CString CPlayControlDlg::TipOf(int id)
{
    CString text;
    if (CWnd* control = GetDlgItem(id))
        tooltip.GetText(text, control);
    return text;
}

// On the panel's own thread the change is complete on return; from another thread it is merely
// queued, and the caller does not wait for it.
void CPlayControlDlg::EnableControls(bool on)
{
    if (!m_hWnd)
        return;
    if (OnOwnThread())
        ApplyEnable(on);
    else
        PostMessage(WM_PLAYCONTROL_CALL, kCallEnable, on ? 1 : 0);
}

void CPlayControlDlg::ApplyEnable(bool on)
{
    // Switching off goes back to paused, sound on and step 1, so the next enabling starts from
    // there.
    if (!on)
        Reset();
    for (int id : {IDC_PC_REVERSE, IDC_PC_PAUSE, IDC_PC_PLAY, IDC_PC_NEXT, IDC_PC_TEXTLIST})
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(on);
    if (speedDlg && speedDlg->m_hWnd) {
        speedDlg->EnableWindow(on);
        speedDlg->Slider().EnableWindow(on);
    }
    if (g_pMainWnd && g_pMainWnd->m_hWnd)
        for (int id : {IDC_EVENTLOG_TOGGLE, IDC_TIMESEARCH_TOGGLE})
            if (CWnd* toggle = g_pMainWnd->GetDlgItem(id))
                toggle->EnableWindow(on);
    // A dial-out connection keeps step back, sound and volume disabled even when the rest is
    // enabled.
    const bool dialOut = g_pMainWnd && g_pMainWnd->m_nDialOut != 0;
    const bool local = on && !dialOut;
    for (int id : {IDC_PC_PREV, IDC_PC_AUDIO, IDC_PC_VOLUME})
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(local);
    SetTip(IDC_PC_AUDIO, Text(local ? IDS_TIP_AUDIO_OFF : IDS_TIP_AUDIO));
}

void CPlayControlDlg::Reset()
{
    audioOn = true;
    ShowImages(IDC_PC_AUDIO, IDB_AUDIO_ON, 0, 0, IDB_AUDIO_DISABLED);
    SetPlayState(kPaused);
    SetSpeedStep(1);
    // SetSpeedStep does not touch the speed panel, so its step and slider are set here; position
    // kStepWidth is step 1.
    if (speedDlg && speedDlg->m_hWnd) {
        speedDlg->SetStep(1);
        speedDlg->Slider().SetPos(CPlaySpeedDlg::kStepWidth);
    }
}

void CPlayControlDlg::SetPlayState(int state)
{
    if (!m_hWnd)
        return;
    if (OnOwnThread())
        ApplyPlayState(state);
    else
        PostMessage(WM_PLAYCONTROL_CALL, kCallPlayState, state);
}

void CPlayControlDlg::ApplyPlayState(int state)
{
    playState = state;
    // All three buttons get their plain image first, then the one in force is lit, so the previous
    // state need not be known. A state outside the three cases leaves them all plain.
    ShowImages(IDC_PC_REVERSE, IDB_REVERSE, 0, 0, IDB_REVERSE_DISABLED);
    ShowImages(IDC_PC_PAUSE, IDB_PAUSE, 0, 0, IDB_PAUSE_DISABLED);
    ShowImages(IDC_PC_PLAY, IDB_PLAY, 0, 0, IDB_PLAY_DISABLED);
    switch (state) {
    case kPlaying:
        ShowImages(IDC_PC_PLAY, IDB_PLAY_ON, 0, 0, IDB_PLAY_DISABLED);
        break;
    case kPlayingBack:
        ShowImages(IDC_PC_REVERSE, IDB_REVERSE_ON, 0, 0, IDB_REVERSE_DISABLED);
        break;
    case kPaused:
        ShowImages(IDC_PC_PAUSE, IDB_PAUSE_ON, 0, 0, IDB_PAUSE_DISABLED);
        break;
    default:
        break;
    }
    // Still pictures are taken of a paused or stepped picture.
    if (g_pMainWnd && g_pMainWnd->ToolBar())
        g_pMainWnd->ToolBar()->EnableButtons(state == kPaused, true);
}

void CPlayControlDlg::SetSpeedStep(int step)
{
    // An unchanged step is not sent again. A new one is remembered even when there is no
    // connection to tell.
    if (step == speedStep)
        return;
    speedStep = step;
    if (CPBNetCtrl* net = NetCtrl())
        net->SetSpeedStep(step);
}

// The worker thread that receives sound calls this: the timer is started
// and stopped on the panel's own thread.
void CPlayControlDlg::SetAudioBlink(bool on)
{
    if (!m_hWnd || !audioOn)
        return;
    // Starting is posted even from the panel's own thread; only a stop from that thread runs at
    // once.
    if (on || !OnOwnThread())
        PostMessage(WM_PLAYCONTROL_CALL, kCallAudioBlink, on ? 1 : 0);
    else
        ApplyAudioBlink(false);
}

void CPlayControlDlg::ApplyAudioBlink(bool on)
{
    // Tested again because the sound may have been switched off while the message was waiting.
    if (!audioOn)
        return;
    if (on) {
        // Setting the same timer id again restarts the one timer and does not add a second.
        SetTimer(kAudioTimer, 1000, nullptr);
        return;
    }
    KillTimer(kAudioTimer);
    if (CPBNetCtrl* net = NetCtrl())
        net->ClearAudioSeen();
}

LRESULT CPlayControlDlg::OnPanelCall(WPARAM call, LPARAM value)
{
    switch (call) {
    case kCallEnable:
        ApplyEnable(value != 0);
        break;
    case kCallPlayState:
        ApplyPlayState(static_cast<int>(value));
        break;
    case kCallAudioBlink:
        ApplyAudioBlink(value != 0);
        break;
    default:
        break;
    }
    return 0;
}

void CPlayControlDlg::OnTimer(UINT_PTR id)
{
    if (id != kAudioTimer) {
        CDialog::OnTimer(id);
        return;
    }
    if (!g_pMainWnd)
        return;
    // Leaves before ShowImages, which would otherwise put the sound-on image over the sound-off
    // one.
    if (!audioOn) {
        KillTimer(kAudioTimer);
        return;
    }
    CPBNetCtrl* net = NetCtrl();
    if (!net) {
        KillTimer(kAudioTimer);
        blinkPhase = false;
    } else {
        const long now = static_cast<long>(std::time(nullptr));
        // Sound counts as arriving while its last time is within two seconds of now, in either
        // direction. With the last sound at 100, the ticks at 101 and 102 flip the image; the one
        // at 103 stops the timer and brings back the steady image.
        if (std::labs(static_cast<long>(net->LastAudioTick()) - now) <= 2) {
            blinkPhase = !blinkPhase;
        } else {
            net->ClearAudioSeen();
            net->ClearLastAudioTick();
            KillTimer(kAudioTimer);
            blinkPhase = false;
        }
    }
    ShowImages(IDC_PC_AUDIO, blinkPhase ? IDB_AUDIO_BLINK : IDB_AUDIO_ON, 0, 0, IDB_AUDIO_DISABLED);
}

// Unlike the play handlers there is no check of the state, because each press is a further step;
// stepping also ends any playing.
void CPlayControlDlg::OnPrev()
{
    SetPlayState(kPaused);
    if (CPBNetCtrl* net = NetCtrl())
        net->StepBackward();
}

void CPlayControlDlg::OnNext()
{
    SetPlayState(kPaused);
    if (CPBNetCtrl* net = NetCtrl())
        net->StepForward();
}

void CPlayControlDlg::OnReverse()
{
    // Pressing the direction already in force would only repeat the request, so it is dropped.
    if (playState == kPlayingBack)
        return;
    SetPlayState(kPlayingBack);
    if (CPBNetCtrl* net = NetCtrl())
        net->PlayBackward();
}

void CPlayControlDlg::OnPause()
{
    if (playState != kPlaying && playState != kPlayingBack)
        return;
    SetPlayState(kPaused);
    if (CPBNetCtrl* net = NetCtrl())
        net->Pause();
}

void CPlayControlDlg::OnPlay()
{
    if (playState == kPlaying)
        return;
    SetPlayState(kPlaying);
    if (CPBNetCtrl* net = NetCtrl())
        net->PlayForward();
}

void CPlayControlDlg::OnAudio()
{
    // Must come before audioOn is flipped: ApplyAudioBlink does nothing once the sound is off, and
    // the timer would keep running.
    ApplyAudioBlink(false);
    audioOn = !audioOn;
    if (audioOn) {
        ShowImages(IDC_PC_AUDIO, IDB_AUDIO_ON, 0, 0, IDB_AUDIO_DISABLED);
        SetTip(IDC_PC_AUDIO, Text(IDS_TIP_AUDIO_OFF));
    } else {
        ShowImages(IDC_PC_AUDIO, IDB_AUDIO_OFF, 0, 0, IDB_AUDIO_DISABLED);
        SetTip(IDC_PC_AUDIO, Text(IDS_TIP_AUDIO_ON));
    }
    volumeSlider.EnableWindow(audioOn);
    if (CPBNetCtrl* net = NetCtrl())
        net->EnableAudio(audioOn);
}

void CPlayControlDlg::OnTextList()
{
    if (!g_pMainWnd)
        return;
    CWnd* list = g_pMainWnd->m_pTextList;
    // While the list is open a press brings it to the front. The flag falls again in
    // OnTextListClosed, so the list has to report its closing or the button would not show it
    // again.
    if (textListShown) {
        if (list && list->m_hWnd)
            list->SetForegroundWindow();
        return;
    }
    textListShown = true;
    if (list && list->m_hWnd)
        list->ShowWindow(SW_SHOW);
    ShowImages(IDC_PC_TEXTLIST, IDB_TEXTLIST_SHOWN, IDB_TEXTLIST_DOWN, 0, IDB_TEXTLIST_DISABLED);
}

void CPlayControlDlg::OnTextListClosed()
{
    textListShown = false;
    ShowImages(IDC_PC_TEXTLIST, IDB_TEXTLIST, IDB_TEXTLIST_DOWN, 0, IDB_TEXTLIST_DISABLED);
}

// Arrives when the slider releases the mouse, so a drag sends one volume and not a stream of them.
void CPlayControlDlg::OnVolumeReleased(NMHDR*, LRESULT* result)
{
    if (g_pMainWnd)
        if (CPBNetCtrl* net = NetCtrl())
            net->SetVolume(volumeSlider.GetPos() * 128 / 100);
    if (result)
        *result = 0;
}
