/*
 * Takes the caller's texts into an address control and a password field and, at OK, hands back the
 * address as number and text; SetTexts comes before the dialog opens, since OnInitDialog is where
 * the controls are filled.
 */
#include "framework/Framework.h"

#include "tessaly/shell/IpAddressDlg.h"

#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/SessionRules.h"

CIpAddressDlg::CIpAddressDlg(CWnd* parent) : CDialog(IDD_IP_ADDRESS, parent) {}

CIpAddressDlg::~CIpAddressDlg()
{
    // The password is not left in memory after the dialog.
    passwordText.Empty();
}

void CIpAddressDlg::SetTexts(const CString& address, const CString& password)
{
    addressText = address;
    passwordText = password;
}

BOOL CIpAddressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    addressCtrl.SubclassWindow(::GetDlgItem(m_hWnd, IDC_IP_ADDRESS));
    passwordEdit.SubclassWindow(::GetDlgItem(m_hWnd, IDC_IP_PASSWORD));
    passwordEdit.SetWindowText(passwordText);
    addressCtrl.SetWindowText(addressText);
    return TRUE;
}

void CIpAddressDlg::OnOK()
{
    DWORD address = 0;
    const int filled = addressCtrl.GetAddress(address);
    if (filled < 4 || address == 0) {
        AfxMessageBox(IDS_INVALID_ADDRESS, MB_OK);
        return;
    }
    newAddress = address;
    passwordEdit.GetWindowText(passwordText);
    char text[32];
    FormatDottedAddress(address, text, sizeof(text));
    addressText = text;
    EndDialog(IDOK);
}
