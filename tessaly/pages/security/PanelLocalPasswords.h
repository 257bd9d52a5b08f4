// CPanelLocalPasswords: the "Local Passwords" tab of the Security page: the
// recorder's two front-panel passwords (user and administrator), each with
// an on/off switch and a re-entry, and its key lock with the unlock code.
// The passwords and the code are numbers of up to four digits; 10000 means
// none and shows as an empty field.
#pragma once

#include "tessaly/pages/SettingsPanel.h"
#include "tessaly/pages/controls/FilterEdit.h"

#include "resources/tessaly/SecurityPagesRes.h"

#include <cstdint>

class CTabbedSettingsPage;

class CPanelLocalPasswords : public CSettingsPanel {
public:
    enum { IDD = IDD_PANEL_LOCAL_PASSWORDS };
    static constexpr uint32_t kUserOn = 0x80000000u;
    static constexpr uint32_t kAdminOn = 0x40000000u;
    static constexpr uint16_t kNoPassword = 10000;

    explicit CPanelLocalPasswords(CTabbedSettingsPage* page);
    ~CPanelLocalPasswords() override;

    // values: the user password in the low 16 bits, the administrator's in
    // the high 16 bits. Kept and shown.
    void SetPasswords(uint32_t flags, uint32_t values);
    // out[0] the flags, out[1] the two passwords packed as above. True when
    // the values passed the check and differ from those held (which they
    // then replace); after a failed check out holds the values held.
    bool GetPasswords(uint32_t out[2]);
    // The state in the low 16 bits, the unlock code in the high 16 bits.
    void SetKeyLock(uint32_t value);
    // out[0] the state, out[1] the unlock code, from the controls; true when
    // they differ from the value last set. A state the list cannot show
    // goes back as it was read.
    bool GetKeyLock(uint16_t out[2]);

    // The last GetPasswords refused the operator's input.
    bool WasRejected() const { return m_bRejected; }

    CComboBox& UserSwitch() { return m_userSwitch; }
    CComboBox& AdminSwitch() { return m_adminSwitch; }
    CComboBox& KeyLock() { return m_keyLock; }
    CFilterEdit& Edit(UINT id);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowPasswords();
    bool CheckPasswords(uint16_t user, uint16_t userAgain, uint16_t admin, uint16_t adminAgain);
    uint16_t EditNumber(CFilterEdit& edit) const;

    CTabbedSettingsPage* m_pPage;
    CComboBox m_userSwitch;
    CComboBox m_adminSwitch;
    CComboBox m_keyLock;
    CFilterEdit m_userPassword, m_userAgain, m_adminPassword, m_adminAgain, m_unlockCode;
    uint32_t m_flags = 0;
    uint32_t m_values = (uint32_t{kNoPassword} << 16) | kNoPassword;
    uint32_t m_keyLockValue = uint32_t{kNoPassword} << 16;
    bool m_bRejected = false;
    int m_nFilling = 0;
};
