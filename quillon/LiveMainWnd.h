// The live program's main panel: the one child window that fills its
// frame. It draws the skin, places the program's windows, and enters and
// leaves the maximised and full-screen displays. Its panels come in as
// they are built.
#pragma once

#include "framework/Framework.h"

#include "moravel/windows/ChannelNameStore.h"
#include "moravel/windows/FrameContent.h"
#include "moravel/windows/SkinLabel.h"
#include "moravel/windows/SiteInfo.h"
#include "quillon/GroupStore.h"
#include "orbisk/ItemInfo.h"
#include "quillon/LiveLayout.h"
#include "quillon/StatusPoll.h"

#include <memory>
#include <set>
#include <string>

class CAudioPanelDlg;
class CDlgExplore;
class CEventPanelDlg;
class CGroupEditDlg;
class CGroupTree;
class CMultiViewDlg;
class CRelayPanelDlg;
class CViewModeDlg;

// Commands of the panel's skin buttons.
constexpr UINT IDC_LIVE_ABOUT = 1000;
constexpr UINT IDC_LIVE_MINIMIZE = 1001;
constexpr UINT IDC_LIVE_MAXIMIZE = 1002;
constexpr UINT IDC_LIVE_CLOSE = 1003;
constexpr UINT IDC_LIVE_ADD = 1025;
constexpr UINT IDC_LIVE_DELETE = 1026;
constexpr UINT IDC_LIVE_EDIT = 1027;
constexpr UINT IDC_LIVE_REFRESH = 1028;
constexpr UINT IDC_LIVE_OPTIONS = 1029;
constexpr UINT IDC_LIVE_LAYOUT1 = 1030;  // to 1034: layouts 1, 4, 9, 13, 16
constexpr UINT IDC_LIVE_FULLSCREEN = 1035;
constexpr int kLiveButtons = 15;
constexpr int kLiveTipButtons = 9;  // the buttons that carry a tip

// "OPEN_MONITOR" with its zero: what a second start sends the running copy.
constexpr char kOpenMonitorText[] = "OPEN_MONITOR";
constexpr DWORD kOpenMonitorSize = sizeof(kOpenMonitorText);  // 13

class CLiveMainWnd : public CWnd, public CFrameContent {
public:
    CLiveMainWnd();
    ~CLiveMainWnd() override;

    BOOL CreateContent(CFrameWnd* frame) override;
    CWnd* ContentWnd() override { return this; }
    void OnFrameCopyData(CWnd* sender, const COPYDATASTRUCT* data) override;
    bool IsFullScreen() const override;

    // A recorder's description changed in another program: the site tree
    // and the table follow, and the recorder is asked again.
    void ApplySiteChange(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo);
    // Hands a recorder (null: none), a channel and the event time to the
    // playback program, starting it when it does not run, and minimises
    // this one. The launch text, which holds the live password, goes only
    // by WM_COPYDATA to the playback program's window.
    LRESULT OpenPlayback(WPARAM channel, LPARAM record);
    // How long a started playback program is given to show its window.
    DWORD m_nPlaybackWaitMs = 20000;

    // Enters or leaves full-screen display (Alt+Enter, Esc, button 1035).
    void Fullscreen();
    // Maximises the frame or restores it (button 1002, double click on top).
    void Maximize();
    bool IsMaximized() const { return m_bMaximized; }

    // The view takes layout n (when apply is set) and the button of n shows
    // its pressed picture as its normal one.
    void SetLayout(int n, bool apply);
    void EnableLayoutButtons(bool on);
    // The kind of the site-tree node last clicked: kind 2 disables Edit,
    // kind 3 Delete and Edit (3 at creation, until a node is clicked).
    void SetNodeKind(int kind);
    int GetNodeKind() const { return m_nNodeKind; }
    CBitmapButton& Button(UINT id) { return m_buttons[ButtonIndex(id)]; }
    CSkinLabel& Clock() { return m_clock; }
    // "YYYY.MM.DD  Www.  hh:mm:ss" for a local time.
    CString ClockText(const SYSTEMTIME& t) const;

    // The modal About box (button 1000 and the framework's About command).
    void About();

    // The tips of the nine buttons; the mode change rewrites those of Add,
    // Delete and Edit.
    CToolTipCtrl& ToolTip() { return m_toolTip; }
    // The camera groups, loaded, checked against the site file and purged
    // at creation.
    CGroupStore& Groups() { return m_groups; }

    // The one dial-up line this program holds: the row of its recorder (-1
    // none) and the phone-book entry it dialled (32 characters, not always
    // ended). At shutdown and when its recorder leaves the site the operator
    // is asked whether to hang it up; only that line goes.
    int m_nDialUpRow = -1;
    char m_szDialUpPhone[32] = {};

    // The view-mode panel's mode list changed: recorders or camera groups.
    void ChangeMode();
    // Starts or stops the timed sequence (the view-mode panel's button).
    void ToggleSequence();
    // One dwell of the sequence is over (timer 290).
    void SequenceTick();
    int GetMode() const { return m_nMode; }
    bool IsSequenceRunning() const { return m_bSequence; }
    int GetDwell() const { return m_nDwell; }
    int CurrentGroup() const { return m_nCurrentGroup; }
    CGroupTree* GroupTree() { return m_pGroupTree; }

    const tagLivePanelRects& Rects() const { return m_rects; }
    CMultiViewDlg* View() { return m_pView; }
    CDlgExplore* SiteTree() { return m_pSiteTree; }
    CViewModeDlg* ViewModePanel() { return m_pViewMode; }
    CEventPanelDlg* EventPanel() { return m_pEventPanel; }
    CAudioPanelDlg* AudioPanel() { return m_pAudioPanel; }
    CRelayPanelDlg* RelayPanel() { return m_pRelayPanel; }

    // Asks every recorder under the operator's root, each on a thread of
    // its own (timer 289 and Refresh).
    void StartPoll();
    // The result of a poll: merged into the table, shown in the site tree,
    // and the first online recorder shown at start-up.
    LRESULT OnPollResult(WPARAM fromThread, LPARAM result);
    // What a poll does first on the panel: with at most one recorder in the
    // table, the view-mode panel's sequence button is enabled. Every poll
    // calls it on this thread before PollRecorder (poll threads touch no
    // window).
    void EnableSequenceForPoll();
    int m_nPollPeriod = 600000;
    bool m_bAutoShow = true;
    CChannelNameStore& ChannelNames() { return m_channelNames; }

    // Recorder commands (Add, Delete, Edit, Refresh) and what the site tree
    // reports. LoginRecorder asks for credentials until the recorder takes
    // them or the operator cancels.
    bool LoginRecorder(CItemInfo* item, int mode);
    bool FindMyRecorder(CItemInfo* item);
    bool RenameRecorder(const char* oldName, const char* newName);
    // Before a group is shown: every recorder of the group that the table
    // holds and that is not online is logged in to (the login form). The
    // result is always true.
    bool PrepareGroup(int index);
    // Opens the dial-up line of a dial-up recorder given a row; false when
    // the operator cancelled (the program then holds no line).
    bool SelectDialupLine(tagDVrInfo& record, int row);
    // A synchronous poll of one recorder of the site tree (a recorder just
    // added); the result follows as WM_POLL_RESULT.
    void PollOneRecorder(CItemInfo* item);
    CItemInfo m_selectedItem;
    CItemInfo m_currentItem;

    // What reached the panel (read by tests until the handlers behind them
    // are built).
    int m_nOpenMonitorRequests = 0;
    int m_nSiteChanges = 0;

protected:
    // The shutdown's question about the dial-up line, and the hang-up (tests
    // replace the second).
    virtual bool AskClosePstn();
    virtual void HangUpDialUp();
    // The modal steps of the commands; tests answer them.
    virtual bool RunDvrEntry(tagDVrInfo& record, int mode);
    // The dial-out dialog; dialled tells whether a new line was dialled.
    virtual bool RunDialOut(const char* user, const char* password, const char* phone, bool& dialled);
    virtual int ShowMessage(UINT id, UINT type);
    // The group editor, modal; true on OK (the group table was changed).
    virtual bool RunGroupEditor(CGroupEditDlg& dialog);

    // Group mode of Add, Edit and Delete, also the group tree's shortcut
    // menu (WM_GROUP_COMMAND).
    void AddGroup();
    void EditGroup();
    void DeleteGroup();
    afx_msg LRESULT OnGroupCommand(WPARAM command, LPARAM);
    // The name of group `index` (empty outside the table).
    CString GroupNameAt(int index) const;
    // The group tree's selected group, 1-based; 0 none.
    int SelectedGroupPosition() const;
    // The current group is shown marked in the group tree.
    void MarkCurrentGroup();
    // Saves the groups; on failure says "Can't change the group.".
    bool SaveGroupsOrSay();

    afx_msg void OnAddCommand();
    afx_msg void OnDeleteCommand();
    afx_msg void OnEditCommand();
    afx_msg void OnRefreshCommand();
    afx_msg void OnOptionsCommand();
    afx_msg LRESULT OnTreeItemClick(WPARAM nodeRecord, LPARAM kind);
    afx_msg LRESULT OnInsertDvr(WPARAM, LPARAM);
    afx_msg LRESULT OnDvrAdded(WPARAM, LPARAM item);
    afx_msg LRESULT OnMoveItem(WPARAM into, LPARAM item);
    afx_msg LRESULT OnDeleteItem(WPARAM, LPARAM item);
    afx_msg LRESULT OnEditItem(WPARAM, LPARAM item);
    afx_msg LRESULT OnRenameDvr(WPARAM item, LPARAM);
    afx_msg LRESULT OnDialup(WPARAM, LPARAM);
    afx_msg LRESULT OnItemLogin(WPARAM, LPARAM);
    // The relay panel shows the relays of the table's row (a recorder
    // clicked or logged in to in the site tree).
    void ShowRelaysOf(int row);
    // Shows the row's recorder, asking an offline one to log in first.
    void ShowLoggingInFirst(int row, const tagDVrInfo& stored);
    // Sends the record's poll to the panel and waits; the record is the
    // caller's.
    int PollAndApply(const tagDVrInfo& record);
    // Copies the site tree's selection into the selected and current items.
    void TakeSelection(CItemInfo& selection);
    // Starts a poll parameter for a record with what the table holds of it.
    tagPollParam* MakePollParam(const tagDVrInfo& record);

    // Starts the playback program (no arguments); false when it cannot.
    virtual bool StartPlaybackProgram(const CString& path);
    // "InstallDir\Moravel.exe", or Moravel.exe beside this program.
    static CString PlaybackProgramPath();
    static int ButtonIndex(UINT id);
    void CreateButtons();
    void CreateToolTips();
    // End of start-up (timer 291): the drive count checks "RecordDriver",
    // the wait cursor ends and the mouse is released.
    void EndStartupWait();
    BOOL PreTranslateMessage(MSG* msg) override;
    void PlaceButtons();
    // What the sequence cycles through in the current mode.
    int CycleCount();
    void EnableRecorderCommands(bool on);
    // Add is off in group mode while the table of groups is full.
    bool CanAddNow() const;
    void UpdateAddButton();
    void ShowSequenceGroup(int index);
    afx_msg LRESULT OnGroupSelect(WPARAM flag, LPARAM n);
    afx_msg LRESULT OnShowEvent(WPARAM layout, LPARAM event);
    afx_msg void OnLayoutCommand(UINT id);
    void RecalcRects();
    void LayoutChildren();
    void ShowPanels(int show);

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnPollResultMessage(WPARAM fromThread, LPARAM result);
    // The start-up purge's verdict (lParam, deleted here): the groups lose
    // the entries of recorders the site file no longer has.
    afx_msg LRESULT OnGroupsJudged(WPARAM, LPARAM verdict);
    void PostNcDestroy() override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnAboutCommand();
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnMinimizeCommand();
    afx_msg void OnMaximizeCommand();
    afx_msg void OnCloseCommand();
    afx_msg void OnFullscreenCommand();

    tagLivePanelRects m_rects{};
    CChannelNameStore m_channelNames;
    bool m_bCreated = false;
    CBitmapButton m_buttons[kLiveButtons];
    CToolTipCtrl m_toolTip;
    CWnd* m_tipButtons[kLiveTipButtons] = {};
    CGroupStore m_groups;
    bool m_bStartupWait = false;  // the wait cursor of the start-up shows
    int m_nNodeKind = -1;
    int m_nMode = 0;  // 0 recorders, 1 camera groups
    bool m_bSequence = false;
    int m_nDwell = 0;
    int m_nCurrentGroup = -1;
    CString m_strGroupName;
    CGroupTree* m_pGroupTree = nullptr;
    CSkinLabel m_clock;
    CString m_weekdays[7];
    CDlgExplore* m_pSiteTree = nullptr;
    CMultiViewDlg* m_pView = nullptr;
    CViewModeDlg* m_pViewMode = nullptr;
    CEventPanelDlg* m_pEventPanel = nullptr;
    CAudioPanelDlg* m_pAudioPanel = nullptr;
    CRelayPanelDlg* m_pRelayPanel = nullptr;
    // Recorders with a poll under way: another poll of one waits for the
    // next round.
    std::set<std::string> m_polling;
    bool m_bMaximized = false;
    bool m_bDragging = false;
    CPoint m_dragPoint;

    DECLARE_MESSAGE_MAP()
};

constexpr UINT WM_GROUPS_JUDGED = WM_USER + 412;  // lParam a CGroupStore::tagPurgeVerdict the receiver deletes
constexpr UINT WM_OPEN_PLAYBACK = WM_USER + 202;  // wParam channel, lParam the table's record or null

// The time of the event last chosen in the event panel (0: none).
extern uint32_t g_nEventTime;

// The live program's dial-out form (dialog 134, progress line 1071).
struct tagDialOutLook;
extern const tagDialOutLook kLiveDialOutLook;

// The live program's one main panel; null outside its lifetime.
extern CLiveMainWnd* g_pMainPanel;
