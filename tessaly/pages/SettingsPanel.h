// CSettingsPanel: one tab's worth of a tabbed settings page: a modeless child
// dialog of the page that keeps Enter and Escape from closing it, paints in
// the page's colours and tells the page when the operator changed something.
#pragma once

#include "framework/Framework.h"

// Sent to the page by a panel whose controls the operator changed.
constexpr UINT WM_PANEL_MODIFIED = WM_USER + 113;

class CSettingsPanel : public CDialog {
public:
    explicit CSettingsPanel(UINT templateId);
    ~CSettingsPanel() override;

    UINT GetTemplateId() const { return m_nTemplate; }
    // Creates the panel on its template as a child of the page.
    BOOL CreatePanel(CWnd* page);

protected:
    void OnOK() override {}
    void OnCancel() override {}
    // The operator changed one of the panel's controls: the page's flag.
    void Modified();
    // Statics that show like read-only fields.
    virtual bool UsesEditColours(CWnd*) const { return false; }

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    UINT m_nTemplate;
};
