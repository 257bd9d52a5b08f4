/*
 * Shows the program's name from the string table with its version number; VersionText needs no
 * open dialog, so other code can use the same text.
 */
#include "framework/Framework.h"

#include "tessaly/shell/AboutDlg.h"

#include "resources/tessaly/TessalyRes.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

CString CAboutDlg::VersionText()
{
    CString name;
    name.LoadString(IDS_VERSION_NAME);
    CString text;
    text.Format("%s 1.0.0.1", static_cast<LPCSTR>(name));
    return text;
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_VERSION, VersionText());
    return TRUE;
}
