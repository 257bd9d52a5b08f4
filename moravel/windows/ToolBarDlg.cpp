/*
 * Drives a strip of four picture buttons: save and print are passed straight to the video area,
 * while check and archive share a single job slot. Pressing one of the latter copies what the job
 * needs from the main window, builds a thread around a shared link record, stores the record and
 * only then resumes the thread. Afterwards the panel looks at the job through that record, under
 * its lock. EnableButtons and the destructor both finish a job through EndJob.
 */
#include "framework/Framework.h"

#include "moravel/windows/ToolBarDlg.h"

#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/DibBitmap.h"
#include "moravel/windows/EventTimeline.h"
#include "moravel/windows/MediaRangeDlg.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "moravel/windows/ProcessTexts.h"
#include "moravel/windows/ToolTipRelay.h"
#include "moravel/windows/VideoPanesDlg.h"
#include "resources/moravel/StillRes.h"

#include <cstring>

namespace {

constexpr UINT kBackground = 320;

// One button: control id, the bitmap resources of its four states, its left edge in client pixels
// and the string of its tip.
struct tagToolButton {
    int id;
    UINT normal, pressed, focus, disabled;
    int x;
    UINT tip;
};
// The archive button has no focus image.
constexpr tagToolButton kButtons[4] = {
    {CToolBarDlg::kSaveId, 239, 240, 239, 238, 62, IDS_SAVE_IMAGE},
    {CToolBarDlg::kPrintId, 242, 243, 242, 241, 88, IDS_PRINT_IMAGE},
    {CToolBarDlg::kCheckId, 245, 246, 245, 244, 130, IDS_AUTHENTICITY_CHECK},
    {CToolBarDlg::kArchiveId, 248, 249, 0, 247, 156, IDS_ARCHIVE},
};

// The result also indexes shownImages and tipTargets, which OnInitDialog fills in table order; -1
// means the id is none of the four.
int IndexOf(int id)
{
    for (int i = 0; i < 4; ++i)
        if (kButtons[i].id == id)
            return i;
    return -1;
}

// Brings a job's window back: shown and no longer minimised.
void Restore(HWND window)
{
    ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(window);
}

}  // namespace

BEGIN_MESSAGE_MAP(CToolBarDlg, CPlaybackPanelDlg)
    ON_BN_CLICKED(CToolBarDlg::kSaveId, OnSave)
    ON_BN_CLICKED(CToolBarDlg::kPrintId, OnPrint)
    ON_BN_CLICKED(CToolBarDlg::kCheckId, OnCheck)
    ON_BN_CLICKED(CToolBarDlg::kArchiveId, OnArchive)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CToolBarDlg::~CToolBarDlg()
{
    EndJob();
}

BOOL CToolBarDlg::OnInitDialog()
{
    CPlaybackPanelDlg::OnInitDialog();
    tooltip.Create(this);
    // The order must match kButtons, because the loop pairs entry i of both arrays.
    CBitmapButton* buttons[4] = {&saveButton, &printButton, &checkButton, &archiveButton};
    for (int i = 0; i < 4; ++i) {
        const tagToolButton& b = kButtons[i];
        buttons[i]->SubclassDlgItem(b.id, this);
        buttons[i]->LoadBitmaps(b.normal, b.pressed, b.focus, b.disabled);
        shownImages[i] = b.normal;
        // SizeToContent needs a window and a loaded bitmap, so subclassing and loading come first;
        // MoveWindow then sets the final size.
        buttons[i]->SizeToContent();
        buttons[i]->MoveWindow(b.x, 4, 27, 26, TRUE);
        CString tip;
        tip.LoadString(b.tip);
        tooltip.AddTool(buttons[i], tip);
        tipTargets[i] = buttons[i];
    }
    tooltip.Activate(TRUE);
    // All four buttons start disabled. The window must exist for this, or EnableButtons returns at
    // once.
    EnableButtons(false, false);
    return TRUE;
}

BOOL CToolBarDlg::PreTranslateMessage(MSG* pMsg)
{
    if (tooltip.m_hWnd)
        RelayToolTipEvent(pMsg, this, tipTargets, 4, tooltip);
    return CPlaybackPanelDlg::PreTranslateMessage(pMsg);
}

BOOL CToolBarDlg::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    // The plain colour goes first: it fills what the bitmap leaves bare, and everything when the
    // bitmap cannot be loaded.
    pDC->FillSolidRect(&client, kPanelColour);
    CDibBitmap background;
    if (background.LoadResource(kBackground))
        background.Draw(pDC, 0, 2);
    return TRUE;
}

UINT CToolBarDlg::ShownImage(int id) const
{
    const int i = IndexOf(id);
    return i < 0 ? 0 : shownImages[i];
}

CString CToolBarDlg::TipOf(int id)
{
    CString text;
    CWnd* control = GetDlgItem(id);
    if (!control || !tooltip.m_hWnd)
        return text;
    tooltip.GetText(text, control);
    return text;
}

// With pictures true and jobs false all four buttons go grey and the job is ended. Before the
// window exists the call has no effect, not even on a job.
void CToolBarDlg::EnableButtons(bool pictures, bool jobs)
{
    if (!m_hWnd)
        return;
    saveButton.EnableWindow(pictures && jobs);
    printButton.EnableWindow(pictures && jobs);
    checkButton.EnableWindow(jobs);
    archiveButton.EnableWindow(jobs);
    if (!jobs)
        EndJob();
}

void CToolBarDlg::EndJob()
{
    if (!job)
        return;
    DWORD thread = 0;
    {
        std::lock_guard<std::mutex> hold(job->lock);
        // The id is taken only while the job has not ended, since Windows can give a finished
        // thread's id to another one.
        if (!job->ended)
            thread = job->threadId;
    }
    if (thread)
        ::PostThreadMessageA(thread, WM_QUIT, 0, 0);
    // This drops the panel's share only and waits for nothing; the record lives on while another
    // holder keeps it.
    job.reset();
}

CVideoPanesDlg* CToolBarDlg::Panes()
{
    return g_pMainWnd && g_pMainWnd->m_hWnd ? g_pMainWnd->Panes() : nullptr;
}

void CToolBarDlg::OnSave()
{
    if (CVideoPanesDlg* panes = Panes())
        panes->SaveImage();
}

void CToolBarDlg::OnPrint()
{
    if (CVideoPanesDlg* panes = Panes())
        panes->PrintImage();
}

void CToolBarDlg::OnCheck()
{
    PressJob(CHDDManageCtrl::kCheck);
}

void CToolBarDlg::OnArchive()
{
    PressJob(CHDDManageCtrl::kExport);
}

void CToolBarDlg::ShowMessage(UINT textId)
{
    CString text;
    text.LoadString(textId);
    ::MessageBoxA(m_hWnd, text, g_strProgramTitle, MB_OK | MB_ICONWARNING);
}

void CToolBarDlg::PressJob(int mode)
{
    if (job) {
        HWND same = nullptr, other = nullptr;
        bool ended = false;
        {
            std::lock_guard<std::mutex> hold(job->lock);
            ended = job->ended;
            // For a check, same is the check dialog and other the archive dialog; for an archive
            // they swap. A second press thus restores its own window or reports the other job.
            same = mode == CHDDManageCtrl::kCheck ? job->checkDialog : job->archiveDialog;
            other = mode == CHDDManageCtrl::kCheck ? job->archiveDialog : job->checkDialog;
        }
        if (!ended) {
            if (same)
                Restore(same);
            else if (other)
                ShowMessage(mode == CHDDManageCtrl::kExport ? IDS_NO_ARCHIVE_DURING_CHECK : IDS_NO_CHECK_DURING_ARCHIVE);
            // Neither yet: the thread is still starting.
            return;
        }
        job.reset();  // the last job's thread has ended
    }
    tagJobSource source;
    if (!TakeJobSource(source))
        return;
    auto link = std::make_shared<tagJobLink>();
    CHDDManageCtrl* thread = MakeJob(source, link, mode);
    // The local copy of the password is wiped once the job object has been built, and also when
    // MakeJob returned null.
    SecureZeroMemory(source.login.password, sizeof(source.login.password));
    if (!thread)
        return;
    // Stored before the thread runs, so that EndJob and the next press find the job from its first
    // moment.
    job = link;
    thread->ResumeThread();
}

CHDDManageCtrl* CToolBarDlg::MakeJob(const tagJobSource& source, std::shared_ptr<tagJobLink> link, int mode)
{
    return new CHDDManageCtrl(source, std::move(link), mode);
}

bool CToolBarDlg::TakeJobSource(tagJobSource& source)
{
    CPlaybackMainWnd* main = g_pMainWnd;
    if (!main || !main->m_hWnd)
        return false;
    source.login = main->LoginRecord();
    source.status = g_DvrStatus;
    // The recorder's whole recorded span is the fallback; a range panel replaces it with its
    // visible part, start plus span.
    int32_t viewStart = static_cast<int32_t>(source.status.firstTime);
    int32_t viewEnd = static_cast<int32_t>(source.status.lastTime);
    if (CMediaRangeDlg* range = main->MediaRange()) {
        viewStart = range->Timeline().viewStart;
        viewEnd = viewStart + static_cast<int32_t>(range->Span());
    }
    SetJobRange(source, viewStart, viewEnd);
    SetJobChannels(source, main->ChannelCount(), main->ChannelList());
    // Only the main window is required. Without a connection or names the source keeps its initial
    // values, and hasNames tells the two cases of names apart.
    if (CPBNetCtrl* net = main->NetCtrl())
        std::memcpy(source.videoChannels, net->VideoChannels(), sizeof(source.videoChannels));
    if (CVideoPanesDlg* panes = main->Panes()) {
        if (panes->m_pChannelNames) {
            std::memcpy(source.channelNames, panes->m_pChannelNames, sizeof(source.channelNames));
            source.hasNames = true;
        }
    }
    return true;
}
