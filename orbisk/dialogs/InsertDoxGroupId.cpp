/*
 * Asks for a group ID and copies it into m_strGroupId at each edit, enabling OK while it isn't
 * empty.
 */
#include "framework/Framework.h"

#include "orbisk/dialogs/InsertDoxGroupId.h"

#include "orbisk/OrbiskResources.h"
#include "orbisk/dialogs/EnableControl.h"
#include "resources/orbisk/OrbiskRes.h"

BEGIN_MESSAGE_MAP(CInsertDoxGroupId, COrbiskDialog)
    ON_EN_CHANGE(IDC_GROUP_ID, OnChangeEditGroupId)
END_MESSAGE_MAP()

CInsertDoxGroupId::CInsertDoxGroupId(CWnd* pParent) : COrbiskDialog(IDD_INSERT_DOX_GROUP, pParent) {}

CInsertDoxGroupId::~CInsertDoxGroupId() = default;

void CInsertDoxGroupId::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_GROUP_ID, m_strGroupId);
}

BOOL CInsertDoxGroupId::OnInitDialog()
{
    CDialog::OnInitDialog();
    EnableControl(this, IDOK, false);
    return TRUE;
}

void CInsertDoxGroupId::OnChangeEditGroupId()
{
    GetDlgItemText(IDC_GROUP_ID, m_strGroupId);
    EnableControl(this, IDOK, !m_strGroupId.IsEmpty());
}

// EndDialog alone is enough: the change handler has stored the text, so no UpdateData is needed
// before the caller reads it.
void CInsertDoxGroupId::OnOK() { EndDialog(IDOK); }
void CInsertDoxGroupId::OnCancel() { EndDialog(IDCANCEL); }
