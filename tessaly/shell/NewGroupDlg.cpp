/*
 * Takes a folder name and lets the OK button be pressed only while that name is not empty.
 * OnInitDialog and OnChangeName apply the same test, the first to the name the dialog starts with,
 * the second after each edit. Characters sent to the dialog window itself are checked against the
 * title length in both PreTranslateMessage and OnChar.
 */
#include "framework/Framework.h"

#include "tessaly/shell/NewGroupDlg.h"

#include "resources/tessaly/TessalyRes.h"

namespace shell {

BEGIN_MESSAGE_MAP(CNewGroupDlg, CDialog)
    ON_EN_CHANGE(IDC_FOLDER_NAME, OnChangeName)
    ON_WM_CHAR()
END_MESSAGE_MAP()

namespace {

// Characters sent to the dialog window itself pass only while its title
// is this short; "Add New Folder" is longer, so they are dropped.
constexpr int kShortTitle = 5;

}  // namespace

CNewGroupDlg::CNewGroupDlg(CWnd* pParent) : CDialog(IDD_NEW_FOLDER, pParent) {}

CNewGroupDlg::~CNewGroupDlg() = default;

void CNewGroupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FOLDER_NAME, m_strName);
}

BOOL CNewGroupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The base call has already put m_strName into the edit, so the button starts in step with a
    // preset name.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strName.IsEmpty());
    return TRUE;
}

void CNewGroupDlg::OnChangeName()
{
    GetDlgItemText(IDC_FOLDER_NAME, m_strName);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strName.IsEmpty());
}

BOOL CNewGroupDlg::PreTranslateMessage(MSG* pMsg)
{
    // Typing in the edit carries the edit's own handle and so passes this test untouched.
    if (pMsg->message == WM_CHAR && pMsg->hwnd == m_hWnd) {
        CString title;
        GetWindowText(title);
        if (title.GetLength() > kShortTitle)
            return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CNewGroupDlg::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CString title;
    GetWindowText(title);
    if (title.GetLength() <= kShortTitle)
        CDialog::OnChar(nChar, nRepCnt, nFlags);
}

}  // namespace shell
