/*
 * Paints a track bar's thumb and channel through custom draw and turns presses in the channel band
 * into positions. The colour members are the source of the shades and pens, so UpdateShades has to
 * run after a change to the face or edge colours and before the next drawing. Drawing the channel
 * also records its rectangle, which later presses use to map x to a position. A press first moves
 * the thumb and then goes on to the platform's own track bar procedure, which does the dragging.
 */
#include "framework/Framework.h"

#include "moravel/windows/SkinSliderCtrl.h"

#include "moravel/windows/SkinMetrics.h"

// The track bar sends its custom draw notification to its parent; the reflected entry lets the
// control answer it itself.
BEGIN_MESSAGE_MAP(CSkinSliderCtrl, CSliderCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

void Remake(CPen& pen, COLORREF color)
{
    // A CPen owns one GDI handle, so the old pen must go before a new one is created in the same
    // object. On the first call there is nothing to delete.
    pen.DeleteObject();
    pen.CreatePen(PS_SOLID, 1, color);
}

}  // namespace

CSkinSliderCtrl::CSkinSliderCtrl()
{
    // Gives the shades and pens their values before any paint can ask for them.
    UpdateShades();
}

CSkinSliderCtrl::~CSkinSliderCtrl() = default;

void CSkinSliderCtrl::UpdateShades()
{
    // Each second shade is derived from the first, so the order matters. With the default face,
    // red 234 cannot rise by 51 and both light shades keep it, while the dark ones get 183 and
    // 132.
    light1 = SliderMetrics::Lighten(faceColor);
    light2 = SliderMetrics::Lighten(light1);
    dark1 = SliderMetrics::Darken(faceColor);
    dark2 = SliderMetrics::Darken(dark1);
    Remake(facePen, faceColor);
    Remake(light1Pen, light1);
    Remake(light2Pen, light2);
    Remake(dark1Pen, dark1);
    Remake(dark2Pen, dark2);
    Remake(edgePen, edgeColor);
    Remake(topEdgePen, topEdgeColor);
    Remake(bottomEdgePen, bottomEdgeColor);
}

void CSkinSliderCtrl::SetChannelColor(COLORREF color)
{
    // DrawChannel makes its brush from this member at each paint, so no pen depends on it.
    channelColor = color;
    UpdateShades();
}

void CSkinSliderCtrl::SetFaceColor(COLORREF color)
{
    faceColor = color;
    UpdateShades();
    // The colour may be set before the window exists; the first paint then picks it up.
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CSkinSliderCtrl::SetSelectionColor(COLORREF color)
{
    selectionColor = color;
    UpdateShades();
    if (IsWindow()) {
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EnableWindow(FALSE);
        EnableWindow(TRUE);
    }
}

int CSkinSliderCtrl::PositionFromX(int x) const
{
    // Taken from the last DrawChannel call, so that a press maps to the channel the user sees.
    int left = channelRect.left;
    int right = channelRect.right;
    if (right <= left) {
        // Not painted yet: the channel spans the client area.
        CRect client;
        GetClientRect(&client);
        // The same insets as DrawChannel records, so a press before the first paint is measured
        // alike: a client width of 105 gives a track from 2 to 102.
        left = client.left + 2;
        right = client.right - 3;
    }
    return SliderMetrics::PositionFromX(x, left, right, GetRangeMin(), GetRangeMax());
}

void CSkinSliderCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Presses above or below the channel band are ignored altogether.
    if (!SliderMetrics::InClickBand(point.y))
        return;
    SetPos(PositionFromX(point.x));
    // The track bar is given the press on its thumb, which now stands at the
    // pointer: it drags the thumb and tells the owner at the release
    // (NM_RELEASEDCAPTURE). A press beside the thumb (above or below it in
    // the band, or where the track bar's own metrics put the thumb a few
    // pixels off the painted channel) made it page instead, and its release
    // told nobody: a speed click sent no request.
    CRect thumb;
    // Read after SetPos, because the rectangle has to be that of the thumb at its new position.
    GetThumbRect(&thumb);
    if (!thumb.IsRectEmpty() && !thumb.PtInRect(point))
        point = thumb.CenterPoint();
    // Calls the window procedure directly because the point may have been changed; the base class
    // handler would pass on the message with its original coordinates.
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

BOOL CSkinSliderCtrl::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased without filling it, which avoids a flash before the channel
    // and thumb are painted.
    return TRUE;
}

void CSkinSliderCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMCUSTOMDRAW* draw = reinterpret_cast<NMCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    // The first stage covers the whole control. Without this answer the track bar would not send
    // the item stages, and the thumb and channel would keep their platform look.
    if (draw->dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->dwDrawStage != CDDS_ITEMPREPAINT)
        return;
    if (draw->dwItemSpec != TBCD_THUMB && draw->dwItemSpec != TBCD_CHANNEL)
        return;  // tick marks are the platform's
    CDC* dc = CDC::FromHandle(draw->hdc);
    // The drawing methods select pens and brushes without putting the old ones back; the saved
    // state does that for all of them at once.
    int saved = dc->SaveDC();
    if (draw->dwItemSpec == TBCD_THUMB) {
        // Pressed: the item is selected, or (where the platform does not
        // say so) the control holds the mouse for a drag.
        BOOL pressed = (draw->uItemState & CDIS_SELECTED) != 0 || ::GetCapture() == m_hWnd;
        // DrawThumb takes its colours from the members, not from its last parameter, so the
        // pressed look comes from darkening the face for one drawing. It must be restored
        // afterwards or each press would leave the thumb darker. With the default face, red goes
        // from 234 to 183, and the light shade of that is 234 again.
        COLORREF face = faceColor;
        if (pressed) {
            faceColor = SliderMetrics::Darken(face);
            UpdateShades();
        }
        DrawThumb(dc, CRect(draw->rc), pressed);
        if (pressed) {
            faceColor = face;
            UpdateShades();
        }
    } else {
        DrawChannel(dc, CRect(draw->rc));
    }
    dc->RestoreDC(saved);
    *pResult = CDRF_SKIPDEFAULT;
}

// Draws a rounded box when ticks go on both sides, otherwise a five-point shape whose tip faces
// the tick side. The frame and face are drawn first, then shading one pixel inside the frame, then
// the grip.
void CSkinSliderCtrl::DrawThumb(CDC* pDC, CRect rc, BOOL)
{
    const DWORD style = GetStyle();
    CPen frame(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWFRAME));
    CBrush face(faceColor);
    pDC->SelectObject(&face);
    const int width = rc.Width();
    const int height = rc.Height();
    const bool horizontal = height > width;  // a thumb taller than wide sits on a horizontal slider

    if (style & TBS_BOTH) {
        pDC->SelectObject(&frame);
        pDC->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        // Inner 3-D border and its corner pixels.
        int l = rc.left + 1, t = rc.top + 1, r = rc.right - 2, b = rc.bottom - 2;
        // LineTo leaves out its end pixel, so the light and dark strokes do not close the corners;
        // the four SetPixelV calls settle their colours.
        pDC->SelectObject(&light1Pen);
        pDC->MoveTo(l, b);
        pDC->LineTo(l, t);
        pDC->LineTo(r, t);
        pDC->SelectObject(&dark1Pen);
        pDC->MoveTo(r, t + 1);
        pDC->LineTo(r, b);
        pDC->LineTo(l, b);
        pDC->SetPixelV(l, t, light2);
        pDC->SetPixelV(r, t, faceColor);
        pDC->SetPixelV(l, b, faceColor);
        pDC->SetPixelV(r, b, dark2);
    } else {
        // TBS_TOP and TBS_LEFT are the same bit, so one test serves both orientations.
        const bool pointsBack = (style & TBS_TOP) != 0;  // up or left
        POINT shape[5];
        if (horizontal) {
            // Half the width is also the height of the point, which gives 45-degree slopes. A
            // thumb of 11 by 20 at the origin pointing down has its shoulders at y = 14 and its
            // tip at (5, 19).
            int tip = width / 2;
            int mid = rc.left + tip;
            if (pointsBack) {
                shape[0] = {mid, rc.top};
                shape[1] = {rc.right - 1, rc.top + tip};
                shape[2] = {rc.right - 1, rc.bottom - 1};
                shape[3] = {rc.left, rc.bottom - 1};
                shape[4] = {rc.left, rc.top + tip};
            } else {
                shape[0] = {rc.left, rc.top};
                shape[1] = {rc.right - 1, rc.top};
                shape[2] = {rc.right - 1, rc.bottom - 1 - tip};
                shape[3] = {mid, rc.bottom - 1};
                shape[4] = {rc.left, rc.bottom - 1 - tip};
            }
        } else {
            int tip = height / 2;
            int mid = rc.top + tip;
            if (pointsBack) {
                shape[0] = {rc.left, mid};
                shape[1] = {rc.left + tip, rc.top};
                shape[2] = {rc.right - 1, rc.top};
                shape[3] = {rc.right - 1, rc.bottom - 1};
                shape[4] = {rc.left + tip, rc.bottom - 1};
            } else {
                shape[0] = {rc.left, rc.top};
                shape[1] = {rc.right - 1 - tip, rc.top};
                shape[2] = {rc.right - 1, mid};
                shape[3] = {rc.right - 1 - tip, rc.bottom - 1};
                shape[4] = {rc.left, rc.bottom - 1};
            }
        }
        pDC->SelectObject(&frame);
        pDC->Polygon(shape, 5);
        // A thumb of five pixels or fewer across keeps only its frame and face, as there is no
        // room for shading.
        if ((horizontal ? width : height) > 5) {
            // Highlights on the upper or left edges, shadows on the others.
            int l = rc.left + 1, t = rc.top + 1, r = rc.right - 2, b = rc.bottom - 2;
            pDC->SelectObject(&light1Pen);
            // The conditional terms cut a stroke short by the height of the point on the side
            // where the shape slopes away, so shading stays on the straight edges. For the 11 by
            // 20 thumb pointing down, the left stroke starts at y = 13, just above the shoulder.
            pDC->MoveTo(l, b - (horizontal && !pointsBack ? width / 2 : 0));
            pDC->LineTo(l, t);
            pDC->LineTo(r - (!horizontal && !pointsBack ? height / 2 : 0), t);
            pDC->SelectObject(&light2Pen);
            pDC->MoveTo(l + 1, b - 1 - (horizontal && !pointsBack ? width / 2 : 0));
            pDC->LineTo(l + 1, t + 1);
            pDC->SelectObject(&dark2Pen);
            pDC->MoveTo(r, t + (horizontal && pointsBack ? width / 2 : 0));
            pDC->LineTo(r, b);
            pDC->LineTo(l + (!horizontal && pointsBack ? height / 2 : 0), b);
            pDC->SelectObject(&dark1Pen);
            pDC->MoveTo(r - 1, t + 1 + (horizontal && pointsBack ? width / 2 : 0));
            pDC->LineTo(r - 1, b - 1);
        }
    }
    // A disabled control is recognisable by its thumb without grip lines.
    if (IsWindowEnabled())
        DrawGrip(pDC, rc);
}

void CSkinSliderCtrl::DrawGrip(CDC* pDC, const CRect& rc)
{
    const bool horizontal = rc.Height() > rc.Width();
    const int across = horizontal ? rc.Width() : rc.Height();
    if (across <= 5)
        return;
    // The lines are centred across the thumb: 11 pixels hold 7 lines at offsets 2 to 8, and 8
    // pixels hold 4 at offsets 2 to 5.
    const int lines = across > 9 ? 7 : 4;  // light and dark alternate
    const int first = (horizontal ? rc.left : rc.top) + (across - lines) / 2;
    const int from = (horizontal ? rc.top : rc.left) + 5;
    const int to = (horizontal ? rc.bottom : rc.right) - 5;
    // With five pixels kept free at both ends, a thumb ten pixels long or shorter gets no grip.
    if (to <= from)
        return;
    for (int i = 0; i < lines; ++i) {
        pDC->SelectObject(i % 2 == 0 ? &light1Pen : &dark2Pen);
        int at = first + i;
        if (horizontal) {
            pDC->MoveTo(at, from);
            pDC->LineTo(at, to);
            pDC->SetPixelV(at, from, light2);
        } else {
            pDC->MoveTo(from, at);
            pDC->LineTo(to, at);
            pDC->SetPixelV(from, at, light2);
        }
    }
}

void CSkinSliderCtrl::DrawChannel(CDC* pDC, CRect rc)
{
    // Kept for PositionFromX; it is narrower than the item rectangle that the selection below is
    // measured on.
    channelRect = CRect(rc.left + 2, rc.top, rc.right - 3, rc.bottom);
    const bool vertical = (GetStyle() & TBS_VERT) != 0;
    int minimum = GetRangeMin();
    int maximum = GetRangeMax();
    // Works on a copy, since the selection still needs the item rectangle. For a horizontal item
    // of (0, 0, 100, 10) with range 0 to 10, the fill becomes (1, 1, 99, 10).
    CRect r = rc;
    if (minimum != 0 || maximum != 0) {
        r.top += 1;
        r.bottom -= 1;
    }
    if (!vertical) {
        r.left += 1;
        r.right -= 1;
        r.bottom += 1;
    } else {
        r.top += 1;
        r.bottom -= 1;
    }
    CBrush fill(channelColor);
    pDC->SelectObject(&fill);
    pDC->SelectObject(&edgePen);
    if (!vertical && r.Width() > 3)
        pDC->Rectangle(&r);
    else if (vertical && r.Height() > 3)
        pDC->RoundRect(r.left, r.top, r.right, r.bottom, 2, 2);
    else
        pDC->FillSolidRect(&r, channelColor);

    // Grows the rectangle again so that the edge lines run around the fill instead of over it.
    r.left -= 1;
    r.top -= 1;
    r.right += 1;
    pDC->SelectObject(&topEdgePen);
    pDC->MoveTo(r.left, r.bottom - 2);
    pDC->LineTo(r.left, r.top + 2);
    pDC->LineTo(r.left + 2, r.top);
    pDC->LineTo(r.right - 2, r.top);
    pDC->SelectObject(&bottomEdgePen);
    pDC->MoveTo(r.left + 1, r.bottom - 1);
    pDC->LineTo(r.left + 2, r.bottom);
    pDC->LineTo(r.right - 2, r.bottom);
    pDC->LineTo(r.right - 2, r.bottom - 1);
    pDC->LineTo(r.right - 1, r.bottom - 1);
    pDC->LineTo(r.right - 1, r.top + 2);
    pDC->LineTo(r.right - 3, r.top);

    int selStart = static_cast<int>(SendMessage(TBM_GETSELSTART));
    int selEnd = static_cast<int>(SendMessage(TBM_GETSELEND));
    // An empty selection or an empty range paints no bar.
    if (selStart < selEnd && maximum != minimum) {
        CRect selection;
        if (!vertical) {
            // On an item 100 wide with range 0 to 10, a selection from 2 to 7 gives 20 and 70,
            // painted from 22 to 68.
            int from = SliderMetrics::ValueOffset(rc.left, rc.Width(), selStart, minimum, maximum);
            int to = SliderMetrics::ValueOffset(rc.left, rc.Width(), selEnd, minimum, maximum);
            selection = CRect(from + 2, rc.top + 2, to - 2, rc.bottom - 1);
        } else {
            int from = SliderMetrics::ValueOffset(rc.top, rc.Height(), selStart, minimum, maximum);
            int to = SliderMetrics::ValueOffset(rc.top, rc.Height(), selEnd, minimum, maximum);
            selection = CRect(rc.left + 1, from + 2, rc.right - 1, to - 2);
        }
        // The two-pixel gaps can use up a short selection: one spanning four pixels or fewer is
        // left out.
        if (selection.Width() > 0 && selection.Height() > 0)
            pDC->FillSolidRect(&selection, selectionColor);
    }
}
