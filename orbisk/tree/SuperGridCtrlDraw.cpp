// The tree grid's drawing: one owner-drawn row at a time, with its node
// image, tree lines, expand box, label and further cells.
#include "framework/Framework.h"

#include "orbisk/tree/SuperGridCtrl.h"

#include "tessaly/pages/celledit/ListCellEdit.h"

#include <string>

namespace {

// Pixels between the label and the edges of its rectangle, and between a
// further cell's text and the cell's edges.
constexpr int kLabelOffset = 2;
constexpr int kCellOffset = 6;

}  // namespace

// Lends the shared trimming function a way to measure text on this device context. The widths
// depend on the font selected in pDC at that moment, so the caller selects its font first.
// DrawItem compares the result with the full text to learn whether anything was cut.
CString CSuperGridCtrl::TrimTextToWidth(CDC* pDC, const CString& text, int width, int offset)
{
    auto measure = [pDC](const std::string& s) {
        return pDC->GetTextExtent(s.c_str(), int(s.size())).cx;
    };
    std::string cut = ::TrimTextToWidth(std::string(text.GetString()), width, offset, measure);
    return CString(cut.c_str());
}

// The label begins one image width past the node's own image. With a row starting at 0, indent 2
// and images 16 wide, left is 3 * 16 + 2 = 50. DrawItem and the name editor both use this
// rectangle, so the editor opens over the drawn label.
CRect CSuperGridCtrl::LabelRect(const CRect& rowRect, int indent) const
{
    const int columnRight = rowRect.left + GetColumnWidth(0);
    CRect label = rowRect;
    label.left = rowRect.left + (indent + 1) * imageWidth + kLabelOffset;
    // A deeply indented node in a narrow column gets an empty rectangle at the column edge, not
    // one with a negative width.
    if (label.left > columnRight)
        label.left = columnRight;
    label.right = columnRight;
    return label;
}

void CSuperGridCtrl::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->CtlType != ODT_LISTVIEW)
        return;
    CClientDC dc(this);
    // A new device context starts with the system font, so the list's own font must be selected
    // before the metrics are read.
    CFont* font = GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRICA metrics = {};
    ::GetTextMetricsA(dc.m_hDC, &metrics);
    if (old)
        dc.SelectObject(old);
    // Four spare pixels on top of the line height: a font 13 high without external leading gives
    // rows of 17.
    lpMeasureItemStruct->itemHeight = UINT(metrics.tmHeight + metrics.tmExternalLeading + 4);
}

// Does nothing here. DrawItem calls it before it reads column 0's width, so a width set at this
// point already counts for the row being drawn.
void CSuperGridCtrl::FitFirstColumn(CDC*, CTreeItem*, const CRect&) {}

COLORREF CSuperGridCtrl::DropBlendColour() const
{
    return CLR_DEFAULT;
}

// Paints back to front: backgrounds, image and lines, label, then the further cells. A later fill
// covers an earlier one, so changing the order changes which colour wins. The returns before
// SaveDC leave the row unpainted.
void CSuperGridCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct->CtlType != ODT_LISTVIEW || !(lpDrawItemStruct->itemAction & ODA_DRAWENTIRE))
        return;
    // Asked for once and kept. As long as the list has no small images, no row is drawn.
    if (!smallImages)
        smallImages = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    if (!smallImages)
        return;

    const int row = int(lpDrawItemStruct->itemID);
    char textBuffer[4] = {};
    LVITEMA item = {};
    item.mask = LVIF_IMAGE | LVIF_STATE | LVIF_PARAM | LVIF_INDENT | LVIF_TEXT;
    item.iItem = row;
    // Asks for the low state bits at once: selection, drop highlight and, in bits 12 to 15, the
    // state image.
    item.stateMask = 0xFFFF;
    item.pszText = textBuffer;
    item.cchTextMax = sizeof textBuffer;
    if (!GetItem(&item))
        return;
    auto* node = reinterpret_cast<CTreeItem*>(item.lParam);
    if (!node || !node->data)
        return;
    // -1 means keep the image the list has. Otherwise the list's copy is brought up to date too,
    // since CreateDragImageEx reads the image from there. Writing only on a difference keeps
    // painting from setting the item again on each pass.
    const int icon = GetIcon(node);
    if (icon != -1 && icon != item.iImage) {
        LVITEMA image = {};
        image.mask = LVIF_IMAGE;
        image.iItem = row;
        image.iImage = icon;
        SetItem(&image);
        item.iImage = icon;
    }

    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    // The font, text colour and background mode set below are undone by the RestoreDC at the end,
    // so a return added in between would need one too.
    const int saved = pDC->SaveDC();
    if (CFont* font = GetFont())
        pDC->SelectObject(font);
    // The row as the list reports its bounds: the same rectangle the clicks
    // are measured against (the system's drawing rectangle may start a
    // margin further right).
    CRect rowRect = lpDrawItemStruct->rcItem;
    CRect bounds;
    if (GetItemRect(row, &bounds, LVIR_BOUNDS)) {
        rowRect.left = bounds.left;
        rowRect.right = bounds.right > rowRect.right ? bounds.right : rowRect.right;
    }
    FitFirstColumn(pDC, node, rowRect);
    const bool selected = (item.state & LVIS_SELECTED) != 0;
    const bool dropTarget = (item.state & LVIS_DROPHILITED) != 0;
    COLORREF background = 0, textColour = 0, plainBackground = 0, plainText = 0;
    RowColours(selected, background, textColour);
    RowColours(false, plainBackground, plainText);
    const int columnWidth = GetColumnWidth(0);
    const int columnRight = rowRect.left + columnWidth;

    // What lies left of the label (indentation, lines, image) is never part
    // of the selection.
    CRect head = rowRect;
    head.right = columnRight < rowRect.right ? columnRight : rowRect.right;
    pDC->FillSolidRect(&head, plainBackground);

    // The node image, cut at column 0's right edge; a drop target is
    // blended.
    const int W = imageWidth;
    const int H = imageHeight;
    const int imageX = rowRect.left + node->indent * W;
    const int imageY = rowRect.top + (rowRect.Height() - H) / 2;
    // Two pixels at the column's right stay free. With the row at 0, a column 40 wide and images
    // 16 wide, indent 2 starts at 32 and is cut to 6 pixels; indent 3 starts at 48, and neither
    // image nor lines are drawn.
    const bool imageShows = imageX < columnRight - 2;
    if (imageShows) {
        const int clipRight = columnRight - 2;
        int drawWidth = W;
        if (rowRect.left + (node->indent + 1) * W > clipRight)
            drawWidth = clipRight - imageX;
        UINT style = ILD_TRANSPARENT | (dropTarget ? ILD_BLEND50 : 0);
        ::ImageList_DrawEx(smallImages, item.iImage, pDC->m_hDC, imageX, imageY, drawWidth, H, CLR_NONE,
                           dropTarget ? DropBlendColour() : CLR_NONE, style);
        DrawTreeItem(pDC, node, rowRect, columnWidth);
    }

    // The rest of the row, then the label's own colour and the focus cell.
    CRect rest = rowRect;
    rest.left = rowRect.left + (node->indent + 1) * W + kLabelOffset;
    if (rest.left > columnRight)
        rest.left = columnRight;
    pDC->FillSolidRect(&rest, background);
    CRect label = LabelRect(rowRect, node->indent);
    // 0xFFFFFFFF stands for no colour of its own. Another value covers the selection colour under
    // the label.
    if (node->data->GetItemClr() != 0xFFFFFFFF)
        pDC->FillSolidRect(&label, node->data->GetItemClr());
    // focusColumn counts display positions, not column indexes; the further cells go through
    // IndexToOrder for the same comparison.
    if (selected && focusColumn == 0) {
        pDC->FillSolidRect(&label, GetCellRGB());
        pDC->DrawFocusRect(&label);
    }

    // The check box (no tree of this suite shows one).
    HIMAGELIST stateImages = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_STATE));
    // 0 means no state image; a state of 0x2000 gives index 2.
    const int stateIndex = int((item.state & LVIS_STATEIMAGEMASK) >> 12);
    if (stateIndex > 0 && stateImages) {
        int sw = 0, sh = 0;
        ::ImageList_GetIconSize(stateImages, &sw, &sh);
        int x = rowRect.left + node->indent * W + sw;
        if (x + sw < columnRight)
            ::ImageList_Draw(stateImages, stateIndex, pDC->m_hDC, x, rowRect.top + (rowRect.Height() - sh) / 2,
                             ILD_TRANSPARENT);
    }

    // The label: the editor's live text while it is open on this row.
    CString text = node->data->GetItemText();
    if (editing && editRow == row && nameEditor && ::IsWindow(nameEditor->m_hWnd))
        nameEditor->GetWindowText(text);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(textColour);
    CRect textRect = label;
    textRect.DeflateRect(kLabelOffset, 0);
    CString shown = TrimTextToWidth(pDC, text, label.Width(), kLabelOffset);
    pDC->DrawText(shown, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);

    // The further columns.
    CHeaderCtrl* header = GetHeaderCtrl();
    const int columns = header ? header->GetItemCount() : 1;
    CRect clip;
    pDC->GetClipBox(&clip);
    for (int column = 1; column < columns; ++column) {
        CRect cell;
        if (!GetSubItemRect(row, column, LVIR_BOUNDS, cell))
            continue;
        CRect overlap;
        if (!overlap.IntersectRect(&cell, &clip))
            continue;
        // The item's data counts its cells from 0 without the label, so list column 1 is key 0.
        const int key = column - 1;
        const COLORREF cellColour = node->data->GetBkColor(key);
        if (cellColour != 0xFFFFFFFF)
            pDC->FillSolidRect(&cell, cellColour);
        int shift = 0;
        const int cellImage = node->data->GetSubItemImage(key);
        if (cellImage != -1 && cellImages.m_hImageList) {
            UINT style = ILD_TRANSPARENT | (dropTarget ? ILD_BLEND50 : 0);
            ::ImageList_DrawEx(cellImages.m_hImageList, cellImage, pDC->m_hDC, cell.left,
                               cell.top + (cell.Height() - H) / 2, W, H, CLR_NONE,
                               dropTarget ? CLR_DEFAULT : CLR_NONE, style);
            // Focus fill and text start after the image: 18 pixels in for an image 16 wide.
            shift = W + 2;
        }
        if (selected && !dragging && IndexToOrder(column) == focusColumn) {
            CRect focus = cell;
            focus.left += shift;
            pDC->FillSolidRect(&focus, GetCellRGB());
            pDC->DrawFocusRect(&focus);
        }
        CString cellText = node->data->GetSubItem(key);
        CString cutText = TrimTextToWidth(pDC, cellText, cell.Width() - shift, kCellOffset);
        CRect cellTextRect = cell;
        cellTextRect.left += shift + kCellOffset;
        cellTextRect.right -= kCellOffset;
        UINT align = DT_LEFT;
        // The column's alignment counts only for text shown whole; cut text is drawn from the
        // left.
        if (cutText == cellText) {
            LVCOLUMNA format = {};
            format.mask = LVCF_FMT;
            if (GetColumn(column, &format)) {
                if ((format.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
                    align = DT_RIGHT;
                else if ((format.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
                    align = DT_CENTER;
            }
        }
        pDC->DrawText(cutText, &cellTextRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
        CItemInfo::CONTROLTYPE kind = CItemInfo::none;
        if (selected && node->data->GetControlType(key, kind) && kind == CItemInfo::combobox) {
            CRect button = cell;
            button.left = cell.right - ::GetSystemMetrics(SM_CXVSCROLL);
            pDC->DrawFrameControl(&button, DFC_SCROLL, DFCS_SCROLLDOWN);
        }
    }
    pDC->RestoreDC(saved);
}

// Works out one row's lines from the node's place in the tree alone, so each row can be painted
// separately and the pieces meet at the row edges. DrawItem calls it only when the node's image
// shows.
void CSuperGridCtrl::DrawTreeItem(CDC* pDC, CTreeItem* node, const CRect& rowRect, int columnWidth)
{
    const int W = imageWidth;
    const int H = imageHeight;
    const int L = rowRect.left;
    const int T = rowRect.top;
    const int B = rowRect.bottom;
    const int yc = TreeLineY(W, H, T, B);
    CPen* oldPen = pDC->SelectObject(&linePen);

    if (node->parent) {
        // The node's own level: down through the row when a later sibling
        // follows, else down to the middle; then across to the image.
        const std::vector<CTreeItem*>& siblings = node->parent->children;
        const bool later = !siblings.empty() && siblings.back() != node;
        const int x = TreeLineX(node->indent, W, L);
        pDC->MoveTo(x, T);
        pDC->LineTo(x, later ? B : yc);
        const int across = node->indent * W + L;
        pDC->MoveTo(x, yc);
        pDC->LineTo(columnWidth + L < across ? columnWidth + L : across, yc);
        // Each ancestor's level: a line through the row when that ancestor
        // has a later sibling.
        for (CTreeItem* ancestor = node->parent; ancestor && ancestor->parent; ancestor = ancestor->parent) {
            const std::vector<CTreeItem*>& around = ancestor->parent->children;
            if (!around.empty() && around.back() != ancestor) {
                const int ax = TreeLineX(ancestor->indent, W, L);
                pDC->MoveTo(ax, T);
                pDC->LineTo(ax, B);
            }
        }
    }
    if (!node->children.empty()) {
        const bool expanded = !node->collapsed;
        DrawExpandBox(pDC, ExpandBoxAt(node->indent, W, H, L, T, B), expanded);
        if (expanded) {
            pDC->SelectObject(&linePen);
            // The children's level is one image width further right. The stub runs from the bottom
            // of the centred image to the row's end, where the first child's line takes over: in a
            // row from 0 to 20 with an image 16 high it starts at 18.
            const int x = TreeLineX(node->indent, W, L) + W;
            pDC->MoveTo(x, T + H + (B - T - H) / 2);
            pDC->LineTo(x, B);
        }
    }
    pDC->SelectObject(oldPen);
}

void CSuperGridCtrl::DrawExpandBox(CDC* pDC, const CExpandBox& box, bool expanded)
{
    CPen* oldPen = pDC->SelectObject(&boxPen);
    CBrush* oldBrush = pDC->SelectObject(&boxBrush);
    pDC->Rectangle(box.left, box.top, box.left + box.width, box.top + box.height);
    pDC->SelectObject(&signPen);
    pDC->MoveTo(box.centreX - 2, box.centreY);
    // LineTo leaves out its end point, so -2 to +3 draws five pixels evenly around the centre.
    pDC->LineTo(box.centreX + 3, box.centreY);
    if (!expanded) {
        pDC->MoveTo(box.centreX, box.centreY - 2);
        pDC->LineTo(box.centreX, box.centreY + 3);
    }
    pDC->SelectObject(oldBrush);
    pDC->SelectObject(oldPen);
}
