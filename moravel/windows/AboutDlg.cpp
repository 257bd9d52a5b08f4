/*
 * Puts the title resource into the caption, and the program name with kVersion into the item
 * chosen at construction.
 */
#include "framework/Framework.h"

#include "moravel/windows/AboutDlg.h"

#include "moravel/windows/ProcessTexts.h"
#include "resources/moravel/MoravelRes.h"

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString title;
    title.LoadString(IDS_PROGRAM_TITLE);
    SetWindowText(CString("About ") + title);
    SetDlgItemText(m_versionItem, CString(m_program) + " Version " + kVersion);
    return TRUE;
}
