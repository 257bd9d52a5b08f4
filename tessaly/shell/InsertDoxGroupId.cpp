/*
 * Moves one group name between a string and its edit control and lets OK be pressed while the
 * control holds at least one character.
 */
#include "framework/Framework.h"

#include "tessaly/shell/InsertDoxGroupId.h"

#include "resources/tessaly/TessalyRes.h"

namespace shell {

BEGIN_MESSAGE_MAP(CInsertDoxGroupId, CDialog)
    ON_EN_CHANGE(IDC_GROUP_NAME, OnChangeGroupId)
END_MESSAGE_MAP()

CInsertDoxGroupId::CInsertDoxGroupId(CWnd* pParent) : CDialog(IDD_INSERT_GROUP, pParent) {}

CInsertDoxGroupId::~CInsertDoxGroupId() = default;

void CInsertDoxGroupId::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_GROUP_NAME, m_strGroupId);
}

BOOL CInsertDoxGroupId::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A name preset by the caller enables OK at once; an empty one leaves it disabled until
    // OnChangeGroupId sees text.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strGroupId.IsEmpty());
    return TRUE;
}

void CInsertDoxGroupId::OnChangeGroupId()
{
    GetDlgItemText(IDC_GROUP_NAME, m_strGroupId);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strGroupId.IsEmpty());
}

}  // namespace shell
