/*
 * Runs one job, a check or an export, on its own user-interface thread, and helps prepare the
 * job's range, channel flags and channel names. The creator resumes the thread, InitInstance makes
 * the dialog and publishes its window in the shared link, and the dialog's end comes back through
 * OnDialogGone. The link's fields are written under its lock. Blocks from the client's worker go
 * through PostFrameToDialog into the dialog's queue.
 */
#include "framework/Framework.h"

#include "moravel/media/HDDManageCtrl.h"

#include "moravel/media/ArchiveDlg.h"
#include "moravel/media/AuthenticityDlg.h"
#include "moravel/media/JobFrameQueue.h"
#include "solvik/FrameBlock.h"

#include <algorithm>
#include <cstring>

std::atomic<CHDDManageCtrl*> g_pJobThread{nullptr};

IMPLEMENT_DYNAMIC(CHDDManageCtrl, CWinThread)

void SetJobRange(tagJobSource& source, int32_t viewStart, int32_t viewEnd)
{
    // With records from 100 to 500, a view of 50 to 300 becomes 100 to 300.
    const int64_t earliest = source.status.firstTime;
    const int64_t latest = source.status.lastTime;
    source.from = static_cast<int32_t>(std::max<int64_t>(viewStart, earliest));
    source.to = static_cast<int32_t>(std::min<int64_t>(latest, viewEnd));
}

void SetJobChannels(tagJobSource& source, int count, const uint8_t* channels)
{
    for (int& flag : source.channelFlags)
        flag = 0;
    // A list of 3, 1 sets flags 2 and 0; a null list leaves all flags clear, and numbers outside 1
    // to 4 are passed over.
    for (int i = 0; channels && i < count && i < kJobChannels; ++i)
        if (channels[i] >= 1 && channels[i] <= kJobChannels)
            source.channelFlags[channels[i] - 1] = 1;
}

CString JobChannelName(const tagJobSource& source, int channel)
{
    CString name;
    if (source.hasNames && channel >= 1 && channel <= kJobVideoChannels) {
        // One byte more than a stored name, so that a name filling all 24 bytes still ends in a
        // zero.
        char text[kJobNameSize + 1] = {};
        std::memcpy(text, source.channelNames[channel - 1], kJobNameSize);
        name = text;
    }
    if (name.IsEmpty())
        name.Format("CH%d", channel);
    return name;
}

CHDDManageCtrl::CHDDManageCtrl(const tagJobSource& source, std::shared_ptr<tagJobLink> link, int jobMode)
    : m_source(source), m_link(std::move(link)), mode(jobMode)
{
    m_bAutoDelete = TRUE;
    // Suspended, so that the thread id is in the link before InitInstance can run.
    CreateThread(CREATE_SUSPENDED);
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        m_link->threadId = m_nThreadID;
    }
}

CHDDManageCtrl::~CHDDManageCtrl()
{
    SecureZeroMemory(m_source.login.password, sizeof(m_source.login.password));
    CHDDManageCtrl* self = this;
    // Cleared only if it still points here, as a later job's thread may have registered itself
    // since.
    g_pJobThread.compare_exchange_strong(self, nullptr);
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        m_link->checkDialog = nullptr;
        m_link->archiveDialog = nullptr;
        m_link->ended = true;
    }
}

CDialog* CHDDManageCtrl::MakeDialog()
{
    CJobDlg* dialog = nullptr;
    if (mode == kCheck)
        dialog = new CAuthenticityDlg(m_source, this);
    else
        dialog = new CArchiveDlg(m_source, this);
    if (!dialog->Create()) {
        delete dialog;  // no window was made, so nothing deleted it
        return nullptr;
    }
    return dialog;
}

BOOL CHDDManageCtrl::InitInstance()
{
    g_pJobThread = this;
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                         ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&classes);
    CDialog* dialog = MakeDialog();
    if (!dialog)
        return FALSE;
    (mode == kCheck ? checkDlg : archiveDlg) = dialog;
    // MFC ends the thread when its main window is destroyed.
    m_pMainWnd = dialog;
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        (mode == kCheck ? m_link->checkDialog : m_link->archiveDialog) = dialog->m_hWnd;
    }
    dialog->ShowWindow(SW_SHOW);
    return TRUE;
}

int CHDDManageCtrl::ExitInstance()
{
    CHDDManageCtrl* self = this;
    g_pJobThread.compare_exchange_strong(self, nullptr);
    // After a quit message the window can still exist; it has to be destroyed on the thread that
    // made it, which is this one.
    if (CDialog* dialog = JobDialog(); dialog && dialog->m_hWnd)
        dialog->DestroyWindow();
    return CWinThread::ExitInstance();
}

void CHDDManageCtrl::OnDialogGone(CWnd* dialog)
{
    if (!dialog || dialog != JobDialog())
        return;
    checkDlg = nullptr;
    archiveDlg = nullptr;
    m_pMainWnd = nullptr;
    CHDDManageCtrl* self = this;
    g_pJobThread.compare_exchange_strong(self, nullptr);
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        m_link->checkDialog = nullptr;
        m_link->archiveDialog = nullptr;
    }
}

void FreeJobBlock(int kind, void* block)
{
    if (!block)
        return;
    if (kind == static_cast<int>(FRAME_GOP))
        ReleaseFrameBatch(static_cast<tagMPEG4FRAME*>(block));
    else
        ReleaseFrameBlock(block);
}

void CALLBACK PostFrameToDialog(DWORD_PTR user, DWORD kind, void* block)
{
    if (!block)
        return;  // a frame status: the client posts it too
    // Narrowing to 16 bits brings back the sign: 0xFFFF becomes -1.
    const int code = static_cast<int16_t>(kind);
    auto* queue = reinterpret_cast<CJobFrameQueue*>(user);
    if (queue)
        queue->Put(code, block);
    else
        FreeJobBlock(code, block);
}
