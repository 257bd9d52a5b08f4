// The viewer programs' main frame: a captionless pop-up whose only pane is
// the program's main window. What differs between the programs is the
// frame's look (FrameLook) and its content window (CFrameContent); the
// frame itself behaves alike for all.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/FrameContent.h"

#include <memory>

struct FrameLook {
    DWORD style;           // the pop-up's style
    int width, height;     // the window's size
    bool clientEdge;       // keep the framework's sunken client edge
    int minWidth;          // smallest tracking size; 0: not sizable
    int minHeight;
    UINT icon;             // big and small icon
    bool centre;           // centred on the screen once created
    bool focusToContent;   // the frame's focus goes to the content window
};

class CMainFrame : public CFrameWnd {
public:
    // The frame owns its content window and deletes it with itself.
    CMainFrame(std::unique_ptr<CFrameContent> content, const FrameLook& look);

    // The frame as an overlapped window with the title at the default
    // position; PreCreateWindow makes it the skinned pop-up.
    BOOL CreateFrame(LPCSTR title);
    CFrameContent& Content() { return *m_content; }
    const FrameLook& Look() const { return m_look; }

    // The content window gets every command first, then the frame's routing.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    // The application deletes its frame.
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnSizing(UINT side, LPRECT rect);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);

    std::unique_ptr<CFrameContent> m_content;
    FrameLook m_look;

    DECLARE_MESSAGE_MAP()
};

// The end of a viewer program: its frame destroyed and deleted (null
// afterwards), and the language module, when one was loaded, freed with
// the program's own resources back in place.
void EndViewerProgram(CMainFrame*& frame, HMODULE& languageModule);
