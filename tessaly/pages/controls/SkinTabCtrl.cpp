/*
 * Paints a tab strip off screen while the system control keeps the items, their layout and the
 * notices. Prepare makes the drawing objects and takes over the up-down child; m_rcDisplay and
 * m_rcScroller then hold the geometry that painting relies on. A selection change hides the strip
 * at TCN_SELCHANGING and shows it again with a full redraw at TCN_SELCHANGE. WindowProc does the
 * same for selections made by program and brings the strip back when a change is refused.
 */
#include "framework/Framework.h"

#include "tessaly/pages/controls/SkinTabCtrl.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSkinTabCtrl, CTabCtrl)

BEGIN_MESSAGE_MAP(CSkinTabCtrl, CTabCtrl)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_NOTIFY_REFLECT_EX(TCN_SELCHANGING, OnSelChanging)
    ON_NOTIFY_REFLECT_EX(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

CSkinTabCtrl::CSkinTabCtrl() = default;

CSkinTabCtrl::~CSkinTabCtrl()
{
    // Detached first, so that the child is a plain system window again when DestroyWindow takes it
    // down with the strip.
    if (m_scroller.m_hWnd)
        m_scroller.UnsubclassWindow();
    if (IsWindow())
        DestroyWindow();
}

void CSkinTabCtrl::PreSubclassWindow()
{
    CTabCtrl::PreSubclassWindow();
    Prepare();
}

// Runs at subclassing and once more at the first TCM_SETCURSEL, when the strip may have got items
// and a scroller since. The font handle and the scroller handle each guard a part that must be
// done once.
void CSkinTabCtrl::Prepare()
{
    if (!m_font.GetSafeHandle()) {
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof(metrics);
        ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        m_font.CreateFontIndirect(&metrics.lfMenuFont);
        m_penHighlight.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        m_penDarkShadow.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
        m_penShadow.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        m_penDark.CreatePen(PS_SOLID, 1, kDarkColor);
    }

    // The strip's own scroller exists only on a single row whose items do
    // not fit.
    if (!m_scroller.m_hWnd) {
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            char name[32] = {};
            ::GetClassNameA(child, name, sizeof(name));
            if (lstrcmpiA(name, "msctls_updown32") != 0)
                continue;
            CRect rect;
            ::GetWindowRect(child, &rect);
            ScreenToClient(&rect);
            // Makes the scroller smaller and moves it down while its right edge stays. A scroller
            // from (168,2) to (200,22) becomes (171,4) to (197,20), then (174,9) to (200,25).
            // Storing this rectangle is also what makes HasScroller true.
            rect.DeflateRect(3, 2);
            rect.OffsetRect(3, 5);
            ::MoveWindow(child, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
            m_rcScroller = rect;
            m_scroller.SubclassWindow(child);
            break;
        }
    }

    m_nSelected = GetCurSel();
    ComputeDisplayRect();
}

// The display area is the client area below the lowest item. Items ending at 20 and 40 in two rows
// give a top of 40; without items the whole client area is left.
void CSkinTabCtrl::ComputeDisplayRect()
{
    GetClientRect(&m_rcDisplay);
    const int count = GetItemCount();
    int bottom = -1;
    for (int i = 0; i < count; ++i) {
        CRect item;
        if (GetItemRect(i, &item))
            bottom = std::max(bottom, static_cast<int>(item.bottom));
    }
    if (bottom >= 0)
        m_rcDisplay.top = bottom;
}

int CSkinTabCtrl::LeftmostItemOfDisplayRow() const
{
    int leftmost = -1;
    int left = 0;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        CRect item;
        // The row is known by its bottom being the display top, so ComputeDisplayRect must have
        // run for the current layout. Items scrolled off to the left do not count; -1 means that
        // none is left.
        if (!GetItemRect(i, &item) || item.bottom != m_rcDisplay.top || item.right <= 0)
            continue;
        if (leftmost < 0 || item.left < left) {
            leftmost = i;
            left = item.left;
        }
    }
    return leftmost;
}

// Sets the style bit without painting, so callers must invalidate or redraw afterwards.
void CSkinTabCtrl::RestoreVisible()
{
    m_bHiddenForChange = false;
    if (!(GetStyle() & WS_VISIBLE))
        ModifyStyle(0, WS_VISIBLE);
}

LRESULT CSkinTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TCM_SETCURSEL) {
        if (!m_bPreparedOnSelect) {
            m_bPreparedOnSelect = true;
            Prepare();
        }
        const bool wasVisible = (GetStyle() & WS_VISIBLE) != 0;
        if (wasVisible) {
            // Without the visible style the system control cannot draw its own look during the
            // change.
            ModifyStyle(WS_VISIBLE, 0);
            m_bHiddenForChange = true;
        }
        // The raised depth keeps messages nested in the change from showing the strip too early at
        // the end of this function.
        ++m_nDepth;
        const LRESULT result = CTabCtrl::WindowProc(message, wParam, lParam);
        // Tell the parent as a click would; the reflected notice comes
        // back here first and repaints.
        NMHDR header{};
        header.hwndFrom = m_hWnd;
        header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        header.code = static_cast<UINT>(TCN_SELCHANGE);
        HWND parent = ::GetParent(m_hWnd);
        // The notice goes out even when the index did not change, so an owner that selects from
        // its TCN_SELCHANGE handler enters this branch again.
        if (parent)
            ::SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
        --m_nDepth;
        // OnSelChange has cleared the flag if the notice was reflected. Otherwise, as with no
        // parent, the strip is shown here.
        if (wasVisible && m_bHiddenForChange) {
            RestoreVisible();
            Invalidate(FALSE);
        }
        return result;
    }

    // A click runs at depth 1; messages sent to the strip while the owner handles the notice go to
    // 2 and back to 1, so the check for 0 holds just for the outermost message.
    ++m_nDepth;
    const LRESULT result = CTabCtrl::WindowProc(message, wParam, lParam);
    --m_nDepth;
    // A selection change that hid the strip and was refused by the owner
    // never sends TCN_SELCHANGE: show the strip again once the message that
    // started the change (a click, a key) is done with.
    if (m_nDepth == 0 && m_bHiddenForChange && ::IsWindow(m_hWnd)) {
        RestoreVisible();
        Invalidate(FALSE);
    }
    return result;
}

BOOL CSkinTabCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (m_scroller.m_hWnd && header->hwndFrom == m_scroller.m_hWnd) {
        // The scroller's notices end here, after the scroller had its say:
        // the system tab control would hand them on to the owner, whose
        // reflection would give them to the scroller a second time.
        *pResult = 0;
        CTabCtrl::OnNotify(wParam, lParam, pResult);
        return TRUE;
    }
    return CTabCtrl::OnNotify(wParam, lParam, pResult);
}

BOOL CSkinTabCtrl::OnSelChanging(NMHDR*, LRESULT* pResult)
{
    // Drops pending painting, since a completed change ends in a full redraw.
    ValidateRect(nullptr);
    if (GetStyle() & WS_VISIBLE) {
        ModifyStyle(WS_VISIBLE, 0);
        m_bHiddenForChange = true;
    }
    *pResult = 0;
    return FALSE;  // the owner decides
}

BOOL CSkinTabCtrl::OnSelChange(NMHDR*, LRESULT* pResult)
{
    // The style must be back before RedrawWindow below, which does nothing for a window that is
    // not visible.
    RestoreVisible();
    m_nSelected = GetCurSel();
    // Selecting an item can move its row next to the display area in a multi-row strip, so the
    // geometry is taken anew before the leftmost item is looked up.
    ComputeDisplayRect();
    if (m_scroller.m_hWnd) {
        // A made-up UDN_DELTAPOS passes through OnNotify to the scroller and tells it the leftmost
        // item. The delta of 0 asks for no step, and -1 for no item becomes 0.
        NMUPDOWN position{};
        position.hdr.hwndFrom = m_scroller.m_hWnd;
        position.hdr.idFrom = static_cast<UINT_PTR>(m_scroller.GetDlgCtrlID());
        position.hdr.code = static_cast<UINT>(UDN_DELTAPOS);
        position.iPos = std::max(0, LeftmostItemOfDisplayRow());
        position.iDelta = 0;
        SendMessage(WM_NOTIFY, position.hdr.idFrom, reinterpret_cast<LPARAM>(&position));
    }
    // Paints at once, before the owner gets the notice and switches its pages.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    *pResult = 0;
    return FALSE;  // the owner switches its pages on this notice
}

void CSkinTabCtrl::OnSize(UINT, int, int)
{
    // The system control must lay out its items for the new size before their rectangles are read.
    Default();
    ComputeDisplayRect();
}

void CSkinTabCtrl::OnHScroll(UINT nSBCode, UINT, CScrollBar*)
{
    Default();
    if (nSBCode == SB_THUMBPOSITION && HasScroller()) {
        // These eight pixels hold the ragged edge of an item cut by the scroller, which has to be
        // redrawn when the items move under it.
        CRect strip(m_rcScroller.left - 8, 0, m_rcScroller.left, m_rcScroller.bottom + 2);
        InvalidateRect(&strip, FALSE);
    }
}

BOOL CSkinTabCtrl::OnEraseBkgnd(CDC*)
{
    // OnPaint covers the update area from its bitmap, so erasing would just add flicker.
    return TRUE;
}

void CSkinTabCtrl::OnSetFocus(CWnd*)
{
    m_bFocus = true;
    Default();
    Invalidate(FALSE);
}

void CSkinTabCtrl::OnKillFocus(CWnd*)
{
    m_bFocus = false;
    Default();
    Invalidate(FALSE);
}

void CSkinTabCtrl::OnPaint()
{
    // Made before the empty check, because it is what validates the update region; otherwise
    // WM_PAINT would keep coming.
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    CDC dc;
    dc.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    // Made from the paint DC: a new memory DC holds a monochrome bitmap, and one compatible with
    // that would have no colours.
    bitmap.CreateCompatibleBitmap(&paint, client.Width(), client.Height());
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);

    const CRect area = paint.m_ps.rcPaint;
    dc.FillSolidRect(&client, kDarkColor);
    dc.SetBkColor(kDarkColor);

    const int count = GetItemCount();
    const int selected = GetCurSel();
    m_nSelected = selected;
    const int leftmost = LeftmostItemOfDisplayRow();

    CRect selectedRect;
    bool haveSelected = selected >= 0 && GetItemRect(selected, &selectedRect);
    if (haveSelected) {
        // The selected item grows over its neighbours: 3 pixels to the left unless it is leftmost,
        // 3 to the right if an item follows in its row, and 2 upwards. An item from 60 to 120 with
        // top 4 becomes 57 to 123 with top 2.
        if (selected != leftmost)
            selectedRect.left -= 3;
        CRect next;
        bool itemToTheRight = false;
        for (int i = 0; i < count && !itemToTheRight; ++i) {
            if (i != selected && GetItemRect(i, &next) && next.top == selectedRect.top + 0 &&
                next.left >= selectedRect.right - 1)
                itemToTheRight = true;
        }
        CRect plain;
        GetItemRect(selected, &plain);
        for (int i = 0; i < count && !itemToTheRight; ++i)
            if (i != selected && GetItemRect(i, &next) && next.top == plain.top && next.left >= plain.right - 1)
                itemToTheRight = true;
        if (itemToTheRight)
            selectedRect.right += 3;
        selectedRect.top -= 2;
    }

    // The display area's frame.
    CRect overlap;
    // Drawn when the selected item's row touches the display area. The top line leaves a gap below
    // that item, so that tab and page look joined, and it stops at the scroller.
    if (overlap.IntersectRect(&area, &m_rcDisplay) && haveSelected && selectedRect.bottom >= m_rcDisplay.top) {
        const CRect& d = m_rcDisplay;
        CPen* oldPen = dc.SelectObject(&m_penHighlight);
        dc.MoveTo(d.left, d.bottom - 1);
        dc.LineTo(d.left, d.top);
        dc.LineTo(std::max<int>(d.left, selectedRect.left), d.top);
        dc.MoveTo(selectedRect.right, d.top);
        dc.LineTo(HasScroller() ? std::min<int>(d.right - 1, m_rcScroller.left) : d.right - 1, d.top);
        dc.SelectObject(&m_penShadow);
        dc.MoveTo(d.right - 2, d.top + 1);
        dc.LineTo(d.right - 2, d.bottom - 2);
        dc.LineTo(d.left, d.bottom - 2);
        dc.SelectObject(&m_penDarkShadow);
        dc.MoveTo(d.right - 1, d.top);
        dc.LineTo(d.right - 1, d.bottom - 1);
        // LineTo leaves out its end point, so going to d.left - 1 is what fills the corner pixel.
        dc.LineTo(d.left - 1, d.bottom - 1);
        dc.SelectObject(oldPen);
    }

    // The other items come first, as the enlarged selected one must cover their edges.
    for (int i = 0; i < count; ++i) {
        if (i == selected)
            continue;
        CRect item;
        if (!GetItemRect(i, &item) || !overlap.IntersectRect(&area, &item))
            continue;
        item.DeflateRect(1, 0);
        DrawItem(&dc, i, item, false);
        DrawItemBorder(&dc, item, 0);
    }

    if (haveSelected && overlap.IntersectRect(&area, &selectedRect) && selectedRect.right > 0) {
        dc.FillSolidRect(&selectedRect, kDarkColor);
        CRect inner = selectedRect;
        // The light fill stays inside the outline: a selected item from 57 to 123 with top 2 is
        // filled from 58 to 121 with top 1. Before a scroller at 174 it ends at 169.
        inner.DeflateRect(3, 0);
        if (HasScroller() && inner.right > m_rcScroller.left - 6)
            inner.right = m_rcScroller.left - 6;
        inner.left -= 2;
        inner.top -= 1;
        inner.right += 1;
        // An item mostly hidden by the scroller leaves no width here.
        if (inner.right > inner.left) {
            CBrush light;
            light.CreateSolidBrush(kLightColor);
            dc.FillRect(&inner, &light);
        }
        DrawItem(&dc, selected, selectedRect, true);
        DrawItemBorder(&dc, selectedRect, kBorderDarkRight | kBorderSelected);
        if (m_bFocus) {
            CRect focus = inner;
            focus.OffsetRect(0, 1);
            dc.DrawFocusRect(&focus);
        }
        CPen* oldPen = dc.SelectObject(&m_penHighlight);
        dc.MoveTo(m_rcDisplay.left, selectedRect.bottom + 2);
        dc.LineTo(m_rcDisplay.right, selectedRect.bottom + 2);
        dc.SelectObject(oldPen);
    }

    paint.BitBlt(area.left, area.top, area.Width(), area.Height(), &dc, area.left, area.top, SRCCOPY);
    // The bitmap is declared after dc and so destroyed before it; it must not be selected then.
    dc.SelectObject(oldBitmap);
}

void CSkinTabCtrl::DrawItem(CDC* pDC, int nItem, CRect rect, bool selected)
{
    CFont* oldFont = pDC->SelectObject(&m_font);
    char text[256] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(sizeof(text) - 1);
    GetItem(nItem, &item);
    const int length = lstrlenA(text);

    CRect textRect = rect;
    textRect.OffsetRect(1, 4);
    pDC->SetTextColor(selected ? kSelectedTextColor : kItemTextColor);
    pDC->SetBkColor(selected ? kLightColor : kDarkColor);
    pDC->SetBkMode(TRANSPARENT);

    UINT format = DT_SINGLELINE | DT_TOP;
    if (!HasScroller() || rect.right < m_rcScroller.left) {
        CImageList* images = GetImageList();
        if (images && images->GetSafeHandle()) {
            // Centres icon and text together, taking the text as 5 pixels a character plus a fixed
            // 25. For 7 characters in 100 pixels the offset is (100 - 35 - 25) / 2 = 20, which
            // puts the icon at 20 and the text at 40. A caption too long for this gives a negative
            // value and starts at 0.
            int offset = (rect.Width() - 5 * length - 25) / 2;
            if (offset < 0 || offset >= 1002)
                offset = 0;
            // The icon is chosen by the item's position, not by its iImage, so the image list must
            // be in the order of the tabs.
            ImageList_Draw(images->GetSafeHandle(), nItem, pDC->GetSafeHdc(), rect.left + offset, textRect.top - 2,
                           ILD_TRANSPARENT);
            textRect.left += offset + 19;
            format |= DT_LEFT;
        } else {
            format |= DT_CENTER;
        }
    } else {
        // An item that reaches the scroller loses its icon, and its text is clipped 5 pixels
        // before the scroller.
        textRect.left += 4;
        textRect.right = m_rcScroller.left - 5;
        format |= DT_LEFT;
    }
    if (textRect.right > textRect.left)
        pDC->DrawText(text, length, &textRect, format);
    pDC->SelectObject(oldFont);
}

void CSkinTabCtrl::DrawItemBorder(CDC* pDC, CRect rect, UINT flags)
{
    if (rect.right <= 0)
        return;  // scrolled off to the left
    const bool selected = (flags & kBorderSelected) != 0;
    rect.bottom -= 1;
    // The selected outline runs two pixels lower, down to the page: for an item ending at 20 the
    // sides stop at 21 instead of 19.
    const int bottom = selected ? rect.bottom + 2 : rect.bottom;
    const bool cut = HasScroller() && rect.right > m_rcScroller.left - 4;
    const int right = cut ? m_rcScroller.left - 4 : rect.right - 1;

    CPen* oldPen = pDC->SelectObject(&m_penHighlight);
    pDC->MoveTo(rect.left, bottom);
    pDC->LineTo(rect.left, rect.top + 2);
    pDC->LineTo(rect.left + 2, rect.top);
    pDC->LineTo(cut ? right : right - 2, rect.top);

    if (cut) {
        // A ragged edge where the scroller cuts the item.
        pDC->SelectObject(&m_penShadow);
        const int h = rect.Height();
        int x = right;
        int y = rect.top;
        // The four heights add up to h: for 20 they are 6, 6, 4 and 4. From x 170 the pieces stand
        // at 171, 169, 170 and 168. Each is at least one pixel high, and the last is held at the
        // bottom.
        const int steps[4] = {h / 5 + 2, h / 3, h / 5, h - (h / 5 + 2) - h / 3 - h / 5};
        for (int s = 0; s < 4; ++s) {
            x += (s % 2 == 0) ? 1 : -2;
            pDC->MoveTo(x, y);
            y += std::max(1, steps[s]);
            pDC->LineTo(x, std::min(y, bottom + 1));
        }
    } else {
        pDC->SelectObject((flags & kBorderDarkRight) ? &m_penDarkShadow : &m_penShadow);
        pDC->MoveTo(right - 2, rect.top);
        pDC->LineTo(right, rect.top + 2);
        pDC->LineTo(right, bottom + 1);
    }
    pDC->SelectObject(oldPen);
}
