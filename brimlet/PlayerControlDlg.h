// The control strip under the picture: time-line slider, play buttons,
// snapshot, print, authenticity check, open, sound and volume, and the
// first and last recorded times.
#pragma once

#include "framework/Framework.h"

#include "brimlet/CheckThreadSlot.h"
#include "brimlet/PlayerSliderCtrl.h"
#include "moravel/windows/SkinLabel.h"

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
    // The open button's bitmaps: an archive open (it closes it) or not.
    void ShowArchiveOpen(bool open);

    int PlayState() const { return m_nPlayState; }
    bool SoundOn() const { return m_bSoundOn; }
    bool Blinking() const { return m_bBlink; }
    CPlayerSliderCtrl& TimeSlider() { return m_timeSlider; }
    CPlayerSliderCtrl& VolumeSlider() { return m_volumeSlider; }
    CSkinLabel& StartLabel() { return m_startLabel; }
    CSkinLabel& EndLabel() { return m_endLabel; }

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
    afx_msg LRESULT OnPanelCall(WPARAM, LPARAM);

    void OnButton(int id);
    void OnSoundButton();
    void Layout(int w);
    void ApplyPlayState(int state);
    CBitmapButton* Button(int id);
    void ShowBitmaps(int id, UINT up, UINT down, UINT focus, UINT disabled);

    // The buttons in the order of kButtons (PlayerControlDlg.cpp).
    CBitmapButton m_buttons[10];
    CSkinLabel m_startLabel;
    CSkinLabel m_endLabel;
    CPlayerSliderCtrl m_timeSlider;
    CPlayerSliderCtrl m_volumeSlider;

    HBRUSH m_hBackground = nullptr;
    bool m_bLaidOut = false;
    bool m_bSoundOn = true;
    bool m_bBlink = false;
    int m_nPlayState = kPaused;
    CString m_strStart;
    CString m_strEnd;
    brimlet::CCheckThreadSlot m_check;  // the authenticity check started from here

    DECLARE_MESSAGE_MAP()
};
