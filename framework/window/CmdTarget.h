// CCmdTarget: an object with a message map, to which commands are routed.
#pragma once

#include "framework/Win32.h"
#include "framework/data/Object.h"
#include "framework/window/MessageMap.h"

class CMenu;
class CWnd;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a command, a control notification (nCode), a WM_NOTIFY
    // (nCode = MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY) or the
    // update of a command's user-interface element (CN_UPDATE_COMMAND_UI,
    // pExtra a CCmdUI) to this object's map. TRUE when a handler took it;
    // with pHandlerInfo, only tells whether one would.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The wait cursor, counted: it stays until every Begin has its End.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // The first entry of this object's maps (own class first, then its
    // bases) that takes a window or thread message; null when none does.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, WPARAM wParam, LPARAM lParam) const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The update of one command's user-interface element (a menu item).
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CWnd* m_pOther = nullptr;  // a control standing for the command
    BOOL m_bEnableChanged = FALSE;
    UINT m_nIndexMax = 0;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);

    // Asks the target; a command nobody handles is left as it stands
    // unless bDisableIfNoHandler. TRUE when a handler took the update.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
};

// The number of wait cursors in effect on this process.
int AfxWaitCursorCount();
