// CView: a window that shows a document, made by its frame (by run-time
// class) as the frame's pane or a splitter's. Commands reach the active
// view first, then its document. F6 and Shift+F6 move to the next and the
// previous pane of the splitter the view sits in. A view deletes itself
// when its window goes. A view prints through its standard print command:
// a program maps ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint) in the
// views that print.
#pragma once

#include "framework/window/Wnd.h"

class CDocument;
class CPrintInfo;
class CFrameWnd;
class CSplitterWnd;

// The style of the views a frame makes: the border becomes a sunken edge.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CDocument* GetDocument() const { return m_pDocument; }

    // Overridables
    // Once, when the document is ready: by default OnUpdate.
    virtual void OnInitialUpdate();
    // The document changed: by default the view is repainted.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnDraw(CDC* pDC);
    // Before each drawing; when printing, pInfo is the print run (by
    // default a run of unknown length ends after its first page).
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    // The view becomes (bActivate) or stops being its frame's active view:
    // the active view takes the focus while its frame is active.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // Its own map, then its document's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The splitter a window sits in as a pane; null when none.
    static CSplitterWnd* PASCAL GetParentSplitter(const CWnd* pWnd, BOOL bAnyState);

protected:
    CView();

    // Printing, in the order a print run calls them. OnPreparePrinting
    // sets the page count and returns DoPreparePrinting (FALSE ends the
    // run): the print dialog, or the program's printer without asking when
    // the run is direct. OnPrint draws one page (by default OnDraw).
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    // The standard print command: the document printed page by page.
    afx_msg void OnFilePrint();
    ~CView() override;
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    afx_msg BOOL OnNextPaneCmd(UINT nID);
    afx_msg void OnUpdateNextPaneMenu(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CDocument* m_pDocument = nullptr;

    friend class CDocument;
};
