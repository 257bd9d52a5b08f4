/*
 * Paints a progress bar with an optional centred text from its own range, position and colours.
 * SetRange only stores the limits; SetPos, SetShowText and a changed window text cause repaints,
 * and OnPaint builds the whole picture off screen before copying it. The bar width last computed
 * is kept, so that SetPos redraws only when that width changes.
 */
#include "framework/Framework.h"

#include "moravel/windows/ProgressBar.h"

#include "moravel/windows/SkinMetrics.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CProgressBar, CProgressCtrl)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CProgressBar::CProgressBar()
    : m_crBar(::GetSysColor(COLOR_HIGHLIGHT)),
      m_crBackground(::GetSysColor(COLOR_WINDOW)),
      m_crTextOnBackground(::GetSysColor(COLOR_HIGHLIGHT)),
      m_crTextOnBar(::GetSysColor(COLOR_WINDOW))
{
}

void CProgressBar::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
}

int CProgressBar::SetPos(int position)
{
    // Without a window the new position is not stored.
    if (!IsWindow())
        return -1;
    int previous = m_nPos;
    m_nPos = position;
    CRect client;
    GetClientRect(&client);
    int width = ProgressMetrics::FilledWidth(position, m_nLower, m_nUpper, client.Width());
    if (width != m_nBarWidth) {
        m_nBarWidth = width;
        // Painting at once shows the progress even while the calling thread handles no messages.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return previous;
}

void CProgressBar::SetShowText(BOOL show)
{
    // The painting itself comes later through WM_PAINT, so it already sees the flag set below.
    if (IsWindow() && show != m_bShowText)
        Invalidate();
    m_bShowText = show;
}

CString CProgressBar::GetDisplayText() const
{
    if (!m_strText.IsEmpty())
        return m_strText;
    return CString(ProgressMetrics::PercentText(m_nPos, m_nLower, m_nUpper).c_str());
}

LRESULT CProgressBar::OnSetText(WPARAM, LPARAM lParam)
{
    LRESULT result = Default();
    const char* text = reinterpret_cast<const char*>(lParam);
    CString value(text ? text : "");
    if (value != m_strText) {
        m_strText = value;
        Invalidate();
    }
    return result;
}

// Gives only the text that was set, not the percentage shown in its place when it is empty.
LRESULT CProgressBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    char* buffer = reinterpret_cast<char*>(lParam);
    size_t room = static_cast<size_t>(wParam);
    if (!buffer || room == 0)
        return 0;
    // Copies what fits and always ends the copy with a zero.
    size_t length = static_cast<size_t>(m_strText.GetLength());
    // A text of 5 characters with room for 5 is cut to 4, which leaves the last byte for the zero.
    size_t copied = length < room ? length : room - 1;
    std::memcpy(buffer, static_cast<const char*>(m_strText), copied);
    buffer[copied] = '\0';
    return static_cast<LRESULT>(copied);
}

void CProgressBar::OnSize(UINT nType, int cx, int cy)
{
    CProgressCtrl::OnSize(nType, cx, cy);
    // The kept width belonged to the old size; -1 matches no real bar, so the next SetPos redraws.
    m_nBarWidth = -1;
}

BOOL CProgressBar::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CProgressBar::OnPaint()
{
    // Made before the early returns because it validates the window; without it WM_PAINT would
    // keep coming.
    CPaintDC paint(this);
    if (m_nLower >= m_nUpper)
        return;
    CRect client;
    GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0)
        return;

    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap picture;
    picture.CreateCompatibleBitmap(&paint, client.Width(), client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&picture);

    const int filled = ProgressMetrics::FilledWidth(m_nPos, m_nLower, m_nUpper, client.Width());
    CRect bar(client.left, client.top, client.left + filled, client.bottom);
    CRect rest(client.left + filled, client.top, client.right, client.bottom);
    memory.FillSolidRect(&bar, m_crBar);
    memory.FillSolidRect(&rest, m_crBackground);

    if (m_bShowText) {
        CString text = GetDisplayText();
        CFont* font = GetFont();
        CFont* oldFont = font ? memory.SelectObject(font) : nullptr;
        memory.SetBkMode(TRANSPARENT);
        CRgn clip;
        // The same text is drawn twice, clipped to each part in turn. With 80 of 200 pixels
        // filled, the first pass colours what lies left of 80 and the second the rest, so a letter
        // across the edge shows both colours.
        clip.CreateRectRgnIndirect(&bar);
        memory.SelectClipRgn(&clip);
        memory.SetTextColor(m_crTextOnBar);
        CRect area = client;
        memory.DrawText(text, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        clip.SetRectRgn(&rest);
        memory.SelectClipRgn(&clip);
        memory.SetTextColor(m_crTextOnBackground);
        area = client;
        memory.DrawText(text, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        memory.SelectClipRgn(nullptr);
        if (oldFont)
            memory.SelectObject(oldFont);
    }

    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the memory context, and GDI does not delete a bitmap that is
    // still selected.
    memory.SelectObject(oldBitmap);
}
