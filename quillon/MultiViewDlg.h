// The live program's picture area: sixteen channel windows in layouts of
// 1, 4, 9, 13 or 16, a current window where the next chosen channel goes,
// a zoomed window, swaps by dragging, and the recorder table whose rows
// the windows show.
#pragma once

#include "framework/Framework.h"

#include "quillon/ChannelViewDlg.h"
#include "quillon/GroupFile.h"
#include "quillon/LiveLayout.h"
#include "quillon/RecorderTable.h"

#include <array>
#include <memory>
#include <vector>

class CDlgExplore;

constexpr UINT IDD_MULTI_VIEW = 131;

constexpr UINT WM_LIVE_SHOWEVENT = WM_USER + 204;  // wParam 0, 1 or 2; lParam a tagEVENTITEM (freed here with 2)
constexpr UINT WM_LIVE_LOGENDED = WM_USER + 406;   // wParam the row whose log stream ended
constexpr UINT WM_LIVE_TEXTENDED = WM_USER + 211;  // wParam the row whose text stream ended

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
    // The group's channels in their windows; the windows keep the group's
    // bytes, so a swap writes the new window numbers back.
    void ShowGroup(tagGroupRecord& group);
    // The table's key of a group member's recorder.
    static tagDVrInfo MemberKey(const tagGroupMember& member);
    // The shown group's record moved within the group table (an earlier
    // group was deleted): the windows follow it to its new place.
    void MoveGroupBytes(const tagGroupRecord& from, tagGroupRecord& to);
    // The recorder sequence: from the first online recorder (restart) or
    // on from where the last step ended, one recorder's channels a step.
    void SequenceStep(bool restart);
    // The enabled channels of a row (a dial-up recorder's first only).
    std::vector<int> EnabledChannels(int row, bool dialupFirstOnly);
    afx_msg LRESULT OnShowEventChannel(WPARAM mode, LPARAM event);
    // Every window of the row on an enabled channel closes; mode 0 shows
    // "Connection failed." in them; mode >= 0 also stops the recorder's
    // streams and marks it offline.
    void OnConnectionFailed(int row, int mode);
    bool IsRecorderShown(const tagDVrInfo& record);
    // Tells the site tree that every channel of the row that a connected
    // window shows is on.
    void SetChannelsOn(int row);
    int CloseRecorderWindows(const tagDVrInfo& record);

    // An audio or log block of a recorder goes into the archive recording
    // of every window that shows the recorder (channel 0) or that channel.
    void AppendToRecordings(int row, int channel, const tagETCFRAME& frame);
    // Timer 20000: log and text streams that are missing start again.
    void OnStreamTimer();
    void StartTextStream(int row);
    void DeleteLogStream(int row);
    void DeleteTextStream(int row);

    // IRecorderTableHost.
    bool HasWindow() const override { return m_hWnd != nullptr; }
    void OnRecorderAdded(int row) override;
    void OnLogFlagChanged(int row, bool on) override;
    void OnTextFlagChanged(int row, bool on) override;
    void OnAudioChanged(int row, bool added) override;
    void OnAudioRemoved(int row, int count) override;
    void StopRecorderStreams(int row) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;
    void DrawGrid(bool lit);
    void DrawFocus(bool lit);
    void SetCurrent(int n);
    void TellSiteTree(int row, int channel, bool on);
    void SelectLayout(int layout);

    afx_msg LRESULT OnSelectWindow(WPARAM n, LPARAM);
    afx_msg LRESULT OnZoomWindow(WPARAM n, LPARAM);
    afx_msg LRESULT OnDropWindow(WPARAM target, LPARAM);
    afx_msg LRESULT OnWindowStatus(WPARAM status, LPARAM window);
    afx_msg LRESULT OnLogStreamEnded(WPARAM row, LPARAM);
    afx_msg LRESULT OnTextStreamEnded(WPARAM row, LPARAM);
    afx_msg void OnTimer(UINT_PTR id);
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
    int m_nSequenceRow = 0;
    int m_nSequenceChannel = 0;
    int m_nSequenceLastRow = -1;
    CRect m_focus;
};
