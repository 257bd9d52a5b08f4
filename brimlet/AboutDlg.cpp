/*
 * Ties the dialog to its template; CDialog supplies the rest.
 */
#include "framework/Framework.h"

#include "brimlet/AboutDlg.h"

#include "resources/brimlet/BrimletRes.h"

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}
