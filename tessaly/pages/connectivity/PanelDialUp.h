// CPanelDialUp: the recorder's dial-up account (user, password, telephone
// number, prefix, disconnect time and a connection script of sixteen
// lines). The Connectivity page creates it without a tab: it is never
// shown and carries the dial-up part of the dial record from the read to
// the write.
#pragma once

#include "tessaly/pages/connectivity/ConnectivityPanel.h"
#include "tessaly/pages/controls/MaskEdit.h"
#include "tessaly/pages/controls/ThemeIPAddressCtrl.h"
#include "tessaly/pages/grid/GridCtrl.h"

// The dial-up part of the dial record, field by field in wire order.
struct tagDialUpParm {
    char user[128];
    char password[64];
    uint32_t assignedAddress;
    char phone[32];
    uint8_t dialPrefix;  // 255 none, 0 to 9
    uint16_t disconnectTime;
    uint8_t script;      // 0 disabled, 1 enabled
    uint8_t commands[16];
    char arguments[16][64];
};

class CPanelDialUp : public CConnectivityPanel {
public:
    enum { IDD = IDD_PANEL_DIAL_UP };
    static constexpr int kCommandCount = 8;
    static constexpr int kScriptLines = 16;
    static constexpr UINT kGridId = 305;

    CPanelDialUp();
    ~CPanelDialUp() override;

    // Keeps the part and shows it.
    void SetDialUp(tagDialUpParm parm);
    void ShowDialUp();
    // The part as held while none of the panel's controls was changed
    // (false); otherwise the part from the controls (true when it differs
    // from the one held, which it replaces). False with the part held when
    // the telephone check fails.
    bool GetDialUp(tagDialUpParm* out);
    // Digits only (an empty number passes); otherwise 61861 and the focus
    // on the telephone edit.
    bool CheckTelephone();
    // The last GetDialUp refused the telephone number typed.
    bool Refused() const { return m_bRefused; }
    // The command's value for a name: its place among the eight, 0 when
    // none matches.
    // The index of a command's name; 0 ("End") for a text that names none.
    uint8_t ActionIndex(const char* text) const;
    bool IsCommandName(const char* text) const;

    CGridCtrl& GetGrid() { return m_grid; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void OperatorChanged();

    CComboBox m_prefix;
    CComboBox m_script;
    CMaskEdit m_phone;
    CThemeIPAddressCtrl m_assigned;
    CGridCtrl m_grid;
    char* m_commandNames[kCommandCount] = {};  // 64 bytes each
    tagDialUpParm m_held{};
    bool m_bOperatorChanged = false;
    bool m_bRefused = false;
};
