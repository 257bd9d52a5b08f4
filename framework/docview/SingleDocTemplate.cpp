/*
 * Opens documents one at a time: OpenDocumentFile takes the document already held, or makes a
 * document and its frame, then fills it from a file or as a new one and has its views updated.
 * AddDocument and RemoveDocument keep m_pOnlyDoc in step with the base class's list, and that
 * pointer alone decides between reuse and creation.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace {

// The framework's own messages to the user; a program that wants them in
// its language puts up its own before it gets here.
constexpr char kFailedToCreateDocument[] = "Failed to create empty document.";

}  // namespace

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc)
        m_pOnlyDoc->m_bAutoDelete = TRUE;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // The position is only a token: 1 means the document is still to come. GetNextDoc sets it to
    // null, so a loop over the documents runs once or not at all.
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(static_cast<INT_PTR>(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* document = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return document;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title;
    if (!GetDocString(title, docName))
        title = "Untitled";
    pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    LoadTemplate();
    CDocument* document = nullptr;
    CFrameWnd* frame = nullptr;
    BOOL created = FALSE;
    if (m_pOnlyDoc) {
        // The one document is reused, in its frame.
        document = m_pOnlyDoc;
        // Null here means that the old document stays as it was, not that opening it failed.
        if (!document->SaveModified())
            return nullptr;
        POSITION pos = document->GetFirstViewPosition();
        // A document without a view leaves frame null, and a new frame is then made for it below.
        if (pos)
            frame = document->GetNextView(pos)->GetParentFrame();
    } else {
        document = CreateNewDocument();
        created = TRUE;
    }
    if (!document) {
        AfxMessageBox(kFailedToCreateDocument);
        return nullptr;
    }
    if (!frame) {
        // The document must outlive a frame that fails half made.
        const BOOL autoDelete = document->m_bAutoDelete;
        document->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(document, nullptr);
        document->m_bAutoDelete = autoDelete;
        if (!frame) {
            AfxMessageBox(kFailedToCreateDocument);
            if (created)
                delete document;
            return nullptr;
        }
    }
    if (!lpszPathName) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            // The frame takes its views along, and the last view the
            // document.
            if (created)
                frame->DestroyWindow();
            return nullptr;
        }
    } else {
        CWaitCursor wait;
        const BOOL wasModified = document->IsModified();
        // Cleared so that the flag can tell, after a failed read, whether OnOpenDocument had
        // already touched the contents: still clear, the old flag is put back; set, the document
        // is started afresh.
        document->SetModifiedFlag(FALSE);
        if (!document->OnOpenDocument(lpszPathName)) {
            if (created) {
                frame->DestroyWindow();
            } else if (!document->IsModified()) {
                document->SetModifiedFlag(wasModified);
            } else {
                // Half read over the old contents: start a new one.
                SetDefaultTitle(document);
                if (!document->OnNewDocument())
                    frame->DestroyWindow();
            }
            return nullptr;
        }
        document->SetPathName(lpszPathName);
    }
    CWinThread* thread = AfxGetThread();
    if (created && thread && !thread->m_pMainWnd)
        thread->m_pMainWnd = frame;
    // Comes last, because the views draw their first contents from the document.
    InitialUpdateFrame(frame, document, bMakeVisible);
    return document;
}
