// CCameraPanel: what the Camera page's two panels share: a modeless child
// dialog of the page that keeps Enter and Escape from closing it, paints
// in the page's colours, and tells the page of every change.
#pragma once

#include "framework/Framework.h"

class CPage5ChannelDVR;

class CCameraPanel : public CDialog {
public:
    CCameraPanel(UINT templateId, CPage5ChannelDVR* page);
    ~CCameraPanel() override;

    // Creates the panel on its template as a child of the page.
    BOOL CreatePanel(CWnd* parent);

protected:
    void OnOK() override {}
    void OnCancel() override {}
    // The current camera changed.
    void Modified();
    // Statics that show like read-only fields.
    virtual bool UsesEditColours(CWnd*) const { return false; }

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CPage5ChannelDVR* m_pPage;

private:
    UINT m_nTemplate;
};
