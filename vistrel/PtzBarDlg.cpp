/*
 * Turns mouse presses on a narrow bar into press, repeat and release messages to the viewer. A
 * press captures the mouse and starts a timer that reports the current position until the button
 * goes up. Painting is part of this path: PaintBar derives m_nPosition from where it draws the
 * thumb, so a drag changes the next report merely by repainting. Code that needs another position
 * must therefore set it after painting.
 */
#include "framework/Framework.h"

#include "vistrel/PtzBarDlg.h"

#include "resources/vistrel/VistrelRes.h"
#include "vistrel/BarSliderPainter.h"
#include "vistrel/ViewerGeometry.h"
#include "vistrel/VistrelResources.h"

namespace {

constexpr COLORREF kBarBackground = RGB(217, 227, 227);
constexpr COLORREF kThumbFace = RGB(180, 190, 220);
constexpr COLORREF kGrooveColor = RGB(225, 230, 230);
constexpr uint16_t kPress = 0xE011;
constexpr uint16_t kRepeat = 0xE012;
constexpr uint16_t kRelease = 0xE013;

}  // namespace

BEGIN_MESSAGE_MAP(CPtzBarDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CPtzBarDlg::CPtzBarDlg(CWnd* viewer, int barId) : m_pViewer(viewer), m_nBarId(barId) {}

CPtzBarDlg::~CPtzBarDlg() = default;

BOOL CPtzBarDlg::CreateBar(CWnd* owner)
{
    CVistrelScope scope;
    if (!Create(IDD_PTZ_BAR, owner))
        return FALSE;
    ShowWindow(SW_HIDE);
    return TRUE;
}

int CPtzBarDlg::ClientHeight()
{
    RECT rc = {};
    ::GetClientRect(m_hWnd, &rc);
    return rc.bottom - rc.top;
}

// Sends synchronously, so the viewer has handled the command before this returns. Bar 2 with
// command 0xE011 travels as 0x2E011.
void CPtzBarDlg::Report(uint16_t command)
{
    if (m_pViewer && m_pViewer->m_hWnd)
        ::SendMessage(m_pViewer->m_hWnd, WM_PTZ_BAR_MOVE, static_cast<WPARAM>(m_nBarId) * 65536 + command,
                      m_nPosition);
}

void CPtzBarDlg::PaintBar(HDC dc, int top)
{
    RECT rc = {};
    ::GetClientRect(m_hWnd, &rc);
    const int height = rc.bottom - rc.top;
    HBRUSH back = ::CreateSolidBrush(kBarBackground);
    ::FillRect(dc, &rc, back);
    ::DeleteObject(back);
    // The null brush makes Rectangle draw only the border, keeping the background just filled.
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
    ::SelectObject(dc, oldBrush);
    CBarSliderPainter painter;
    painter.SetFaceColor(kThumbFace);
    painter.SetChannelColor(kGrooveColor);
    m_nPosition = BarThumbPosition(top, height);
    const RECT groove = {4, 2, rc.right - 4, height - 2};
    painter.DrawChannel(dc, groove);
    const RECT thumb = {2, top, rc.right - 2, top + kBarThumbHeight};
    painter.DrawThumb(dc, thumb, m_nCaption ? "Z" : "F");
}

// Draws at once instead of waiting for a paint message, so the thumb follows the pointer.
void CPtzBarDlg::PaintNow(int top)
{
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    PaintBar(dc, top);
    ::ReleaseDC(m_hWnd, dc);
}

void CPtzBarDlg::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const int height = ClientHeight();
    // Saved first, because PaintBar overwrites it with the position of the centred thumb.
    const int position = m_nPosition;
    PaintBar(dc, height / 2 - kBarThumbHeight / 2);
    // A repaint from the system shows the thumb centred but keeps the
    // position of the last press.
    if (m_bPressed)
        m_nPosition = position;
    ::EndPaint(m_hWnd, &ps);
}

// Claims the erase is done, since PaintBar fills the whole client area; erasing separately would
// flicker.
BOOL CPtzBarDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

// Capture keeps moves and the release coming after the pointer leaves the narrow bar. The position
// is set before Report, which sends it.
void CPtzBarDlg::OnLButtonDown(UINT, CPoint point)
{
    m_bPressed = true;
    SetCapture();
    m_nPosition = BarPositionAt(point.y, ClientHeight());
    Report(kPress);
    SetTimer(kRepeatTimer, kRepeatMs, nullptr);
    PaintNow(point.y - kBarThumbHeight / 2);
}

void CPtzBarDlg::OnMouseMove(UINT flags, CPoint point)
{
    // The exact comparison ignores moves made with Shift, Ctrl or another button also down.
    // Nothing is reported here; the timer picks up the new position.
    if (m_bPressed && flags == MK_LBUTTON)
        PaintNow(point.y - kBarThumbHeight / 2);
}

void CPtzBarDlg::OnTimer(UINT_PTR id)
{
    if (id == kRepeatTimer) {
        Report(kRepeat);
        return;
    }
    CDialog::OnTimer(id);
}

void CPtzBarDlg::OnLButtonUp(UINT, CPoint point)
{
    ::ReleaseCapture();
    m_bPressed = false;
    const int height = ClientHeight();
    // Centring the thumb also overwrites the position, so the release point is stored only
    // afterwards and is what gets reported.
    PaintNow(height / 2 - kBarThumbHeight / 2);
    KillTimer(kRepeatTimer);
    m_nPosition = BarPositionAt(point.y, height);
    Report(kRelease);
}
