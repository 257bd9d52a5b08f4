// CSplitterWnd: a static splitter, a window that holds views in a fixed
// grid of rows and columns with bars between them that the user drags. It
// draws its own bars and the sunken edges round its panes (the one place
// where the framework draws by itself), lays the panes out by their ideal
// and minimum sizes, and keeps the frame's active view among its panes (F6
// and Shift+F6 move it). A subclass may change the layout (RecalcLayout,
// LayoutRowCol) and the dragging: the tracking state and the sizes below
// are its to read and set.
#pragma once

#include "framework/docview/CreateContext.h"
#include "framework/window/Wnd.h"

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    // The sizes of one row or column.
    struct CRowColInfo {
        int nMinSize;    // below it the pane hides (the framework's layout)
        int nIdealSize;  // what the user or the program asked for
        int nCurSize;    // what the last layout gave
    };

    // What lies under a point (HitTest): the bar after row or column n
    // (from 0) is rowBar1 + n or colBar1 + n; where the bars after row r
    // and column c cross, intersection1 + r * 15 + c.
    enum HitTestValue { noHit = 0, rowBar1 = 101, colBar1 = 201, intersection1 = 301 };
    // What OnDrawSplitter draws: the sunken edge round a pane, or a bar.
    enum ESplitType { splitBorder, splitBar };

    CSplitterWnd();
    ~CSplitterWnd() override;

    // A splitter of nRows x nCols panes (16 at most each way), as the
    // child nID of its parent; its panes are made next by CreateView.
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    // The pane at (row, col): a view of the class (made by run-time class),
    // of the given size (its row's and column's ideal size).
    virtual BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                            CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);

    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    int IdFromRowCol(int row, int col) const;

    // Places the panes (by LayoutRowCol for each direction) and redraws.
    virtual void RecalcLayout();

    // The frame's active view when it is one of the panes, else the pane
    // with the focus; null when neither.
    virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
    virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);
    virtual BOOL CanActivateNext(BOOL bPrev = FALSE);
    // The next (or previous) pane, row by row, round to the first.
    virtual void ActivateNext(BOOL bPrev = FALSE);

    virtual int HitTest(CPoint pt) const;

protected:
    // Sizes nMax panes over nSize pixels with bars of nSizeSplitter between
    // them: each but the last gets its ideal size (none when that is below
    // its minimum), the last what remains. A pane after which no room for a
    // bar remains takes the rest, less the bar but for its edge (nSizeEdge)
    // when it is that large.
    virtual void LayoutRowCol(CRowColInfo* pInfoArray, int nMax, int nSize, int nSizeSplitter, int nSizeEdge);
    virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);
    // Draws (and, drawn again, removes) the tracker of a dragged bar.
    virtual void OnInvertTracker(const CRect& rect);
    virtual void StartTracking(int ht);
    virtual void StopTracking(BOOL bAccept);
    // A bar dropped at x (y): the column (row) before it takes the width
    // (height) up to there.
    virtual void TrackColumnSize(int x, int col);
    virtual void TrackRowSize(int y, int row);

    // The rectangle the panes and bars share: the client area less the
    // border.
    void GetInsideRect(CRect& rect) const;
    // The rectangle of a row's or column's pane, or of a bar.
    CRect PaneRect(int row, int col) const;
    CRect BarRect(int ht) const;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnCancelMode();
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    DECLARE_MESSAGE_MAP()

    // The grid
    int m_nMaxRows = 0;
    int m_nMaxCols = 0;
    int m_nRows = 0;
    int m_nCols = 0;
    CRowColInfo* m_pRowInfo = nullptr;
    CRowColInfo* m_pColInfo = nullptr;

    // Sizes: a bar between two panes (edges included), the border round
    // the panes, and the sunken edge drawn round each pane. Systems before
    // version 4 get the flat look with one-pixel edges.
    int m_cxSplitter;
    int m_cySplitter;
    int m_cxBorder;
    int m_cyBorder;
    int m_cxEdge;
    int m_cyEdge;

    // Dragging: whether a bar is being dragged (m_bTracking2 too at an
    // intersection), which, the tracker's rectangle (the crossing bar's in
    // m_rectTracker2), where it may go, and the offset from the mouse to
    // the tracker's top left corner.
    BOOL m_bTracking = FALSE;
    BOOL m_bTracking2 = FALSE;
    int m_htTrack = noHit;
    CRect m_rectTracker;
    CRect m_rectTracker2;
    CRect m_rectLimit;
    CPoint m_ptTrackOffset;
};
