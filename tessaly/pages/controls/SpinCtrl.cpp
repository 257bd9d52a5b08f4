/*
 * Draws an up-down control's two arrow buttons and keeps its own copy of the range, position and
 * reached limit, so that the arrow at a limit can be shown disabled. InitState fills that copy
 * from the window on subclassing and again after each range or buddy message. A click passes
 * through OnLButtonDown to the system control and returns as a reflected notice to OnDeltaPos,
 * which updates the copy and asks for a repaint. OnPaint works from the copy and uses up the press
 * mark OnDeltaPos left. With the wrap style, OnDeltaPos and OnPaint leave the work to the system
 * control.
 */
#include "framework/Framework.h"

#include "tessaly/pages/controls/SpinCtrl.h"

IMPLEMENT_DYNAMIC(CSpinCtrl, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CSpinCtrl, CSpinButtonCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
    ON_NOTIFY_REFLECT_EX(UDN_DELTAPOS, OnDeltaPos)
END_MESSAGE_MAP()

CSpinCtrl::CSpinCtrl() = default;

CSpinCtrl::~CSpinCtrl()
{
    // The window goes while the object is still a CSpinCtrl, so its last messages still reach this
    // class's handlers.
    if (IsWindow())
        DestroyWindow();
}

void CSpinCtrl::PreSubclassWindow()
{
    // The first pen stands for all five: when it exists, none is created again over a handle
    // already held.
    if (!m_penDarkShadow.GetSafeHandle()) {
        m_penDarkShadow.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
        m_penShadow.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        m_penHighlight.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        m_penLight.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DLIGHT));
        m_penFace.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
    }
    InitState();
    CSpinButtonCtrl::PreSubclassWindow();
}

void CSpinCtrl::InitState()
{
    m_hBuddy = reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY));
    const DWORD style = GetStyle();
    // With UDS_WRAP nothing below is read and the remaining fields keep their former values.
    m_bCustomPaint = (style & UDS_WRAP) == 0;
    if (!m_bCustomPaint)
        return;
    m_nAlign = (style & UDS_ALIGNRIGHT) ? kAlignRight : (style & UDS_ALIGNLEFT) ? kAlignLeft : kAlignNone;
    m_bVertical = (style & UDS_HORZ) == 0;

    int lower = 0;
    int upper = 0;
    GetRange32(lower, upper);
    // Limits are stored in ascending order and the direction apart: 100 to 0 becomes m_nLower 0
    // and m_nUpper 100 with m_bReversed set. Equal limits count as reversed too.
    if (lower < upper) {
        m_bReversed = false;
    } else {
        std::swap(lower, upper);
        m_bReversed = true;
    }
    m_nLower = lower;
    m_nUpper = upper;

    GetClientRect(&m_rcClient);
    BOOL error = FALSE;
    m_nPos = GetPos32(&error);
    // An unreadable or outside position falls back to the lower limit, so m_nPos stays within the
    // range and the end state can be derived from it.
    if (error || m_nPos < m_nLower || m_nPos > m_nUpper)
        m_nPos = m_nLower;
    m_nEndState = m_nPos == m_nLower ? kEndLower : m_nPos == m_nUpper ? kEndUpper : kEndNone;
}

LRESULT CSpinCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base class goes first, because InitState asks the control for the values this message
    // has just set.
    const LRESULT result = CSpinButtonCtrl::WindowProc(message, wParam, lParam);
    switch (message) {
    case UDM_SETRANGE:
    case UDM_SETRANGE32:
        InitState();
        break;
    case UDM_SETBUDDY:
        InitState();
        // Placed directly behind the buddy in the z-order; position, size and activation stay as
        // they are.
        if (m_hBuddy)
            ::SetWindowPos(m_hWnd, m_hBuddy, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    default:
        break;
    }
    return result;
}

BOOL CSpinCtrl::OnDeltaPos(NMHDR* pNMHDR, LRESULT* pResult)
{
    if (!m_bCustomPaint)
        return FALSE;
    const auto* change = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
    // The notice carries the position it starts from: the control's own on
    // a click, the tab strip's leftmost item when the strip scrolled.
    long long wanted = static_cast<long long>(change->iPos) + change->iDelta;
    // The sum is 64 bits wide, so it cannot overflow before it is clamped. With a range of 0 to
    // 10, position 9 and delta 5 give 14, clamped to 10, and the end state becomes kEndUpper. The
    // same click again finds next equal to m_nPos and is refused.
    if (wanted < m_nLower)
        wanted = m_nLower;
    if (wanted > m_nUpper)
        wanted = m_nUpper;
    const int next = static_cast<int>(wanted);
    if (next == m_nPos) {
        *pResult = 1;  // nothing to move: refused, the parent is not told
        return TRUE;
    }
    // A notice with a zero delta updates the arrows without showing either of them as pressed.
    if (change->iDelta != 0)
        m_bPressPaint = true;
    if (m_nLower == m_nUpper)
        m_nEndState = kEndBoth;
    else if (next == m_nUpper)
        m_nEndState = kEndUpper;
    else if (next == m_nLower)
        m_nEndState = kEndLower;
    else
        m_nEndState = kEndNone;
    m_nPos = next;
    Invalidate(FALSE);
    *pResult = 0;
    return FALSE;  // the parent sees the change too
}

bool CSpinCtrl::IncreasingHalfIsFirst() const
{
    // This answers for the vertical layout; OnPaint negates it for the horizontal one, where the
    // first half is the left.
    return !m_bReversed;  // top / right is the first half drawn for "up"
}

BOOL CSpinCtrl::OnEraseBkgnd(CDC*)
{
    // The erase is reported as done because OnPaint covers the whole client area in one copy;
    // erasing first would flicker.
    return TRUE;
}

void CSpinCtrl::DrawPressed(CDC* pDC, CRect rect, UINT arrow)
{
    // The content one pixel right and down inside a sunken frame.
    pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
    // The arrow is drawn before the three one-pixel rings, which then cover the edge of its flat
    // frame. The rectangle is passed by value, so shrinking it here leaves the caller's unchanged.
    CRect inner = rect;
    inner.OffsetRect(1, 1);
    pDC->DrawFrameControl(&inner, DFC_SCROLL, arrow | DFCS_FLAT);
    pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_3DLIGHT));
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNFACE));
}

void CSpinCtrl::OnPaint()
{
    if (!m_bCustomPaint) {
        // This must come before a CPaintDC is made, which would validate the region and leave the
        // system control nothing to paint.
        Default();
        return;
    }
    CPaintDC paint(this);
    GetClientRect(&m_rcClient);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    // Made compatible with the paint context, since a new memory context holds a monochrome bitmap
    // and would give a monochrome one.
    bitmap.CreateCompatibleBitmap(&paint, m_rcClient.Width(), m_rcClient.Height());
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);

    memory.FillSolidRect(&m_rcClient, ::GetSysColor(COLOR_BTNFACE));
    CRect area = m_rcClient;
    const bool besideBuddy = m_hBuddy && m_nAlign != kAlignNone;
    if (besideBuddy) {
        area.top += 2;
        area.bottom -= 2;
        if (m_nAlign == kAlignRight)
            area.right -= 2;
        else
            area.left += 2;
    }

    CRect first = area;
    CRect second = area;
    UINT firstArrow;
    UINT secondArrow;
    if (m_bVertical) {
        // The second half takes the odd pixel: a client height of 21 beside a buddy leaves 2 to
        // 19, split at 10 into 8 and 9 rows.
        first.bottom = second.top = area.top + area.Height() / 2;
        firstArrow = DFCS_SCROLLUP;
        secondArrow = DFCS_SCROLLDOWN;
    } else {
        first.right = second.left = area.left + area.Width() / 2;
        firstArrow = DFCS_SCROLLLEFT;
        secondArrow = DFCS_SCROLLRIGHT;
    }
    // Which half increases: vertical normal = top, horizontal normal = right.
    const bool firstIncreases = m_bVertical ? IncreasingHalfIsFirst() : !IncreasingHalfIsFirst();
    UINT firstState = 0;
    UINT secondState = 0;
    // The half that moves towards the reached limit is disabled. A vertical control with a normal
    // range of 0 to 10 standing at 10 gets an inactive top arrow; with the range reversed it is
    // the bottom one.
    if (m_nEndState == kEndUpper)
        (firstIncreases ? firstState : secondState) = DFCS_INACTIVE;
    else if (m_nEndState == kEndLower)
        (firstIncreases ? secondState : firstState) = DFCS_INACTIVE;
    memory.DrawFrameControl(&first, DFC_SCROLL, firstArrow | firstState);
    memory.DrawFrameControl(&second, DFC_SCROLL, secondArrow | secondState);

    if (besideBuddy) {
        // The two vertical lines run inwards from the left edge for right alignment and from the
        // right edge for left alignment, over the arrows already drawn.
        const int x = m_nAlign == kAlignRight ? m_rcClient.left : m_rcClient.right - 1;
        const int step = m_nAlign == kAlignRight ? 1 : -1;
        CPen* oldPen = memory.SelectObject(&m_penShadow);
        memory.MoveTo(x, m_rcClient.top);
        memory.LineTo(x, m_rcClient.bottom);
        memory.SelectObject(&m_penDarkShadow);
        memory.MoveTo(x + step, m_rcClient.top + 1);
        memory.LineTo(x + step, m_rcClient.bottom - 1);
        memory.SelectObject(&m_penHighlight);
        memory.MoveTo(m_rcClient.left, m_rcClient.bottom - 1);
        memory.LineTo(m_rcClient.right, m_rcClient.bottom - 1);
        memory.SelectObject(oldPen);
    }

    if (m_bPressPaint) {
        // The half is found from the cursor on the first paint after the button went down and then
        // kept, so repeats while the button is held show the same half. A cursor outside both
        // halves leaves it empty and nothing is drawn pressed.
        if (m_rcPressed.IsRectEmpty()) {
            CPoint cursor;
            ::GetCursorPos(&cursor);
            ScreenToClient(&cursor);
            m_rcPressed = first.PtInRect(cursor) ? first : second.PtInRect(cursor) ? second : CRect();
        }
        if (!m_rcPressed.IsRectEmpty()) {
            const bool isFirst = m_rcPressed == first;
            DrawPressed(&memory, m_rcPressed, isFirst ? firstArrow : secondArrow);
        }
        m_bPressPaint = false;
    }

    paint.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the context before it is destroyed, as GDI does not delete a
    // selected one.
    memory.SelectObject(oldBitmap);
}

void CSpinCtrl::OnLButtonDown(UINT, CPoint)
{
    // Cleared before the system control handles the click, so that the paint that follows looks
    // for the pressed half afresh.
    m_rcPressed.SetRectEmpty();
    Default();
}

void CSpinCtrl::OnLButtonUp(UINT, CPoint)
{
    // Once the press has been painted its mark is gone, so this immediate repaint shows both
    // arrows raised again.
    Invalidate(FALSE);
    UpdateWindow();
    Default();
}

void CSpinCtrl::OnDestroy()
{
    Default();
}
