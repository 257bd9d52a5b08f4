// CPropertyConfig: the settings sheet of the configuration view, a
// modeless child of the view holding the nine pages on stacked tabs.
// The view builds it after a login and deletes it after its pages.
#pragma once

#include "framework/Framework.h"

class CPropertyConfig : public CPropertySheet {
    DECLARE_DYNAMIC(CPropertyConfig)
public:
    // The view passes "Configuration", no parent and page 0.
    CPropertyConfig(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertyConfig() override;

    static constexpr int kTabItemWidth = 10;
    static constexpr int kTabRowHeight = 20;
    static constexpr int kPageWidth = 540;

    // The active page at left 0, top (tab rows x 20 + 5), width 540,
    // keeping its bottom edge.
    void FitActivePage();

    BOOL OnInitDialog() override;

    CImageList m_imageList;  // the tabs' icons (filled by the pages' work)
};
