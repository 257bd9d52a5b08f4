#include "framework/Framework.h"

#include "tessaly/shell/ConfigDoc.h"

#include "tessaly/shell/MainFrame.h"

IMPLEMENT_DYNCREATE(CConfigDoc, CDocument)

CConfigDoc::CConfigDoc() = default;

CConfigDoc::~CConfigDoc()
{
    // The program ends with its document alive; one is deleted only after
    // its frame could not be made.
    if (CMainFrame::s_bCreationFailed)
        ::MessageBoxA(nullptr, "Doc Terminated", AfxGetAppName() ? AfxGetAppName() : "", MB_OK);
}

BOOL CConfigDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

void CConfigDoc::Serialize(CArchive&) {}
