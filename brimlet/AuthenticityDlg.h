// The authenticity check of the archive playback program: a dialog with a
// local archive server and a playback client of its own on the open
// archive. It replays a chosen range of chosen channels as fast as the
// server sends and lists every video frame whose integrity tag does not
// check, untagged frames included. It runs on its own thread
// (CHDDManageCtrl); its client and server only post to it.
#pragma once

#include "framework/Framework.h"

#include "brimlet/ArchiveServer.h"
#include "brimlet/DVrPBNetCtrl.h"
#include "brimlet/PBNetCtrl.h"
#include "moravel/media/AuthenticityCheck.h"
#include "moravel/media/DvrTime.h"
#include "moravel/windows/ProgressBar.h"

#include <atomic>
#include <memory>

namespace brimlet {

class CHDDManageCtrl;

// What the check takes from the main view when it opens: copies, so that
// the check's thread never reads what the playback thread rewrites.
struct tagCheckSource {
    tagPBLoginInfo login = {};
    tagPBHddStatus range = {};                    // first and last recorded times, the archive's zone
    uint8_t channels[kChannelBytes] = {};        // the archive's video channels, 0xFF after the last
    uint8_t playedChannel = 0;
};

class CAuthenticityDlg : public CDialog {
public:
    enum class CheckEnd { None, Complete, Stopped, Stalled };
    static constexpr UINT_PTR kWatchdogTimer = 60;
    static constexpr UINT_PTR kRegionTimer = 2000;
    static constexpr UINT kRegionPollMs = 2000;
    static constexpr int kChannelBoxes = 4;
    static constexpr UINT WM_DESTROY_LATER = WM_APP + 20;

    explicit CAuthenticityDlg(const tagCheckSource& source, CWnd* parent = nullptr);
    ~CAuthenticityDlg() override;

    // Modeless, from template 134.
    BOOL Create(CWnd* parent = nullptr);

    // Silence before a running check gets a longer wait, and the longer
    // wait after which it ends as stalled.
    UINT m_nFirstWaitMs = 60000;
    UINT m_nSecondWaitMs = 120000;

    // The thread that runs the dialog, told when the window is gone.
    CHDDManageCtrl* m_pThread = nullptr;

    bool IsLoggedIn() const { return m_bLoggedIn; }
    bool IsRunning() const { return m_bRunning; }
    bool IsRegionValid() const { return m_bRegionValid; }
    CheckEnd LastEnd() const { return m_lastEnd; }
    int64_t From() const { return m_from; }
    int64_t To() const { return m_to; }
    int ChannelCount() const { return m_nChannelCount; }
    const uint8_t* ChannelBytes() const { return m_pChannelBytes.get(); }
    const tagPBCtrlParm& Request() const { return m_request; }
    CProgressBar& Progress() { return m_progress; }
    CListCtrl& List() { return m_list; }
    CArchiveServer* Server() { return m_pServer; }

    // The client's frame callback, on its worker thread: every block goes
    // to the dialog's window as WM_PB_DATA with the kind; a block that
    // cannot be posted is freed here.
    static void CALLBACK PostFrameToDialog(DWORD_PTR user, DWORD kind, void* block);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void PostNcDestroy() override;
    void OnOK() override {}

    // Every box the dialog shows, captioned with its title; the answer.
    virtual int ShowMessage(LPCSTR text, UINT type);
    int Ask(LPCSTR text, UINT type);
    // Destroys the window (and the object) from the message loop, once no
    // box of the dialog is open.
    void RequestDestroy();

    afx_msg void OnPickerChanged(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnStart();
    afx_msg void OnChannelBox(UINT id);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnData(WPARAM kind, LPARAM block);
    afx_msg LRESULT OnError(WPARAM status, LPARAM detail);
    afx_msg LRESULT OnLogin(WPARAM zone, LPARAM dst);
    afx_msg LRESULT OnRegionSize(WPARAM second, LPARAM first);
    afx_msg LRESULT OnPosition(WPARAM second, LPARAM position);
    afx_msg LRESULT OnDestroyLater(WPARAM, LPARAM);

    bool OpenConnection();
    void ReqRegionSize();
    void PlayCtrl();
    void StartCheck();
    void StopCheck();
    void Disconnect();
    // True when the check has come to its end.
    bool CheckFrame(const tagVIDEOFRAME& frame);
    void ListFailure(const tagVIDEOFRAME& frame);
    void ShowProgress(double t);
    void SetProgressText(LPCSTR text);

    tagCheckClock Clock() const;
    int64_t ReadPicker(int id) const;
    void WritePicker(int id, int64_t value);
    void WriteRangePickers(bool from, bool to);

    tagCheckSource m_source;
    UserInfoParm m_credentials = {};
    CString m_strCaption;
    int m_nPcStandardOffset = 0;
    std::atomic<HWND> m_hTarget{nullptr};

    CListCtrl m_list;
    CProgressBar m_progress;
    int m_nChannelCheck[kChannelBoxes] = {};

    CDVrPBNetCtrl* m_pClient = nullptr;
    CArchiveServer* m_pServer = nullptr;
    bool m_bConnectIssued = false;
    bool m_bLoggedIn = false;
    bool m_bRegionValid = false;
    bool m_bRunning = false;      // a check is under way
    bool m_bIncomplete = false;   // the running check has not come to its end
    bool m_bStalled = false;
    bool m_bSettingPickers = false;
    int m_nOpenBoxes = 0;
    bool m_bDestroyPending = false;
    CheckEnd m_lastEnd = CheckEnd::None;

    int64_t m_from = 0;
    int64_t m_to = 0;
    int64_t m_askedFrom = -1;
    int64_t m_askedTo = -1;
    tagPBCtrlParm m_request = {};
    std::unique_ptr<uint8_t[]> m_pChannelBytes;  // exactly as many bytes as channels are checked
    int m_nChannelCount = 0;
    int m_nRows = 0;               // rows of the running check
    CCheckProgress m_shown;
    CCheckWatchdog m_watchdog;

    DECLARE_MESSAGE_MAP()
};

}  // namespace brimlet
