#include "framework/Framework.h"

#include "moravel/windows/PlaybackMainWnd.h"

#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/PlaybackApp.h"
#include "moravel/windows/PlaybackCommand.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlayControlDlg.h"
#include "moravel/windows/SiteChange.h"
#include "moravel/windows/TimeSpanDlg.h"

#include <algorithm>
#include <cstring>
#include <memory>

CPlaybackMainWnd* g_pMainWnd = nullptr;

namespace {

const COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);

void StoreLaunchText(const std::string& text)
{
    std::memset(g_szLaunchText, 0, sizeof(g_szLaunchText));
    std::memcpy(g_szLaunchText, text.data(), std::min(text.size(), sizeof(g_szLaunchText) - 1));
}

}  // namespace

bool IsLiveProgramWindow(HWND window)
{
    if (!window || !::IsWindow(window))
        return false;
    HWND top = ::GetAncestor(window, GA_ROOT);
    char title[16] = {};
    if (!top || ::GetWindowTextA(top, title, sizeof(title)) <= 0)
        return false;
    return std::strcmp(title, "Quillon") == 0;
}

BEGIN_MESSAGE_MAP(CPlaybackMainWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_PB_AUTOLOGIN, OnAutoLogin)
    ON_MESSAGE(WM_PB_OPENBACKUP, OnOpenBackup)
END_MESSAGE_MAP()

CPlaybackMainWnd::CPlaybackMainWnd()
{
    g_pMainWnd = this;
}

CPlaybackMainWnd::~CPlaybackMainWnd()
{
    if (g_pMainWnd == this)
        g_pMainWnd = nullptr;
}

BOOL CPlaybackMainWnd::CreateContent(CFrameWnd* frame)
{
    LPCSTR wndClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    return CreateEx(0, wndClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), frame,
                    AFX_IDW_PANE_FIRST);
}

int CPlaybackMainWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // A start that named a launch text or an archive goes on from here.
    if (g_bAutoLogin)
        PostMessage(WM_PB_AUTOLOGIN);
    else if (g_bOpenArchive)
        PostMessage(WM_PB_OPENBACKUP);
    return 0;
}

BOOL CPlaybackMainWnd::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kPanelColour);
    return TRUE;
}

LRESULT CPlaybackMainWnd::OnAutoLogin(WPARAM, LPARAM)
{
    ++m_nAutoLoginRequests;
    return 0;
}

LRESULT CPlaybackMainWnd::OnOpenBackup(WPARAM, LPARAM)
{
    ++m_nOpenBackupRequests;
    return 0;
}

void CPlaybackMainWnd::ApplySiteChange(const tagDVrSiteInfo&, const tagDVrSiteInfo&)
{
    ++m_nSiteChanges;
}

void CPlaybackMainWnd::OnFrameCopyData(CWnd* sender, const COPYDATASTRUCT* data)
{
    if (data->dwData == COPYDATA_SITE_CHANGE) {
        tagDVrSiteInfo oldInfo, newInfo;
        if (!ReadSiteChangeNotice(data, oldInfo, newInfo) || oldInfo.nOrigin == kSiteOriginPlayback)
            return;
        if (m_hWnd)
            ApplySiteChange(oldInfo, newInfo);
        return;
    }
    if (data->dwData != COPYDATA_COMMAND)
        return;
    const bool live = sender && IsLiveProgramWindow(sender->m_hWnd);
    const PlaybackCommand command = ReadPlaybackCommand(data->lpData, data->cbData, live);
    if (command.kind == PlaybackCommandKind::kIgnored)
        return;
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->ActivateFrame();
        frame->SetForegroundWindow();
    }
    StoreLaunchText(std::string());
    if (command.kind == PlaybackCommandKind::kOpenBackup) {
        StoreLaunchText(command.text);
        SendMessage(WM_PB_OPENBACKUP);
    } else if (command.kind == PlaybackCommandKind::kAutoLogin) {
        StoreLaunchText(command.text);
        g_bAutoLogin = true;
        SendMessage(WM_PB_AUTOLOGIN);
    }
}

int32_t CPlaybackMainWnd::SetTimeSpan(uint32_t span)
{
    const int32_t start = m_pMediaRange ? m_pMediaRange->SetSpan(span) : 0;
    if (m_pTimeSpan)
        m_pTimeSpan->ShowRange(start, start + static_cast<int32_t>(span));
    if (m_pNetCtrl)
        m_pNetCtrl->RequestLog(start, span);
    return start;
}

void CPlaybackMainWnd::ShowWindowAt(int32_t start, uint32_t span, int32_t t)
{
    if (m_pTimeSpan)
        m_pTimeSpan->ShowRange(start, start + static_cast<int32_t>(span));
    if (!m_pNetCtrl)
        return;
    if (m_pPlayControl)
        m_pPlayControl->SetPlayState(CPlayControlDlg::kPaused);
    m_pNetCtrl->ShowStill();
    m_pNetCtrl->SeekTo(t);
    m_pNetCtrl->RequestLog(start, span);
}
