/*
 * Edits a memo under a rule that judges each change. An accepted text is remembered by the rule; a
 * refused one is replaced at once by the last accepted text.
 */
#include "framework/Framework.h"

#include "brimlet/MemoDlg.h"

#include "brimlet/PlayerTexts.h"
#include "resources/brimlet/BrimletRes.h"

#include <string>

BEGIN_MESSAGE_MAP(CMemoDlg, CDialog)
    ON_EN_CHANGE(IDC_MEMO_EDIT, OnChangeMemo)
END_MESSAGE_MAP()

CMemoDlg::CMemoDlg() : CDialog(IDD_MEMO) {}

void CMemoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MEMO_EDIT, m_edit);
    DDX_Text(pDX, IDC_MEMO_EDIT, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, kMaxMemo);
}

BOOL CMemoDlg::OnInitDialog()
{
    // The rule must be set first: the base call fills the edit box, and that already raises a
    // change notice.
    m_rule = CMemoRule(m_bSaveMode);
    CDialog::OnInitDialog();
    // The edit control is attached only by the base call above.
    if (m_bSaveMode)
        m_edit.LimitText(CMemoRule::kSaveChars);
    SetWindowText(LoadPlayerText(m_bSaveMode ? 6 : 7));
    SetDlgItemText(IDC_MEMO_LABEL, LoadPlayerText(14));
    SetDlgItemText(IDOK, LoadPlayerText(39));
    return TRUE;
}

void CMemoDlg::OnChangeMemo()
{
    // Putting the old text back raises the same notice again, and the flag stops that from
    // recursing. Notices before the control is attached are skipped as well.
    if (m_bRestoring || !m_edit.m_hWnd)
        return;
    CString text;
    m_edit.GetWindowText(text);
    if (m_rule.OnChange(std::string(static_cast<LPCSTR>(text)), m_edit.GetLineCount()))
        return;
    // Refused: the last accepted text comes back, the caret at its end.
    m_bRestoring = true;
    m_edit.SetWindowText(m_rule.Accepted().c_str());
    const int end = static_cast<int>(m_rule.Accepted().size());
    m_edit.SetSel(end, end);
    m_bRestoring = false;
}
