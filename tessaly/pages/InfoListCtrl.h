// pages::CInfoListCtrl: the Information page's two-column list of the
// logged-in device (caption, content), owner-drawn under the program's
// flat header. A double click on the cameras, time or address row of a
// recorder switches the sheet to the page that edits it; for devices of
// the other families the description cell is edited in place, and its new
// text becomes the page's pending name. (The configuration view's list of
// the same name is shell::CInfoListCtrl.)
#pragma once

#include "framework/Framework.h"

#include "platform/header/XHeaderCtrl.h"

class CPage1CamInfo;

namespace pages {

class CInfoListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CInfoListCtrl)
public:
    enum { kRowCameras = 6, kRowTime = 7, kRowAddress = 8, kRowCount = 9 };
    // Tabs a double click on the rows above opens.
    enum { kCameraTab = 1, kSystemTab = 4, kConnectivityTab = 5 };
    static constexpr int kEditorId = 4660;

    CInfoListCtrl();
    ~CInfoListCtrl() override;

    void SetPage(CPage1CamInfo* page) { m_pPage = page; }

    // 0 label only, 1 all columns, 2 the whole row.
    int m_nHighlight = 1;
    int m_nContentWidth = 360;
    int m_nEditRow = 5;
    int m_nEditColumn = 1;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // Opens the in-place editor over a cell; false when it cannot.
    bool EditCell(int row, int column);

    afx_msg BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

    CXHeaderCtrl m_header;
    CPage1CamInfo* m_pPage = nullptr;
};

}  // namespace pages
