/*
 * Paints a column header flat by taking over painting and erasing, while the base control keeps
 * its other behaviour. Both OnPaint and OnPrintClient go through PaintFlat, which fills the face,
 * calls DrawFlatItem for each item with some width, then draws the bottom line over the result.
 * The colours are read at each paint, so SetColors only has to store them and invalidate.
 */
#include "framework/Framework.h"

#include "platform/header/XHeaderCtrl.h"

IMPLEMENT_DYNAMIC(CXHeaderCtrl, CHeaderCtrl)

BEGIN_MESSAGE_MAP(CXHeaderCtrl, CHeaderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

CXHeaderCtrl::CXHeaderCtrl() = default;

CXHeaderCtrl::~CXHeaderCtrl() = default;

void CXHeaderCtrl::SetColors(COLORREF face, COLORREF text, COLORREF divider, COLORREF bottomLine)
{
    m_faceColor = face;
    m_textColor = text;
    m_dividerColor = divider;
    m_bottomLineColor = bottomLine;
    // Colours may be set before the window is attached; the first paint then picks them up.
    if (IsWindow())
        Invalidate();
}

void CXHeaderCtrl::OnPaint()
{
    CPaintDC dc(this);
    PaintFlat(&dc);
}

BOOL CXHeaderCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;  // the paint covers every pixel
}

LRESULT CXHeaderCtrl::OnPrintClient(WPARAM wParam, LPARAM)
{
    // The caller supplies this device context, so no CPaintDC is made here.
    if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam)))
        PaintFlat(dc);
    return 0;
}

void CXHeaderCtrl::PaintFlat(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, m_faceColor);

    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // WM_GETFONT returns null when the control uses the system font.
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ oldFont = pDC->SelectObject(font);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColor = pDC->SetTextColor(m_textColor);

    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        CRect item;
        // For a zero-width item, the divider at right - 1 would fall on the item before it.
        if (GetItemRect(i, &item) && item.right > item.left)
            DrawFlatItem(pDC, i, item);
    }
    // Drawn after the items because their dividers run the full item height and would cut through
    // it.
    pDC->FillSolidRect(client.left, client.bottom - 1, client.Width(), 1, m_bottomLineColor);

    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(oldFont);
}

void CXHeaderCtrl::DrawFlatItem(CDC* pDC, int nItem, const CRect& rect)
{
    char text[kMaxItemText + 1] = {};
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    if (GetItem(nItem, &item)) {
        text[kMaxItemText] = '\0';
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        switch (item.fmt & HDF_JUSTIFYMASK) {
        case HDF_CENTER:
            format |= DT_CENTER;
            break;
        case HDF_RIGHT:
            format |= DT_RIGHT;
            break;
        default:
            format |= DT_LEFT;
            break;
        }
        CRect textRect = rect;
        textRect.DeflateRect(kTextMargin, 0);
        textRect.bottom -= 1;  // the bottom line
        // An item 12 pixels wide or less has no room between its margins and gets only its
        // divider.
        if (textRect.right > textRect.left)
            pDC->DrawText(text, -1, &textRect, format);
    }
    pDC->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), m_dividerColor);
}
