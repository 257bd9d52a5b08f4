// CFrameWnd: a program's top-level window that holds its pane (a view, or a
// splitter of views) over the whole client area. It routes every command
// to the active view (which passes it to its document), then its own map,
// then the application's; it updates its menus' items through the update
// handlers along the same chain, translates its accelerator table, and, with
// FWS_ADDTOTITLE, keeps the document's name in its title (without it the
// title is the program's to set). A frame deletes itself when its window
// goes.
#pragma once

#include "framework/docview/CreateContext.h"
#include "framework/window/Wnd.h"

class CDocument;
class CView;

// Frame styles, in the bits a top-level window leaves free.
#define FWS_ADDTOTITLE 0x00008000L   // the title shows the document's name
#define FWS_PREFIXTITLE 0x00004000L  // ... before the program's title

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    // The system's default position and size.
    static const CRect rectDefault;

    CFrameWnd();
    ~CFrameWnd() override;

    // lpszMenuName, when given, is loaded (by the lookup of every resource)
    // as the frame's menu. pContext goes on to OnCreateClient.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                        DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // A frame from the resources numbered nIDResource: its title (the
    // string's first part up to "\n"), its icon, menu and accelerator table,
    // each when the program has one.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    // A view of the context's class as the pane nID; null when it could not
    // be made.
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();

    // The pane AFX_IDW_PANE_FIRST over the whole client area.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // Shows the frame: -1 restores it when minimised, shows it when hidden,
    // and brings it to the top; other values are show commands.
    virtual void ActivateFrame(int nCmdShow = -1);
    // The document is ready: the views get their initial update, and the
    // frame is shown when bMakeVisible.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

    BOOL LoadAccelTable(LPCSTR lpszResourceName);
    void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Menu items nobody handles are greyed when their menu opens.
    BOOL m_bAutoMenuEnable = TRUE;
    HACCEL m_hAccelTable = nullptr;
    CString m_strTitle;

protected:
    // Makes the client area's windows: by default the context's view.
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CView* m_pViewActive = nullptr;
    UINT m_nIDHelp = 0;  // the resources' number (LoadFrame)
};
