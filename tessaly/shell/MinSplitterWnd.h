// CMinSplitterWnd: the configuration frame's static splitter. Its panes
// keep their minimum sizes: the layout takes room from the other panes
// before it lets one shrink below its minimum, a dragged bar stops where a
// pane would become too small, and the splitter itself never becomes
// smaller than its panes' minimums.
#pragma once

#include "framework/Framework.h"

class CMinSplitterWnd : public CSplitterWnd {
    DECLARE_DYNAMIC(CMinSplitterWnd)
public:
    CMinSplitterWnd();
    ~CMinSplitterWnd() override;

    int GetBorderWidth() const { return m_cxBorder; }
    int GetBarWidth() const { return m_cxSplitter; }
    // The smallest client size that holds every pane at its minimum.
    CSize MinimumSize() const;

protected:
    void LayoutRowCol(CRowColInfo* pInfoArray, int nMax, int nSize, int nSizeSplitter, int nSizeEdge) override;

    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    DECLARE_MESSAGE_MAP()
};
