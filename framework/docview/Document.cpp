/*
 * Keeps a document's views, title, path and changed flag in step, and runs the sequences that
 * open, save and close it. File content passes through an archive to Serialize, which is empty
 * here and left to derived classes. Saving goes from DoSave, which settles the path, to
 * OnSaveDocument, which writes, and then to SetPathName. Closing starts from the command or from
 * the last view leaving and ends in OnCloseDocument, which may delete the object, so a caller must
 * not touch the document afterwards.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

// Views are detached directly, not through RemoveView: that would reach OnChangedViewList, which
// would close and delete an auto-deleting document a second time.
CDocument::~CDocument()
{
    // Views still attached forget their document.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos;)
        static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
    m_viewList.RemoveAll();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CFrameWnd* frame = GetNextView(pos)->GetParentFrame();
        if (frame)
            frame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU)
{
    char full[MAX_PATH] = {};
    LPSTR namePart = nullptr;
    // Failure returns 0, but a path too long for the buffer returns the size needed, so the buffer
    // is tested as well. The fallback keeps the path as given, cut to 259 characters.
    if (::GetFullPathNameA(lpszPathName, sizeof(full), full, &namePart) == 0 || full[0] == 0) {
        lstrcpynA(full, lpszPathName, sizeof(full));
        namePart = nullptr;
    }
    m_strPathName = full;
    // "C:\docs\a.txt" gives the title "a.txt"; a path without a file part becomes the title whole.
    SetTitle(namePart && *namePart ? namePart : full);
    CWinApp* app = AfxGetApp();
    if (bAddToMRU && app)
        app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView)
{
    if (!pView || pView->m_pDocument == this)
        return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    if (!pView || pView->m_pDocument != this)
        return;
    POSITION pos = m_viewList.Find(pView);
    if (pos)
        m_viewList.RemoveAt(pos);
    pView->m_pDocument = nullptr;
    // Comes last because it may delete this document; the view's pointer is cleared by then.
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_viewList.GetHeadPosition();
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    return static_cast<CView*>(m_viewList.GetNext(rPosition));
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        // The position moves on before the view is called, so a view that removes itself in
        // OnUpdate does not break the walk. A null sender updates every view.
        CView* view = GetNextView(pos);
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::OnChangedViewList()
{
    // The last view gone: a document that deletes itself closes.
    if (m_viewList.IsEmpty() && m_bAutoDelete)
        OnCloseDocument();
}

void CDocument::DeleteContents()
{
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    // Follows DeleteContents, so a change flagged by an override there does not count.
    SetModifiedFlag(FALSE);
    return TRUE;
}

namespace {

void ReportFileFailure(LPCSTR format, LPCSTR path, CException* failure)
{
    CString text;
    text.Format(format, path);
    char cause[256] = {};
    if (failure && failure->GetErrorMessage(cause, sizeof(cause)) && cause[0]) {
        text += "\n";
        text += cause;
    }
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    CFile file;
    CFileException error;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        ReportFileFailure("The file %s could not be opened.", lpszPathName, &error);
        return FALSE;
    }
    // Runs only once the file is open: a failed open leaves the present content as it was.
    DeleteContents();
    SetModifiedFlag(TRUE);  // changed until it is read whole
    try {
        // Local to the try block, so the archive is destroyed before the handler aborts the file
        // under it.
        CArchive archive(&file, CArchive::load);
        Serialize(archive);
        archive.Close();
    } catch (CException* failure) {
        ReportFileFailure("The file %s could not be read.", lpszPathName, failure);
        failure->Delete();
        file.Abort();
        // Drops whatever was read before the failure, so no half-loaded document remains.
        DeleteContents();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName)
{
    CFile file;
    CFileException error;
    if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error)) {
        ReportFileFailure("The file %s could not be written.", lpszPathName, &error);
        return FALSE;
    }
    try {
        CArchive archive(&file, CArchive::store);
        Serialize(archive);
        // Closing the archive flushes its buffer into the file, so it must come before the file is
        // closed. Both stay inside the try block: a failure in the last write is then reported and
        // the document remains marked as changed.
        archive.Close();
        file.Close();
    } catch (CException* failure) {
        ReportFileFailure("The file %s could not be written.", lpszPathName, failure);
        failure->Delete();
        file.Abort();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Closing the frames removes the views: the document must outlive that.
    const BOOL autoDelete = m_bAutoDelete;
    // With the flag off, the last view's removal passes through OnChangedViewList without starting
    // a second close.
    m_bAutoDelete = FALSE;
    // The head is read afresh each round, because destroying one frame can take several views off
    // the list.
    while (!m_viewList.IsEmpty()) {
        CView* view = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* frame = view->GetParentFrame();
        if (frame) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        } else {
            view->DestroyWindow();
        }
        // A view whose window was already gone is let go here.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view)
            RemoveView(view);
    }
    // Put back for the test below, and for a document that lives on and may be used again.
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::Serialize(CArchive&)
{
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
    // Another frame still showing the document keeps it open.
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CFrameWnd* frame = GetNextView(pos)->GetParentFrame();
        if (frame && frame != pFrame)
            return TRUE;
    }
    // Only the last frame asks: with two frames on the document, closing the first returns TRUE
    // above without a prompt.
    return SaveModified();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    CString prompt;
    prompt.Format("Save changes to %s?", static_cast<LPCSTR>(name));
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // A document with no path yet gets the file dialog here; cancelling that returns FALSE
        // too, which stops the close.
        return DoSave(m_strPathName);
    default:
        return TRUE;
    }
}

void CDocument::PreCloseFrame(CFrameWnd*)
{
}

BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace)
{
    CString path = lpszPathName ? lpszPathName : "";
    // A null path and an empty one both lead to the dialog.
    if (path.IsEmpty()) {
        CString filter;
        CString extension;
        if (m_pDocTemplate) {
            // Both parts are needed for a filter of the document's own. "Text" and ".txt" give
            // "Text|*.txt|", and the line below adds the entry for all files and the closing bars.
            CString filterName;
            if (m_pDocTemplate->GetDocString(filterName, CDocTemplate::filterName) &&
                m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt))
                filter = filterName + "|*" + extension + "|";
        }
        filter += "All Files (*.*)|*.*||";
        // The + 1 skips the extension's dot, so ".txt" is passed as "txt". The title serves as the
        // suggested file name.
        CFileDialog dialog(FALSE, extension.IsEmpty() ? nullptr : static_cast<LPCSTR>(extension) + 1, m_strTitle,
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        path = dialog.GetPathName();
    }
    if (!OnSaveDocument(path))
        return FALSE;
    // Reached only after a successful write, so a failed save keeps the old path and title. With
    // bReplace FALSE the document keeps its name and only the file is written.
    if (bReplace)
        SetPathName(path);
    return TRUE;
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoSave(m_strPathName);
}

void CDocument::OnFileSaveAs()
{
    // Null forces the dialog even when the document already has a path.
    DoSave(nullptr);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (!CCmdRoute::Enter(this))
        return FALSE;
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Without a template the command counts as not taken, and the caller can try its next target.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
