// CIpAddressDlg: asks the new address of the selected recorder and the
// password for the change (prefilled by the caller, typed into a
// password-style field).
#pragma once

#include "framework/Framework.h"

#include <cstdint>

class CIpAddressDlg : public CDialog {
public:
    explicit CIpAddressDlg(CWnd* parent = nullptr);
    ~CIpAddressDlg() override;

    void SetTexts(const CString& address, const CString& password);

    uint32_t newAddress = 0;  // first field most significant; set at OK
    CString addressText;
    CString passwordText;
    CIPAddressCtrl addressCtrl;
    CEdit passwordEdit;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
