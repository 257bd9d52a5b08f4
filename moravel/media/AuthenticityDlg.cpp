#include "framework/Framework.h"

#include "moravel/media/AuthenticityDlg.h"

#include "moravel/media/FrameTag.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/media/RecorderJobClient.h"
#include "moravel/windows/DateTimeText.h"
#include "resources/moravel/StillRes.h"
#include "solvik/DVrProtocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFirstBox = CJobDlg::kFirstChannelBox;
constexpr COLORREF kProgressColour = RGB(0x54, 0x64, 0x76);

}  // namespace

BEGIN_MESSAGE_MAP(CAuthenticityDlg, CJobDlg)
    ON_BN_CLICKED(kStartId, OnStart)
    ON_CONTROL_RANGE(BN_CLICKED, kFirstBox, kFirstBox + 3, OnChannelBox)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_NET_ERROR, OnError)
    ON_MESSAGE(WM_PB_LOGIN, OnLogin)
    ON_MESSAGE(WM_PB_REGIONSIZE, OnRegionSize)
    ON_MESSAGE(WM_PB_POSITION, OnPosition)
END_MESSAGE_MAP()

const tagCheckForm& CAuthenticityDlg::PlaybackForm()
{
    static const tagCheckForm form = {
        {IDD, kIcon, kFromDate, kFromTime, kToDate, kToTime, kFirstChannelBox, kProgressId, kStartId,
         &RecorderJobConnection()},
        kListId,
        true,   // a frame without a tag is not authentic
        false,  // each check starts with an empty list
        true,   // Start without data says so
        true,   // the first answer about the range is asked again
        false,  // a check of no channel is sent as it is
    };
    return form;
}

CAuthenticityDlg::CAuthenticityDlg(const tagJobSource& source, CHDDManageCtrl* thread, const tagCheckForm& form)
    : CJobDlg(form, source, thread), m_checkForm(form)
{
    for (int i = 0; i < kChannelBoxes; ++i)
        channelChecks[i] = source.channelFlags[i] ? 1 : 0;
}

void CAuthenticityDlg::DoDataExchange(CDataExchange* pDX)
{
    CJobDlg::DoDataExchange(pDX);
    DDX_Control(pDX, m_checkForm.listId, resultList);
    DDX_Control(pDX, m_form.progressId, progress);
    for (int i = 0; i < kChannelBoxes; ++i)
        DDX_Check(pDX, m_form.firstChannelBox + i, channelChecks[i]);
}

CString CAuthenticityDlg::CheckText(Text text) const
{
    switch (text) {
    case Text::Start: return LoadJobText(61119);
    case Text::Stop: return LoadJobText(61120);
    case Text::NotAuthentic: return LoadJobText(61203);
    case Text::AskStop: return LoadJobText(61204);
    case Text::Completed: return LoadJobText(61205);
    case Text::NotCompleted: return LoadJobText(61206);
    case Text::NoData: return LoadJobText(61230);
    case Text::NoColumn: return LoadJobText(61238);
    case Text::ChannelColumn: return LoadJobText(IDS_PRINT_CHANNEL);
    case Text::TimeColumn: return LoadJobText(61007);
    case Text::DescriptionColumn: return LoadJobText(61008);
    }
    return CString();
}

CString CAuthenticityDlg::ErrorMessage(WPARAM status, LPARAM detail) const
{
    const UINT id = ErrorText(status, detail);
    return id ? LoadJobText(id) : CString();
}

CString CAuthenticityDlg::FailureTime(const tagJobFrameHeader& frame) const
{
    char text[kDateTextSize];
    FormatTimeTextMs(text, frame.picWord0, static_cast<int>(frame.milliseconds), static_cast<int16_t>(frame.picHigh16),
                     frame.picByte1);
    return text;
}

BOOL CAuthenticityDlg::OnInitDialog()
{
    CJobDlg::OnInitDialog();

    progress.SetShowText(FALSE);
    progress.SetBarColor(kProgressColour);
    progress.SetTextColor(kProgressColour);
    progress.SetShowText(TRUE);
    progress.SetRange(0, 100);
    progress.SetPos(0);
    progress.SetWindowText("0%");

    resultList.SetExtendedStyle(resultList.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect client;
    resultList.GetClientRect(&client);
    // The number column holds "No." and six digits whole (a long range
    // of failing frames runs into the hundreds of thousands).
    const int numberWidth = std::max(44, resultList.GetStringWidth(CheckText(Text::NoColumn) + "000000") + 14);
    resultList.InsertColumn(0, CheckText(Text::NoColumn), LVCFMT_CENTER, numberWidth);
    resultList.InsertColumn(1, CheckText(Text::ChannelColumn), LVCFMT_CENTER, 65);
    resultList.InsertColumn(2, CheckText(Text::TimeColumn), LVCFMT_CENTER, client.Width() - 196 - numberWidth);
    resultList.InsertColumn(3, CheckText(Text::DescriptionColumn), LVCFMT_CENTER, 114);

    for (int i = 0; i < kChannelBoxes; ++i) {
        bool video = false;
        for (uint8_t channel : m_source.videoChannels)
            video = video || channel == i + 1;
        if (CWnd* box = GetDlgItem(m_form.firstChannelBox + i))
            box->EnableWindow(video);
    }
    WriteRangePickers(true, true);
    Connect();
    return TRUE;
}

LRESULT CAuthenticityDlg::OnLogin(WPARAM zone, LPARAM dst)
{
    if (static_cast<int32_t>(dst) == -1) {
        m_bLoggedIn = false;
        PostMessage(WM_NET_ERROR, zone, 0);
        return 0;
    }
    m_bLoggedIn = true;
    startButton.EnableWindow(TRUE);
    ReqRegionSize();
    if (m_checkForm.askAgainAfterLogin)
        askedFrom = -1;
    return 0;
}

LRESULT CAuthenticityDlg::OnRegionSize(WPARAM second, LPARAM first)
{
    if (askedFrom == -1)
        ReqRegionSize();
    rangeHasData = static_cast<int32_t>(second) >= 0 && static_cast<int32_t>(first) >= 0;
    StartRegionWait();
    return 0;
}

void CAuthenticityDlg::OnTimer(UINT_PTR id)
{
    if (!OnJobTimer(id))
        return;
    // Nothing came through both waits: the range was not gone through, so
    // the check ends as not completed rather than as a success.
    m_bStalled = true;
    StopCheck();
}

// ---- the check ------------------------------------------------------------

void CAuthenticityDlg::OnStart()
{
    if (!m_bLoggedIn && !m_pClient)
        return;
    if (!rangeHasData && m_checkForm.warnWithoutData) {
        Ask(CheckText(Text::NoData), MB_OK | MB_ICONWARNING);
        return;
    }
    if (checking) {
        if (Ask(CheckText(Text::AskStop), MB_YESNO | MB_ICONQUESTION) == IDYES)
            StopCheck();
        return;
    }
    // Until the size of the range has been answered there is nothing to
    // start; the answer follows the login within moments.
    if (!rangeHasData)
        return;
    if (UpdateData(TRUE))
        StartCheck();
}

void CAuthenticityDlg::StartCheck()
{
    int chosen = 0;
    for (int check : channelChecks)
        chosen += check ? 1 : 0;
    if (chosen == 0 && m_checkForm.needsChannel)
        return;
    SetRangeRequest(channelChecks);

    checking = true;
    startButton.SetWindowText(CheckText(Text::Stop));
    m_shown.Reset();
    failures = 0;
    if (!m_checkForm.keepRows)
        resultList.DeleteAllItems();
    m_bStalled = false;
    m_lastEnd = CheckEnd::None;
    StartWatch();
    PlayCtrl();
    incomplete = true;
}

void CAuthenticityDlg::HandleBlock(int code, void* data)
{
    if (!data)
        return;
    bool end = false;
    if (checking) {
        OnBlock();
        if (code == static_cast<int>(FRAME_VIDEO)) {
            const auto* frame = static_cast<const tagVIDEOFRAME*>(data);
            tagJobFrameHeader h;
            std::memcpy(&h, frame, sizeof(h));
            end = CheckFrame(h, frame->data);
        } else if (code == static_cast<int>(FRAME_GOP)) {
            // The frames of a batch are examined as single frames are: a
            // recorder that sends its pictures in groups is checked too.
            for (auto* e = static_cast<const tagMPEG4FRAME*>(data); e->channel != 0 || e->data; ++e) {
                if (!e->data)
                    continue;
                tagJobFrameHeader h;
                std::memcpy(&h, e, sizeof(h));
                if (CheckFrame(h, e->data)) {
                    end = true;
                    break;
                }
            }
        }
    }
    FreeJobBlock(code, data);
    if (end && checking) {
        incomplete = false;
        StopCheck();
    }
}

void CAuthenticityDlg::EndBlocks()
{
    if (m_nBlockDepth == 1)
        ShowListChanges();
}

void CAuthenticityDlg::ShowListChanges()
{
    if (!m_bListFrozen)
        return;
    m_bListFrozen = false;
    resultList.SetRedraw(TRUE);
    if (failures > 0)
        resultList.EnsureVisible(failures - 1, FALSE);
    resultList.Invalidate(FALSE);
}

bool CAuthenticityDlg::CheckFrame(const tagJobFrameHeader& frame, const uint8_t* data)
{
    const int64_t t = FrameWholeSeconds(frame.seconds, frame.milliseconds);
    if (t > m_to)
        return true;
    const bool checkable = frame.length >= static_cast<uint32_t>(kFrameTagSize) && frame.length <= kMaxVideoData;
    if (frame.tagged && checkable) {
        if (CheckFrameTag(frame.channel - 1, data, static_cast<int>(frame.length) - kFrameTagSize) != 0)
            ListFailure(frame);
    } else if (m_checkForm.listUntagged) {
        // Nothing proves such a frame as recorded.
        ListFailure(frame);
    }
    ShowProgress(static_cast<double>(t));
    // Frames of the last recorded second keep coming after its first one:
    // the check ends after them (or at the end of the data), not at it.
    return t > static_cast<int64_t>(m_source.status.lastTime);
}

void CAuthenticityDlg::ListFailure(const tagJobFrameHeader& frame)
{
    // Within a slice of blocks the list is drawn once, after the slice:
    // drawing it (and scrolling it) for each row made a failing range
    // crawl.
    const bool batched = m_nBlockDepth > 0;
    if (batched && !m_bListFrozen) {
        resultList.SetRedraw(FALSE);
        m_bListFrozen = true;
    }
    const int row = failures++;
    char text[kDateTextSize];
    std::snprintf(text, sizeof(text), "No.%d", failures);
    resultList.InsertItem(row, text);
    resultList.SetItemText(row, 1, JobChannelName(m_source, frame.channel));
    resultList.SetItemText(row, 2, FailureTime(frame));
    resultList.SetItemText(row, 3, CheckText(Text::NotAuthentic));
    if (!batched)
        resultList.EnsureVisible(row, FALSE);
}

void CAuthenticityDlg::ShowProgress(double t)
{
    double percent = 0;
    if (!m_shown.Advance(t, m_from, m_to, percent))
        return;
    progress.SetPos(static_cast<int>(percent));
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f%%", percent);
    progress.SetWindowText(text);
}

LRESULT CAuthenticityDlg::OnPosition(WPARAM, LPARAM position)
{
    TakeEarlierBlocks();
    const int32_t t = static_cast<int32_t>(position);
    // The answer to the stop request comes after the check: it must not
    // move the bar again.
    if (t <= 0 || !checking)
        return 0;
    ShowProgress(t);
    if (t > m_to || t > static_cast<int64_t>(m_source.status.lastTime)) {
        incomplete = false;
        StopCheck();
    }
    return 0;
}

void CAuthenticityDlg::StopCheck()
{
    if (!m_hWnd || !checking)
        return;
    checking = false;
    StopWatch();
    StopPlay();
    DropBlocks();
    // The rows found so far are shown before the box, and the button
    // starts the next check however this one ended.
    ShowListChanges();
    startButton.SetWindowText(CheckText(Text::Start));
    const bool wasIncomplete = incomplete;
    incomplete = false;
    if (wasIncomplete) {
        m_lastEnd = m_bStalled ? CheckEnd::Stalled : CheckEnd::Stopped;
        m_bStalled = false;
        Ask(CheckText(Text::NotCompleted), MB_OK | MB_ICONINFORMATION);
    } else if (failures > 0) {
        // Gone through, but frames were listed: that is no success.
        m_lastEnd = CheckEnd::Failed;
        ShowProgress(static_cast<double>(m_to));
        Ask(CheckText(Text::NotAuthentic), MB_OK | MB_ICONWARNING);
    } else {
        m_lastEnd = CheckEnd::Complete;
        ShowProgress(static_cast<double>(m_to));
        Ask(CheckText(Text::Completed), MB_OK | MB_ICONINFORMATION);
    }
    if (checking)
        return;  // a new check was started while the box was open
    progress.SetPos(0);
    progress.SetWindowText("0.0%");
}

// ---- errors and the end ---------------------------------------------------

LRESULT CAuthenticityDlg::OnError(WPARAM status, LPARAM detail)
{
    // The frames that came before the report are checked first.
    TakeEarlierBlocks();
    if (status == ST_NO_DATA) {
        // The recorder has sent the whole range (unless it answers a log
        // request): the check is complete.
        if (detail != static_cast<LPARAM>(ReplyOf(REQ_PB_LOG))) {
            incomplete = false;
            StopCheck();
        }
        return 0;
    }
    const CString text = ErrorMessage(status, detail);
    if (text.IsEmpty())
        return 0;
    Ask(text, MB_OK | MB_ICONWARNING);
    if (m_pClient)
        Disconnect();
    return 0;
}

void CAuthenticityDlg::OnChannelBox(UINT id)
{
    for (int i = 0; i < kChannelBoxes; ++i)
        if (IsDlgButtonChecked(m_form.firstChannelBox + i) == BST_CHECKED)
            return;
    // At least one channel stays chosen.
    CheckDlgButton(static_cast<int>(id), BST_CHECKED);
}

void CAuthenticityDlg::OnClose()
{
    if (checking && Ask(CheckText(Text::AskStop), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Without a connection (the server could not open the archive) there
    // is nothing to end: the window closes all the same.
    if (connectIssued)
        Disconnect();
    else
        RequestDestroy();
}

void CAuthenticityDlg::Disconnect()
{
    if (!connectIssued)
        return;
    connectIssued = false;
    if (checking)
        StopCheck();
    DeleteClient();
    m_bLoggedIn = false;
    RequestDestroy();
}
