// The live program's picture area: sixteen channel windows in layouts of
// 1, 4, 9, 13 or 16, a current window where the next chosen channel goes,
// a zoomed window, swaps by dragging, and the recorder table whose rows
// the windows show.
#pragma once

#include "framework/Framework.h"

#include "quillon/ChannelViewDlg.h"
#include "quillon/LiveLayout.h"
#include "quillon/RecorderTable.h"

#include <array>
#include <memory>

class CDlgExplore;

constexpr UINT IDD_MULTI_VIEW = 131;

class CMultiViewDlg : public CDialog, public IRecorderTableHost {
public:
    CMultiViewDlg(CDlgExplore* siteTree, int capacity);
    ~CMultiViewDlg() override;

    BOOL CreateView(CWnd* parent);
    CRecorderTable& Table() { return m_table; }
    CChannelViewDlg* Window(int n) { return n >= 0 && n < kChannelWindows ? m_windows[n].get() : nullptr; }
    int GetLayout() const { return m_nLayout; }
    int GetCurrent() const { return m_nCurrent; }
    int GetZoomed() const { return m_nZoomed; }

    void SetLayout(int layout);
    void LayoutWindows(int layout);
    void ShowWindows(int count, bool show);
    void SetFullScreen(bool on);
    void RefreshWindows();
    void ClearWindows();
    void AssignChannel(int row, int channel);
    void CloseChannel(int row, int channel);
    int CloseWindow(int n);
    void CloseAllWindows();
    void ShowRecorder(int row);
    void SelectNextFreeWindow();
    void SwapWindows(int a, int b);
    // Every window of the row on an enabled channel closes; mode 0 shows
    // "Connection failed." in them; mode >= 0 also stops the recorder's
    // streams and marks it offline.
    void OnConnectionFailed(int row, int mode);
    bool IsRecorderShown(const tagDVrInfo& record);
    // Tells the site tree that every channel of the row that a connected
    // window shows is on.
    void SetChannelsOn(int row);
    int CloseRecorderWindows(const tagDVrInfo& record);

    // IRecorderTableHost.
    bool HasWindow() const override { return m_hWnd != nullptr; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;
    void DrawGrid(bool lit);
    void DrawFocus(bool lit);
    void SetCurrent(int n);
    void TellSiteTree(int row, int channel, bool on);

    afx_msg LRESULT OnSelectWindow(WPARAM n, LPARAM);
    afx_msg LRESULT OnZoomWindow(WPARAM n, LPARAM);
    afx_msg LRESULT OnDropWindow(WPARAM target, LPARAM);
    afx_msg LRESULT OnWindowStatus(WPARAM status, LPARAM window);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    CDlgExplore* m_pSiteTree;
    CRecorderTable m_table;
    std::array<std::unique_ptr<CChannelViewDlg>, kChannelWindows> m_windows;
    int m_nLayout = 4;
    int m_nCurrent = 0;
    int m_nZoomed = -1;
    bool m_bFullScreen = false;
    CRect m_focus;
};
