// CPlaybackPanelDlg: a panel of the playback program's main window, a
// modeless child dialog on the panel colour. Enter and Esc never close it:
// OK and Cancel do nothing. Its static texts are white on the panel colour.
#pragma once

#include "framework/Framework.h"

class CPlaybackPanelDlg : public CDialog {
public:
    static constexpr COLORREF kPanelColour = RGB(0x4F, 0x75, 0xDE);

    explicit CPlaybackPanelDlg(UINT templateId) : m_nTemplate(templateId) {}

    // Creates the panel on its template as a child (or, for a panel that
    // stands on its own, an owned window) of parent; hidden until shown.
    BOOL CreatePanel(CWnd* parent) { return Create(m_nTemplate, parent); }
    UINT TemplateId() const { return m_nTemplate; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type);
    DECLARE_MESSAGE_MAP()

    UINT m_nTemplate;
    CBrush m_brush;
};
