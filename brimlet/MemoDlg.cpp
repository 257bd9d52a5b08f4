#include "framework/Framework.h"

#include "brimlet/MemoDlg.h"

#include "brimlet/PlayerTexts.h"
#include "resources/brimlet/BrimletRes.h"

CMemoDlg::CMemoDlg() : CDialog(IDD_MEMO) {}

BOOL CMemoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadPlayerText(m_bSaveMode ? 6 : 7));
    SetDlgItemText(IDC_MEMO_LABEL, CString("  ") + LoadPlayerText(14));
    SetDlgItemText(IDOK, LoadPlayerText(39));
    SendDlgItemMessage(IDC_MEMO_EDIT, EM_LIMITTEXT, kMaxMemo, 0);
    return TRUE;
}

void CMemoDlg::OnOK()
{
    char text[kMaxMemo + 1] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_MEMO_EDIT, text, sizeof(text));
    m_strMemo = text;
    if (m_bSaveMode) {
        // A saved picture has one line of memo under it.
        int end = m_strMemo.Find('\r');
        if (end >= 0)
            m_strMemo = m_strMemo.Left(end);
    }
    CDialog::OnOK();
}
