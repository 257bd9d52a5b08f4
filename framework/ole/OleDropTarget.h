// COleDropTarget: makes a window a target of OLE drags. Register it on the
// window; its handlers hear of a drag entering, moving over and leaving the
// window and of the drop, with points in the window's client coordinates.
// It is revoked when the window is destroyed, at the latest. The object
// belongs to whoever made it (usually the window's object, as a member).
#pragma once

#include "framework/gdi/Point.h"
#include "framework/ole/OleInit.h"
#include "framework/window/CmdTarget.h"

class COleDataObject;
class CWnd;

class COleDropTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget();
    ~COleDropTarget() override;

    // FALSE when OLE is not initialised on this thread or the window is
    // registered already.
    BOOL Register(CWnd* pWnd);
    virtual void Revoke();

    // The effect that a drop here would have; DROPEFFECT_NONE refuses it.
    // The defaults refuse every drag.
    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    // TRUE when the data was taken.
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    // The whole drop in one call; (DROPEFFECT)-1, the default, has OnDrop
    // take it instead.
    virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);

    // The window it is registered on, or null.
    HWND GetRegisteredWindow() const { return m_hWnd; }

private:
    class CDropTarget;  // the IDropTarget of this object

    static LRESULT CALLBACK WindowGoing(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data);

    CDropTarget* m_pDropTarget;
    HWND m_hWnd = nullptr;
};
