/*
 * Paints an owner-drawn push button in layers: face, frame, caption, then the focus rectangle.
 * Frame and caption offset follow the item state handed to DrawItem, so no pressed or focused
 * state is kept here. Colours and font height are read while painting, so a colour assigned to a
 * member shows at the next repaint.
 */
#include "framework/Framework.h"

#include "tessaly/pages/controls/SkinButton.h"

IMPLEMENT_DYNAMIC(CSkinButton, CButton)

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CSkinButton::CSkinButton() = default;

CSkinButton::~CSkinButton()
{
    if (IsWindow())
        DestroyWindow();
}

void CSkinButton::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // The system turns a press soon after a click into a double click,
    // which an owner-drawn button answers with BN_DOUBLECLICKED alone: the
    // press goes to the button as a press, so that it clicks.
    SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

void CSkinButton::SetFontHeight(int height)
{
    m_nFontHeight = height;
    if (IsWindow())
        Invalidate(TRUE);
}

void CSkinButton::DrawRaisedFrame(CDC* pDC, CRect rect)
{
    pDC->Draw3dRect(&rect, m_crOuterLight, m_crOuterDark);
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(&rect, m_crInnerLight, m_crInnerDark);
}

void CSkinButton::DrawCaption(CDC* pDC, const CRect& rect, const char* text, int weight, COLORREF colour)
{
    // The font lives for this call alone, so the old one must be selected back before it is
    // destroyed.
    CFont font;
    font.CreateFont(m_nFontHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    CFont* old = pDC->SelectObject(&font);
    pDC->SetTextColor(colour);
    CRect box = rect;
    pDC->DrawText(text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(old);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect item = lpDrawItemStruct->rcItem;
    const UINT state = lpDrawItemStruct->itemState;
    const bool pressed = (state & ODS_SELECTED) != 0;
    const bool focused = (state & ODS_FOCUS) != 0;
    const bool disabled = (state & ODS_DISABLED) != 0;
    const bool isDefault = (GetStyle() & 0x0F) == BS_DEFPUSHBUTTON || (state & ODS_DEFAULT) != 0;

    pDC->FillSolidRect(&item, m_crFace);

    CRect frame = item;
    if (pressed) {
        pDC->Draw3dRect(&frame, m_crOuterDark, m_crOuterDark);
        frame.DeflateRect(1, 1);
        pDC->Draw3dRect(&frame, m_crInnerDark, m_crInnerDark);
    } else if (focused || isDefault) {
        // The black outline takes the outermost pixel, so the raised frame moves in by one and the
        // border is three pixels wide instead of two.
        pDC->Draw3dRect(&frame, RGB(0, 0, 0), RGB(0, 0, 0));
        frame.DeflateRect(1, 1);
        DrawRaisedFrame(pDC, frame);
    } else {
        DrawRaisedFrame(pDC, frame);
    }

    // GetWindowTextA counts the terminator in the size, so a longer caption is cut at 511
    // characters.
    char text[kMaxCaption + 1] = {};
    ::GetWindowTextA(lpDrawItemStruct->hwndItem, text, sizeof(text));
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = pDC->GetTextColor();
    // A disabled caption is drawn twice for an engraved look: white one pixel right and down, then
    // dark grey one pixel left. The order matters, as the grey must lie on top.
    if (disabled) {
        CRect shifted = item;
        shifted.OffsetRect(1, 1);
        DrawCaption(pDC, shifted, text, FW_BOLD, RGB(255, 255, 255));
        shifted = item;
        shifted.OffsetRect(-1, 0);
        DrawCaption(pDC, shifted, text, FW_BOLD, kDisabledShadowColor);
    } else {
        CRect shifted = item;
        if (pressed)
            shifted.OffsetRect(1, 1);
        else
            shifted.OffsetRect(-1, 0);
        DrawCaption(pDC, shifted, text, FW_NORMAL, m_crText);
    }
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);

    if (focused) {
        CRect focus = item;
        // Four pixels clear the widest border, which is three.
        focus.DeflateRect(4, 4);
        pDC->DrawFocusRect(&focus);
    }
}
