/*
 * Implements a scrolling list whose rows have a title line and, below it, optional extra room that
 * the parent paints. The view is held as one number, m_top, the first row shown; painting, hit
 * testing and scrolling walk down from it, adding up row heights. A change of rows, font or size
 * can leave m_top too large, so those paths clamp it against GetMaxTop and refresh the scroll bar.
 * Notices go to the parent synchronously, and it may change the rows or destroy the control, so
 * code that goes on using rows afterwards first checks the window and m_rowsChanged.
 */
#include "framework/Framework.h"

#include "platform/report/ReportCtrl.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CReportCtrl, CWnd)

BEGIN_MESSAGE_MAP(CReportCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_SETFONT, OnSetFont)
    ON_MESSAGE(WM_GETFONT, OnGetFont)
    ON_NOTIFY(HDN_ITEMCHANGEDA, CReportCtrl::kHeaderId, OnHeaderItemChanged)
    ON_NOTIFY(HDN_ITEMCHANGEDW, CReportCtrl::kHeaderId, OnHeaderItemChanged)
END_MESSAGE_MAP()

namespace {

// Double clicks for RVN_DBLCLICK; the control paints its whole client area.
BOOL RegisterReportClass()
{
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSA wc = {};
    // The class is shared by all controls of the module, so only the first creation registers it.
    // A registration that slips in between shows up as ERROR_CLASS_ALREADY_EXISTS and counts as
    // success.
    if (::GetClassInfoA(instance, CReportCtrl::kClassName, &wc))
        return TRUE;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = CReportCtrl::kClassName;
    return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

CReportCtrl::CReportCtrl() : m_rowTip(kTipClassName)
{
    m_colors[RVC_BACKGROUND] = ::GetSysColor(COLOR_WINDOW);
    m_colors[RVC_GRID] = ::GetSysColor(COLOR_BTNFACE);
    m_colors[RVC_SELECTION_INACTIVE] = ::GetSysColor(COLOR_BTNFACE);
    m_colors[RVC_SELECTION] = ::GetSysColor(COLOR_HIGHLIGHT);
}

CReportCtrl::~CReportCtrl()
{
    // Done here, while the members and this class's message map still exist, so that OnDestroy can
    // still run and close the row tip.
    DestroyWindow();
}

BOOL CReportCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!RegisterReportClass())
        return FALSE;
    // WS_CLIPCHILDREN keeps the control's own painting off the header window.
    return CWnd::Create(kClassName, nullptr, dwStyle | WS_CHILD | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

int CReportCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        m_systemFont.CreateFontIndirect(&metrics.lfMessageFont);
    // m_hFont only borrows a font: the control's own m_systemFont, a stock font, or later one
    // handed in through WM_SETFONT. It must not be deleted through this handle.
    m_hFont = m_systemFont.GetSafeHandle() ? static_cast<HFONT>(m_systemFont.GetSafeHandle())
                                           : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (!m_header.Create(WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_FULLDRAG, CRect(0, 0, 0, 0), this, kHeaderId))
        return -1;
    // The order matters: the header derives its height from its font, so it needs the font before
    // LayoutHeader, and the scroll bar needs the row heights that MeasureFont and LayoutHeader
    // settle.
    m_header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    MeasureFont();
    LayoutHeader();
    // The style is looked at once for this. Setting RVS_ROWTIPS later creates no tip window, and
    // OnMouseMove then leaves the tips alone.
    if (lpCreateStruct->style & RVS_ROWTIPS)
        m_rowTip.Create(this);
    UpdateScrollBar();
    return 0;
}

void CReportCtrl::OnDestroy()
{
    m_rowTip.DestroyWindow();
    CWnd::OnDestroy();
}

BOOL CReportCtrl::SetColor(int nSlot, COLORREF color)
{
    if (nSlot < 0 || nSlot >= RVC_COUNT)
        return FALSE;
    m_colors[nSlot] = color;
    if (IsWindow())
        Invalidate();
    return TRUE;
}

COLORREF CReportCtrl::GetColor(int nSlot) const
{
    return nSlot >= 0 && nSlot < RVC_COUNT ? m_colors[nSlot] : CLR_INVALID;
}

// ---- Columns ----

BOOL CReportCtrl::DefineColumn(int nColumn, LPCSTR lpszHeading, int nWidth, int nFormat)
{
    if (nColumn < 0 || nColumn > 255 || nWidth < 0)
        return FALSE;
    // Columns are addressed by number and may be defined in any order. Defining column 5 first
    // makes six slots, and ActivateColumn refuses 0 to 4 until they are defined too.
    if (nColumn >= static_cast<int>(m_columns.size()))
        m_columns.resize(static_cast<size_t>(nColumn) + 1);
    Column& column = m_columns[static_cast<size_t>(nColumn)];
    column.heading = lpszHeading ? lpszHeading : "";
    column.width = nWidth;
    column.format = nFormat & HDF_JUSTIFYMASK;
    column.defined = TRUE;
    // The header item is found by its lParam, which holds the column number, because a column's
    // place in the header need not match its number: column 4 may well be item 0.
    if (column.active && m_header.IsWindow()) {
        for (int i = 0; i < m_header.GetItemCount(); ++i) {
            HDITEMA item = {};
            item.mask = HDI_LPARAM;
            if (m_header.GetItem(i, &item) && item.lParam == nColumn) {
                item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
                item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(column.heading));
                item.cxy = column.width;
                item.fmt = column.format | HDF_STRING;
                m_header.SetItem(i, &item);
            }
        }
        Invalidate();
    }
    return TRUE;
}

BOOL CReportCtrl::ActivateColumn(int nColumn, int nPlace)
{
    if (!m_header.IsWindow() || nColumn < 0 || nColumn >= static_cast<int>(m_columns.size()))
        return FALSE;
    Column& column = m_columns[static_cast<size_t>(nColumn)];
    if (!column.defined || column.active)
        return FALSE;
    // A place beyond the end appends the column, and a negative one puts it first.
    nPlace = std::clamp(nPlace, 0, m_header.GetItemCount());
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
    item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(column.heading));
    item.cxy = column.width;
    item.fmt = column.format | HDF_STRING;
    item.lParam = nColumn;
    if (m_header.InsertItem(nPlace, &item) < 0)
        return FALSE;
    // Set only once the header has accepted the item, so that a failed insertion can be tried
    // again.
    column.active = TRUE;
    LayoutHeader();
    Invalidate();
    return TRUE;
}

int CReportCtrl::GetActiveColumnCount() const
{
    return static_cast<int>(std::count_if(m_columns.begin(), m_columns.end(),
                                          [](const Column& column) { return column.active; }));
}

int CReportCtrl::GetColumnWidth(int nColumn) const
{
    if (nColumn < 0 || nColumn >= static_cast<int>(m_columns.size()))
        return -1;
    return m_columns[static_cast<size_t>(nColumn)].width;
}

BOOL CReportCtrl::EnableHeaderTips(BOOL bEnable)
{
    return m_header.EnableItemTips(bEnable);
}

// Also runs when DefineColumn changes an item, since the header sends this notice for that as
// well; it then reads back the width just set. Both the ANSI and the Unicode notice lead here.
void CReportCtrl::OnHeaderItemChanged(NMHDR*, LRESULT* pResult)
{
    // The operator dragged a divider: the columns follow the header.
    for (int i = 0; i < m_header.GetItemCount(); ++i) {
        HDITEMA item = {};
        item.mask = HDI_WIDTH | HDI_LPARAM;
        if (m_header.GetItem(i, &item) && item.lParam >= 0 && item.lParam < static_cast<LPARAM>(m_columns.size()))
            m_columns[static_cast<size_t>(item.lParam)].width = item.cxy;
    }
    Invalidate();
    *pResult = 0;
}

// The span from the leftmost to the rightmost header item, cut at the client's right edge: items
// at 0-120 and 120-300 in a client 250 wide give 0 to 250. Without a header, or without items, it
// is the whole client width.
void CReportCtrl::GetTitleSpan(int& left, int& right) const
{
    CRect client;
    GetClientRect(&client);
    left = client.left;
    right = client.right;
    const int count = m_header.IsWindow() ? m_header.GetItemCount() : 0;
    if (count == 0)
        return;
    left = INT_MAX;
    right = INT_MIN;
    for (int i = 0; i < count; ++i) {
        CRect item;
        if (m_header.GetItemRect(i, &item)) {
            left = std::min<int>(left, item.left);
            right = std::max<int>(right, item.right);
        }
    }
    // The start values are still in place, so no item gave a rectangle.
    if (left > right) {
        left = client.left;
        right = client.right;
    }
    right = std::min<int>(right, client.right);
}

// The title is indented on both sides. If the span is too narrow for that, the right edge is held
// at the left one, giving an empty rectangle instead of an inverted one.
CRect CReportCtrl::GetTitleRect(const CRect& row) const
{
    int left = 0, right = 0;
    GetTitleSpan(left, right);
    return CRect(left + kTitleIndent, row.top, std::max(left + kTitleIndent, right - kTitleIndent),
                 row.top + std::min<int>(m_titleHeight, row.Height()));
}

// ---- Rows ----

int CReportCtrl::InsertItem(int nItem, LPCSTR lpszTitle, int nExtraHeight, LPARAM lParam)
{
    if (nItem < 0)
        return -1;
    // An index past the end appends.
    nItem = std::min(nItem, GetItemCount());
    try {
        Row row;
        // strnlen stops at kMaxTitleLength, so a longer title is cut and the text is not read
        // beyond that point.
        if (lpszTitle)
            row.title = CString(lpszTitle, static_cast<int>(strnlen(lpszTitle, kMaxTitleLength)));
        row.extraHeight = std::clamp(nExtraHeight, 0, kMaxExtraHeight);
        row.data = lParam;
        m_rows.insert(m_rows.begin() + nItem, row);
    } catch (...) {
        return -1;
    }
    // Counts changes to the set of rows. DrawRows and OnLButtonDown compare it before and after a
    // notice to learn whether their indexes still hold.
    ++m_rowsChanged;
    // Keeps the selection on the same row: with row 2 selected, inserting at 2 moves the selection
    // to 3. No selection, -1, is below any index and stays.
    if (m_selected >= nItem)
        ++m_selected;
    if (nItem < m_top)
        ++m_top;  // the rows in sight stay in sight
    if (IsWindow()) {
        // Clamps m_top to the new limit. SetTop returns early if the top stays the same, so the
        // scroll bar and the repaint are asked for separately; the row count has changed in either
        // case.
        SetTop(m_top);
        UpdateScrollBar();
        Invalidate();
    }
    return nItem;
}

BOOL CReportCtrl::DeleteItem(int nItem)
{
    if (!IsValidItem(nItem))
        return FALSE;
    m_rows.erase(m_rows.begin() + nItem);
    ++m_rowsChanged;
    // Deleting the selected row leaves nothing selected; the selection does not pass to a
    // neighbour.
    if (m_selected == nItem)
        m_selected = -1;
    else if (m_selected > nItem)
        --m_selected;
    if (nItem < m_top)
        --m_top;
    if (IsWindow()) {
        // The tip may be showing the title of the row just deleted.
        m_rowTip.Hide();
        SetTop(m_top);
        UpdateScrollBar();
        Invalidate();
    }
    return TRUE;
}

BOOL CReportCtrl::DeleteAllItems()
{
    m_rows.clear();
    ++m_rowsChanged;
    m_selected = -1;
    m_top = 0;
    if (IsWindow()) {
        m_rowTip.Hide();
        UpdateScrollBar();
        Invalidate();
    }
    return TRUE;
}

CString CReportCtrl::GetItemText(int nItem) const
{
    return IsValidItem(nItem) ? m_rows[static_cast<size_t>(nItem)].title : CString();
}

LPARAM CReportCtrl::GetItemData(int nItem) const
{
    // A bad index gives 0, the same as a row whose data is 0. SendPressNotice relies on this when
    // a press hits no row and the index is -1.
    return IsValidItem(nItem) ? m_rows[static_cast<size_t>(nItem)].data : 0;
}

BOOL CReportCtrl::SetItemData(int nItem, LPARAM lParam)
{
    if (!IsValidItem(nItem))
        return FALSE;
    m_rows[static_cast<size_t>(nItem)].data = lParam;
    return TRUE;
}

int CReportCtrl::GetItemExtraHeight(int nItem) const
{
    return IsValidItem(nItem) ? m_rows[static_cast<size_t>(nItem)].extraHeight : -1;
}

// ---- Geometry ----

CRect CReportCtrl::GetRowsRect() const
{
    CRect rows;
    GetClientRect(&rows);
    // In a control lower than its header the area becomes empty, not inverted.
    rows.top = std::min<int>(rows.bottom, rows.top + m_headerHeight);
    return rows;
}

// A row is capped at the height of the view so that it can be shown whole, but not below the title
// height. With a title of 20 and 300 extra, a view of 200 gives 200, and a view of 10 gives 20.
// Heights therefore change with the window size. The index is not checked; callers pass a valid
// one.
int CReportCtrl::GetRowHeight(int nItem) const
{
    const int wanted = m_titleHeight + m_rows[static_cast<size_t>(nItem)].extraHeight;
    return std::min(wanted, std::max(m_titleHeight, GetRowsRect().Height()));
}

// Finds the first row from which all rows before nEnd fit whole. With rows of 20 in a view of 100,
// nEnd 12 gives 7, as rows 7 to 11 fill it. If not even the row before nEnd fits, the result is
// nEnd itself, which callers have to handle.
int CReportCtrl::GetTopThatFits(int nEnd) const
{
    const int room = GetRowsRect().Height();
    int used = 0;
    int top = nEnd;
    while (top > 0 && used + GetRowHeight(top - 1) <= room) {
        used += GetRowHeight(top - 1);
        --top;
    }
    return top;
}

// The largest top that scrolling allows: the one that puts the last row at the bottom. If the view
// is too low for even that row, the last row itself becomes the top; an empty list gives 0.
int CReportCtrl::GetMaxTop() const
{
    const int count = GetItemCount();
    const int top = GetTopThatFits(count);
    return top == count ? std::max(0, count - 1) : top;
}

// Returns m_top even if that row is cut off, so paging has a row to start from.
int CReportCtrl::GetLastWholeRow() const
{
    const CRect rows = GetRowsRect();
    int y = rows.top;
    int last = m_top;
    for (int i = m_top; i < GetItemCount(); ++i) {
        y += GetRowHeight(i);
        if (y > rows.bottom)
            break;
        last = i;
    }
    return last;
}

int CReportCtrl::GetPageDownTop() const
{
    // The first row not wholly in sight becomes the top: with rows 0 to 4 whole, it is 5. This is
    // always at least one row on; SetTop limits it at the end.
    return std::max(m_top + 1, GetLastWholeRow() + 1);
}

int CReportCtrl::GetPageUpTop() const
{
    // Puts the old top just below the view: from top 7 with five rows fitting, the new top is 2.
    // The second term moves up one row when the row above does not fit.
    return std::min(GetTopThatFits(m_top), std::max(0, m_top - 1));
}

// The rectangle may lie outside the view. For a row above the top the heights are subtracted: with
// the rows starting at 20, heights of 20 and top 3, row 1 starts at -20.
BOOL CReportCtrl::GetItemRect(int nItem, LPRECT lpRect) const
{
    if (!lpRect || !IsValidItem(nItem) || !IsWindow())
        return FALSE;
    const CRect rows = GetRowsRect();
    int y = rows.top;
    if (nItem >= m_top) {
        for (int i = m_top; i < nItem; ++i)
            y += GetRowHeight(i);
    } else {
        for (int i = nItem; i < m_top; ++i)
            y -= GetRowHeight(i);
    }
    *lpRect = CRect(rows.left, y, rows.right, y + GetRowHeight(nItem));
    return TRUE;
}

// Gives -1 for the header and for the blank space below the last row. A row cut off at the bottom
// still counts as hit.
int CReportCtrl::HitTest(CPoint point) const
{
    const CRect rows = GetRowsRect();
    if (!rows.PtInRect(point))
        return -1;
    int y = rows.top;
    for (int i = m_top; i < GetItemCount() && y < rows.bottom; ++i) {
        y += GetRowHeight(i);
        if (point.y < y)
            return i;
    }
    return -1;
}

// ---- View ----

void CReportCtrl::SetTop(int nTop)
{
    // Clamping here lets the scroll and key handlers pass positions beyond either end.
    nTop = std::clamp(nTop, 0, GetMaxTop());
    if (nTop == m_top)
        return;
    m_top = nTop;
    m_rowTip.Hide();
    UpdateScrollBar();
    Invalidate();
}

void CReportCtrl::UpdateScrollBar()
{
    if (!IsWindow())
        return;
    const int count = GetItemCount();
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // Windows limits the thumb to nMax - nPage + 1. With 12 rows and a largest top of 7, nMax is
    // 11 and nPage 5, so the limit is 7.
    info.nMax = std::max(0, count - 1);
    // A page is what lies below the largest top, so the thumb reaches the
    // end exactly when the last row is in sight; all rows in sight hide
    // the bar.
    info.nPage = static_cast<UINT>(count - GetMaxTop());
    info.nPos = m_top;
    SetScrollInfo(SB_VERT, &info, TRUE);
}

BOOL CReportCtrl::EnsureVisible(int nItem)
{
    if (!IsValidItem(nItem) || !IsWindow())
        return FALSE;
    if (nItem < m_top) {
        SetTop(nItem);
        return TRUE;
    }
    CRect row;
    GetItemRect(nItem, &row);
    // A row cut off at the bottom is brought up whole, with as many rows above it as fit.
    // GetTopThatFits gives nItem + 1 when the row alone is too high for the view, hence the limit
    // to nItem below.
    const CRect rows = GetRowsRect();
    if (row.bottom <= rows.bottom)
        return TRUE;
    // The row at the bottom.
    SetTop(std::min(nItem, GetTopThatFits(nItem + 1)));
    return TRUE;
}

// -1 clears the selection. The view does not scroll and the parent gets no notice; MoveSelection
// adds the scrolling.
BOOL CReportCtrl::SetCurSel(int nItem)
{
    if (nItem < -1 || nItem >= GetItemCount())
        return FALSE;
    if (nItem != m_selected) {
        m_selected = nItem;
        if (IsWindow())
            Invalidate();
    }
    return TRUE;
}

void CReportCtrl::MoveSelection(int nItem)
{
    if (GetItemCount() == 0)
        return;
    nItem = std::clamp(nItem, 0, GetItemCount() - 1);
    SetCurSel(nItem);
    EnsureVisible(nItem);
}

// ---- Fonts and layout ----

LRESULT CReportCtrl::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    // A null font returns to the control's own. A font passed in stays the caller's and must live
    // as long as the control uses it.
    HFONT font = reinterpret_cast<HFONT>(wParam);
    m_hFont = font ? font
                   : (m_systemFont.GetSafeHandle() ? static_cast<HFONT>(m_systemFont.GetSafeHandle())
                                                   : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    if (m_header.IsWindow())
        m_header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), lParam);
    MeasureFont();
    LayoutHeader();
    SetTop(m_top);
    UpdateScrollBar();
    if (lParam)
        Invalidate();
    return 0;
}

LRESULT CReportCtrl::OnGetFont(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(m_hFont);
}

void CReportCtrl::MeasureFont()
{
    CClientDC dc(this);
    HGDIOBJ old = dc.SelectObject(m_hFont);
    TEXTMETRICA metrics = {};
    dc.GetTextMetrics(&metrics);
    // The font has to be out of the device context before that is released.
    dc.SelectObject(old);
    // At least 1, even if the metrics could not be read, so that each row has some height and the
    // walks down the view make progress.
    m_titleHeight = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading + 2 * kTitleMargin);
}

void CReportCtrl::LayoutHeader()
{
    if (!m_header.IsWindow())
        return;
    CRect client;
    GetClientRect(&client);
    WINDOWPOS place = {};
    HDLAYOUT layout = {&client, &place};
    // The header works out where it wants to be within the client area. Its height then becomes
    // the top of the rows, so anything that depends on GetRowsRect has to follow this call.
    if (!m_header.Layout(&layout))
        return;
    m_header.SetWindowPos(nullptr, place.x, place.y, place.cx, place.cy,
                          place.flags | SWP_NOZORDER | SWP_NOACTIVATE);
    m_headerHeight = place.cy;
}

void CReportCtrl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    LayoutHeader();
    // Row heights are capped by the view, so a new size can change how many rows fit. This comes
    // before UpdateScrollBar, because showing or hiding the bar changes the client area and can
    // bring in another WM_SIZE.
    m_top = std::clamp(m_top, 0, GetMaxTop());
    UpdateScrollBar();
    Invalidate();
}

// ---- Painting ----

BOOL CReportCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;  // the paint covers every pixel
}

void CReportCtrl::OnPaint()
{
    // Needed even if nothing is drawn: it validates the update region, without which WM_PAINT
    // would keep coming.
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    // Rows are drawn off the screen and shown at once, so a parent's
    // drawing into the extra room never flickers.
    CDC memory;
    CBitmap picture;
    if (!memory.CreateCompatibleDC(&paint) || !picture.CreateCompatibleBitmap(&paint, client.Width(), client.Height())) {
        paint.FillSolidRect(&client, m_colors[RVC_BACKGROUND]);
        DrawRows(paint, client);
        return;
    }
    // The old bitmap has to go back in at the end: picture is declared after memory and so
    // destroyed first, and GDI does not delete a bitmap that is still selected.
    CBitmap* old = memory.SelectObject(&picture);
    memory.FillSolidRect(&client, m_colors[RVC_BACKGROUND]);
    const HWND self = m_hWnd;
    const BOOL complete = DrawRows(memory, client);
    if (complete && ::IsWindow(self)) {
        // Only the rows are copied; the strip above them belongs to the header window.
        const CRect rows = GetRowsRect();
        paint.BitBlt(rows.left, rows.top, rows.Width(), rows.Height(), &memory, rows.left, rows.top, SRCCOPY);
    }
    // Otherwise a handler changed the rows and asked for a new paint.
    memory.SelectObject(old);
}

// Returns FALSE if a handler of the parent destroyed the window or changed the rows midway. The
// picture is then incomplete and OnPaint does not show it.
BOOL CReportCtrl::DrawRows(CDC& dc, const CRect& client)
{
    // A copy of the handle, since m_hWnd may no longer name the window once a handler has
    // destroyed it.
    const HWND self = m_hWnd;
    const CRect rows = GetRowsRect();
    const BOOL hasFocus = ::GetFocus() == m_hWnd;
    const BOOL showSelection = hasFocus || (GetStyle() & RVS_SHOWSELALWAYS) != 0;
    const BOOL gridLines = (GetStyle() & RVS_SHOWHGRID) != 0;
    HGDIOBJ oldFont = dc.SelectObject(m_hFont);
    dc.SetBkMode(TRANSPARENT);

    int y = rows.top;
    for (int i = m_top; i < GetItemCount() && y < rows.bottom; ++i) {
        const CRect row(client.left, y, client.right, y + GetRowHeight(i));
        const BOOL selected = i == m_selected;
        if (selected && showSelection)
            dc.FillSolidRect(&row, m_colors[hasFocus ? RVC_SELECTION : RVC_SELECTION_INACTIVE]);
        dc.SetTextColor(::GetSysColor(selected && hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        CRect title = GetTitleRect(row);
        // This reference points into m_rows and is used only before the notice is sent, as a
        // handler that inserts or deletes rows would leave it dangling.
        const Row& data = m_rows[static_cast<size_t>(i)];
        dc.DrawText(data.title, data.title.GetLength(), &title,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT);

        NMRVDRAWPREVIEW notice = {};
        notice.iItem = i;
        notice.lParam = data.data;
        notice.hDC = dc.GetSafeHdc();
        // The room below the title; empty when the row is no higher than its title.
        notice.rect = CRect(row.left, row.top + std::min<int>(m_titleHeight, row.Height()), row.right, row.bottom);
        notice.bSelected = selected;
        notice.bFocus = hasFocus;
        const unsigned changes = m_rowsChanged;
        // Restores the font, colours and clipping after the handler, so that whatever it selects
        // cannot affect the rows that follow.
        const int saved = dc.SaveDC();
        SendNotice(notice.hdr, RVN_DRAWPREVIEW);
        if (!::IsWindow(self))
            return FALSE;
        dc.RestoreDC(saved);
        if (changes != m_rowsChanged)
            return FALSE;  // the rows this loop walks are gone

        // Drawn after the notice so that the parent's picture cannot cover the line, which takes
        // the lowest pixel row of the item.
        if (gridLines)
            dc.FillSolidRect(row.left, row.bottom - 1, row.Width(), 1, m_colors[RVC_GRID]);
        y = row.bottom;
    }
    dc.SelectObject(oldFont);
    return TRUE;
}

// ---- Notices and input ----

LRESULT CReportCtrl::SendNotice(NMHDR& header, UINT code)
{
    // The parent receives the address of this header and casts it to the full notice, so hdr has
    // to be the first member of each notice structure. SendMessage returns only when the parent is
    // done, which allows the notice to live on the caller's stack.
    header.hwndFrom = m_hWnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    header.code = code;
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return 0;
    return ::SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// Sent even if no row was hit, with iItem -1 and lParam 0. TRUE means that the parent handled the
// press.
BOOL CReportCtrl::SendPressNotice(UINT code, UINT nFlags, CPoint point)
{
    NMRVITEM notice = {};
    notice.iItem = HitTest(point);
    notice.lParam = GetItemData(notice.iItem);
    notice.nFlags = nFlags;
    notice.point = point;
    return SendNotice(notice.hdr, code) != 0;
}

void CReportCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    const HWND self = m_hWnd;
    if (::GetFocus() != self)
        SetFocus();
    // Found before the notice, so the index may be used afterwards only if m_rowsChanged is still
    // the same.
    const int item = HitTest(point);
    const unsigned changes = m_rowsChanged;
    const BOOL handled = SendPressNotice(RVN_CLICK, nFlags, point);
    // The parent may have changed the rows or closed the control meanwhile.
    if (handled || !::IsWindow(self) || changes != m_rowsChanged || item < 0)
        return;
    SetCurSel(item);
    EnsureVisible(item);
}

void CReportCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // Selects nothing itself: Windows delivers the first press of a double click as an ordinary
    // one, which OnLButtonDown has already dealt with.
    SendPressNotice(RVN_DBLCLICK, nFlags, point);
}

void CReportCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if ((GetStyle() & RVS_ROWTIPS) && m_rowTip.IsWindow())
        UpdateRowTip(point);
    CWnd::OnMouseMove(nFlags, point);
}

void CReportCtrl::UpdateRowTip(CPoint point)
{
    const int item = HitTest(point);
    CRect row;
    if (item < 0 || !GetItemRect(item, &row)) {
        m_rowTip.Hide();
        return;
    }
    CRect title = GetTitleRect(row);
    // Only the visible part of the title counts for hovering; a row cut off at the bottom has a
    // title rectangle that can reach beyond the view.
    CRect hover = title & GetRowsRect();
    LOGFONT font = {};
    ::GetObjectA(m_hFont, sizeof(font), &font);
    m_rowTip.Show(title, m_rows[static_cast<size_t>(item)].title, 0, &hover, &font);
}

UINT CReportCtrl::OnGetDlgCode()
{
    // Without this a dialog would use the arrow keys to move the focus between its controls.
    return DLGC_WANTARROWS;
}

void CReportCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const int count = GetItemCount();
    if (count == 0) {
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    const int current = m_selected;
    switch (nChar) {
    case VK_DOWN:
        // With nothing selected, Up and Down both pick the top row in sight. MoveSelection clamps,
        // so stepping past either end stays on the end row.
        MoveSelection(current < 0 ? m_top : current + 1);
        break;
    case VK_UP:
        MoveSelection(current < 0 ? m_top : current - 1);
        break;
    case VK_NEXT: {
        // First to the last row in sight, then a page further.
        int target = GetLastWholeRow();
        // With 12 rows, five fitting, and row 2 selected at top 0, the first press selects row 4.
        // The second sets top 5 and selects 9; the third is held at top 7 and selects 11. Taking
        // at least current + 1 keeps the selection moving when a page holds a single row.
        if (current >= target) {
            SetTop(GetPageDownTop());
            target = std::max(GetLastWholeRow(), current + 1);
        }
        MoveSelection(target);
        break;
    }
    case VK_PRIOR: {
        int target = m_top;
        // The mirror of paging down: first to the top row, then a page up. From top 5 with row 5
        // selected and five rows fitting, the top and the selection become 0. At row 0 the target
        // is -1, which MoveSelection turns back into 0.
        if (current >= 0 && current <= target) {
            SetTop(GetPageUpTop());
            target = std::min(m_top, current - 1);
        }
        MoveSelection(target);
        break;
    }
    case VK_HOME:
        MoveSelection(0);
        break;
    case VK_END:
        MoveSelection(count - 1);
        break;
    default:
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        break;
    }
}

void CReportCtrl::OnVScroll(UINT nSBCode, UINT, CScrollBar*)
{
    // Scrolling moves only the view; the selection stays where it is, even out of sight.
    switch (nSBCode) {
    case SB_LINEDOWN:
        SetTop(m_top + 1);
        break;
    case SB_LINEUP:
        SetTop(m_top - 1);
        break;
    case SB_PAGEDOWN:
        SetTop(GetPageDownTop());
        break;
    case SB_PAGEUP:
        SetTop(GetPageUpTop());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        // The position is asked for because the scroll message itself carries only 16 bits, too
        // few for long lists.
        info.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(SB_VERT, &info, SIF_TRACKPOS))
            SetTop(info.nTrackPos);
        break;
    }
    case SB_TOP:
        SetTop(0);
        break;
    case SB_BOTTOM:
        SetTop(GetMaxTop());
        break;
    default:
        break;
    }
}

BOOL CReportCtrl::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // The value used if the system setting cannot be read.
    UINT lines = 3;
    ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // Fine wheels send less than WHEEL_DELTA (120) at a time, so the remainder is carried over:
    // three steps of 50 make 150, which is one notch with 30 left. Division truncates towards
    // zero, so this works the same way downwards.
    m_wheelDelta += zDelta;
    const int notches = m_wheelDelta / WHEEL_DELTA;
    m_wheelDelta -= notches * WHEEL_DELTA;
    if (notches == 0 || lines == 0)
        return TRUE;
    if (lines == WHEEL_PAGESCROLL) {
        // Taken page by page, since the size of each page depends on the rows at the top reached
        // so far.
        for (int i = 0; i < std::abs(notches); ++i)
            SetTop(notches > 0 ? GetPageUpTop() : GetPageDownTop());
        return TRUE;
    }
    // A positive delta means up and so lowers the top: from 10, one notch of 3 lines gives 7. The
    // limit on lines and the wide type keep the product from overflowing, and the clamp below
    // makes the cast back to int fit.
    const long long rows = static_cast<long long>(notches) * std::min<UINT>(lines, 1u << 16);
    SetTop(static_cast<int>(std::clamp<long long>(m_top - rows, 0, GetItemCount())));
    return TRUE;
}

void CReportCtrl::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    // The colours of the selected row depend on the focus, so it is repainted here and in
    // OnKillFocus.
    Invalidate();
}

void CReportCtrl::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    Invalidate();
}
