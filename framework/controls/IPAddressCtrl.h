// CIPAddressCtrl: the four-field address control. Addresses are in host
// order (first field in the high byte), as the control keeps them.
#pragma once

#include "framework/window/Wnd.h"

class CIPAddressCtrl : public CWnd {
    DECLARE_DYNAMIC(CIPAddressCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL IsBlank() const { return static_cast<BOOL>(SendMessage(IPM_ISBLANK)); }
    void ClearAddress() { SendMessage(IPM_CLEARADDRESS); }
    // The number of fields that are not blank.
    int GetAddress(DWORD& dwAddress) const { return static_cast<int>(SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&dwAddress))); }
    int GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const
    {
        DWORD address = 0;
        int filled = GetAddress(address);
        nField0 = static_cast<BYTE>(FIRST_IPADDRESS(address));
        nField1 = static_cast<BYTE>(SECOND_IPADDRESS(address));
        nField2 = static_cast<BYTE>(THIRD_IPADDRESS(address));
        nField3 = static_cast<BYTE>(FOURTH_IPADDRESS(address));
        return filled;
    }
    void SetAddress(DWORD dwAddress) { SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(dwAddress)); }
    void SetAddress(BYTE nField0, BYTE nField1, BYTE nField2, BYTE nField3) { SetAddress(static_cast<DWORD>(MAKEIPADDRESS(nField0, nField1, nField2, nField3))); }
    void SetFieldFocus(WORD nField) { SendMessage(IPM_SETFOCUS, nField); }
    void SetFieldRange(int nField, BYTE nLower, BYTE nUpper) { SendMessage(IPM_SETRANGE, static_cast<WPARAM>(nField), MAKEIPRANGE(nLower, nUpper)); }
};
