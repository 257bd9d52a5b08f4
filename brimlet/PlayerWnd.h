// The main view of the archive playback program: skin, title bar buttons,
// dragging the frame, the picture and the control panel, and the road from
// choosing an archive to playing it.
#pragma once

#include "framework/Framework.h"

#include "brimlet/PBNetCtrl.h"
#include "brimlet/PlayerEngine.h"
#include "moravel/media/DvrTime.h"
#include "moravel/windows/FrameContent.h"
#include "moravel/windows/MainFrame.h"
#include "moravel/windows/SkinLabel.h"

#include <atomic>
#include <memory>
#include <mutex>

class CVideoDlg;
namespace brimlet {
struct tagCheckSource;
}
class CPlayerControlDlg;

constexpr UINT WM_PLAYER_CLOSE = WM_USER + 42;
constexpr UINT WM_PLAYER_START = WM_USER + 43;
constexpr UINT WM_PLAYER_OPEN = WM_USER + 44;

// The smallest size of the archive player's frame.
constexpr int kPlayerMinWidth = 396;
constexpr int kPlayerMinHeight = 366;

// The archive player's frame: a sizable pop-up without the sunken edge,
// the view covering it.
extern const FrameLook kPlayerFrameLook;

class CPlayerWnd : public CWnd, public brimlet::IArchivePlayerView, public CFrameContent {
public:
    CPlayerWnd();
    ~CPlayerWnd() override;

    BOOL CreateView(CWnd* frame);
    // As the frame's content: the view, redrawn picture when the frame moves.
    BOOL CreateContent(CFrameWnd* frame) override { return CreateView(frame); }
    CWnd* ContentWnd() override { return this; }
    void OnFrameMoved() override;
    bool OpenArchive();
    brimlet::CPBNetCtrl* Engine() { return m_pEngine.get(); }
    CVideoDlg* Video() { return m_pVideo; }
    CPlayerControlDlg* ControlPanel() { return m_pControl; }
    CSkinLabel& TitleLabel() { return m_title; }
    bool IsMaximized() const { return m_bMaximized; }
    // What an authenticity check takes from the open archive.
    void GetCheckSource(brimlet::tagCheckSource& source);

    // The control panel's and the time slider's calls: they reach the
    // playback thread through these only; without a playback they do
    // nothing (a locate also waits for the connection).
    bool HasPlayback() const { return m_pEngine != nullptr; }
    void Play(uint32_t command);
    void Pause();
    void Step(uint32_t command);
    void Locate(int32_t seconds);
    void EnableAudio(bool on);
    // The sound indicator: the last audio frame's time (0 without one), and
    // the flags it clears (see CPBNetCtrl).
    int32_t LastAudioTime() const;
    void ClearFirstAudio();
    void ClearLastAudio();

    // The playback thread's view of the windows.
    HWND SoundWindow() override { return m_hWnd; }
    void PostNetError(WPARAM w, LPARAM l) override;
    bool HasVideoDialog() override { return m_pVideo != nullptr; }
    void OnVideoFrame(const tagVIDEOFRAME* frame) override;
    void SetFrameBatch(tagMPEG4FRAME* batch) override;
    void SetSelectedChannel(uint8_t channel) override;
    void SetTimeRange(int hundredths) override;
    void EnableControls(bool on) override;
    void SetAudioActive(bool on) override;
    void EnablePlayButtons(bool on) override;
    void SetChannelBytes(const uint8_t* bytes) override;
    void SetTitle(const char* text) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg LRESULT OnNetError(WPARAM w, LPARAM l);
    afx_msg LRESULT OnPlayerPosition(WPARAM w, LPARAM l);
    afx_msg LRESULT OnStopPlayback(WPARAM, LPARAM);
    afx_msg LRESULT OnStartPlayback(WPARAM, LPARAM);
    afx_msg LRESULT OnOpenArchive(WPARAM, LPARAM);
    afx_msg LRESULT OnTitleChanged(WPARAM, LPARAM);
    afx_msg void OnAbout();
    afx_msg void OnMinimize();
    afx_msg void ToggleMaximized();
    afx_msg void OnCloseProgram();
    afx_msg void OnToggleDirectDraw();
    // Command 40001 + k: play the channel of slot k.
    afx_msg void OnSelectChannel(UINT nID);

    void PaintSkin(CDC* pDC);

    CString BrowseArchive();
    void StopPlayback();
    void ShowIdle();
    void OnNoMoreData();
    void SetTitleText(const CString& text);

    std::unique_ptr<CPlayerEngine> m_pEngine;
    bool m_bConnected = false;
    tagPBLoginInfo m_login = {};
    CVideoDlg* m_pVideo = nullptr;
    CPlayerControlDlg* m_pControl = nullptr;
    CBitmapButton m_buttons[4];  // About, minimize, maximize, close
    bool m_bMaximized = false;
    bool m_bDragging = false;
    bool m_bMoving = false;
    CPoint m_lastPoint;
    std::mutex m_textLock;  // the channel slots and the title, written by the playback thread
    uint8_t m_channels[brimlet::kChannelBytes];
    CString m_strTitle;
    std::atomic<bool> m_bTitleActive{false};
    CSkinLabel m_title;
    HMENU m_hMenu = nullptr;
    HMENU m_hChannelMenu = nullptr;

    DECLARE_MESSAGE_MAP()
};

// The main view while it lives; null before and after.
extern CPlayerWnd* g_pPlayerWnd;

// A new frame of the archive player holding a new view, and the view a
// player frame holds.
CMainFrame* NewPlayerFrame();
CPlayerWnd* PlayerViewOf(CMainFrame* frame);
