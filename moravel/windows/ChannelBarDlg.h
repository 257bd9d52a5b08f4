// The channel bar: "All" and "CH1" to "CH4" choose whether the video panes
// show every channel or one enlarged; the bar forwards the press to the
// panes and shows the current choice by its buttons' images.
#pragma once

#include "framework/Framework.h"

#include <functional>

class CChannelBarDlg : public CDialog {
public:
    static constexpr int kAll = 5;
    static constexpr int kAllPanes = 0xFF;

    CChannelBarDlg();
    ~CChannelBarDlg() override;

    BOOL Create(CWnd* parent);

    void SetSelection(int n);
    void Enable(bool on);
    void OnChannels(int count);
    // Where a press sends its zoom (pane index, or 0xFF for all); the main
    // window gives the panes' zoom here. Without one a press only marks.
    void SetZoomHandler(std::function<void(int)> handler) { zoom = std::move(handler); }

    int Selection() const { return selection; }
    // The normal image button n (1..4 a channel, 5 All) shows now.
    UINT ShownImage(int n) const { return n >= 1 && n <= kAll ? shownImages[n - 1] : 0; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);

    void Layout();
    void Press(int n);
    void ShowButton(int n, bool highlighted);
    CBitmapButton* Button(int n);

    CBitmapButton ch4Button;
    CBitmapButton ch3Button;
    CBitmapButton ch2Button;
    CBitmapButton ch1Button;
    CBitmapButton allButton;
    bool initialised = false;
    BYTE selection = 0;
    UINT shownImages[kAll] = {};
    std::function<void(int)> zoom;

    DECLARE_MESSAGE_MAP()
};
