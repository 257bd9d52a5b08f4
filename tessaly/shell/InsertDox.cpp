/*
 * Keeps three strings and their edit controls in step, with the OK button following whether the
 * server field has text; the caller may fill the strings before opening the dialog and reads them
 * back after OK.
 */
#include "framework/Framework.h"

#include "tessaly/shell/InsertDox.h"

#include "resources/tessaly/TessalyRes.h"

namespace shell {

BEGIN_MESSAGE_MAP(CInsertDox, CDialog)
    ON_EN_CHANGE(IDC_NLX_SERVER, OnChangeText)
    ON_EN_CHANGE(IDC_NLX_ID, OnChangeText)
    ON_EN_CHANGE(IDC_NLX_PASSWORD, OnChangeText)
END_MESSAGE_MAP()

CInsertDox::CInsertDox(CWnd* pParent) : CDialog(IDD_INSERT_NLX, pParent) {}

CInsertDox::~CInsertDox()
{
    // The password is the operator's: it does not outlive the dialog.
    if (!m_strPasswd.IsEmpty())
        ::SecureZeroMemory(m_strPasswd.GetBuffer(m_strPasswd.GetLength()), size_t(m_strPasswd.GetLength()));
}

void CInsertDox::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NLX_ID, m_strId);
    DDX_Text(pDX, IDC_NLX_PASSWORD, m_strPasswd);
    DDX_Text(pDX, IDC_NLX_SERVER, m_strServer);
}

BOOL CInsertDox::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The base call has put the strings into the controls by now; from here on OnChangeText keeps
    // OK in step.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strServer.IsEmpty());
    return TRUE;
}

void CInsertDox::OnChangeText()
{
    // All three fields report here, but the server alone decides.
    GetDlgItemText(IDC_NLX_SERVER, m_strServer);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strServer.IsEmpty());
}

}  // namespace shell
