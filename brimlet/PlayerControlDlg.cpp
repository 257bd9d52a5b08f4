/*
 * Runs the control panel: the buttons, the time and volume sliders and the two time labels.
 * Presses and slider moves go from OnCommand and OnHScroll to g_pPlayerWnd, or for the volume
 * straight into the shared level. News from playback comes back through the setters, most of which
 * only post WM_PANEL_CALL, so that OnPanelCall touches the controls on the panel's own thread.
 * m_nPlayState decides which play presses count, and m_bSoundOn whether the sound button may
 * blink.
 */
#include "framework/Framework.h"

#include "brimlet/PlayerControlDlg.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerTexts.h"
#include "brimlet/PlayerWnd.h"
#include "brimlet/VideoDlg.h"
#include "resources/brimlet/BrimletRes.h"

#include <ctime>

namespace {
// One private message serves the posted calls: wParam holds the PanelCall and lParam its single
// value.
constexpr UINT WM_PANEL_CALL = WM_APP + 1;
enum PanelCall : WPARAM { kCallRange, kCallEnable, kCallState, kCallAudio, kCallPlayButtons, kCallPosition };
constexpr UINT_PTR kBlinkTimer = 1000;
const COLORREF kBackground = RGB(79, 117, 222);
// The controls that need an open archive. Open and sound are left out, so they stay usable without
// one.
constexpr int kPlayButtons[] = {IDC_STEP_BACK, IDC_PLAY_BACK, IDC_PAUSE, IDC_PLAY, IDC_STEP,
                                IDC_SNAPSHOT,  IDC_PRINT,     IDC_AUTHENTICITY};
const COLORREF kVolumeFace = RGB(125, 125, 255);
const COLORREF kVolumeSelection = RGB(64, 64, 255);
const COLORREF kVolumeChannel = RGB(196, 196, 255);

// The buttons and the bitmaps they start with: up, down, focus, disabled
// (0: the state shows the up bitmap).
struct ButtonLook {
    int id;
    UINT up, down, focus, disabled;
};
// The position in this table is also the index into m_buttons, so the table, that array and the
// loops up to 10 must change together.
constexpr ButtonLook kButtons[10] = {
    {IDC_STEP_BACK, IDB_STEP_BACK_UP, IDB_STEP_BACK_DOWN, 0, IDB_STEP_BACK_DISABLED},
    {IDC_PLAY_BACK, IDB_PLAY_BACK_UP, IDB_PLAY_BACK_DOWN, 0, IDB_PLAY_BACK_DISABLED},
    {IDC_PAUSE, IDB_PAUSE_UP, IDB_PAUSE_DOWN, 0, IDB_PAUSE_DISABLED},
    {IDC_PLAY, IDB_PLAY_UP, IDB_PLAY_DOWN, 0, IDB_PLAY_DISABLED},
    {IDC_STEP, IDB_STEP_UP, IDB_STEP_DOWN, IDB_STEP_UP, IDB_STEP_DISABLED},
    {IDC_SNAPSHOT, IDB_SNAPSHOT_UP, IDB_SNAPSHOT_DOWN, 0, IDB_SNAPSHOT_DISABLED},
    {IDC_PRINT, IDB_PRINT_UP, IDB_PRINT_DOWN, 0, IDB_PRINT_DISABLED},
    {IDC_AUTHENTICITY, IDB_CHECK_UP, IDB_CHECK_DOWN, 0, IDB_CHECK_DISABLED},
    {IDC_OPEN, IDB_OPEN_UP, IDB_OPEN_DOWN, 0, 0},
    {IDC_SOUND, IDB_SOUND_ON, 0, 0, IDB_SOUND_DISABLED},
};

CString RangeTime(double t)
{
    if (t < 0)
        return CString("Time Error");
    // The bias is added first and the sum formatted as UTC, so the time zone of this computer
    // plays no part. A time of 90.75 with a bias of 3600 becomes 3690 and shows 1970.01.01
    // 01:01:30; the fraction is cut off.
    time_t v = static_cast<time_t>(t) + brimlet::GetDvrTimeBias(static_cast<int64_t>(t));
    struct tm parts;
    gmtime_r(&v, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%Y.%m.%d %H:%M:%S", &parts);
    return CString(text);
}
}  // namespace

BEGIN_MESSAGE_MAP(CPlayerControlDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_CTLCOLOR()
    ON_WM_ERASEBKGND()
    ON_WM_HSCROLL()
    ON_WM_TIMER()
    ON_MESSAGE(WM_PANEL_CALL, OnPanelCall)
END_MESSAGE_MAP()

CPlayerControlDlg::CPlayerControlDlg() : CDialog(IDD_PLAYER_CONTROL) {}

CPlayerControlDlg::~CPlayerControlDlg()
{
    if (m_hBackground)
        DeleteObject(m_hBackground);
}

CBitmapButton* CPlayerControlDlg::Button(int id)
{
    for (int i = 0; i < 10; ++i)
        if (kButtons[i].id == id)
            return &m_buttons[i];
    return nullptr;
}

// Ids missing from kButtons are ignored. The button is redrawn without erasing its background,
// which avoids flicker when the sound button blinks.
void CPlayerControlDlg::ShowBitmaps(int id, UINT up, UINT down, UINT focus, UINT disabled)
{
    CBitmapButton* button = Button(id);
    if (!button)
        return;
    button->LoadBitmaps(up, down, focus, disabled);
    if (button->m_hWnd)
        button->Invalidate(FALSE);
}

BOOL CPlayerControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_timeSlider.SubclassDlgItem(IDC_TIME_SLIDER, this);
    m_volumeSlider.SubclassDlgItem(IDC_VOLUME, this);
    m_volumeSlider.SetVolumeSlider(true);
    m_volumeSlider.SetRange(0, 128);
    m_volumeSlider.SetPos(brimlet::g_nPlaybackVolume.load());
    m_volumeSlider.SetFaceColor(kVolumeFace);
    m_volumeSlider.SetSelectionColor(kVolumeSelection);
    m_volumeSlider.SetChannelColor(kVolumeChannel);
    // A placeholder until kCallRange brings the length of an archive.
    m_timeSlider.SetRange(0, 1);
    for (int i = 0; i < 10; ++i) {
        const ButtonLook& b = kButtons[i];
        m_buttons[i].SubclassDlgItem(b.id, this);
        m_buttons[i].LoadBitmaps(b.up, b.down, b.focus, b.disabled);
        m_buttons[i].SizeToContent();
    }
    // Kept for later: the labels show these texts alone without an archive, and with the time
    // appended once a range is known.
    m_strStart = LoadPlayerText(24);
    m_strEnd = LoadPlayerText(25);
    m_startLabel.SubclassDlgItem(IDC_START_LABEL, this);
    m_endLabel.SubclassDlgItem(IDC_END_LABEL, this);
    m_startLabel.SetBitmaps(IDB_LABEL_ACTIVE, IDB_LABEL_INACTIVE);
    m_endLabel.SetBitmaps(IDB_LABEL_ACTIVE, IDB_LABEL_INACTIVE);
    m_startLabel.SetText(m_strStart);
    m_endLabel.SetText(m_strEnd);
    m_nPlayState = kPaused;
    m_bBlink = false;
    m_hBackground = CreateSolidBrush(kBackground);
    // Sizes reported before this point are ignored by OnSize because the controls are not ready.
    // The first layout is therefore done here by hand.
    m_bLaidOut = true;
    CRect client;
    GetClientRect(&client);
    Layout(client.Width());
    return TRUE;
}

// Only the width varies. The time slider spans it, the labels share it, and sound and volume keep
// to the right edge: at a width of 400 the sound button takes 304 to 338, the volume slider 338 to
// 400, and each label 200.
void CPlayerControlDlg::Layout(int w)
{
    struct Place {
        int id, x, y, cx, cy;
    };
    const Place places[] = {
        {IDC_TIME_SLIDER, 0, 0, w, 20},       {IDC_STEP_BACK, 2, 20, 34, 22},   {IDC_PLAY_BACK, 37, 20, 34, 22},
        {IDC_PAUSE, 78, 20, 19, 22},          {IDC_PLAY, 107, 20, 34, 22},      {IDC_STEP, 142, 20, 34, 22},
        {IDC_SNAPSHOT, 180, 18, 23, 26},      {IDC_PRINT, 203, 18, 23, 26},     {IDC_AUTHENTICITY, 226, 18, 27, 26},
        {IDC_OPEN, 255, 18, 28, 26},          {IDC_SOUND, w - 96, 20, 34, 23},  {IDC_VOLUME, w - 62, 22, 62, 20},
        {IDC_START_LABEL, 0, 44, w / 2, 22},  {IDC_END_LABEL, w / 2, 44, w / 2, 22},
    };
    for (const auto& p : places)
        if (CWnd* c = GetDlgItem(p.id))
            c->MoveWindow(p.x, p.y, p.cx, p.cy, TRUE);
}

void CPlayerControlDlg::OnSize(UINT, int cx, int)
{
    if (m_bLaidOut)
        Layout(cx);
}

HBRUSH CPlayerControlDlg::OnCtlColor(CDC* pDC, CWnd*, UINT)
{
    SetBkMode(pDC->m_hDC, TRANSPARENT);
    // The panel still owns the brush after returning it and deletes it in the destructor, so it
    // must live as long as the window.
    return m_hBackground;
}

BOOL CPlayerControlDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    FillRect(pDC->m_hDC, &client, m_hBackground);
    // TRUE tells Windows that the background is done, so it does not erase it again.
    return TRUE;
}

BOOL CPlayerControlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    // The step buttons also take a double click as a step (owner-drawn
    // buttons report the second click of a double click only as one).
    bool click = code == BN_CLICKED || (code == BN_DOUBLECLICKED && (id == IDC_STEP || id == IDC_STEP_BACK));
    // A nonzero lParam means that the command came from a control and not from a menu or shortcut
    // key. A button handled in OnButton must have an id inside this range, or its click goes to
    // CDialog instead.
    if (lParam && click && id >= IDC_STEP_BACK && id <= IDC_AUTHENTICITY) {
        OnButton(id);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CPlayerControlDlg::OnButton(int id)
{
    CPlayerWnd* view = g_pPlayerWnd;
    if (!view)
        return;
    CVideoDlg* video = view->Video();
    // These buttons work without a running playback; the ones after the HasPlayback test do not.
    switch (id) {
    case IDC_OPEN:
        if (view->OpenArchive())
            ShowArchiveOpen(true);
        return;
    case IDC_SOUND:
        OnSoundButton();
        return;
    case IDC_SNAPSHOT:
        if (video)
            video->PostMessage(WM_SAVE_IMAGE, 0, 0);
        return;
    case IDC_PRINT:
        if (video)
            video->PostMessage(WM_PRINT_IMAGE, 0, 0);
        return;
    case IDC_AUTHENTICITY: {
        brimlet::tagCheckSource source;
        view->GetCheckSource(source);
        m_check.Open(source);
        // The source is a local copy that holds the login password. SecureZeroMemory is used
        // because a plain memset before the end of the scope could be optimized away.
        SecureZeroMemory(source.login.password, sizeof(source.login.password));
        return;
    }
    default:
        break;
    }
    if (!view->HasPlayback())
        return;
    switch (id) {
    case IDC_PLAY:
        // A press in the state already reached does nothing, so the command is not sent twice. The
        // state's value also serves as the play command.
        if (m_nPlayState != kPlaying) {
            SetPlayState(kPlaying);
            view->Play(kPlaying);
            if (video)
                video->m_bPictureUp = true;
        }
        break;
    case IDC_PLAY_BACK:
        if (m_nPlayState != kPlayingBack) {
            SetPlayState(kPlayingBack);
            view->Play(kPlayingBack);
            if (video)
                video->m_bPictureUp = true;
        }
        break;
    case IDC_PAUSE:
        if (m_nPlayState != kPaused) {
            SetPlayState(kPaused);
            view->Pause();
            if (video)
                video->m_bPictureUp = false;
        }
        break;
    case IDC_STEP:
    case IDC_STEP_BACK:
        // Unlike play and pause, a step is accepted in every state, since each press should move
        // the picture. Command 2 steps forward and 18 back.
        SetPlayState(kPaused);
        view->Step(id == IDC_STEP ? 2 : 18);
        if (video)
            video->m_bPictureUp = false;
        break;
    default:
        break;
    }
}

void CPlayerControlDlg::OnSoundButton()
{
    // This only posts kCallAudio, which is handled after m_bSoundOn has changed. When sound goes
    // on, the call stops the old blinking and clears the first-audio flag, so the next audio frame
    // can start it again. When sound goes off, the call is ignored and OnTimer ends the timer
    // itself.
    SetAudioActive(false);
    m_bSoundOn = !m_bSoundOn;
    if (CWnd* volume = GetDlgItem(IDC_VOLUME))
        volume->EnableWindow(m_bSoundOn);
    if (g_pPlayerWnd)
        g_pPlayerWnd->EnableAudio(m_bSoundOn);
    ShowBitmaps(IDC_SOUND, m_bSoundOn ? IDB_SOUND_ON : IDB_SOUND_OFF, 0, 0, IDB_SOUND_DISABLED);
}

void CPlayerControlDlg::ShowArchiveOpen(bool open)
{
    if (open)
        ShowBitmaps(IDC_OPEN, IDB_OPEN_ACTIVE_UP, IDB_OPEN_ACTIVE_DOWN, 0, 0);
    else
        ShowBitmaps(IDC_OPEN, IDB_OPEN_UP, IDB_OPEN_DOWN, 0, 0);
}

void CPlayerControlDlg::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    HWND control = bar ? bar->m_hWnd : nullptr;
    if (control == ::GetDlgItem(m_hWnd, IDC_VOLUME)) {
        int v = static_cast<int>(SendDlgItemMessage(IDC_VOLUME, TBM_GETPOS, 0, 0));
        // Taken over on every scroll message, so the loudness follows the slider while it is
        // dragged.
        brimlet::g_nPlaybackVolume = std::max(0, std::min(128, v));
        return;
    }
    // The archive is searched only when the slider is let go or a key move ends, not for each
    // position passed on the way.
    if (control != ::GetDlgItem(m_hWnd, IDC_TIME_SLIDER) || (code != TB_ENDTRACK && code != TB_THUMBPOSITION))
        return;
    if (!g_pPlayerWnd)
        return;
    int pos = static_cast<int>(SendDlgItemMessage(IDC_TIME_SLIDER, TBM_GETPOS, 0, 0));
    // Whole seconds only: with a first time of 1000 and the slider at 2550, the sum is 1025.5 and
    // playback goes to 1025.
    g_pPlayerWnd->Locate(static_cast<int32_t>(brimlet::g_ArchiveRange.FirstTime() + pos / 100.0));
}

// Swaps the sound button between two bitmaps once a second while audio keeps arriving. More than 2
// seconds without a frame end it: with the last frame at second 100, the tick at 102 still blinks
// and the one at 103 stops. The button then rests on its sound-on bitmap.
void CPlayerControlDlg::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer) {
        CDialog::OnTimer(id);
        return;
    }
    CPlayerWnd* view = g_pPlayerWnd;
    if (!m_bSoundOn) {
        KillTimer(kBlinkTimer);  // the button keeps showing that sound is off
        return;
    }
    if (!view || !view->HasPlayback()) {
        KillTimer(kBlinkTimer);
        m_bBlink = false;
    } else if (std::abs(static_cast<long>(time(nullptr)) - view->LastAudioTime()) > 2) {
        view->ClearLastAudio();
        KillTimer(kBlinkTimer);
        m_bBlink = false;
    } else {
        m_bBlink = !m_bBlink;
    }
    ShowBitmaps(IDC_SOUND, m_bBlink ? IDB_SOUND_BLINK : IDB_SOUND_ON, 0, 0, IDB_SOUND_DISABLED);
}

LRESULT CPlayerControlDlg::OnPanelCall(WPARAM call, LPARAM value)
{
    switch (call) {
    case kCallRange: {
        // One copy of the range serves both labels, so they cannot mix the times of two archives.
        const brimlet::tagArchiveRange range = brimlet::g_ArchiveRange.Get();
        m_startLabel.SetText(m_strStart + RangeTime(range.firstTime));
        m_endLabel.SetText(m_strEnd + RangeTime(range.lastTime));
        // The limits are set without redrawing, since the Invalidate below repaints the whole
        // panel once.
        m_timeSlider.SetRangeMin(0, FALSE);
        m_timeSlider.SetRangeMax(static_cast<int>(value), FALSE);
        m_timeSlider.SetPos(0);
        m_timeSlider.SetSeekArmed(true);
        Invalidate(TRUE);
        break;
    }
    case kCallEnable:
        // Enabling and disabling both start from paused: a newly opened archive is not playing,
        // and a closed one must not leave a play button pressed.
        ApplyPlayState(kPaused);
        for (int id : kPlayButtons)
            if (CWnd* c = GetDlgItem(id))
                c->EnableWindow(value != 0);
        m_timeSlider.EnableWindow(value != 0);
        m_startLabel.SetActive(value != 0);
        m_endLabel.SetActive(value != 0);
        // Without an archive the times come off the labels and the open button loses its active
        // look.
        if (!value) {
            ShowArchiveOpen(false);
            m_startLabel.SetText(m_strStart);
            m_endLabel.SetText(m_strEnd);
        }
        break;
    case kCallState:
        ApplyPlayState(static_cast<int>(value));
        break;
    case kCallAudio:
        // With sound off the timer must not start, or the blinking would cover the sound-off
        // bitmap.
        if (!m_bSoundOn)
            break;
        if (value) {
            SetTimer(kBlinkTimer, 1000, nullptr);
        } else {
            KillTimer(kBlinkTimer);
            // Audio is reported as active only once until this flag is cleared; without this the
            // indicator would not start again.
            if (g_pPlayerWnd)
                g_pPlayerWnd->ClearFirstAudio();
        }
        break;
    // Saving and printing need a still picture, so CPBNetCtrl asks for these two to be disabled on
    // Play and enabled again on Pause.
    case kCallPlayButtons:
        for (int id : {IDC_SNAPSHOT, IDC_PRINT})
            if (CWnd* c = GetDlgItem(id))
                c->EnableWindow(value != 0);
        break;
    case kCallPosition:
        SendDlgItemMessage(IDC_TIME_SLIDER, TBM_SETPOS, TRUE, value);
        break;
    default:
        break;
    }
    return 0;
}

// Each of these may come from the playback thread: the work is done on the
// panel's own thread, which may itself be waiting for that thread.
void CPlayerControlDlg::SetTimeRange(int hundredths)
{
    // Calls made before the window exists are dropped.
    if (m_hWnd)
        PostMessage(WM_PANEL_CALL, kCallRange, hundredths);
}

void CPlayerControlDlg::EnableControls(bool on)
{
    if (m_hWnd)
        PostMessage(WM_PANEL_CALL, kCallEnable, on ? 1 : 0);
}

void CPlayerControlDlg::SetPlayState(int state)
{
    // Stored at once, so that OnButton compares with the new state even while the posted call is
    // still waiting.
    m_nPlayState = state;
    if (!m_hWnd)
        return;
    // On the panel's own thread the bitmaps change immediately, before OnButton goes on to start
    // or stop playback.
    if (::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
        ApplyPlayState(state);
    else
        PostMessage(WM_PANEL_CALL, kCallState, state);
}

// The three play buttons show their plain bitmaps, the one of the state its
// pressed bitmap; from here on none has a separate pressed bitmap.
void CPlayerControlDlg::ApplyPlayState(int state)
{
    m_nPlayState = state;
    ShowBitmaps(IDC_PLAY_BACK, IDB_PLAY_BACK_UP, 0, 0, IDB_PLAY_BACK_DISABLED);
    ShowBitmaps(IDC_PAUSE, IDB_PAUSE_UP, 0, 0, IDB_PAUSE_DISABLED);
    ShowBitmaps(IDC_PLAY, IDB_PLAY_UP, 0, 0, IDB_PLAY_DISABLED);
    switch (state) {
    case kPlaying:
        ShowBitmaps(IDC_PLAY, IDB_PLAY_DOWN, 0, 0, IDB_PLAY_DISABLED);
        break;
    case kPlayingBack:
        ShowBitmaps(IDC_PLAY_BACK, IDB_PLAY_BACK_DOWN, 0, 0, IDB_PLAY_BACK_DISABLED);
        break;
    case kPaused:
        ShowBitmaps(IDC_PAUSE, IDB_PAUSE_DOWN, 0, 0, IDB_PAUSE_DISABLED);
        break;
    default:
        break;
    }
}

void CPlayerControlDlg::SetAudioActive(bool on)
{
    if (m_hWnd)
        PostMessage(WM_PANEL_CALL, kCallAudio, on ? 1 : 0);
}

void CPlayerControlDlg::EnablePlayButtons(bool on)
{
    if (m_hWnd)
        PostMessage(WM_PANEL_CALL, kCallPlayButtons, on ? 1 : 0);
}

// Counted from the start of the archive, in the same hundredths as the slider's range.
void CPlayerControlDlg::SetTimePosition(int hundredths)
{
    if (m_hWnd)
        PostMessage(WM_PANEL_CALL, kCallPosition, hundredths);
}
