/*
 * Puts the player's own texts on the shared memo dialog, with a different title for saving than
 * for its other mode.
 */
#include "framework/Framework.h"

#include "brimlet/PlayerMemoDlg.h"

#include "brimlet/PlayerTexts.h"
#include "resources/brimlet/BrimletRes.h"

CPlayerMemoDlg::CPlayerMemoDlg() : CMemoDlg(IDD_MEMO, IDC_MEMO_EDIT) {}

void CPlayerMemoDlg::SetTexts()
{
    SetWindowText(LoadPlayerText(m_bSaveMode ? 6 : 7));
    SetDlgItemText(IDC_MEMO_LABEL, LoadPlayerText(14));
    SetDlgItemText(IDOK, LoadPlayerText(39));
}
