/*
 * Asks for a password of at most 14 characters; the data exchange leaves it in m_strPassword for
 * the caller to read after the dialog closes.
 */
#include "framework/Framework.h"

#include "brimlet/ArchiveLoginDlg.h"

#include "resources/brimlet/BrimletRes.h"

namespace {
constexpr int kPasswordChars = 14;
}

CArchiveLoginDlg::CArchiveLoginDlg() : CDialog(IDD_ARCHIVE_LOGIN) {}

BOOL CArchiveLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_PASSWORD, EM_LIMITTEXT, kPasswordChars, 0);
    if (CWnd* box = GetDlgItem(IDC_SAVE_PASSWORD))
        box->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_PASSWORD)->SetFocus();
    // FALSE keeps the focus set above; TRUE would let the dialog manager choose the control.
    return FALSE;
}

void CArchiveLoginDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, kPasswordChars);
}
