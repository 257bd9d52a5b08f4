// CStatic: a static text, picture or frame control.
#pragma once

#include "framework/window/Wnd.h"

// Wraps the static control's image messages and lets a derived class paint through DrawItem,
// reached from the reflected WM_DRAWITEM.
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // The default ID is the 16-bit form of -1 (IDC_STATIC), for controls that need no lookup by
    // ID.
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);

    // Returns the bitmap shown before, or null. The caller deletes it when done, and the new one
    // must stay alive while shown.
    HBITMAP SetBitmap(HBITMAP hBitmap) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap))); }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
    HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
    HCURSOR SetCursor(HCURSOR hCursor) { return reinterpret_cast<HCURSOR>(SendMessage(STM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(hCursor))); }
    HENHMETAFILE SetEnhMetaFile(HENHMETAFILE hMetaFile) { return reinterpret_cast<HENHMETAFILE>(SendMessage(STM_SETIMAGE, IMAGE_ENHMETAFILE, reinterpret_cast<LPARAM>(hMetaFile))); }

    // Paints an owner-drawn static (SS_OWNERDRAW).
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
