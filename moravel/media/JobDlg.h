// What the export and the authenticity check dialogs share: a dialog on the
// job's own thread with a playback connection of its own (to the recorder,
// or to a local archive server of its own on the open archive file), the
// range pickers shown in the recorder's local time, the play request of
// the chosen range and channels, the boxes captioned with the dialog's
// title, and the client's error reports. Which client and server connect,
// and the ids of the controls, are the dialog's form: the archive player's
// check is the same dialog on its own template and connection.
#pragma once

#include "framework/Framework.h"

#include "moravel/media/ArchiveServer.h"
#include "moravel/media/AuthenticityCheck.h"
#include "moravel/media/HDDManageCtrl.h"
#include "moravel/media/JobClient.h"
#include "moravel/media/JobFrameQueue.h"
#include "solvik/FrameBlock.h"

#include <cstdint>

// A video frame's header, without its data: of a frame or of a batch entry.
struct tagJobFrameHeader {
    SOLVIK_VIDEO_HEADER_FIELDS
};
static_assert(sizeof(tagJobFrameHeader) == kVideoFrameHeaderSize, "the video header's 84 bytes");

constexpr int kJobChannelBoxes = 4;

// The template of a job dialog, the controls every job dialog has, and the
// connection it opens.
struct tagJobForm {
    UINT templateId;
    UINT iconId;            // 0: the template's own
    int fromDate;           // the range pickers: a date and a time picker per end
    int fromTime;
    int toDate;
    int toTime;
    int firstChannelBox;    // kJobChannelBoxes boxes, channels 1 to 4
    int progressId;
    int startId;
    const tagJobConnection* connection;
};

class CJobDlg : public CDialog {
public:
    // The playback program's controls.
    static constexpr int kFromDate = 1057;
    static constexpr int kFromTime = 1058;
    static constexpr int kToDate = 1059;
    static constexpr int kToTime = 1060;
    static constexpr int kFirstChannelBox = 1063;
    static constexpr int kProgressId = 1076;
    static constexpr int kStartId = 1077;
    static constexpr UINT WM_DESTROY_LATER = WM_APP + 21;
    static constexpr UINT WM_SETTLE_RANGE = WM_APP + 22;
    static constexpr UINT_PTR kWatchdogTimer = 60;
    static constexpr UINT_PTR kRegionTimer = 2000;
    static constexpr UINT kRegionPollMs = 2000;
    // The client's blocks are taken on this timer, for at most
    // kBlockSliceMs at a time: between two slices the window handles the
    // operator's input and repaints.
    static constexpr UINT_PTR kBlockTimer = 3000;
    static constexpr UINT kBlockPollMs = 10;
    static constexpr DWORD kBlockSliceMs = 50;

    // The playback program's form of a job dialog on a template.
    static tagJobForm PlaybackForm(UINT templateId, UINT iconId);

    CJobDlg(const tagJobForm& form, const tagJobSource& source, CHDDManageCtrl* thread);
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
    const tagPBCtrlParm& Request() const { return request; }
    int ChannelCount() const { return static_cast<int>(request.channelCount); }
    const uint8_t* ChannelBytes() const { return channelBytes; }
    // Blocks delivered by the client and not yet handled.
    size_t BlocksWaiting() const { return m_frames.Waiting(); }

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    void OnOK() override {}
    // Texts the dialog sets itself, before its title is taken as the
    // caption of its boxes.
    virtual void InitTexts() {}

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
    // the frames go to this window's frame queue.
    void Connect();
    // Ends the client (and its worker, which may wait for room in the frame
    // queue: the queue is closed first).
    void DeleteClient();

    // One block the client delivered (the dialog frees it).
    virtual void HandleBlock(int kind, void* block) = 0;
    // While the job runs, a slice waits for the next block until its time
    // is up: the blocks come faster than the timer ticks.
    virtual bool JobRunning() const = 0;
    // Around the blocks of one slice: a dialog may defer its redrawing.
    virtual void BeginBlocks() {}
    virtual void EndBlocks() {}
    // Handles the waiting blocks for at most `sliceMs`.
    void TakeBlocks(DWORD sliceMs);
    // Handles the blocks the client delivered before the message now being
    // handled (an end of the data, a position): the client posts its
    // messages after the blocks that came before them.
    void TakeEarlierBlocks();
    // Frees the waiting blocks: the job has ended.
    void DropBlocks() { m_frames.Drop(); }
    // WM_PB_DATA: a block handed over as a message.
    afx_msg LRESULT OnData(WPARAM kind, LPARAM block);
    // The range was changed by the operator (after it was clamped).
    virtual void OnRangeChanged() {}
    // While true the pickers do not change the range.
    virtual bool RangeFrozen() const { return false; }

    // The request of the range: played forwards unpaced from `from` to `to`
    // with every flag, for the channels whose box is set (in ascending
    // order, 0xFF after the last); the number of channels.
    int SetRangeRequest(const int checked[kJobChannelBoxes]);
    // Sends the request through the client.
    void PlayCtrl();
    // Tells a logged-in connection to stop at the current picture.
    void StopPlay();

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
    // The value a picker holds, kept in its member.
    void KeepPickerValue(int id, int64_t value);
    void WriteRangePickers(bool from, bool to);
    // The range the pickers ask for, clamped to the recorded range, taken
    // as the job's range.
    tagCheckRangeUpdate TakeRange();
    // Takes the range and shows it in the pickers where it differs from
    // what they hold.
    void SettleRangePickers();

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnPickerChanged(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnPickerLeft(UINT id, NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnSettleRange(WPARAM, LPARAM);
    afx_msg LRESULT OnDestroyLater(WPARAM, LPARAM);
    afx_msg void OnDestroy();

    tagJobForm m_form;
    tagJobSource m_source;
    CHDDManageCtrl* m_pThread;
    HICON m_hIcon = nullptr;
    UserInfoParm m_credentials = {};
    CString m_strCaption;
    int m_nPcStandardOffset = 0;
    IJobClient* m_pClient = nullptr;
    CArchiveServer* localServer = nullptr;
    CButton startButton;
    CDateTimeCtrl fromTimePicker;
    CDateTimeCtrl toTimePicker;
    // What the pickers hold, as PC-local times; each date picker and its
    // time picker hold the same value.
    int64_t fromDate = 0;
    int64_t fromTime = 0;
    int64_t toDate = 0;
    int64_t toTime = 0;
    bool connectIssued = false;
    bool m_bLoggedIn = false;
    bool m_bSettingPickers = false;
    int m_nOpenBoxes = 0;
    bool m_bDestroyPending = false;
    int32_t m_from = 0;
    int32_t m_to = 0;
    int32_t askedFrom = -1;
    int32_t askedTo = -1;
    tagPBCtrlParm request = {};
    uint8_t channelBytes[kJobChannelBoxes] = {0xFF, 0xFF, 0xFF, 0xFF};
    CCheckWatchdog m_watchdog;
    CJobFrameQueue m_frames{FreeJobBlock};
    int m_nBlockDepth = 0;  // slices of blocks being handled (a box inside one lets the next in)

    DECLARE_MESSAGE_MAP()
};

CString LoadJobText(UINT id);
