// What the export and the authenticity check dialogs share: a dialog on the
// job's own thread with a playback connection of its own (to the recorder,
// or to a local archive server of its own on the open archive file), the
// range pickers shown in the recorder's local time, the boxes captioned
// with the dialog's title, and the client's error reports.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/ArchiveServer.h"
#include "moravel/media/AuthenticityCheck.h"
#include "moravel/media/HDDManageCtrl.h"
#include "solvik/DVrPBNetCtrl.h"
#include "solvik/FrameBlock.h"

#include <cstdint>

// A video frame's header, without its data: of a frame or of a batch entry.
struct tagJobFrameHeader {
    SOLVIK_VIDEO_HEADER_FIELDS
};
static_assert(sizeof(tagJobFrameHeader) == kVideoFrameHeaderSize, "the video header's 84 bytes");

class CJobDlg : public CDialog {
public:
    static constexpr int kFromDate = 1057;
    static constexpr int kFromTime = 1058;
    static constexpr int kToDate = 1059;
    static constexpr int kToTime = 1060;
    static constexpr int kFirstChannelBox = 1063;
    static constexpr int kProgressId = 1076;
    static constexpr int kStartId = 1077;
    static constexpr UINT WM_DESTROY_LATER = WM_APP + 21;
    static constexpr UINT_PTR kWatchdogTimer = 60;
    static constexpr UINT_PTR kRegionTimer = 2000;
    static constexpr UINT kRegionPollMs = 2000;

    CJobDlg(UINT templateId, UINT iconId, const tagJobSource& source, CHDDManageCtrl* thread);
    ~CJobDlg() override;

    // Modeless from the template, without a parent.
    BOOL Create();

    // Silence of a running job that lengthens the wait, and the longer
    // silence after which the job ends as stalled.
    UINT m_nFirstWaitMs = 60000;
    UINT m_nSecondWaitMs = 120000;

    bool IsLoggedIn() const { return m_bLoggedIn; }
    int32_t From() const { return m_from; }
    int32_t To() const { return m_to; }
    CArchiveServer* Server() { return localServer; }

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    void OnOK() override {}

    // Every box the dialog shows, captioned with its title; the answer.
    virtual int ShowMessage(LPCSTR text, UINT type);
    int Ask(UINT textId, UINT type);
    int Ask(LPCSTR text, UINT type);
    // Destroys the window (and the object) from the message loop, once no
    // box of the dialog is open.
    void RequestDestroy();
    // The client's failure as the text to show (0: none to show).
    static UINT ErrorText(WPARAM status, LPARAM detail);

    // Starts the own server for an archive file and logs the client in;
    // the frames go to this window.
    void Connect();
    // The range was changed by the operator (after it was clamped).
    virtual void OnRangeChanged() {}
    // While true the pickers do not change the range.
    virtual bool RangeFrozen() const { return false; }

    // The range's size is asked again whenever the range changed, every
    // two seconds (the answer starts the next wait).
    void ReqRegionSize();
    void StartRegionWait() { SetTimer(kRegionTimer, kRegionPollMs, nullptr); }
    // The silence watch of a running job: started, fed by every block, and
    // stopped.
    void StartWatch();
    void StopWatch() { KillTimer(kWatchdogTimer); }
    void OnBlock() { m_watchdog.OnBlock(); }
    // The job's timers; true when the watch found the job stalled.
    bool OnJobTimer(UINT_PTR id);

    tagCheckClock Clock() const;
    int64_t ReadPicker(int id) const;
    void WritePicker(int id, int64_t value);
    void WriteRangePickers(bool from, bool to);

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPickerChanged(UINT id, NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnDestroyLater(WPARAM, LPARAM);
    afx_msg void OnDestroy();

    tagJobSource m_source;
    CHDDManageCtrl* m_pThread;
    UINT m_nTemplate;
    UINT m_nIcon;
    HICON m_hIcon = nullptr;
    UserInfoParm m_credentials = {};
    CString m_strCaption;
    int m_nPcStandardOffset = 0;
    CDVrPBNetCtrl* m_pClient = nullptr;
    CArchiveServer* localServer = nullptr;
    bool connectIssued = false;
    bool m_bLoggedIn = false;
    bool m_bSettingPickers = false;
    int m_nOpenBoxes = 0;
    bool m_bDestroyPending = false;
    int32_t m_from = 0;
    int32_t m_to = 0;
    int32_t askedFrom = -1;
    int32_t askedTo = -1;
    CCheckWatchdog m_watchdog;

    DECLARE_MESSAGE_MAP()
};

CString LoadJobText(UINT id);
