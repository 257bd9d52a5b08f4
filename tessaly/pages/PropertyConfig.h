// CPropertyConfig: the settings sheet of the configuration view, a
// modeless child of the view holding the nine pages on stacked tabs. Its
// tab control is skinned (CSkinTabCtrl) and shows icon n of bitmap 147 on
// tab n. The view builds it after a login and deletes it after its pages.
#pragma once

#include "framework/Framework.h"

#include "tessaly/pages/controls/SkinTabCtrl.h"

class CPropertyConfig : public CPropertySheet {
    DECLARE_DYNAMIC(CPropertyConfig)
public:
    // The view passes "Configuration", no parent and page 0.
    CPropertyConfig(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertyConfig() override;

    static constexpr int kTabItemWidth = 10;
    static constexpr int kTabRowHeight = 20;
    static constexpr int kPageWidth = 540;
    static constexpr int kPageBottom = 643;
    static constexpr int kTabIconSize = 16;

    // Where the active page starts: tab rows x 20 + 5.
    int PageTop() const;
    // The active page at left 0, top (tab rows x 20 + 5), width 540,
    // keeping its bottom edge.
    void FitActivePage();

    BOOL OnInitDialog() override;

    CSkinTabCtrl& GetSkinTab() { return m_skinTab; }
    CImageList& GetTabImages() { return m_imageList; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CSkinTabCtrl m_skinTab;
    // Depth of the page changes running (a tab's selection notice or a
    // change asked by program).
    int m_nPageChange = 0;
    CImageList m_imageList;  // the tabs' icons, bitmap 147
};
