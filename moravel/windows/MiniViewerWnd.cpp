/*
 * Keeps a small picture and one zoom rectangle per pane, and turns mouse and key input into
 * changes of the current pane's rectangle. ShowPicture stretches a frame into the thumb bitmap;
 * Redraw copies that to the composed bitmap, draws the rectangle over it and blits the result to
 * the window, so the unmarked picture is still there for the next position. A drag works on
 * m_rcDrag from button down to button up, while keys change the stored rectangle directly. The
 * bitmaps exist only between OnCreate and OnDestroy, so the drawing code tests the handles first.
 */
#include "framework/Framework.h"

#include "moravel/windows/MiniViewerWnd.h"

#include <cstdlib>

namespace {

constexpr int kThumbW = 176;
constexpr int kThumbH = 120;
constexpr int kBitmapW = 280;
constexpr int kBitmapH = 221;
constexpr int kSmallestZoom = 20;  // a rectangle this wide or less is no zoom
constexpr int kZoomInStop = 15;
const COLORREF kFocusedColour = RGB(216, 176, 103);
const COLORREF kUnfocusedColour = RGB(180, 180, 180);
const COLORREF kChannelColour = RGB(0, 0, 255);

const RECT kWhole = {0, 0, kThumbW, kThumbH};

int Clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Comparing sizes is enough: a 176 x 120 rectangle inside the thumbnail can only start at (0, 0).
bool IsWhole(const RECT& r)
{
    return r.right - r.left == kThumbW && r.bottom - r.top == kThumbH;
}

// Holds the critical section for a scope. The same thread may enter again, which OnCreate relies
// on when it calls Blank with the lock already held.
class CDrawLock {
public:
    explicit CDrawLock(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
    ~CDrawLock() { ::LeaveCriticalSection(&m_cs); }
    CDrawLock(const CDrawLock&) = delete;
    CDrawLock& operator=(const CDrawLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

void SetSizingCursor(int zone)
{
    LPCSTR cursor = IDC_SIZENWSE;
    if (zone == CMiniViewerWnd::kCentre)
        cursor = IDC_SIZEALL;
    else if (zone == CMiniViewerWnd::kTopRight || zone == CMiniViewerWnd::kBottomLeft)
        cursor = IDC_SIZENESW;
    ::SetCursor(::LoadCursorA(nullptr, cursor));
}

}  // namespace

BEGIN_MESSAGE_MAP(CMiniViewerWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CMiniViewerWnd::CMiniViewerWnd(IMiniViewerOwner* owner) : m_rcDrag(kWhole), m_pOwner(owner)
{
    for (RECT& r : m_rects)
        r = kWhole;
    ::InitializeCriticalSection(&m_csDraw);
}

CMiniViewerWnd::~CMiniViewerWnd()
{
    // The handles are nulled once freed, so this frees nothing twice after a WM_DESTROY. It must
    // finish before the section it locks is deleted.
    OnDestroy();
    ::DeleteCriticalSection(&m_csDraw);
}

BOOL CMiniViewerWnd::Create(CWnd* parent, const RECT& rect, UINT id)
{
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    return CreateEx(0, cls, "Mini Viewer", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, rect, parent, id);
}

int CMiniViewerWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    CDrawLock hold(m_csDraw);
    HDC window = ::GetDC(m_hWnd);
    m_hThumbDC = ::CreateCompatibleDC(window);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap and would give another
    // monochrome one.
    m_hThumbBitmap = ::CreateCompatibleBitmap(window, kBitmapW, kBitmapH);
    ::SelectObject(m_hThumbDC, m_hThumbBitmap);
    ::SetStretchBltMode(m_hThumbDC, HALFTONE);
    m_hComposedDC = ::CreateCompatibleDC(window);
    m_hComposedBitmap = ::CreateCompatibleBitmap(window, kBitmapW, kBitmapH);
    ::SelectObject(m_hComposedDC, m_hComposedBitmap);
    ::ReleaseDC(m_hWnd, window);
    // New bitmaps have undefined contents; false leaves the zoom rectangles as they are.
    Blank(false);
    return 0;
}

void CMiniViewerWnd::OnDestroy()
{
    CDrawLock hold(m_csDraw);
    // The DCs go first because a bitmap still selected into a DC cannot be deleted.
    for (HDC* dc : {&m_hThumbDC, &m_hComposedDC}) {
        if (*dc)
            ::DeleteDC(*dc);
        *dc = nullptr;
    }
    for (HBITMAP* bitmap : {&m_hThumbBitmap, &m_hComposedBitmap}) {
        if (*bitmap)
            ::DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
}

// With no pane selected (255) this falls back to pane 0, so Redraw still has a rectangle to draw;
// the handlers that write through the reference test HasCurrent first.
RECT& CMiniViewerWnd::Current()
{
    return m_rects[HasCurrent() ? m_nCurrentPane : 0];
}

// Expects the caller to hold the draw lock, as Redraw and Blank do.
void CMiniViewerWnd::CopyToWindow()
{
    if (!m_hWnd || !m_hComposedDC)
        return;
    HDC window = ::GetDC(m_hWnd);
    ::BitBlt(window, 0, 0, kThumbW, kThumbH, m_hComposedDC, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, window);
}

void CMiniViewerWnd::DrawZoomRect(HDC hdc, RECT r)
{
    r.right = std::min<LONG>(r.right, kThumbW);
    r.bottom = std::min<LONG>(r.bottom, kThumbH);
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_bFocused ? kFocusedColour : kUnfocusedColour);
    HGDIOBJ old = ::SelectObject(hdc, pen);
    ::MoveToEx(hdc, r.left, r.top, nullptr);
    ::LineTo(hdc, r.right, r.top);
    ::LineTo(hdc, r.right, r.bottom);
    ::LineTo(hdc, r.left, r.bottom);
    ::LineTo(hdc, r.left, r.top);
    ::SelectObject(hdc, old);
    ::DeleteObject(pen);
}

void CMiniViewerWnd::Redraw()
{
    CDrawLock hold(m_csDraw);
    if (!m_hComposedDC)
        return;
    ::BitBlt(m_hComposedDC, 0, 0, kBitmapW, kBitmapH, m_hThumbDC, 0, 0, SRCCOPY);
    // During a drag the working rectangle is shown; its sides may be swapped when a corner is
    // pulled past its opposite.
    DrawZoomRect(m_hComposedDC, Normalised(m_nDragging ? m_rcDrag : Current()));
    CopyToWindow();
}

// Stretches the whole frame to 176 x 120 whatever its proportions and writes the channel number
// into the thumb bitmap, so later redraws keep the label. A top-down picture has a negative
// biHeight, hence the absolute value for the source size. The channel is only a label and selects
// no pane.
BOOL CMiniViewerWnd::ShowPicture(int channel, const void* bits, const BITMAPINFOHEADER* header)
{
    if (!m_hWnd || !bits || !header)
        return FALSE;
    {
        CDrawLock hold(m_csDraw);
        if (!m_hThumbDC)
            return FALSE;
        ::StretchDIBits(m_hThumbDC, 0, 0, kThumbW, kThumbH, 0, 0, header->biWidth, std::abs(header->biHeight), bits,
                        reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
        HFONT font = ::CreateFontA(8, 8, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
        HGDIOBJ old = ::SelectObject(m_hThumbDC, font);
        ::SetBkMode(m_hThumbDC, TRANSPARENT);
        ::SetTextColor(m_hThumbDC, kChannelColour);
        CString text;
        text.Format("CH%d", channel);
        ::TextOutA(m_hThumbDC, 2, 2, text, text.GetLength());
        ::SelectObject(m_hThumbDC, old);
        ::DeleteObject(font);
    }
    Redraw();
    return TRUE;
}

// The rectangles are reset even when there are no bitmaps, and the owner is not told of it.
void CMiniViewerWnd::Blank(bool resetRectangles)
{
    CDrawLock hold(m_csDraw);
    if (m_hThumbDC) {
        ::PatBlt(m_hThumbDC, 0, 0, kBitmapW, kBitmapH, BLACKNESS);
        ::PatBlt(m_hComposedDC, 0, 0, kBitmapW, kBitmapH, BLACKNESS);
        CopyToWindow();
    }
    if (resetRectangles)
        for (RECT& r : m_rects)
            r = kWhole;
}

void CMiniViewerWnd::OnPaint()
{
    // Constructed even when there is nothing to copy: it validates the update region, without
    // which Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CDrawLock hold(m_csDraw);
    if (m_hComposedDC)
        ::BitBlt(dc.GetSafeHdc(), 0, 0, kThumbW, kThumbH, m_hComposedDC, 0, 0, SRCCOPY);
}

// Tells which part of the rectangle a point grabs. The whole picture gives kInside everywhere, so
// it cannot be moved or resized and a drag on it draws a new rectangle.
int CMiniViewerWnd::HitTest(POINT p, const RECT& r)
{
    if (IsWhole(r))
        return kInside;
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    // The centre is tested before the corners and wins where they overlap: in (40, 30)-(61, 44)
    // the centre is (50, 37), so (41, 31) moves the rectangle although it is next to a corner.
    if (p.x >= cx - 10 && p.x < cx + 10 && p.y >= cy - 10 && p.y < cy + 10)
        return kCentre;
    auto closeTo = [&](int x, int y) { return std::abs(p.x - x) <= 4 && std::abs(p.y - y) <= 4; };
    if (closeTo(r.left, r.top))
        return kTopLeft;
    if (closeTo(r.right, r.top))
        return kTopRight;
    if (closeTo(r.left, r.bottom))
        return kBottomLeft;
    if (closeTo(r.right, r.bottom))
        return kBottomRight;
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom ? kInside : kOutside;
}

// Called with the draw lock free, so the owner does not hold up the frame thread's drawing.
void CMiniViewerWnd::UpdatePaneZoom()
{
    if (m_pOwner && HasCurrent())
        m_pOwner->UpdatePaneZoom(m_nCurrentPane);
}

void CMiniViewerWnd::MoveDrag(POINT p)
{
    int dx = p.x - m_ptLast.x;
    int dy = p.y - m_ptLast.y;
    // The shift is cut so that no side leaves the thumbnail: with the right side at 160, a pull of
    // 30 moves only 16.
    dx = Clamp(dx, -m_rcDrag.left, kThumbW - m_rcDrag.right);
    dy = Clamp(dy, -m_rcDrag.top, kThumbH - m_rcDrag.bottom);
    ::OffsetRect(&m_rcDrag, dx, dy);
    Redraw();
}

// Builds m_rcDrag from a fixed corner and the pointer. Only the pointer's x sets the size; its y
// at most picks the direction, and the height follows from the width.
void CMiniViewerWnd::ResizeDrag(POINT p)
{
    p.x = Clamp(p.x, 0, kThumbW);
    p.y = Clamp(p.y, 0, kThumbH);
    const RECT cur = Current();
    bool moveLeft, moveTop;
    int fixedX, fixedY;
    switch (m_nZone) {
    case kTopLeft: moveLeft = true; moveTop = true; fixedX = cur.right; fixedY = cur.bottom; break;
    case kTopRight: moveLeft = false; moveTop = true; fixedX = cur.left; fixedY = cur.bottom; break;
    case kBottomLeft: moveLeft = true; moveTop = false; fixedX = cur.right; fixedY = cur.top; break;
    case kBottomRight: moveLeft = false; moveTop = false; fixedX = cur.left; fixedY = cur.top; break;
    default:
        // Zones kInside and kOutside draw a new rectangle from the press point, opening towards
        // the pointer.
        fixedX = m_ptPress.x;
        fixedY = m_ptPress.y;
        moveLeft = p.x < fixedX;
        moveTop = p.y < fixedY;
        break;
    }
    RECT r;
    if (moveLeft) {
        r.left = p.x;
        r.right = fixedX;
    } else {
        r.left = fixedX;
        r.right = p.x;
    }
    if (moveTop) {
        r.top = p.y;
        r.bottom = fixedY;
    } else {
        r.top = fixedY;
        r.bottom = p.y;
    }
    const int w = r.right - r.left;
    // A width of 88 gives a height of 60. Past the fixed corner the width is negative and the
    // height turns negative with it.
    const int h = static_cast<int>(0.6818181818 * w + 0.5);
    // The 176 : 120 ratio is kept; against the top or bottom edge the
    // moving side gives way instead.
    auto putSide = [&](int side) {
        if (moveLeft)
            r.left = r.right - side;
        else
            r.right = r.left + side;
    };
    if (moveTop) {
        r.top = r.bottom - h;
        if (r.top < 0) {
            r.top = 0;
            putSide(static_cast<int>(176.0 / 120.0 * r.bottom + 0.5));
        }
    } else {
        r.bottom = r.top + h;
        // With the top left fixed at (0, 60) and the pointer at x = 176, the bottom would be 180;
        // it becomes 120 and the right side 88.
        if (r.bottom > kThumbH) {
            r.bottom = kThumbH;
            putSide(static_cast<int>(176.0 / 120.0 * (kThumbH - r.top) + 0.5));
        }
    }
    m_rcDrag = r;
    Redraw();
}

void CMiniViewerWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_pOwner || !m_pOwner->HasNetThread() || !HasCurrent())
        return;
    if (!m_nDragging) {
        m_nZone = HitTest(point, Current());
        if (m_nZone == kCentre)
            SetSizingCursor(kCentre);
        return;
    }
    // An extra key or button, such as Shift, changes nFlags and suspends the drag; m_ptLast stays,
    // so a later move catches up.
    if (nFlags != MK_LBUTTON)
        return;
    m_nMoved = 1;
    POINT p = point;
    if (m_nZone == kCentre) {
        // Captured input also reports points outside the window.
        p = {Clamp(point.x, 0, kThumbW), Clamp(point.y, 0, kThumbH)};
        MoveDrag(p);
    } else {
        ResizeDrag(p);
    }
    // Moves and corner pulls are stored at once, so the owner can follow them live; a newly drawn
    // rectangle waits for button up, where it may prove too small.
    if (m_nZone >= kCentre && m_nZone <= kBottomRight)
        Current() = m_rcDrag;
    m_ptLast = p;
    UpdatePaneZoom();
}

void CMiniViewerWnd::OnLButtonDown(UINT, CPoint point)
{
    if (!m_pOwner || !m_pOwner->HasNetThread() || !HasCurrent())
        return;
    m_nZone = HitTest(point, Current());
    m_nDragging = 1;
    Current() = Normalised(Current());
    m_bFocused = 1;
    SetFocus();
    SetCapture();
    m_ptLast = m_ptPress = point;
    m_nMoved = 0;
    if (m_nZone == kOutside) {
        // The new rectangle starts empty at the press point, while the stored one stays until
        // release.
        m_rcDrag = {point.x, point.y, point.x, point.y};
    } else {
        // Windows sends no WM_SETCURSOR while the mouse is captured, so this cursor lasts through
        // the drag.
        SetSizingCursor(m_nZone);
        m_rcDrag = Current();
    }
    Redraw();
}

void CMiniViewerWnd::OnLButtonUp(UINT, CPoint point)
{
    if (!m_pOwner || !m_pOwner->HasNetThread() || !HasCurrent() || !m_nDragging)
        return;
    if (m_nZone == kCentre) {
        POINT p = {Clamp(point.x, 0, kThumbW), Clamp(point.y, 0, kThumbH)};
        MoveDrag(p);
        Current() = m_rcDrag;
    }
    if (m_nMoved && m_nZone != kCentre) {
        ResizeDrag(point);
        const RECT r = Normalised(m_rcDrag);
        // A width of 20 goes back to the whole picture, 21 is kept; this holds for corner pulls as
        // well as new rectangles.
        Current() = r.right - r.left > kSmallestZoom ? r : kWhole;
    } else if (!m_nMoved && m_nZone == kOutside) {
        // A plain click outside the rectangle cancels the zoom; one inside leaves it alone.
        Current() = kWhole;
    }
    m_nDragging = 0;
    m_nMoved = 0;
    Redraw();
    UpdatePaneZoom();
    ReleaseCapture();
}

void CMiniViewerWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!HasCurrent()) {
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    RECT& r = Current();
    const int n = nRepCnt > 0 ? static_cast<int>(nRepCnt) : 1;
    switch (nChar) {
    case VK_PRIOR:
    case VK_ADD:
        // Returns before the redraw and the owner call, since nothing changes.
        if (r.right - r.left <= kSmallestZoom)
            return;
        for (int i = 0; i < n; ++i) {
            const int w = r.right - r.left, h = r.bottom - r.top;
            // (w - 0.9 w) / 2 and (h - 0.9 w x 120 / 176) / 2 in whole
            // numbers, so no rounding of the factors moves a pixel.
            const int dx = w / 20;
            // From 176 x 120, dx is 8 and dy 6, which leaves 160 x 108.
            const int dy = (1760 * h - 1080 * w) / 3520;
            r.left += dx;
            r.right -= dx;
            r.top += dy;
            r.bottom -= dy;
            if (r.right - r.left < kZoomInStop)
                break;
        }
        break;
    case VK_NEXT:
    case VK_SUBTRACT:
        for (int i = 0; i < n; ++i) {
            const int w = r.right - r.left, h = r.bottom - r.top;
            // Below 20 pixels w / 20 is 0; at least 1 keeps a small rectangle growing.
            const int dx = std::max(1, w / 20);
            // Half the growth to 1.1 w x 120 / 176: from 160 x 108 this is 6, back to a height of
            // 120.
            const int dy = (1320 * w - 1760 * h) / 3520;
            // Each side is limited by itself, so a rectangle at an edge grows only on its free
            // sides.
            r.left = std::max<LONG>(r.left - dx, 0);
            r.top = std::max<LONG>(r.top - dy, 0);
            r.bottom = std::min<LONG>(r.bottom + dy, kThumbH);
            r.right = std::min<LONG>(r.right + dx, kThumbW);
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        const int dx = nChar == VK_LEFT ? -1 : nChar == VK_RIGHT ? 1 : 0;
        const int dy = nChar == VK_UP ? -1 : nChar == VK_DOWN ? 1 : 0;
        for (int i = 0; i < n; ++i) {
            // Stops before a step that would cross an edge, so the size never changes; the whole
            // picture cannot move at all.
            if (r.left + dx < 0 || r.top + dy < 0 || r.right + dx > kThumbW || r.bottom + dy > kThumbH)
                break;
            ::OffsetRect(&r, dx, dy);
            Redraw();
        }
        UpdatePaneZoom();
        return;
    }
    case VK_DELETE:
        r = kWhole;
        break;
    default:
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    Redraw();
    UpdatePaneZoom();
}

void CMiniViewerWnd::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    m_bFocused = 0;
    Redraw();
}

UINT CMiniViewerWnd::OnGetDlgCode()
{
    // Without this a parent dialog would take the arrow keys to move the focus before OnKeyDown
    // sees them.
    return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}
