// CGridCtrl: construction, the cells and their records, sizes, fonts,
// choices and the scroll ranges. Drawing and scrolling are in
// GridCtrlDraw.cpp, focus and selection in GridCtrlSelect.cpp.
#include "framework/Framework.h"

#include "tessaly/pages/grid/GridCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CGridCtrl, CWnd)

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_SETFONT, OnSetFont)
    ON_MESSAGE(WM_GETFONT, OnGetFont)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_GETDLGCODE()
    ON_WM_SETCURSOR()
    ON_WM_CAPTURECHANGED()
    ON_NOTIFY(GN_ENDEDIT, IDC_GRID_EDITOR, OnEndInPlaceEdit)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCut)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateEditSelectAll)
END_MESSAGE_MAP()

namespace {

// The grid's window class, registered once per module.
BOOL RegisterGridClass()
{
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSA wc = {};
    if (::GetClassInfoA(instance, CGridCtrl::kClassName, &wc))
        return TRUE;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = CGridCtrl::kClassName;
    return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

template <class T>
T* NewOrThrow()
{
    T* object = new (std::nothrow) T;
    if (!object)
        AfxThrowMemoryException();
    return object;
}

}  // namespace

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
{
    if (!RegisterGridClass())
        AfxThrowResourceException();

    if (!AfxGetThreadState()->m_bNeedTerm) {
        if (FAILED(::OleInitialize(nullptr)))
            AfxMessageBox("OLE initialization failed. Make sure that the OLE libraries are the correct version",
                          MB_OK);
        else
            m_bMustUninitOLE = TRUE;
    }

    m_crWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = ::GetSysColor(COLOR_WINDOW);
    m_cr3DFace = ::GetSysColor(COLOR_BTNFACE);
    m_crShadow = ::GetSysColor(COLOR_BTNSHADOW);
    m_nRowsPerWheelNotch = ReadWheelScrollLines();

    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        m_Logfont = metrics.lfMessageFont;
    else
        ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(m_Logfont), &m_Logfont);

    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);

    m_crTextColour = m_crWindowText;
    m_crTextBkColour = m_crWindowColour;
    m_crBkColour = m_crShadow;
    m_crFixedTextColour = m_crWindowText;
    m_crFixedBkColour = m_cr3DFace;

    m_SelectedCellMap.RemoveAll();
    m_SelectedCellMap.InitHashTable(17);
    m_PrevSelectedCellMap.RemoveAll();
    m_PrevSelectedCellMap.InitHashTable(17);
}

CGridCtrl::~CGridCtrl()
{
    FreeColumnOptions();
    DeleteAllItems();
    DestroyWindow();
    m_Font.DeleteObject();
    if (m_bMustUninitOLE)
        ::OleUninitialize();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    if (!CWnd::Create(kClassName, nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;

    // Refuses every drag; revoked as the window goes.
    m_DropTarget.Register(this);
    if (m_bTitleTips)
        m_TitleTip.Create(this);

    try {
        m_arRowHeights.SetSize(m_nRows);
        m_arColWidths.SetSize(m_nCols);
    } catch (CMemoryException* e) {
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    for (int row = 0; row < m_nRows; ++row)
        m_arRowHeights[row] = m_nDefCellHeight;
    for (int col = 0; col < m_nCols; ++col)
        m_arColWidths[col] = m_nDefCellWidth;

    ResetScrollBars();
    return TRUE;
}

void CGridCtrl::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    ApplyLogFont(m_Logfont);
    ResetScrollBars();
}

LRESULT CGridCtrl::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    const LRESULT result = Default();
    LOGFONT lf = {};
    if (!wParam || !::GetObjectA(reinterpret_cast<HFONT>(wParam), sizeof(lf), &lf))
        return result;
    ApplyLogFont(lf);
    return result;
}

LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(m_Font.GetSafeHandle());
}

void CGridCtrl::ApplyLogFont(const LOGFONT& lf)
{
    m_Logfont = lf;
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < m_nCols; ++col)
            if (CCellData* cell = GetCell(row, col))
                cell->font = lf;

    m_Font.DeleteObject();
    m_Font.CreateFontIndirect(&m_Logfont);
    if (!m_hWnd)
        return;

    HDC screen = ::GetDC(m_hWnd);
    if (!screen)
        return;
    HGDIOBJ old = ::SelectObject(screen, m_Font.GetSafeHandle());
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(screen, &tm);
    SIZE blank = {};
    ::GetTextExtentPoint32A(screen, " ", 1, &blank);
    ::SelectObject(screen, old);
    ::ReleaseDC(m_hWnd, screen);

    m_nMargin = blank.cx;
    m_nDefCellHeight = tm.tmHeight + tm.tmExternalLeading + 2 * m_nMargin;
    m_nDefCellWidth = tm.tmAveCharWidth * 12 + 2 * m_nMargin;
    if (::IsWindow(m_hWnd))
        Invalidate();
}

// ---------------------------------------------------------------------------
// Structure

void CGridCtrl::FreeRow(int nRow)
{
    GRID_ROW* row = m_RowData[nRow];
    if (!row)
        return;
    for (int col = 0; col < row->GetSize(); ++col) {
        CCellData* cell = row->GetAt(col);
        if (!cell)
            continue;
        EmptyCell(cell, nRow, col);
        delete cell;
        row->SetAt(col, nullptr);
    }
    delete row;
    m_RowData[nRow] = nullptr;
}

void CGridCtrl::FreeColumnOptions()
{
    for (int i = 0; i < m_arColumnOptions.GetSize(); ++i)
        delete m_arColumnOptions[i];
    m_arColumnOptions.RemoveAll();
}

BOOL CGridCtrl::SetRowCount(int nRows)
{
    if (nRows < 0)
        return FALSE;
    if (nRows == m_nRows)
        return TRUE;
    if (nRows < m_nFixedRows)
        m_nFixedRows = nRows;
    if (m_idCurrentCell.row >= nRows)
        SetFocusCell(-1, -1);

    const int oldRows = m_nRows;
    if (nRows < oldRows) {
        for (int row = nRows; row < oldRows; ++row)
            FreeRow(row);
        m_nRows = nRows;
        m_RowData.SetSize(nRows);
        m_arRowHeights.SetSize(nRows);
    } else {
        m_RowData.SetSize(nRows);
        m_arRowHeights.SetSize(nRows);
        // The count follows the rows made, so a row that runs out of memory
        // leaves a grid of whole rows behind.
        for (int row = oldRows; row < nRows; ++row) {
            m_arRowHeights[row] = m_nDefCellHeight;
            GRID_ROW* cells = NewOrThrow<GRID_ROW>();
            m_RowData[row] = cells;
            try {
                cells->SetSize(m_nCols);
                for (int col = 0; col < m_nCols; ++col)
                    cells->SetAt(col, CreateCell(row, col));
            } catch (CMemoryException*) {
                FreeRow(row);
                m_RowData.SetSize(m_nRows);
                m_arRowHeights.SetSize(m_nRows);
                throw;
            }
            m_nRows = row + 1;
        }
    }

    if (m_bAllowDraw && ::IsWindow(m_hWnd)) {
        ResetScrollBars();
        Invalidate();
    }
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols < 0)
        return FALSE;
    if (nCols == m_nCols)
        return TRUE;

    FreeColumnOptions();
    for (int col = 0; col < nCols; ++col)
        m_arColumnOptions.Add(NewOrThrow<CColumnOptions>());

    if (nCols < m_nFixedCols)
        m_nFixedCols = nCols;
    if (m_idCurrentCell.col >= nCols)
        SetFocusCell(-1, -1);

    const int oldCols = m_nCols;
    if (nCols < oldCols) {
        for (int row = 0; row < m_nRows; ++row) {
            GRID_ROW* cells = m_RowData[row];
            for (int col = nCols; col < oldCols; ++col) {
                if (CCellData* cell = cells->GetAt(col)) {
                    EmptyCell(cell, row, col);
                    delete cell;
                }
            }
            cells->SetSize(nCols);
        }
        m_nCols = nCols;
        m_arColWidths.SetSize(nCols);
    } else {
        m_arColWidths.SetSize(nCols);
        for (int col = oldCols; col < nCols; ++col)
            m_arColWidths[col] = m_nDefCellWidth;
        for (int row = 0; row < m_nRows; ++row)
            m_RowData[row]->SetSize(nCols);
        m_nCols = nCols;
        for (int row = 0; row < m_nRows; ++row)
            for (int col = oldCols; col < nCols; ++col)
                m_RowData[row]->SetAt(col, CreateCell(row, col));
    }

    if (m_bAllowDraw && ::IsWindow(m_hWnd)) {
        ResetScrollBars();
        Invalidate();
    }
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0)
        return FALSE;
    if (nFixedRows > m_nRows && !SetRowCount(nFixedRows))
        return FALSE;
    if (m_idCurrentCell.row < nFixedRows)
        SetFocusCell(-1, -1);
    m_nFixedRows = nFixedRows;
    if (m_bAllowDraw && ::IsWindow(m_hWnd))
        Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols < 0)
        return FALSE;
    if (nFixedCols > m_nCols && !SetColumnCount(nFixedCols))
        return FALSE;
    if (m_idCurrentCell.col < nFixedCols)
        SetFocusCell(-1, -1);
    m_nFixedCols = nFixedCols;
    if (m_bAllowDraw && ::IsWindow(m_hWnd))
        Invalidate();
    return TRUE;
}

BOOL CGridCtrl::DeleteAllItems()
{
    m_SelectedCellMap.RemoveAll();
    m_PrevSelectedCellMap.RemoveAll();
    m_idCurrentCell = tagCellRef();
    FreeColumnOptions();
    m_arRowHeights.RemoveAll();
    m_arColWidths.RemoveAll();
    for (int row = 0; row < m_RowData.GetSize(); ++row)
        FreeRow(row);
    m_RowData.RemoveAll();
    m_nRows = m_nFixedRows = m_nCols = m_nFixedCols = 0;
    ResetScrollBars();
    return TRUE;
}

CCellData* CGridCtrl::CreateCell(int nRow, int nCol)
{
    CCellData* cell = NewOrThrow<CCellData>();
    if (nRow > 0)
        if (const CCellData* above = GetCell(nRow - 1, nCol))
            cell->format = above->format;
    cell->font = m_Logfont;
    return cell;
}

void CGridCtrl::EmptyCell(CCellData* pCell, int nRow, int nCol)
{
    SetItemState(nRow, nCol, 0);
    pCell->text.Empty();
}

BOOL CGridCtrl::IsValid(const tagCellRange& range) const
{
    return range.minRow >= 0 && range.minCol >= 0 && range.maxRow >= 0 && range.maxCol >= 0 &&
           range.maxRow < m_nRows && range.maxCol < m_nCols && range.minRow <= range.maxRow &&
           range.minCol <= range.maxCol;
}

CCellData* CGridCtrl::GetCell(int nRow, int nCol) const
{
    if (!IsValid(nRow, nCol) || nRow >= m_RowData.GetSize())
        return nullptr;
    const GRID_ROW* row = m_RowData[nRow];
    if (!row || nCol >= row->GetSize())
        return nullptr;
    return row->GetAt(nCol);
}

// ---------------------------------------------------------------------------
// Cells

BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCSTR text)
{
    CCellData* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    cell->text = text ? text : "";
    return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    const CCellData* cell = GetCell(nRow, nCol);
    return cell ? cell->text : CString();
}

BOOL CGridCtrl::SetItemImage(int nRow, int nCol, int nImage)
{
    CCellData* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    cell->image = nImage;
    return TRUE;
}

int CGridCtrl::GetItemImage(int nRow, int nCol) const
{
    const CCellData* cell = GetCell(nRow, nCol);
    return cell ? cell->image : -1;
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat)
{
    CCellData* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    cell->format = nFormat;
    return TRUE;
}

UINT CGridCtrl::GetItemFormat(int nRow, int nCol) const
{
    const CCellData* cell = GetCell(nRow, nCol);
    return cell ? cell->format : 0;
}

BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state)
{
    CCellData* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    const tagCellRef ref(nRow, nCol);
    if (state & CELL_SELECTED)
        m_SelectedCellMap.SetAt(ref, ref);
    else
        m_SelectedCellMap.RemoveKey(ref);
    cell->state = state;
    return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const
{
    const CCellData* cell = GetCell(nRow, nCol);
    return cell ? cell->state : 0;
}

BOOL CGridCtrl::SetItemFont(int nRow, int nCol, const LOGFONT* lf)
{
    CCellData* cell = GetCell(nRow, nCol);
    if (!cell || !lf)
        return FALSE;
    cell->font = *lf;
    return TRUE;
}

const LOGFONT* CGridCtrl::GetItemFont(int nRow, int nCol) const
{
    const CCellData* cell = GetCell(nRow, nCol);
    return cell ? &cell->font : &m_Logfont;
}

BOOL CGridCtrl::GetItem(tagCellAttrs* pItem) const
{
    if (!pItem)
        return FALSE;
    const CCellData* cell = GetCell(pItem->row, pItem->col);
    if (!cell)
        return FALSE;
    if (pItem->mask & CA_TEXT)
        pItem->text = GetItemText(pItem->row, pItem->col);
    if (pItem->mask & CA_PARAM)
        pItem->lParam = cell->lParam;
    if (pItem->mask & CA_IMAGE)
        pItem->image = cell->image;
    if (pItem->mask & CA_STATE)
        pItem->state = cell->state;
    if (pItem->mask & CA_FORMAT)
        pItem->format = cell->format;
    if (pItem->mask & CA_BKCOLOR)
        pItem->bkColour = cell->bkColour;
    if (pItem->mask & CA_FGCOLOR)
        pItem->fgColour = cell->fgColour;
    if (pItem->mask & CA_FONT)
        pItem->font = cell->font;
    return TRUE;
}

BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const
{
    return m_bEditable && IsValid(nRow, nCol) && !(GetItemState(nRow, nCol) & CELL_READONLY);
}

void CGridCtrl::SetModified(BOOL bModified, int nRow, int nCol)
{
    if (nRow <= 0 || nCol <= 0) {
        m_bModified = bModified;
    } else if (bModified) {
        if (CCellData* cell = GetCell(nRow, nCol))
            cell->state |= CELL_MODIFIED;
        m_bModified = TRUE;
    } else if (CCellData* cell = GetCell(nRow, nCol)) {
        cell->state &= ~CELL_MODIFIED;
    }

    if (!m_bModified)
        for (int row = 0; row < m_nRows; ++row)
            for (int col = 0; col < m_nCols; ++col)
                if (CCellData* cell = GetCell(row, col))
                    cell->state &= ~CELL_MODIFIED;
}

// ---------------------------------------------------------------------------
// Choices, password column, scroll switches

void CGridCtrl::SetColumnOptions(int nCol, const char** items, int count)
{
    if (nCol < 0 || nCol >= m_arColumnOptions.GetSize())
        return;
    CColumnOptions* options = m_arColumnOptions[nCol];
    options->choices.RemoveAll();
    options->count = 0;
    if (count <= 0 || !items)
        return;
    for (int i = 0; i < count; ++i)
        options->choices.Add(items[i] ? items[i] : "");
    options->count = count;
}

BOOL CGridCtrl::GetColumnOptions(int nCol, CStringArray& out) const
{
    if (nCol < 0 || nCol >= m_arColumnOptions.GetSize())
        return FALSE;
    const CColumnOptions* options = m_arColumnOptions[nCol];
    if (options->count <= 0)
        return FALSE;
    out.Copy(options->choices);
    return TRUE;
}

bool CGridCtrl::IsColumnChoice(int nCol, LPCSTR text) const
{
    CStringArray choices;
    if (!GetColumnOptions(nCol, choices))
        return true;  // free text
    for (int i = 0; i < choices.GetSize(); ++i)
        if (choices[i] == text)
            return true;
    return false;
}

void CGridCtrl::SetPasswordColumn(int nCol, int nSpare)
{
    m_nPasswordColumn = nCol;
    m_nSparePasswordColumn = nSpare;
    m_bHasPasswordColumn = TRUE;
}

void CGridCtrl::SetEditFlags(bool bHorizontalScroll, bool bVerticalScroll)
{
    m_bHScrollAllowed = bHorizontalScroll;
    m_bVScrollAllowed = bVerticalScroll;
}

// ---------------------------------------------------------------------------
// Sizes

BOOL CGridCtrl::SetRowHeight(int nRow, int height)
{
    if (nRow < 0 || nRow >= m_arRowHeights.GetSize() || height < 0)
        return FALSE;
    m_arRowHeights[nRow] = height;
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= m_arColWidths.GetSize() || width < 0)
        return FALSE;
    m_arColWidths[nCol] = width;
    return TRUE;
}

int CGridCtrl::GetRowHeight(int nRow) const
{
    if (nRow < 0 || nRow >= m_nRows || nRow >= m_arRowHeights.GetSize())
        return -1;
    return static_cast<int>(m_arRowHeights[nRow]);
}

int CGridCtrl::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= m_nCols || nCol >= m_arColWidths.GetSize())
        return -1;
    return static_cast<int>(m_arColWidths[nCol]);
}

int CGridCtrl::GetFixedRowHeight() const
{
    int height = 0;
    for (int row = 0; row < m_nFixedRows; ++row)
        height += GetRowHeight(row);
    return height;
}

int CGridCtrl::GetFixedColumnWidth() const
{
    int width = 0;
    for (int col = 0; col < m_nFixedCols; ++col)
        width += GetColumnWidth(col);
    return width;
}

int CGridCtrl::GetVirtualHeight() const
{
    int height = 0;
    for (int row = 0; row < m_nRows; ++row)
        height += GetRowHeight(row);
    return height;
}

int CGridCtrl::GetVirtualWidth() const
{
    int width = 0;
    for (int col = 0; col < m_nCols; ++col)
        width += GetColumnWidth(col);
    return width;
}

BOOL CGridCtrl::GetImageSize(int nImage, CSize* size) const
{
    if (!m_pImageList || !m_pImageList->GetSafeHandle() || nImage < 0 || nImage >= m_pImageList->GetImageCount())
        return FALSE;
    IMAGEINFO info = {};
    if (!m_pImageList->GetImageInfo(nImage, &info))
        return FALSE;
    size->cx = info.rcImage.right - info.rcImage.left + 1;
    size->cy = info.rcImage.bottom - info.rcImage.top + 1;
    return TRUE;
}

CSize CGridCtrl::GetCellExtent(int nRow, int nCol, CDC* pDC)
{
    LOGFONT lf = *GetItemFont(nRow, nCol);
    if (IsFixed(nRow, nCol))
        lf.lfWeight = FW_SEMIBOLD;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = pDC->SelectObject(&font);

    const CString text = GetItemText(nRow, nCol);
    CSize size = pDC->GetTextExtent(text);
    TEXTMETRICA tm = {};
    pDC->GetTextMetrics(&tm);
    if (size.cy < tm.tmHeight)
        size.cy = tm.tmHeight;

    CStringArray choices;
    if (GetColumnOptions(nCol, choices))
        for (int i = 0; i < choices.GetSize(); ++i)
            size.cx = std::max(size.cx, pDC->GetTextExtent(choices[i]).cx);
    pDC->SelectObject(oldFont);

    size.cx += 4 * m_nMargin;
    size.cy += 2 * m_nMargin;
    CSize image;
    if (GetImageSize(GetItemImage(nRow, nCol), &image)) {
        size.cx += image.cx;
        size.cy = std::max(size.cy, image.cy);
    }
    return size;
}

BOOL CGridCtrl::AutoSizeColumn(int nCol)
{
    if (nCol < 0 || nCol >= m_nCols || !::IsWindow(m_hWnd))
        return FALSE;
    CDC* pDC = GetDC();
    if (!pDC)
        return FALSE;
    int width = 0;
    for (int row = 0; row < m_nRows; ++row)
        width = std::max(width, static_cast<int>(GetCellExtent(row, nCol, pDC).cx));
    m_arColWidths[nCol] = width;
    ReleaseDC(pDC);
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::AutoSizeColumns()
{
    BOOL all = TRUE;
    for (int col = 0; col < m_nCols; ++col)
        if (!AutoSizeColumn(col))
            all = FALSE;
    return all;
}

BOOL CGridCtrl::AutoSize()
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    CDC* pDC = GetDC();
    if (!pDC)
        return FALSE;
    for (int col = 0; col < m_nCols; ++col)
        m_arColWidths[col] = 0;
    for (int row = 0; row < m_nRows; ++row)
        m_arRowHeights[row] = 0;
    // Each column ends as the last extent that beat the width held at its
    // turn, less 5 pixels.
    for (int col = 0; col < m_nCols; ++col) {
        for (int row = 0; row < m_nRows; ++row) {
            const CSize extent = GetCellExtent(row, col, pDC);
            if (extent.cx > static_cast<int>(m_arColWidths[col]))
                m_arColWidths[col] = static_cast<UINT>(std::max(0, static_cast<int>(extent.cx) - 5));
            if (extent.cy > static_cast<int>(m_arRowHeights[row]))
                m_arRowHeights[row] = static_cast<UINT>(extent.cy);
        }
    }
    ReleaseDC(pDC);
    if (m_bAllowDraw) {
        ResetScrollBars();
        Invalidate();
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Scroll ranges

BOOL CGridCtrl::FitsInClient() const
{
    CRect client;
    GetClientRect(&client);
    return client.Width() >= GetVirtualWidth() - 2 && client.Height() >= GetVirtualHeight() - 2;
}

void CGridCtrl::ResetScrollBars()
{
    if (!m_bAllowDraw || !::IsWindow(m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    if (fixedWidth >= client.right || fixedHeight >= client.bottom)
        return;

    if (FitsInClient()) {
        m_nVScrollMax = 0;
        m_nHScrollMax = 0;
        SetScrollRange(SB_VERT, 0, 0, TRUE);
        SetScrollRange(SB_HORZ, 0, 0, TRUE);
        return;
    }

    const int hPage = client.Width() - fixedWidth;
    const int vPage = client.Height() + kVerticalPageSlack - fixedHeight;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_PAGE;
    info.nPage = static_cast<UINT>(std::max(0, hPage));
    SetScrollInfo(SB_HORZ, &info, FALSE);
    info.nPage = static_cast<UINT>(std::max(0, vPage));
    SetScrollInfo(SB_VERT, &info, FALSE);

    const int scrollHeight = GetVirtualHeight() - fixedHeight;
    const int scrollWidth = GetVirtualWidth() - fixedWidth;
    m_nVScrollMax = (m_bVScrollAllowed && vPage < scrollHeight) ? scrollHeight - 1 : 0;
    m_nHScrollMax = (m_bHScrollAllowed && hPage < scrollWidth) ? scrollWidth - 1 : 0;
    SetScrollRange(SB_VERT, 0, m_nVScrollMax, TRUE);
    SetScrollRange(SB_HORZ, 0, m_nHScrollMax, TRUE);
}

// ---------------------------------------------------------------------------
// Notices

CWnd* CGridCtrl::GetNoticeReceiver() const
{
    if (CWnd* owner = GetOwner())
        return owner;
    return GetParent();
}

LRESULT CGridCtrl::SendMessageToParent(int nRow, int nCol, int nMessage)
{
    if (!::IsWindow(m_hWnd) || !IsValid(nRow, nCol))
        return 0;
    CWnd* receiver = GetNoticeReceiver();
    if (!receiver || !::IsWindow(receiver->m_hWnd))
        return 0;
    tagGridNotify notice = {};
    notice.hdr.hwndFrom = m_hWnd;
    notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notice.hdr.code = static_cast<UINT>(nMessage);
    notice.row = nRow;
    notice.col = nCol;
    return receiver->SendMessage(WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

// ---------------------------------------------------------------------------
// The wheel setting

int CGridCtrl::ParseWheelScrollLines(const char* text, size_t length)
{
    if (!text)
        return kDefaultWheelLines;
    length = std::min<size_t>(length, kWheelSettingBytes);
    // Up to the first zero, never past the bytes read.
    std::string value(text, strnlen(text, length));
    size_t start = value.find_first_not_of(" \t");
    if (start == std::string::npos)
        return kDefaultWheelLines;
    size_t end = value.find_last_not_of(" \t");
    value = value.substr(start, end - start + 1);
    if (value.size() > 4)
        return kDefaultWheelLines;  // longer than "-1" .. "100" allows
    char* stop = nullptr;
    const long lines = std::strtol(value.c_str(), &stop, 10);
    if (stop == value.c_str() || *stop != '\0' || lines < -1 || lines > 100)
        return kDefaultWheelLines;
    return static_cast<int>(lines);
}

int CGridCtrl::ReadWheelScrollLines(LPCSTR subKey)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return kDefaultWheelLines;
    char buffer[kWheelSettingBytes] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    const LONG status =
        ::RegQueryValueExA(key, "WheelScrollLines", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return kDefaultWheelLines;
    return ParseWheelScrollLines(buffer, std::min<size_t>(size, sizeof(buffer)));
}
