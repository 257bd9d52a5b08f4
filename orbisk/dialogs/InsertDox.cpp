/*
 * Asks for a registration server and keeps the OK button in step with the server field. An edit in
 * any of the three fields runs ReadFieldsAndEnableOk, which copies them all into the members, so
 * these are current before OK is pressed.
 */
#include "framework/Framework.h"

#include "orbisk/dialogs/InsertDox.h"

#include "orbisk/OrbiskResources.h"
#include "orbisk/dialogs/EnableControl.h"
#include "resources/orbisk/OrbiskRes.h"

BEGIN_MESSAGE_MAP(CInsertDox, COrbiskDialog)
    ON_EN_CHANGE(IDC_REG_SERVER, OnChangeEditRegServer)
    ON_EN_CHANGE(IDC_REG_ID, OnChangeEditId)
    ON_EN_CHANGE(IDC_REG_PASSWD, OnChangeEditPasswd)
END_MESSAGE_MAP()

CInsertDox::CInsertDox(CWnd* pParent) : COrbiskDialog(IDD_INSERT_DOX, pParent) {}

CInsertDox::~CInsertDox()
{
    // The password field is never shown, but nothing typed into it stays.
    m_strPasswd.Empty();
}

void CInsertDox::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_REG_ID, m_strId);
    DDX_Text(pDX, IDC_REG_PASSWD, m_strPasswd);
    DDX_Text(pDX, IDC_REG_SERVER, m_strServer);
}

BOOL CInsertDox::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Nothing has been typed yet; from here on the change handlers decide.
    EnableControl(this, IDOK, false);
    return TRUE;
}

void CInsertDox::ReadFieldsAndEnableOk()
{
    GetDlgItemText(IDC_REG_ID, m_strId);
    GetDlgItemText(IDC_REG_PASSWD, m_strPasswd);
    GetDlgItemText(IDC_REG_SERVER, m_strServer);
    EnableControl(this, IDOK, !m_strServer.IsEmpty());
}

void CInsertDox::OnChangeEditRegServer() { ReadFieldsAndEnableOk(); }
void CInsertDox::OnChangeEditId() { ReadFieldsAndEnableOk(); }
void CInsertDox::OnChangeEditPasswd() { ReadFieldsAndEnableOk(); }

// Closes without CDialog::OnOK and its UpdateData, since the last change has already filled the
// members.
void CInsertDox::OnOK() { EndDialog(IDOK); }
void CInsertDox::OnCancel() { EndDialog(IDCANCEL); }
