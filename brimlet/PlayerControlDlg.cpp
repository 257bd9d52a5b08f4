#include "framework/Framework.h"

#include "brimlet/PlayerControlDlg.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerTexts.h"
#include "brimlet/PlayerWnd.h"
#include "brimlet/VideoDlg.h"
#include "resources/brimlet/BrimletRes.h"

#include <ctime>

namespace {
constexpr UINT WM_PANEL_CALL = WM_APP + 1;
enum PanelCall : WPARAM { kCallRange, kCallEnable, kCallState, kCallAudio, kCallPlayButtons, kCallPosition };
constexpr UINT_PTR kBlinkTimer = 1000;
const COLORREF kBackground = RGB(79, 117, 222);
constexpr int kPlayButtons[] = {IDC_STEP_BACK, IDC_PLAY_BACK, IDC_PAUSE, IDC_PLAY, IDC_STEP,
                                IDC_SNAPSHOT,  IDC_PRINT,     IDC_AUTHENTICITY};

CString RangeTime(double t)
{
    if (t < 0)
        return CString("Time Error");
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
    ON_WM_DRAWITEM()
    ON_MESSAGE(WM_PANEL_CALL, OnPanelCall)
END_MESSAGE_MAP()

CPlayerControlDlg::CPlayerControlDlg() : CDialog(IDD_PLAYER_CONTROL) {}

CPlayerControlDlg::~CPlayerControlDlg()
{
    if (m_hBackground)
        DeleteObject(m_hBackground);
}

BOOL CPlayerControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_VOLUME, TBM_SETRANGE, FALSE, MAKELPARAM(0, 128));
    SendDlgItemMessage(IDC_VOLUME, TBM_SETPOS, TRUE, brimlet::g_nPlaybackVolume.load());
    SendDlgItemMessage(IDC_TIME_SLIDER, TBM_SETRANGE, FALSE, MAKELPARAM(0, 1));
    m_strStart = LoadPlayerText(24);
    m_strEnd = LoadPlayerText(25);
    SetDlgItemText(IDC_START_LABEL, m_strStart);
    SetDlgItemText(IDC_END_LABEL, m_strEnd);
    m_nPlayState = kPaused;
    m_bBlink = false;
    m_hBackground = CreateSolidBrush(kBackground);
    m_bLaidOut = true;
    CRect client;
    GetClientRect(&client);
    Layout(client.Width());
    return TRUE;
}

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
    SetTextColor(pDC->m_hDC, RGB(255, 255, 255));
    return m_hBackground;
}

BOOL CPlayerControlDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    FillRect(pDC->m_hDC, &client, m_hBackground);
    return TRUE;
}

void CPlayerControlDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (id != IDC_SOUND) {
        CDialog::OnDrawItem(id, item);
        return;
    }
    // A loudspeaker: lit while sound is on, blinking while sound arrives.
    HDC dc = item->hDC;
    FillRect(dc, &item->rcItem, m_hBackground);
    COLORREF face = !m_bSoundOn ? RGB(120, 120, 140) : (m_bBlink ? RGB(255, 230, 90) : RGB(230, 240, 255));
    HBRUSH brush = CreateSolidBrush(face);
    RECT box = item->rcItem;
    int cy = (box.top + box.bottom) / 2;
    RECT body = {box.left + 8, cy - 4, box.left + 14, cy + 4};
    FillRect(dc, &body, brush);
    POINT cone[] = {{box.left + 14, cy - 4}, {box.left + 22, cy - 9}, {box.left + 22, cy + 9}, {box.left + 14, cy + 4}};
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, cone, 4);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

BOOL CPlayerControlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    if (lParam && (code == BN_CLICKED || code == BN_DOUBLECLICKED) && id >= IDC_STEP_BACK && id <= IDC_AUTHENTICITY) {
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
    brimlet::CPBNetCtrl* engine = view->Engine();
    CVideoDlg* video = view->Video();
    switch (id) {
    case IDC_OPEN:
        view->OpenArchive();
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
    case IDC_AUTHENTICITY:
        view->StartAuthenticityCheck(this);
        return;
    default:
        break;
    }
    if (!engine)
        return;
    switch (id) {
    case IDC_PLAY:
        if (m_nPlayState != kPlaying) {
            SetPlayState(kPlaying);
            engine->Play(kPlaying);
            if (video)
                video->m_bPictureUp = true;
        }
        break;
    case IDC_PLAY_BACK:
        if (m_nPlayState != kPlayingBack) {
            SetPlayState(kPlayingBack);
            engine->Play(kPlayingBack);
            if (video)
                video->m_bPictureUp = true;
        }
        break;
    case IDC_PAUSE:
        if (m_nPlayState != kPaused) {
            SetPlayState(kPaused);
            engine->Pause();
            if (video)
                video->m_bPictureUp = false;
        }
        break;
    case IDC_STEP:
    case IDC_STEP_BACK:
        SetPlayState(kPaused);
        engine->Step(id == IDC_STEP ? 2 : 18);
        if (video)
            video->m_bPictureUp = false;
        break;
    default:
        break;
    }
}

void CPlayerControlDlg::OnSoundButton()
{
    SetAudioActive(false);
    brimlet::CPBNetCtrl* engine = g_pPlayerWnd ? g_pPlayerWnd->Engine() : nullptr;
    m_bSoundOn = !m_bSoundOn;
    if (CWnd* volume = GetDlgItem(IDC_VOLUME))
        volume->EnableWindow(m_bSoundOn);
    if (engine)
        engine->EnableAudio(m_bSoundOn);
    if (CWnd* button = GetDlgItem(IDC_SOUND))
        button->Invalidate(FALSE);
}

void CPlayerControlDlg::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    HWND control = bar ? bar->m_hWnd : nullptr;
    if (control == ::GetDlgItem(m_hWnd, IDC_VOLUME)) {
        int v = static_cast<int>(SendDlgItemMessage(IDC_VOLUME, TBM_GETPOS, 0, 0));
        brimlet::g_nPlaybackVolume = std::max(0, std::min(128, v));
        return;
    }
    if (control != ::GetDlgItem(m_hWnd, IDC_TIME_SLIDER) || (code != TB_ENDTRACK && code != TB_THUMBPOSITION))
        return;
    CPlayerWnd* view = g_pPlayerWnd;
    brimlet::CPBNetCtrl* engine = view ? view->Engine() : nullptr;
    if (!engine || !engine->IsConnected())
        return;
    int pos = static_cast<int>(SendDlgItemMessage(IDC_TIME_SLIDER, TBM_GETPOS, 0, 0));
    auto t = static_cast<int32_t>(brimlet::g_dFirstTime + pos / 100.0);
    engine->Locate(t);
}

void CPlayerControlDlg::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer) {
        CDialog::OnTimer(id);
        return;
    }
    brimlet::CPBNetCtrl* engine = g_pPlayerWnd ? g_pPlayerWnd->Engine() : nullptr;
    if (!m_bSoundOn || !engine) {
        KillTimer(kBlinkTimer);
        m_bBlink = false;
    } else if (std::abs(static_cast<long>(time(nullptr)) - engine->m_nLastAudioTime.load()) > 2) {
        engine->m_bFirstAudio = false;
        engine->m_nLastAudioTime = 0;
        KillTimer(kBlinkTimer);
        m_bBlink = false;
    } else {
        m_bBlink = !m_bBlink;
    }
    if (CWnd* button = GetDlgItem(IDC_SOUND))
        button->Invalidate(FALSE);
}

LRESULT CPlayerControlDlg::OnPanelCall(WPARAM call, LPARAM value)
{
    switch (call) {
    case kCallRange:
        SetDlgItemText(IDC_START_LABEL, m_strStart + RangeTime(brimlet::g_dFirstTime));
        SetDlgItemText(IDC_END_LABEL, m_strEnd + RangeTime(brimlet::g_dLastTime));
        SendDlgItemMessage(IDC_TIME_SLIDER, TBM_SETRANGEMIN, FALSE, 0);
        SendDlgItemMessage(IDC_TIME_SLIDER, TBM_SETRANGEMAX, FALSE, value);
        SendDlgItemMessage(IDC_TIME_SLIDER, TBM_SETPOS, TRUE, 0);
        Invalidate(TRUE);
        break;
    case kCallEnable:
        SetPlayState(kPaused);
        for (int id : kPlayButtons)
            if (CWnd* c = GetDlgItem(id))
                c->EnableWindow(value != 0);
        if (CWnd* c = GetDlgItem(IDC_TIME_SLIDER))
            c->EnableWindow(value != 0);
        if (!value) {
            SetDlgItemText(IDC_START_LABEL, m_strStart);
            SetDlgItemText(IDC_END_LABEL, m_strEnd);
        }
        break;
    case kCallState:
        m_nPlayState = static_cast<int>(value);
        break;
    case kCallAudio:
        if (!m_bSoundOn)
            break;
        if (value) {
            SetTimer(kBlinkTimer, 1000, nullptr);
        } else {
            KillTimer(kBlinkTimer);
            if (g_pPlayerWnd && g_pPlayerWnd->Engine())
                g_pPlayerWnd->Engine()->m_bFirstAudio = false;
        }
        break;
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
    m_nPlayState = state;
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

void CPlayerControlDlg::SetTimePosition(int hundredths)
{
    if (m_hWnd)
        PostMessage(WM_PANEL_CALL, kCallPosition, hundredths);
}
