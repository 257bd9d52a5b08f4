// CGridCtrl: the table control of the settings pages. A child window (class
// "MFCGridCtrl") showing a rectangle of text cells under fixed caption rows
// and beside fixed caption columns; the operator moves a focus cell and
// selects cells with mouse and keyboard, and edits a cell in place with an
// edit box or, for a column given choices (SetColumnOptions), a drop-down
// list. Cell images serve as check boxes: a panel flips a cell's image in
// its GN_BEGINEDIT handler, which every selection sends, and answers
// nonzero so that no editor opens.
//
// The owner (or, without one, the parent) hears of the operator's doings by
// WM_NOTIFY with a tagGridNotify: GN_FOCUSCHANGING, GN_FOCUSCHANGED,
// GN_BEGINEDIT and GN_ENDEDIT (GridNotify.h); and by a posted WM_COMMAND
// (the grid's id, BN_CLICKED) after each left-button release that began on
// a cell.
//
// Setters of settings store the value and nothing else: the change shows at
// the next drawing. Cell operations never redraw; the caller does
// (RedrawCell, Invalidate). The mouse resizing of rows and columns, drag and
// drop, list mode and sorting by a header click are settings only: every
// panel switches them off and no behaviour stands behind them.
//
// Everything runs on the thread that made the window. The image list is the
// caller's and must outlive the grid's use of it.
#pragma once

#include "framework/Framework.h"
#include "platform/titletip/TitleTip.h"
#include "tessaly/pages/grid/CellAttrs.h"
#include "tessaly/pages/grid/CellData.h"
#include "tessaly/pages/grid/CellRange.h"
#include "tessaly/pages/grid/ColumnOptions.h"
#include "tessaly/pages/grid/GridNotify.h"

class CGridCtrl : public CWnd {
    DECLARE_DYNAMIC(CGridCtrl)
public:
    static constexpr const char* kClassName = "MFCGridCtrl";
    // The auto-scroll timer that runs while the left button is held.
    static constexpr UINT_PTR kScrollTimerId = 513;
    static constexpr UINT kScrollTimerInterval = 25;
    // Rows per wheel notch when the setting is absent or out of range.
    static constexpr int kDefaultWheelLines = 3;
    // The setting's text is read within this many bytes.
    static constexpr DWORD kWheelSettingBytes = 128;
    // The vertical page is this much taller than the visible rows, so rows
    // that overflow by no more than this give no vertical range.
    static constexpr int kVerticalPageSlack = 16;
    // Grid lines: horizontal, vertical, both.
    enum { GVL_NONE = 0, GVL_HORZ = 1, GVL_VERT = 2, GVL_BOTH = 3 };

    // Mouse modes (GetMouseMode).
    enum {
        MOUSE_NOTHING = 0,
        MOUSE_SELECT_ALL = 1,
        MOUSE_SELECT_COL = 2,
        MOUSE_SELECT_ROW = 3,
        MOUSE_SELECT_CELLS = 4,
        MOUSE_PREPARE_EDIT = 10,  // a press on the focus cell: edit on release
    };

    // Registers the window class, initialises OLE for the thread unless the
    // program has, reads the system colours, the wheel setting and the
    // message font, and sets the counts. A failed registration throws
    // CResourceException*; running out of memory CMemoryException*.
    CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    ~CGridCtrl() override;

    // The window, a child of the parent; the cell sizes start at the
    // defaults measured in the font. FALSE when it could not be made.
    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);

    // Structure. Growing creates cells (CreateCell), shrinking frees them
    // (EmptyCell first); every change of the column count drops all
    // choices. Running out of memory throws CMemoryException*.
    BOOL SetRowCount(int nRows);
    BOOL SetColumnCount(int nCols);
    BOOL SetFixedRowCount(int nFixedRows);
    BOOL SetFixedColumnCount(int nFixedCols);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    BOOL DeleteAllItems();
    virtual CCellData* CreateCell(int nRow, int nCol);
    // Takes the cell out of the selection (its state becomes 0) and empties
    // its text; called for every cell before it is freed.
    virtual void EmptyCell(CCellData* pCell, int nRow, int nCol);

    BOOL IsValid(int nRow, int nCol) const { return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols; }
    BOOL IsValid(const tagCellRef& cell) const { return IsValid(cell.row, cell.col); }
    BOOL IsValid(const tagCellRange& range) const;

    // Cells. A set answers FALSE and changes nothing for a cell that is not
    // valid; a get answers "", -1, 0 or the grid's font for one.
    BOOL SetItemText(int nRow, int nCol, LPCSTR text);
    virtual CString GetItemText(int nRow, int nCol) const;
    BOOL SetItemImage(int nRow, int nCol, int nImage);
    int GetItemImage(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    UINT GetItemFormat(int nRow, int nCol) const;
    // Keeps the set of selected cells in step with CELL_SELECTED.
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL SetItemFont(int nRow, int nCol, const LOGFONT* lf);
    const LOGFONT* GetItemFont(int nRow, int nCol) const;
    BOOL GetItem(tagCellAttrs* pItem) const;
    BOOL IsCellEditable(int nRow, int nCol) const;
    BOOL IsCellEditable(const tagCellRef& cell) const { return IsCellEditable(cell.row, cell.col); }
    // A cell of row 0 or column 0 (or none) marks the grid only; clearing
    // the grid's mark clears every cell's.
    void SetModified(BOOL bModified = TRUE, int nRow = -1, int nCol = -1);
    BOOL GetModified() const { return m_bModified; }

    // Sizes, in pixels. A set answers FALSE for an index out of range or a
    // negative size and neither redraws nor resets the scroll bars.
    BOOL SetRowHeight(int nRow, int height);
    BOOL SetColumnWidth(int nCol, int width);
    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    int GetVirtualHeight() const;
    int GetVirtualWidth() const;
    BOOL AutoSize();
    BOOL AutoSizeColumns();
    BOOL AutoSizeColumn(int nCol);
    // What the cell's content needs: its text (semi-bold in a fixed cell)
    // or its widest choice, four margins and its image.
    virtual CSize GetCellExtent(int nRow, int nCol, CDC* pDC);
    void ResetScrollBars();
    int GetMargin() const { return m_nMargin; }
    int GetDefaultRowHeight() const { return m_nDefCellHeight; }
    int GetDefaultColumnWidth() const { return m_nDefCellWidth; }

    // Geometry in client coordinates; the non-fixed area scrolls by whole
    // rows and columns. A cell rectangle's right and bottom are its last
    // pixels. FALSE (or -1) for a cell without a place on the screen.
    BOOL GetCellOrigin(int nRow, int nCol, LPPOINT p) const;
    BOOL GetCellRect(int nRow, int nCol, LPRECT pRect) const;
    BOOL GetTextRect(int nRow, int nCol, LPRECT pRect) const;
    tagCellRef GetCellFromPt(CPoint point, BOOL bAllowFixedCellCheck = TRUE) const;
    tagCellRef GetTopLeftNonFixedCell() const;
    tagCellRange GetVisibleNonFixedCellRange(LPRECT pRect = nullptr) const;
    BOOL IsCellVisible(int nRow, int nCol) const;
    BOOL IsCellVisible(const tagCellRef& cell) const { return IsCellVisible(cell.row, cell.col); }
    void EnsureVisible(int nRow, int nCol);
    void EnsureVisible(const tagCellRef& cell) { EnsureVisible(cell.row, cell.col); }

    // Choices of a column, edited with a drop-down list. A column without an
    // entry (none beyond the column count) is left alone; count <= 0 takes
    // the choices away.
    void SetColumnOptions(int nCol, const char** items, int count);
    BOOL GetColumnOptions(int nCol, CStringArray& out) const;
    // True when a column without choices, or one of the column's choices.
    bool IsColumnChoice(int nCol, LPCSTR text) const;
    // The column whose edit box shows "*" for every character; the spare
    // number is kept and not used. Nothing clears the mark.
    void SetPasswordColumn(int nCol, int nSpare);
    BOOL IsPasswordColumn(int nCol) const { return m_bHasPasswordColumn && nCol == m_nPasswordColumn; }
    // Allows or forbids each scroll range; a forbidden one stays 0.
    void SetEditFlags(bool bHorizontalScroll, bool bVerticalScroll);

    // Focus and selection.
    tagCellRef GetFocusCell() const { return m_idCurrentCell; }
    // The previous focus cell.
    tagCellRef SetFocusCell(int nRow, int nCol);
    tagCellRef SetFocusCell(const tagCellRef& cell) { return SetFocusCell(cell.row, cell.col); }
    void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRedraw = FALSE);
    void SetSelectedRange(const tagCellRange& range, BOOL bForceRedraw = FALSE)
    {
        SetSelectedRange(range.minRow, range.minCol, range.maxRow, range.maxCol, bForceRedraw);
    }
    void SelectAllCells();
    void SelectColumns(tagCellRef cell);
    void SelectRows(tagCellRef cell);
    void SelectCells(tagCellRef cell);
    void OnSelecting(const tagCellRef& cell);
    void ResetSelectedRange();
    tagCellRange GetSelectedCellRange() const;
    int GetSelectedCount() const { return static_cast<int>(m_SelectedCellMap.GetCount()); }
    BOOL IsCellSelected(int nRow, int nCol) const { return (GetItemState(nRow, nCol) & CELL_SELECTED) != 0; }
    int GetMouseMode() const { return m_MouseMode; }

    // Drawing.
    BOOL RedrawCell(int nRow, int nCol, CDC* pDC = nullptr);
    BOOL RedrawCell(const tagCellRef& cell, CDC* pDC = nullptr) { return RedrawCell(cell.row, cell.col, pDC); }
    BOOL RedrawRow(int nRow);
    BOOL InvalidateCellRect(const tagCellRef& cell);
    virtual void OnDraw(CDC* pDC);
    virtual BOOL DrawFixedCell(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBk = FALSE);
    virtual BOOL DrawCell(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBk = FALSE);

    // The 32-bit scroll position (with bGetTrackPos, the thumb's while it
    // is dragged).
    int GetScrollPos32(int nBar, BOOL bGetTrackPos = FALSE);
    BOOL SetScrollPos32(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollMax(int nBar) const { return nBar == SB_VERT ? m_nVScrollMax : m_nHScrollMax; }

    // Clipboard: text, columns split by tabs and rows by newlines.
    // A data source of the selected cells' text (the caller owns it), or
    // null when nothing is selected or memory ran out.
    virtual COleDataSource* CopyTextFromGrid();
    virtual void CutSelectedText();
    // Writes the clipboard's text from the cell on; every cell it would
    // write that is not editable keeps its text and hears nothing.
    virtual BOOL PasteTextToGrid(tagCellRef cell, COleDataObject* pDataObject);
    virtual void OnEditCopy();
    virtual void OnEditCut();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();

    // In-place editing. firstChar is the character typed, VK_LBUTTON for a
    // click, or the key that ended the previous edit.
    virtual void OnEditCell(int nRow, int nCol, UINT nChar);
    virtual void CreateInPlaceEditControl(CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol, LPCSTR szText,
                                          UINT nChar);
    virtual void CreateInPlaceList(CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol, CStringArray* pChoices,
                                   LPCSTR szSelected, UINT nChar);
    virtual void OnEndEditCell(int nRow, int nCol, CString str);

    // Sends a notice about the cell to the owner, else the parent: the
    // receiver's answer; 0 and nothing sent for a cell that is not valid or
    // when either side has no window.
    LRESULT SendMessageToParent(int nRow, int nCol, int nMessage);

    // Settings.
    void SetTextBkColor(COLORREF clr) { m_crTextBkColour = clr; }
    COLORREF GetTextBkColor() const { return m_crTextBkColour; }
    void SetBkColor(COLORREF clr) { m_crBkColour = clr; }
    COLORREF GetBkColor() const { return m_crBkColour; }
    void SetFixedBkColor(COLORREF clr) { m_crFixedBkColour = clr; }
    COLORREF GetFixedBkColor() const { return m_crFixedBkColour; }
    void SetGridColor(COLORREF clr) { m_crGridColour = clr; }
    COLORREF GetGridColor() const { return m_crGridColour; }
    COLORREF GetTextColor() const { return m_crTextColour; }
    COLORREF GetFixedTextColor() const { return m_crFixedTextColour; }
    int GetGridLines() const { return m_nGridLines; }

    void SetEditable(BOOL bEditable = TRUE) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }
    void EnableDragAndDrop(BOOL bAllow = TRUE) { m_bAllowDragAndDrop = bAllow; }
    BOOL GetDragAndDrop() const { return m_bAllowDragAndDrop; }
    void SetListMode(BOOL bEnableListMode = TRUE) { m_bListMode = bEnableListMode; }
    BOOL GetListMode() const { return m_bListMode; }
    void SetSingleSelection(BOOL bSing = TRUE) { m_bSingleSelection = bSing; }
    BOOL GetSingleSelection() const { return m_bSingleSelection; }
    void SetSortOnClick(BOOL bSortOnClick = TRUE) { m_bSortOnClick = bSortOnClick; }
    BOOL GetSortOnClick() const { return m_bSortOnClick; }
    void SetRowResize(BOOL bResize = TRUE) { m_bAllowRowResize = bResize; }
    BOOL GetRowResize() const { return m_bAllowRowResize; }
    void SetColumnResize(BOOL bResize = TRUE) { m_bAllowColumnResize = bResize; }
    BOOL GetColumnResize() const { return m_bAllowColumnResize; }
    void SetImageList(CImageList* pList) { m_pImageList = pList; }
    CImageList* GetImageList() const { return m_pImageList; }
    BOOL IsHorizontalScrollAllowed() const { return m_bHScrollAllowed; }
    BOOL IsVerticalScrollAllowed() const { return m_bVScrollAllowed; }
    int GetRowsPerWheelNotch() const { return m_nRowsPerWheelNotch; }
    const LOGFONT* GetLogFont() const { return &m_Logfont; }

    // The rows per wheel notch of HKEY_CURRENT_USER's "Control Panel\Desktop"
    // (or another key, for tests): its "WheelScrollLines" text, read within
    // kWheelSettingBytes; absent, unreadable or outside -1 to 100 counts
    // as kDefaultWheelLines. -1 scrolls by pages.
    static int ReadWheelScrollLines(LPCSTR subKey = "Control Panel\\Desktop");
    static int ParseWheelScrollLines(const char* text, size_t length);

protected:
    void PreSubclassWindow() override;

    DECLARE_MESSAGE_MAP()
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnEndInPlaceEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditCut(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditSelectAll(CCmdUI* pCmdUI);

    // Where the pointer is, in client coordinates: what the auto-scroll
    // timer follows. FALSE when it cannot be had.
    virtual BOOL GetPointerPosition(CPoint* point) const;

    virtual void OnFixedRowClick(tagCellRef& cell);
    virtual void OnFixedColumnClick(tagCellRef& cell);

    void FillBackground(CDC* pDC, const CRect& clip);
    // Draws the cells of the rows and columns given, the first at (left,
    // top), skipping those outside the clip box and stopping past it.
    void DrawPass(CDC* pDC, const CRect& clip, int firstRow, int lastRow, int top, int firstCol, int lastCol, int left,
                  BOOL bFixed);
    BOOL FitsInClient() const;
    // Everything the font decides: the grid's LOGFONT, every cell's font,
    // the margin and the default sizes measured in it.
    void ApplyLogFont(const LOGFONT& lf);
    CCellData* GetCell(int nRow, int nCol) const;
    // The image's size, when the grid has an image list that knows it.
    BOOL GetImageSize(int nImage, CSize* size) const;
    void RedrawFixedCellsOfColumn(int nCol);
    void RedrawFixedCellsOfRow(int nRow);
    void ScrollBy(int nBar, UINT nSBCode);
    CWnd* GetNoticeReceiver() const;
    void FreeColumnOptions();
    void FreeRow(int nRow);
    BOOL IsFixed(int nRow, int nCol) const { return nRow < m_nFixedRows || nCol < m_nFixedCols; }
    // The last visible row and column (not beyond the counts), and the
    // client area's extent they reach.
    void GetLastVisible(int& lastRow, int& lastCol, CRect* pVisible) const;

    typedef CArray<CCellData*, CCellData*> GRID_ROW;
    typedef CMap<tagCellRef, const tagCellRef&, tagCellRef, const tagCellRef&> CCellMap;

    // Choices, one entry per column.
    CArray<CColumnOptions*, CColumnOptions*> m_arColumnOptions;

    // Colours, and the system colours they were taken from.
    COLORREF m_crTextColour;
    COLORREF m_crTextBkColour;
    COLORREF m_crBkColour;
    COLORREF m_crFixedTextColour;
    COLORREF m_crFixedBkColour;
    COLORREF m_crGridColour = RGB(192, 192, 192);
    COLORREF m_crWindowText;
    COLORREF m_crWindowColour;
    COLORREF m_cr3DFace;
    COLORREF m_crShadow;

    int m_nGridLines = GVL_BOTH;  // always
    BOOL m_bEditable = TRUE;
    BOOL m_bModified = FALSE;
    BOOL m_bAllowDragAndDrop = FALSE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSingleSelection = FALSE;
    BOOL m_bAllowDraw = TRUE;
    BOOL m_bEnableSelection = TRUE;
    BOOL m_bSortOnClick = TRUE;
    BOOL m_bHandleTabKey = TRUE;
    BOOL m_bDoubleBuffer = TRUE;
    BOOL m_bTitleTips = TRUE;

    int m_nRows = 0;
    int m_nFixedRows = 0;
    int m_nCols = 0;
    int m_nFixedCols = 0;
    CUIntArray m_arRowHeights;
    CUIntArray m_arColWidths;

    int m_nMargin = 0;
    int m_nDefCellWidth = 30;
    int m_nDefCellHeight = 10;
    int m_nVScrollMax = 0;
    int m_nHScrollMax = 0;

    LOGFONT m_Logfont = {};
    CFont m_Font;
    CImageList* m_pImageList = nullptr;

    // One entry per row, each holding one cell per column.
    CArray<GRID_ROW*, GRID_ROW*> m_RowData;

    int m_MouseMode = MOUSE_NOTHING;
    CPoint m_LeftClickDownPoint;
    CPoint m_LastMousePoint;
    tagCellRef m_LeftClickDownCell;
    tagCellRef m_SelectionStartCell;
    tagCellRef m_idCurrentCell;
    UINT_PTR m_nTimerID = 0;
    UINT m_nTimerInterval = kScrollTimerInterval;
    int m_nResizeCaptureRange = 3;
    BOOL m_bAllowRowResize = TRUE;
    BOOL m_bAllowColumnResize = TRUE;
    int m_nRowsPerWheelNotch = kDefaultWheelLines;

    CCellMap m_SelectedCellMap;
    CCellMap m_PrevSelectedCellMap;

    // Shows the whole text of a cell that its column cuts.
    CTitleTip m_TitleTip;
    BOOL m_bMustUninitOLE = FALSE;
    tagCellRef m_LastDragOverCell;
    // Refuses every drag: drag and drop is off in every grid.
    COleDropTarget m_DropTarget;

    BOOL m_bAscending = TRUE;
    int m_SortColumn = -1;

    BOOL m_bVScrollAllowed = TRUE;
    BOOL m_bHScrollAllowed = TRUE;

    int m_nSparePasswordColumn = -1;
    int m_nPasswordColumn = -1;
    BOOL m_bHasPasswordColumn = FALSE;

    // Each grid guards its own size handling against re-entry, so a grid
    // resized while another handles WM_SIZE still resets its scroll bars.
    BOOL m_bInSizeHandler = FALSE;
};
