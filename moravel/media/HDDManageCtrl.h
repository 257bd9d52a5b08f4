// The thread of an archive export or an authenticity check: a
// user-interface thread of its own that shows the job's dialog as its main
// window, so that a long job never holds up the playback windows. It ends
// when the dialog is destroyed or when the tool bar sends it a quit
// message (logout).
#pragma once

#include "framework/Framework.h"

#include "moravel/media/DvrTime.h"
#include "solvik/DVrNetClient.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

constexpr int kJobChannels = 4;
constexpr int kJobVideoChannels = 16;
constexpr int kJobNameSize = 24;

// What a job reads of the main window, copied on the main window's thread
// when the job is started: the job's thread never reads what the playback
// thread rewrites.
struct tagJobSource {
    tagPBLoginInfo login = {};
    tagDvrStatus status = {};                          // recorded range and zone
    int32_t from = 0;                                  // the view, inside the recorded range
    int32_t to = 0;
    int channelFlags[kJobChannels] = {};               // 1: channel i + 1 is shown
    uint8_t videoChannels[kJobVideoChannels] = {};     // the recorder's video channels, 0 after the last
    char channelNames[kJobVideoChannels][kJobNameSize] = {};
    bool hasNames = false;
};

// The range of a job: the view [viewStart, viewEnd] kept inside the
// recorded range of `status`; the flags of the shown channels.
void SetJobRange(tagJobSource& source, int32_t viewStart, int32_t viewEnd);
void SetJobChannels(tagJobSource& source, int count, const uint8_t* channels);
// The name of a channel (1..16) for a list, or "CH%d" when it has none.
CString JobChannelName(const tagJobSource& source, int channel);

// What the tool bar and the job's thread share. Either side may end first,
// so neither holds a pointer to the other.
struct tagJobLink {
    std::mutex lock;
    HWND checkDialog = nullptr;    // the check's window while it exists
    HWND archiveDialog = nullptr;  // the export's window while it exists
    DWORD threadId = 0;
    bool ended = false;            // the thread object is gone
};

class CHDDManageCtrl : public CWinThread {
    DECLARE_DYNAMIC(CHDDManageCtrl)
public:
    enum { kCheck = 0, kExport = 1 };

    // Created suspended; the creator resumes it.
    CHDDManageCtrl(const tagJobSource& source, std::shared_ptr<tagJobLink> link, int jobMode);
    ~CHDDManageCtrl() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // On the thread: the job's dialog window is gone.
    void OnDialogGone(CWnd* dialog);
    int Mode() const { return mode; }

protected:
    // The job's dialog, created modeless without a parent; null when it
    // cannot be made.
    virtual CDialog* MakeDialog();
    // The dialog of the job while it exists.
    CDialog* JobDialog() const { return mode == kCheck ? checkDlg : archiveDlg; }

    tagJobSource m_source;
    std::shared_ptr<tagJobLink> m_link;
    int mode;
    CDialog* checkDlg = nullptr;    // the check's dialog while it exists
    CDialog* archiveDlg = nullptr;  // the export's dialog while it exists
};

// The running job's thread, or null.
extern std::atomic<CHDDManageCtrl*> g_pJobThread;

// The frame callback of the job dialogs' clients, on the client's worker
// thread: every block goes into the dialog's frame queue given as user
// value (a CJobFrameQueue), with the kind as a signed 16-bit value, waiting
// there while the queue is full. The dialog takes the blocks out on its
// timer: posting each one to its window would let a fast connection flood
// the window's queue, where the operator's input waits behind every posted
// message, and leave the blocks still queued when the window goes.
void CALLBACK PostFrameToDialog(DWORD_PTR user, DWORD kind, void* block);
// Frees a block of that kind (a GOP batch with every entry's data).
void FreeJobBlock(int kind, void* block);
