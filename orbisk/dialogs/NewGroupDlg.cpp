/*
 * Asks for a folder name under a title chosen by the caller, and follows the edit field to keep
 * m_strName and the OK button current.
 */
#include "framework/Framework.h"

#include "orbisk/dialogs/NewGroupDlg.h"

#include "orbisk/OrbiskResources.h"
#include "orbisk/dialogs/EnableControl.h"
#include "resources/orbisk/OrbiskRes.h"

BEGIN_MESSAGE_MAP(CNewGroupDlg, COrbiskDialog)
    ON_EN_CHANGE(IDC_NEW_GROUP_NAME, OnChangeEditName)
END_MESSAGE_MAP()

CNewGroupDlg::CNewGroupDlg(CWnd* pParent) : COrbiskDialog(IDD_NEW_GROUP, pParent) {}

CNewGroupDlg::~CNewGroupDlg() = default;

void CNewGroupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NEW_GROUP_NAME, m_strName);
}

BOOL CNewGroupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    EnableControl(this, IDOK, false);
    return TRUE;
}

void CNewGroupDlg::OnChangeEditName()
{
    GetDlgItemText(IDC_NEW_GROUP_NAME, m_strName);
    // One character is enough, and a blank counts as one, since the text isn't trimmed.
    EnableControl(this, IDOK, m_strName.GetLength() >= 1);
}

void CNewGroupDlg::OnOK() { EndDialog(IDOK); }
void CNewGroupDlg::OnCancel() { EndDialog(IDCANCEL); }
