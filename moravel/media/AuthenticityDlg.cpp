#include "framework/Framework.h"

#include "moravel/media/AuthenticityDlg.h"

#include "moravel/media/FrameTag.h"
#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/DateTimeText.h"
#include "moravel/windows/LocalTime.h"
#include "moravel/windows/TimeZone.h"
#include "resources/moravel/StillRes.h"
#include "solvik/DVrProtocol.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kFirstBox = CJobDlg::kFirstChannelBox;

constexpr UINT kTextStart = 61119;
constexpr UINT kTextStop = 61120;
constexpr UINT kTextNotAuthentic = 61203;
constexpr UINT kTextAskStop = 61204;
constexpr UINT kTextCompleted = 61205;
constexpr UINT kTextNotCompleted = 61206;
constexpr UINT kTextNoData = 61230;

constexpr uint32_t kPlayForward = 1;
constexpr uint32_t kStopAtPicture = 64;
constexpr uint32_t kAllFlags = 0xFFFFFFFF;
constexpr COLORREF kProgressColour = RGB(0x54, 0x64, 0x76);

}  // namespace

BEGIN_MESSAGE_MAP(CAuthenticityDlg, CJobDlg)
    ON_BN_CLICKED(kStartId, OnStart)
    ON_CONTROL_RANGE(BN_CLICKED, kFirstBox, kFirstBox + 3, OnChannelBox)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_PB_DATA, OnData)
    ON_MESSAGE(WM_NET_ERROR, OnError)
    ON_MESSAGE(WM_PB_LOGIN, OnLogin)
    ON_MESSAGE(WM_PB_REGIONSIZE, OnRegionSize)
    ON_MESSAGE(WM_PB_POSITION, OnPosition)
END_MESSAGE_MAP()

CAuthenticityDlg::CAuthenticityDlg(const tagJobSource& source, CHDDManageCtrl* thread)
    : CJobDlg(IDD, kIcon, source, thread)
{
    for (int i = 0; i < kChannelBoxes; ++i)
        channelChecks[i] = source.channelFlags[i] ? 1 : 0;
}

void CAuthenticityDlg::DoDataExchange(CDataExchange* pDX)
{
    CJobDlg::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, resultList);
    DDX_Control(pDX, kProgressId, progress);
    for (int i = 0; i < kChannelBoxes; ++i)
        DDX_Check(pDX, kFirstBox + i, channelChecks[i]);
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
    resultList.InsertColumn(0, LoadJobText(61238), LVCFMT_CENTER, 44);
    resultList.InsertColumn(1, LoadJobText(IDS_PRINT_CHANNEL), LVCFMT_CENTER, 65);
    resultList.InsertColumn(2, LoadJobText(61007), LVCFMT_CENTER, client.Width() - 240);
    resultList.InsertColumn(3, LoadJobText(61008), LVCFMT_CENTER, 114);

    for (int i = 0; i < kChannelBoxes; ++i) {
        bool video = false;
        for (uint8_t channel : m_source.videoChannels)
            video = video || channel == i + 1;
        if (CWnd* box = GetDlgItem(kFirstBox + i))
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
    if (CWnd* start = GetDlgItem(kStartId))
        start->EnableWindow(TRUE);
    ReqRegionSize();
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
    if (!rangeHasData) {
        Ask(kTextNoData, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_bChecking) {
        if (Ask(kTextAskStop, MB_YESNO | MB_ICONQUESTION) == IDYES)
            StopCheck();
        return;
    }
    if (UpdateData(TRUE))
        StartCheck();
}

void CAuthenticityDlg::StartCheck()
{
    int count = 0;
    for (uint8_t& b : m_channelBytes)
        b = 0xFF;
    for (int i = 0; i < kChannelBoxes; ++i)
        if (channelChecks[i])
            m_channelBytes[count++] = static_cast<uint8_t>(i + 1);
    m_request.command = kPlayForward;
    m_request.speed = 0;
    m_request.windowStart = static_cast<uint32_t>(m_from);
    m_request.windowEnd = static_cast<uint32_t>(m_to);
    m_request.position = static_cast<uint32_t>(m_from);
    m_request.flags = kAllFlags;
    m_request.channelCount = static_cast<uint32_t>(count);
    m_request.channels = m_channelBytes;

    m_bChecking = true;
    SetDlgItemText(kStartId, LoadJobText(kTextStop));
    m_shown.Reset();
    m_nFailures = 0;
    resultList.DeleteAllItems();
    m_bStalled = false;
    m_lastEnd = CheckEnd::None;
    StartWatch();
    if (m_pClient)
        m_pClient->PBPlayCtrl(&m_request);
    m_bIncomplete = true;
}

LRESULT CAuthenticityDlg::OnData(WPARAM kind, LPARAM block)
{
    void* data = reinterpret_cast<void*>(block);
    if (!data)
        return 0;
    const int code = static_cast<int>(static_cast<INT_PTR>(kind));
    bool end = false;
    if (m_bChecking) {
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
    if (end && m_bChecking) {
        m_bIncomplete = false;
        StopCheck();
    }
    return 0;
}

bool CAuthenticityDlg::CheckFrame(const tagJobFrameHeader& frame, const uint8_t* data)
{
    const int64_t t = FrameWholeSeconds(frame.seconds, frame.milliseconds);
    if (t > m_to)
        return true;
    // Only a tagged frame can fail; one without a tag is not verified.
    if (frame.tagged && frame.length >= static_cast<uint32_t>(kFrameTagSize) && frame.length <= kMaxVideoData &&
        CheckFrameTag(frame.channel - 1, data, static_cast<int>(frame.length) - kFrameTagSize) != 0)
        ListFailure(frame);
    ShowProgress(static_cast<double>(t));
    // Frames of the last recorded second keep coming after its first one:
    // the check ends after them (or at the end of the data), not at it.
    return t > static_cast<int64_t>(m_source.status.lastTime);
}

void CAuthenticityDlg::ListFailure(const tagJobFrameHeader& frame)
{
    const int row = m_nFailures++;
    char text[kDateTextSize];
    std::snprintf(text, sizeof(text), "No.%d", m_nFailures);
    resultList.InsertItem(row, text);
    resultList.SetItemText(row, 1, JobChannelName(m_source, frame.channel));
    FormatTimeTextMs(text, frame.picWord0, static_cast<int>(frame.milliseconds), static_cast<int16_t>(frame.picHigh16),
                     frame.picByte1);
    resultList.SetItemText(row, 2, text);
    resultList.SetItemText(row, 3, LoadJobText(kTextNotAuthentic));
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
    const int32_t t = static_cast<int32_t>(position);
    // The answer to the stop request comes after the check: it must not
    // move the bar again.
    if (t <= 0 || !m_bChecking)
        return 0;
    ShowProgress(t);
    if (t > m_to || t > static_cast<int64_t>(m_source.status.lastTime)) {
        m_bIncomplete = false;
        StopCheck();
    }
    return 0;
}

void CAuthenticityDlg::StopCheck()
{
    if (!m_hWnd || !m_bChecking)
        return;
    m_bChecking = false;
    StopWatch();
    if (m_bLoggedIn && m_pClient) {
        m_request.position = kNoPosition;
        m_request.command = kStopAtPicture;
        m_pClient->PBPlayCtrl(&m_request);
    }
    if (m_bIncomplete) {
        m_lastEnd = m_bStalled ? CheckEnd::Stalled : CheckEnd::Stopped;
        Ask(kTextNotCompleted, MB_OK | MB_ICONINFORMATION);
    } else {
        m_lastEnd = CheckEnd::Complete;
        ShowProgress(static_cast<double>(m_to));
        Ask(kTextCompleted, MB_OK | MB_ICONINFORMATION);
    }
    progress.SetPos(0);
    progress.SetWindowText("0.0%");
    SetDlgItemText(kStartId, LoadJobText(kTextStart));
    m_bIncomplete = false;
    m_bStalled = false;
}

// ---- errors and the end ---------------------------------------------------

LRESULT CAuthenticityDlg::OnError(WPARAM status, LPARAM detail)
{
    if (status == ST_NO_DATA) {
        // The recorder has sent the whole range (unless it answers a log
        // request): the check is complete.
        if (detail != static_cast<LPARAM>(ReplyOf(REQ_PB_LOG))) {
            m_bIncomplete = false;
            StopCheck();
        }
        return 0;
    }
    const UINT id = ErrorText(status, detail);
    if (!id)
        return 0;
    Ask(id, MB_OK | MB_ICONWARNING);
    if (m_pClient)
        Disconnect();
    return 0;
}

void CAuthenticityDlg::OnChannelBox(UINT id)
{
    for (int i = 0; i < kChannelBoxes; ++i)
        if (IsDlgButtonChecked(kFirstBox + i) == BST_CHECKED)
            return;
    // At least one channel stays chosen.
    CheckDlgButton(static_cast<int>(id), BST_CHECKED);
}

void CAuthenticityDlg::OnClose()
{
    if (m_bChecking && Ask(kTextAskStop, MB_YESNO | MB_ICONQUESTION) != IDYES)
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
    if (m_bChecking)
        StopCheck();
    delete m_pClient;
    m_pClient = nullptr;
    m_bLoggedIn = false;
    RequestDestroy();
}
