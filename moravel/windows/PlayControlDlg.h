// The play control panel under the video area: step back, play backwards,
// pause, play, step forwards, sound with its volume, the text list button
// and the speed panel. Each press becomes an operation of the connection's
// network thread; the buttons' images show the play state in force, and
// the sound button blinks while sound arrives.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/PlaySpeedDlg.h"
#include "moravel/windows/SkinSliderCtrl.h"

class CPBNetCtrl;

class CPlayControlDlg : public CDialog {
public:
    static constexpr COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);
    static constexpr COLORREF kSliderFace = RGB(0x7D, 0x7D, 0xFF);
    static constexpr COLORREF kSliderSelection = RGB(0x40, 0x40, 0xFF);
    static constexpr COLORREF kSliderChannel = RGB(0xC4, 0xC4, 0xFF);
    static constexpr int kPlaying = 1;
    static constexpr int kPlayingBack = 17;
    static constexpr int kPaused = 48;
    static constexpr UINT_PTR kAudioTimer = 1000;

    CPlayControlDlg();
    ~CPlayControlDlg() override;

    BOOL Create(CWnd* parent);

    // Any thread: from another than the panel's own they are posted.
    void EnableControls(bool on);
    void SetPlayState(int state);
    void SetAudioBlink(bool on);
    // The panel's thread.
    void Reset();
    void SetSpeedStep(int step);
    // The text list tells the panel that it was closed.
    void OnTextListClosed();

    int PlayState() const { return playState; }
    int SpeedStep() const { return speedStep; }
    bool AudioOn() const { return audioOn; }
    bool BlinkPhase() const { return blinkPhase; }
    bool TextListShown() const { return textListShown; }
    CPlaySpeedDlg* SpeedDlg() { return speedDlg; }
    CSkinSliderCtrl& VolumeSlider() { return volumeSlider; }
    CToolTipCtrl& ToolTip() { return tooltip; }
    // The normal image a button shows now (0 before initialisation).
    UINT ShownImage(int id) const;
    // The tip a control has now.
    CString TipOf(int id);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL PreTranslateMessage(MSG* pMsg) override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnPrev();
    afx_msg void OnReverse();
    afx_msg void OnPause();
    afx_msg void OnPlay();
    afx_msg void OnNext();
    afx_msg void OnAudio();
    afx_msg void OnTextList();
    afx_msg void OnVolumeReleased(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnPanelCall(WPARAM call, LPARAM value);

    void Layout(int w);
    void ShowImages(int id, UINT normal, UINT pressed, UINT focus, UINT disabled);
    void SetTip(int id, const CString& tip);
    void ApplyEnable(bool on);
    void ApplyPlayState(int state);
    void ApplyAudioBlink(bool on);
    bool OnOwnThread() const;
    static CPBNetCtrl* NetCtrl();

    CBitmapButton textListButton;
    CBitmapButton nextButton;
    CBitmapButton prevButton;
    CBitmapButton playButton;
    CBitmapButton pauseButton;
    CBitmapButton reverseButton;
    CBitmapButton audioButton;
    CSkinSliderCtrl volumeSlider;
    CBrush background;
    bool initialised = false;
    bool audioOn = true;
    bool blinkPhase = false;
    bool textListShown = false;
    int playState = kPaused;
    int speedStep = 1;
    CPlaySpeedDlg* speedDlg = nullptr;
    CToolTipCtrl tooltip;
    CWnd* tipTargets[8] = {};
    UINT shownImages[9] = {};  // by control id - 1026

    DECLARE_MESSAGE_MAP()
};
