/*
 * Draws a push button from up to four bitmaps. LoadBitmaps fills the four bitmap members,
 * SizeToContent fits the window to the up bitmap, and DrawItem picks one for the button's state
 * and copies it unscaled.
 */
#include "framework/Framework.h"

#include "framework/controls/BitmapButton.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

namespace {

BOOL Reload(CBitmap& bitmap, UINT id)
{
    bitmap.DeleteObject();
    return id == 0 || bitmap.LoadBitmap(id);
}

}  // namespace

BOOL CBitmapButton::LoadBitmaps(UINT up, UINT sel, UINT focus, UINT disabled)
{
    // An id of 0 counts as loaded for the other three bitmaps, but not for this one. Each call
    // stands before its && so that one failure does not stop the later bitmaps from being
    // replaced.
    BOOL ok = Reload(m_bitmap, up) && up != 0;
    ok = Reload(m_bitmapSel, sel) && ok;
    ok = Reload(m_bitmapFocus, focus) && ok;
    ok = Reload(m_bitmapDisabled, disabled) && ok;
    return ok;
}

void CBitmapButton::SizeToContent()
{
    BITMAP info = {};
    if (!m_bitmap.GetSafeHandle() || !m_bitmap.GetBitmap(&info))
        return;
    SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CBitmap* shown = &m_bitmap;
    const UINT state = item->itemState;
    // The order sets the priority: a pressed button that also has the focus shows the pressed
    // bitmap.
    if ((state & ODS_SELECTED) && m_bitmapSel.GetSafeHandle())
        shown = &m_bitmapSel;
    else if ((state & ODS_FOCUS) && m_bitmapFocus.GetSafeHandle())
        shown = &m_bitmapFocus;
    else if ((state & ODS_DISABLED) && m_bitmapDisabled.GetSafeHandle())
        shown = &m_bitmapDisabled;
    BITMAP info = {};
    if (!shown->GetSafeHandle() || !shown->GetBitmap(&info))
        return;
    HDC memory = ::CreateCompatibleDC(item->hDC);
    if (!memory)
        return;
    HGDIOBJ old = ::SelectObject(memory, shown->GetSafeHandle());
    const RECT& r = item->rcItem;
    // Copies only the overlap: an 80 x 40 bitmap on a 100 x 30 button draws 80 x 30 pixels.
    const int width = std::min<int>(r.right - r.left, info.bmWidth);
    const int height = std::min<int>(r.bottom - r.top, info.bmHeight);
    ::BitBlt(item->hDC, r.left, r.top, width, height, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}
