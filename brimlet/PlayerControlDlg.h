// The control strip under the picture: time-line slider, play buttons,
// snapshot, print, authenticity check, open, sound and volume, and the
// first and last recorded times.
#pragma once

#include "framework/Framework.h"

class CPlayerControlDlg : public CDialog {
public:
    static constexpr int kPaused = 48;
    static constexpr int kPlaying = 1;
    static constexpr int kPlayingBack = 17;

    CPlayerControlDlg();
    ~CPlayerControlDlg() override;

    // Any thread: the playback thread calls these too; they post to the
    // panel's own thread when called from another.
    void SetTimeRange(int hundredths);
    void EnableControls(bool on);
    void SetPlayState(int state);
    void SetAudioActive(bool on);
    void EnablePlayButtons(bool on);
    void SetTimePosition(int hundredths);

    int PlayState() const { return m_nPlayState; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg LRESULT OnPanelCall(WPARAM, LPARAM);

    void OnButton(int id);
    void OnSoundButton();
    void Layout(int w);

    HBRUSH m_hBackground = nullptr;
    bool m_bLaidOut = false;
    bool m_bSoundOn = true;
    bool m_bBlink = false;
    int m_nPlayState = kPaused;
    CString m_strStart;
    CString m_strEnd;

    DECLARE_MESSAGE_MAP()
};
