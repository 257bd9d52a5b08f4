// What every settings page shares: the view it belongs to, set by the
// page's SetConfigView before the sheet is made; the dark background; and
// the Cancel (1272) and OK (1273) buttons of its template, which end the
// session through the view. Each page adds its controls, its requests and
// its Apply (1271).
#pragma once

#include "framework/Framework.h"

#include "tessaly/pages/controls/SkinButton.h"

class CConfigView;

constexpr UINT IDC_PAGE_APPLY = 1271;
constexpr UINT IDC_PAGE_CANCEL = 1272;
constexpr UINT IDC_PAGE_OK = 1273;

class CSettingsPage : public CPropertyPage {
    DECLARE_DYNAMIC(CSettingsPage)
public:
    explicit CSettingsPage(UINT nIDTemplate);
    ~CSettingsPage() override;

    CConfigView* GetConfigView() const { return m_pConfigView; }

    // Where the page's buttons sit, in the page's client pixels.
    static constexpr int kButtonTop = 495;
    static constexpr int kButtonWidth = 70;
    static constexpr int kButtonHeight = 25;

protected:
    // Subclasses OK, Apply and Cancel into skin buttons, puts them in their
    // places and hides OK; a page calls it first in its own OnInitDialog.
    BOOL OnInitDialog() override;

    afx_msg void OnPageOk();
    afx_msg void OnPageCancel();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CConfigView* m_pConfigView = nullptr;
    CSkinButton m_okBtn;
    CSkinButton m_applyBtn;
    CSkinButton m_cancelBtn;
};
