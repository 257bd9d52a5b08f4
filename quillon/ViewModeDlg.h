// The view-mode panel above the site tree: what the view is driven by
// (recorders or camera groups), the sequence button and its dwell time.
// The main panel owns the mode and the sequence; this panel holds the
// controls.
#pragma once

#include "framework/Framework.h"

#include "quillon/LivePanelDlg.h"

constexpr UINT IDC_VIEW_MODE = 1019;
constexpr UINT IDC_VIEW_SEQUENCE = 1020;
constexpr UINT IDC_VIEW_DWELL = 1021;
constexpr UINT IDC_VIEW_DWELL_SPIN = 1022;

class CViewModeDlg : public CLivePanelDlg {
public:
    static constexpr UINT IDD = 136;
    static constexpr int kMinDwell = 5;
    static constexpr int kMaxDwell = 60;

    BOOL CreatePanel(CWnd* parent) { return Create(IDD, parent); }
    // 0 recorder mode, 1 group mode.
    int GetMode() const;
    void SetMode(int index);
    // The dwell in seconds as the edit holds it.
    int GetDwell() const;
    void SetDwell(int seconds);
    // Stopped -> running or back: the button's pictures swap, the dwell
    // can be changed only while stopped.
    void FlipSequenceButton();
    bool IsRunning() const { return m_bRunning; }
    void EnableSequenceButton(bool on);
    bool IsSequenceEnabled() const;
    // Back to a stopped sequence whose button is disabled.
    void Reset();

    CComboBox& ModeCombo() { return m_mode; }
    CBitmapButton& SequenceButton() { return m_sequence; }

protected:
    BOOL OnInitDialog() override;
    void LayoutControls(int cx);
    void ShowButtonImages();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDwellKillFocus();
    afx_msg void OnModeChange();
    afx_msg void OnSequence();
    DECLARE_MESSAGE_MAP()

    CComboBox m_mode;
    CBitmapButton m_sequence;
    CSpinButtonCtrl m_spin;
    bool m_bRunning = false;
    bool m_bInitialised = false;
};
