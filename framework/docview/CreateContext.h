// CCreateContext: what a frame is told when it is made for a document, and
// hands on to the views it makes (their class, their document).
#pragma once

struct CRuntimeClass;
class CDocument;
class CDocTemplate;
class CView;
class CFrameWnd;

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;  // the view to make
    CDocument* m_pCurrentDoc = nullptr;              // the document it shows
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};
