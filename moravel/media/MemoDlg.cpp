#include "framework/Framework.h"

#include "moravel/media/MemoDlg.h"

#include <string>

// The edit's identifier is the template's, so every edit change comes here
// and the one of the memo is taken.
BEGIN_MESSAGE_MAP(CMemoDlg, CDialog)
    ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, OnChangeMemo)
END_MESSAGE_MAP()

CMemoDlg::CMemoDlg(UINT templateId, UINT editId) : CDialog(templateId), m_nEditId(editId) {}

void CMemoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, static_cast<int>(m_nEditId), m_edit);
    DDX_Text(pDX, static_cast<int>(m_nEditId), m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, kMaxMemo);
}

BOOL CMemoDlg::OnInitDialog()
{
    m_rule = CMemoRule(m_bSaveMode);
    CDialog::OnInitDialog();
    if (m_bSaveMode)
        m_edit.LimitText(CMemoRule::kSaveChars);
    SetTexts();
    return TRUE;
}

void CMemoDlg::SetTexts()
{
    CString title;
    title.LoadString(m_bSaveMode ? kSaveTitleId : kPrintTitleId);
    SetWindowText(title);
}

void CMemoDlg::OnChangeMemo(UINT id)
{
    if (id != m_nEditId || m_bRestoring || !m_edit.m_hWnd)
        return;
    CString text;
    m_edit.GetWindowText(text);
    if (m_rule.OnChange(std::string(static_cast<LPCSTR>(text)), m_edit.GetLineCount()))
        return;
    // Refused: the last accepted text comes back, the caret at its end and
    // in sight.
    m_bRestoring = true;
    m_edit.SetWindowText(m_rule.Accepted().c_str());
    const int end = static_cast<int>(m_rule.Accepted().size());
    m_edit.SetSel(end, end);
    m_bRestoring = false;
}
