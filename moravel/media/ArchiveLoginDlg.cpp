/*
 * Asks for a password, limiting its length both while it is typed and again when the text is
 * copied to the member.
 */
#include "framework/Framework.h"

#include "moravel/media/ArchiveLoginDlg.h"

CArchiveLoginDlg::CArchiveLoginDlg(UINT templateId, int maxChars, CWnd* parent)
    : CDialog(templateId, parent), m_nMaxChars(maxChars)
{
}

BOOL CArchiveLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(kPasswordEdit, EM_LIMITTEXT, static_cast<WPARAM>(m_nMaxChars), 0);
    if (CWnd* box = GetDlgItem(kSavePasswordBox))
        box->ShowWindow(SW_HIDE);
    GetDlgItem(kPasswordEdit)->SetFocus();
    // FALSE keeps the focus that was just set on the edit.
    return FALSE;
}

void CArchiveLoginDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kPasswordEdit, m_strPassword);
    DDV_MaxChars(pDX, m_strPassword, m_nMaxChars);
}
