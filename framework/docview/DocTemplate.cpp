/*
 * Makes documents and frames from runtime classes, and saves or closes the documents that a
 * derived class lists through GetFirstDocPosition and GetNextDoc. The base holds no list: its
 * AddDocument and RemoveDocument only set and clear the document's back pointer. A new frame gets
 * the document and the view class in a CCreateContext, from which it makes its view while its own
 * window is being created.
 */
#include "framework/Framework.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate()
{
    if (m_bLoaded)
        return;
    // Set before the load, so a missing string is not looked up again.
    m_bLoaded = TRUE;
    m_strDocStrings.LoadString(m_nIDResource);
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    // The enum value is the part's zero-based position: filterExt is 4, the fifth part.
    return AfxExtractSubString(rString, m_strDocStrings, static_cast<int>(index), '\n') && !rString.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    auto* document = object ? DYNAMIC_DOWNCAST(CDocument, object) : nullptr;
    // An object of some other class is deleted here, since nobody else holds it.
    if (!document) {
        delete object;
        return nullptr;
    }
    AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass)
        return nullptr;
    // Lives only for this call: the frame reads it during LoadFrame and must not keep its address.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = object ? DYNAMIC_DOWNCAST(CFrameWnd, object) : nullptr;
    if (!frame) {
        delete object;
        return nullptr;
    }
    // A frame that refuses to be made deletes itself.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified()
{
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        if (!GetNextDoc(pos)->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Closing a document takes it out of the list: start again each time.
    while (POSITION pos = GetFirstDocPosition()) {
        CDocument* document = GetNextDoc(pos);
        document->OnCloseDocument();
        // The document may be deleted by now, so its pointer is only compared, not followed.
        POSITION again = GetFirstDocPosition();
        if (again && GetNextDoc(again) == document)
            break;  // a document that stays (it does not delete itself)
    }
}
