// The relay panel: the four relay outputs of one recorder that offers a
// log stream. Relays 3 and 4 can be switched; the state drawn is the one
// the recorder's record keeps, which the event panel updates from the
// recorder's replies and relay events.
#pragma once

#include "framework/Framework.h"

#include "quillon/LivePanelDlg.h"
#include "solvik/DVrInfo.h"

constexpr UINT WM_LIVE_RELAYSELECT = WM_USER + 203;  // to the relay panel: lParam a recorder's record
constexpr UINT WM_LIVE_RELAYSHOW = WM_USER + 205;    // to the relay panel: lParam a recorder's record
constexpr UINT WM_LIVE_RELAYSWITCH = WM_USER + 205;  // to the event panel: wParam relay bit, lParam row

constexpr UINT IDC_RELAY_COMBO = 1048;
constexpr UINT IDC_RELAY_FIRST = 1050;  // to 1053: relays 1 to 4

class CRelayPanelDlg : public CLivePanelDlg {
public:
    static constexpr UINT IDD = 140;
    static constexpr int kRelays = 4;

    BOOL CreatePanel(CWnd* parent) { return Create(IDD, parent); }
    void AddRecorderName(const char* name);
    void RemoveRecorderName(const char* name);
    void RenameEntries(const char* oldName, const char* newName);
    // Draws a relay state word: bit n - 1 is relay n.
    void DrawRelayState(uint32_t bits);
    void ResetButtons();

    CComboBox& Combo() { return m_combo; }
    CBitmapButton& Button(int relay) { return m_buttons[relay - 1]; }
    bool IsOn(int relay) const { return m_on[relay - 1]; }

protected:
    BOOL OnInitDialog() override;
    void LoadRelayBitmaps(int relay, bool on);
    void LayoutControls(int cx, int cy);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSelectRecorder();
    afx_msg void OnRelayButton(UINT id);
    afx_msg LRESULT OnRelayShow(WPARAM, LPARAM record);
    afx_msg LRESULT OnRelaySelect(WPARAM, LPARAM record);
    DECLARE_MESSAGE_MAP()

    CComboBox m_combo;
    CBitmapButton m_buttons[kRelays];
    bool m_on[kRelays] = {};
    bool m_bInitialised = false;
};
