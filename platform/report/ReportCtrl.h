// CReportCtrl: a list of rows under a flat column header, for texts that
// arrive from recorders (text input, events). Each row has a title, drawn
// on its first line, a value of the caller's, and room of its own below
// the title whose height the caller gives; the parent draws into that room
// when the row is painted. Rows are scrolled by whole rows, with the
// scroll bar, the wheel and the keyboard.
//
// Window class "MFCReportCtrl"; the tip that shows a cut title has the
// class "MFCReportTipCtrl".
//
// Notices to the parent, as WM_NOTIFY with the control's id:
//   RVN_DRAWPREVIEW  a row is painted: draw into its extra room
//                    (NMRVDRAWPREVIEW; the answer is not used);
//   RVN_CLICK        left press on a row (NMRVITEM): answer 0 to let the
//                    control select it, anything else to keep it from that;
//   RVN_DBLCLICK     double click (NMRVITEM; the answer is not used).
// The press notices carry row -1 when they hit no row. A row that a
// notice's handler deletes gets no further notice, and neither does any
// row after it in that painting.
#pragma once

#include "framework/Framework.h"

#include "platform/report/FlatHeaderCtrl.h"
#include "platform/titletip/TitleTip.h"

#include <vector>

// Style bits, in the low word of the window style.
constexpr DWORD RVS_ROWTIPS = 0x0001;        // a title the column cuts shows whole in a tip under the pointer
constexpr DWORD RVS_SHOWHGRID = 0x0004;      // a line in colour slot RVC_GRID below every row
constexpr DWORD RVS_SHOWSELALWAYS = 0x0020;  // the selected row stays marked (RVC_SELECTION_INACTIVE)
                                             // while the control lacks the focus
// Other bits of the low word have no effect.

// Colour slots (SetColor).
enum {
    RVC_BACKGROUND = 0,          // rows and the empty room below them
    RVC_GRID = 1,                // lines between rows
    RVC_SELECTION_INACTIVE = 2,  // the selected row while the control lacks the focus
    RVC_SELECTION = 3,           // the selected row while the control has the focus
    RVC_COUNT = 4
};

constexpr UINT RVN_DRAWPREVIEW = 0U - 2048U;
constexpr UINT RVN_CLICK = 0U - 2049U;
constexpr UINT RVN_DBLCLICK = 0U - 2050U;

// A press on the control (RVN_CLICK, RVN_DBLCLICK).
struct NMRVITEM {
    NMHDR hdr;
    int iItem;      // the row hit, -1 for none
    LPARAM lParam;  // that row's data (0 for none)
    UINT nFlags;    // the mouse message's key flags
    POINT point;    // client coordinates
};

// A row's extra room to be drawn (RVN_DRAWPREVIEW). The device context is
// lent for the call; what the handler selects into it is undone after.
struct NMRVDRAWPREVIEW {
    NMHDR hdr;
    int iItem;
    LPARAM lParam;
    HDC hDC;
    RECT rect;       // the room below the title, client coordinates
    BOOL bSelected;  // the row is the selected one
    BOOL bFocus;     // the control has the keyboard focus
};

class CReportCtrl : public CWnd {
    DECLARE_DYNAMIC(CReportCtrl)
public:
    static constexpr const char* kClassName = "MFCReportCtrl";
    static constexpr const char* kTipClassName = "MFCReportTipCtrl";
    // A longer title is cut to this many characters.
    static constexpr int kMaxTitleLength = 1024;
    // A larger extra height is cut to it; on the screen no row is ever
    // taller than the room below the header, so scrolling by rows always
    // brings a whole row into sight.
    static constexpr int kMaxExtraHeight = 32767;
    // Blank room above and below a title's line.
    static constexpr int kTitleMargin = 2;
    // Blank room left of a title.
    static constexpr int kTitleIndent = 4;
    static constexpr UINT kHeaderId = 1;

    CReportCtrl();
    ~CReportCtrl() override;

    // Style: WS_ styles with RVS_ bits.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Colours
    BOOL SetColor(int nSlot, COLORREF color);
    COLORREF GetColor(int nSlot) const;

    // Columns: a column is defined, then made visible at a place of the
    // header. The titles span the visible columns.
    BOOL DefineColumn(int nColumn, LPCSTR lpszHeading, int nWidth, int nFormat = HDF_LEFT);
    BOOL ActivateColumn(int nColumn, int nPlace);
    int GetActiveColumnCount() const;
    int GetColumnWidth(int nColumn) const;
    // Tool tips on the header items.
    BOOL EnableHeaderTips(BOOL bEnable = TRUE);
    CFlatHeaderCtrl* GetHeaderCtrl() { return &m_header; }

    // Rows. InsertItem answers the new row's index or -1; an index past the
    // end appends.
    int InsertItem(int nItem, LPCSTR lpszTitle, int nExtraHeight = 0, LPARAM lParam = 0);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    CString GetItemText(int nItem) const;
    LPARAM GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, LPARAM lParam);
    int GetItemExtraHeight(int nItem) const;

    // Selection and view.
    int GetCurSel() const { return m_selected; }
    BOOL SetCurSel(int nItem);  // -1 clears it
    int GetTopIndex() const { return m_top; }
    BOOL EnsureVisible(int nItem);
    // The whole row (title and extra room) in client coordinates; rows
    // above the top one lie above the header.
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    // The row under a client point, -1 for none.
    int HitTest(CPoint point) const;
    // Height of a row without extra room: one line of the font and margins.
    int GetTitleHeight() const { return m_titleHeight; }
    CTitleTip* GetRowTip() { return &m_rowTip; }

protected:
    struct Row {
        CString title;
        int extraHeight = 0;
        LPARAM data = 0;
    };
    struct Column {
        CString heading;
        int width = 0;
        int format = HDF_LEFT;
        BOOL defined = FALSE;
        BOOL active = FALSE;
    };

    BOOL IsValidItem(int nItem) const { return nItem >= 0 && nItem < GetItemCount(); }
    // The rows' room: the client area below the header.
    CRect GetRowsRect() const;
    int GetRowHeight(int nItem) const;
    // The smallest top from which the rows up to nEnd - 1 all fit.
    int GetTopThatFits(int nEnd) const;
    // The largest top row that still shows the last row whole.
    int GetMaxTop() const;
    void SetTop(int nTop);
    void UpdateScrollBar();
    void LayoutHeader();
    void MeasureFont();
    // Left and right of the visible columns, client coordinates.
    void GetTitleSpan(int& left, int& right) const;
    CRect GetTitleRect(const CRect& row) const;
    // The first row below the last whole one from the top; a page down.
    int GetPageDownTop() const;
    int GetPageUpTop() const;
    // The last row shown whole from the top row on (at least the top one).
    int GetLastWholeRow() const;
    LRESULT SendNotice(NMHDR& header, UINT code);
    BOOL SendPressNotice(UINT code, UINT nFlags, CPoint point);
    // FALSE when a handler changed the rows or closed the control meanwhile.
    BOOL DrawRows(CDC& dc, const CRect& client);
    void MoveSelection(int nItem);
    void UpdateRowTip(CPoint point);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
    afx_msg void OnHeaderItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    std::vector<Row> m_rows;
    std::vector<Column> m_columns;
    COLORREF m_colors[RVC_COUNT];
    CFlatHeaderCtrl m_header;
    CTitleTip m_rowTip;
    CFont m_systemFont;       // the system's message font, the default
    HFONT m_hFont = nullptr;  // the font in use (the caller's after WM_SETFONT)
    int m_titleHeight = 0;
    int m_headerHeight = 0;
    int m_top = 0;
    int m_selected = -1;
    int m_wheelDelta = 0;  // wheel turns not yet worth a row
    // Counts every change of the rows, so that a loop that sends notices
    // sees when a handler inserted or deleted rows meanwhile.
    unsigned m_rowsChanged = 0;
};
