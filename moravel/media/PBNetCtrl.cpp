/*
 * Play commands become requests to the recorder's network client, and the client's posted replies
 * and delivered frames become calls on the view. A good login asks for the version, a good version
 * asks for the content list and the disk status, and the first usable disk status sets the time
 * range that log requests wait for. The play commands share one request record, whose command also
 * tells whether playback is stopped, and currentTime follows seeks, position reports and sound
 * frames. A block that arrives is either freed here or handed on to the view, which then owns it.
 */
#include "framework/Framework.h"

#include "moravel/media/PBNetCtrl.h"

#include "moravel/windows/TimeZone.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {
CEventCodeTable g_contentCodes;
}
CEventCodeTable* const g_pContentCodes = &g_contentCodes;
tagAdpcmState g_AdpcmState = {};

namespace {

constexpr uint32_t kStoppedPeriod = 10000;
constexpr uint32_t kPlayingPeriod = 30000;
constexpr uint32_t kDialOutLogSpan = 900;
constexpr int32_t kLogMargin = 1800;
constexpr int32_t kSeekBeforeEnd = 60;
constexpr tagPlaybackAudioTraits kAudioTraits = {3, 0};

struct tagSpeedStep {
    uint32_t code;
    uint32_t slack;
};
// Indexed by the speed step: the code goes out as the request's speed, the slack goes to the view.
// Step 3, for example, sends code 4 with a slack of 28.
const tagSpeedStep kSpeedSteps[8] = {
    {130, 7}, {1, 7}, {2, 14}, {4, 28}, {8, 56}, {15, 112}, {32, 224}, {0, 7},
};

int32_t WallSeconds()
{
    return static_cast<int32_t>(std::time(nullptr));
}

}  // namespace

void IPBNetView::DispatchFrameBatch(FrameBatchPtr)
{
    // Released as the owner lets go of it.
}

void IPBNetView::OnTextFrame(tagETCFRAME* frame)
{
    ReleaseFrameBlock(frame);
}

// The default consumes the block and returns false, so OnData leaves the loaded log bounds as they
// are.
bool IPBNetView::LoadLogBlock(tagETCFRAME* block, int32_t&, int32_t&)
{
    ReleaseFrameBlock(block);
    return false;
}

IMPLEMENT_DYNCREATE(CPBNetCtrl, CWinThread)

BEGIN_MESSAGE_MAP(CPBNetCtrl, CPlaybackThread)
    ON_THREAD_MESSAGE(WM_NET_ERROR, OnNetError)
    ON_THREAD_MESSAGE(WM_NET_ACK, OnNetAck)
    ON_THREAD_MESSAGE(WM_PB_LOGIN, OnLogin)
    ON_THREAD_MESSAGE(WM_PB_VERSION, OnVersion)
    ON_THREAD_MESSAGE(WM_PB_CONTENTS, OnContents)
    ON_THREAD_MESSAGE(WM_PB_HDDSTATUS, OnHddStatusMsg)
    ON_THREAD_MESSAGE(WM_PB_POSITION, OnPositionMsg)
    ON_THREAD_MESSAGE(WM_PB_LOADLOG, OnLoadLog)
END_MESSAGE_MAP()

CPBNetCtrl::CPBNetCtrl(IPBNetView* view) : m_pView(view), m_audio(g_AdpcmState, kAudioTraits, m_nVolume)
{
    // Paired with the WSACleanup at the end of the destructor.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);  // the address is resolved before the client exists
}

CPBNetCtrl::~CPBNetCtrl()
{
    EndThread();
    m_bConnectIssued = false;
    // The client's worker calls back into this object: it ends first.
    delete m_pClient;
    m_pClient = nullptr;
    m_audio.Close();
    StopLocalServer();
    // The table was filled from the content list's events, so it is emptied before that list is
    // freed.
    g_pContentCodes->Clear();
    FreeContentList(m_pContentList, ProcessBlockHeap());
    m_pContentList = nullptr;
    WSACleanup();
}

// The result says whether the login was issued, not whether the recorder accepted it; that comes
// later through OnLogin. An existing client makes the call fail, and CloseConnection keeps the
// client, so one object serves one connection.
bool CPBNetCtrl::Connect(tagPBLoginInfo* login)
{
    if (!login || m_pClient)
        return false;
    m_handler = FrameOwner();
    // One byte longer than the record's field, which leaves room for a terminator.
    char address[sizeof(login->address) + 1];
    ReadLoginRecord(*login, m_credentials, address);
    m_nPort = static_cast<int>(login->port);

    addrinfo hints = {};
    // IPv4 is required: the result is read as a sockaddr_in and printed as four octets.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address, nullptr, &hints, &found) != 0 || !found)
        return false;
    const auto* resolved = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // Copied out before the result list is freed, and in host order so that the shifts below give
    // the octets from first to last.
    const uint32_t ip = ntohl(resolved->sin_addr.s_addr);
    freeaddrinfo(found);
    std::snprintf(m_host, sizeof(m_host), "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);

    const bool dialOut = m_pView && m_pView->IsDialOut();
    m_pClient = new CDVrPBNetCtrl(m_handler);
    m_bConnectIssued = m_pClient->Login(&m_credentials, m_host, m_nPort, dialOut ? 1 : 0) != FALSE;
    // A dial-out connection starts with a shorter log window, 900 seconds.
    if (dialOut)
        logSpan = kDialOutLogSpan;
    return m_bConnectIssued;
}

void CPBNetCtrl::CloseConnection()
{
    // With the flag cleared first, play commands return early while the connection goes down. The
    // client object itself stays until the destructor.
    m_bLoggedIn = false;
    if (m_pClient)
        m_pClient->DisConnect();
}

// ---- play commands --------------------------------------------------------

void CPBNetCtrl::SendPlayCtrl(tagPBCtrlParm& request)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    // Sound still queued belongs to the request being replaced.
    EmptyAudio();
    const bool dialOut = m_pView && m_pView->IsDialOut();
    // Sound is asked for just when playing one channel at speed code 1 over a connection that is
    // not dial-out. The flag is worked out anew at each send, so callers need not maintain it
    // after changing speed or channels.
    if (request.command == PB_PLAY && m_nSpeed == 1 && m_bAudioEnabled && request.channelCount == 1 && !dialOut)
        request.flags |= kSoundFlag;
    else
        request.flags &= ~kSoundFlag;
    // The busy state lasts until OnNetAck sees the reply to this play request.
    if (dialOut && m_pView)
        m_pView->PostBusy(1);
    // A stopped request goes out with code 130 whatever speed is chosen; m_nSpeed is left alone,
    // so the next play still uses the chosen speed.
    request.speed = request.command == PB_SHOW ? 130 : m_nSpeed;
    m_pClient->PBPlayCtrl(&request);
}

void CPBNetCtrl::Play(uint32_t command)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    if (m_pView)
        m_pView->FindRecordedTime(static_cast<int>(command));
    m_request.command = command;
    // A position reported since the last video frame or Play is sent as the starting point.
    // Otherwise kNoPosition goes out and no time is imposed.
    m_request.position = m_bPositionReported ? static_cast<uint32_t>(currentTime.load()) : kNoPosition;
    m_bPositionReported = false;
    SendPlayCtrl(m_request);
    // The timer is touched just when the period changes, so repeated plays do not restart it.
    if (m_nTimerPeriod != kPlayingPeriod) {
        m_nTimerPeriod = kPlayingPeriod;
        if (m_pView)
            m_pView->StartRefreshTimer(m_nTimerPeriod);
    }
}

void CPBNetCtrl::Step(uint32_t command)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    // While playing, the first step merely pauses; the one after it moves.
    if (Playing()) {
        Pause();
        return;
    }
    // Cleared again by the next video frame or by a video-loss error.
    m_bStepPending = true;
    m_nStepTime = WallSeconds();
    m_request.position = kNoPosition;
    m_request.command = command;
    SendPlayCtrl(m_request);
    // The next step steps again: the stored command is "stopped".
    m_request.command = PB_SHOW;
}

void CPBNetCtrl::Pause()
{
    if (!m_pClient || !m_bLoggedIn || m_request.command == PB_SHOW)
        return;
    EmptyAudio();
    // This request bypasses SendPlayCtrl, so the sound flag has to be cleared here.
    m_request.flags &= ~kSoundFlag;
    if (m_pView)
        m_pView->MarkIdlePanes(currentTime, false);
    m_request.position = kNoPosition;
    m_request.command = PB_SHOW;
    m_pClient->PBPlayCtrl(&m_request);  // unchanged: no speed or sound adjustment
    // Stored after sending: the recorder got kNoPosition, while OnData measures later frames
    // against this time.
    m_request.position = static_cast<uint32_t>(currentTime.load());
    if (m_nTimerPeriod != kStoppedPeriod) {
        m_nTimerPeriod = kStoppedPeriod;
        if (m_pView)
            m_pView->RestartRefreshTimer(m_nTimerPeriod);
    }
}

void CPBNetCtrl::Locate(int32_t t)
{
    if (!m_pClient || t <= 0)
        return;
    // The time and the request are stored even before login, when SendPlayCtrl sends nothing.
    currentTime = t;
    m_request.position = static_cast<uint32_t>(t);
    m_request.command = PB_SHOW;
    SendPlayCtrl(m_request);
    if (m_nTimerPeriod != kStoppedPeriod) {
        m_nTimerPeriod = kStoppedPeriod;
        if (m_pView)
            m_pView->StartRefreshTimer(m_nTimerPeriod);
    }
}

void CPBNetCtrl::SeekTo(int32_t t)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    const int32_t earliest = static_cast<int32_t>(g_DvrStatus.firstTime);
    const int32_t latest = static_cast<int32_t>(g_DvrStatus.lastTime);
    // The upper limit is applied first so that the lower one wins in a short recording. With a
    // last time of 10000, a seek to 10000 becomes 9940; if the first time is 9970, it then becomes
    // 9970.
    if (t >= latest)
        t = latest - kSeekBeforeEnd;
    if (t < earliest)
        t = earliest;
    // Stopped, the seek shows the picture at the new time; playing, the running command is sent
    // again from there.
    if (m_request.command == PB_SHOW) {
        Locate(t);
    } else {
        m_request.position = static_cast<uint32_t>(t);
        SendPlayCtrl(m_request);
    }
    if (m_pView) {
        // OnData stops this timer once a frame close enough to the requested time arrives, or a
        // key frame.
        m_pView->StartWaitTimer(t);
        m_pView->SetSearchTime(t);
    }
}

void CPBNetCtrl::JumpTo(int32_t t)
{
    // The previous wait ends before SeekTo starts its own.
    if (m_pView)
        m_pView->StopWaitTimer();
    currentTime = t;
    SeekTo(t);
}

void CPBNetCtrl::PlayChannelAt(int32_t t, uint8_t channel)
{
    currentTime = t;
    // 255 is the filler SetChannels puts in unused slots, so it means no particular channel and
    // the jump keeps the current selection.
    if (Playing() || channel == 255) {
        JumpTo(t);
        return;
    }
    m_nSingleChannel = channel;
    uint8_t one = channel;
    // The single channel travels in a copy, so the shared request keeps its own channels and
    // command for the next play.
    tagPBCtrlParm copy = m_request;
    copy.command = PB_SHOW;
    copy.position = static_cast<uint32_t>(t);
    copy.channelCount = 1;
    copy.channels = &one;
    SendPlayCtrl(copy);
}

void CPBNetCtrl::SelectAllChannels()
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    const int count = std::clamp(m_nChannelCount, 0, kMaxPlayedChannels);
    // The whole array is copied, unused 255 slots included, which undoes what SelectChannel wrote
    // into the first slot.
    std::memcpy(m_requestChannels, m_channels, sizeof(m_requestChannels));
    m_request.channelCount = static_cast<uint32_t>(count);
    if (Playing())
        SendPlayCtrl(m_request);
}

void CPBNetCtrl::SelectChannel(uint8_t channel)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    m_nSingleChannel = channel;
    // Just the request's list changes; m_channels keeps the full selection for SelectAllChannels
    // to restore.
    m_requestChannels[0] = channel;
    m_request.channelCount = 1;
    if (Playing())
        SendPlayCtrl(m_request);
    EmptyAudio();
}

void CPBNetCtrl::SetAudioChannel(uint8_t)
{
    EmptyAudio();
}

void CPBNetCtrl::SetChannels(int count, const uint8_t* channels)
{
    count = std::clamp(count, 0, kMaxPlayedChannels);
    m_nChannelCount = count;
    // Slots past the count read 255: with three channels chosen, the fourth and later slots hold
    // the filler.
    std::memset(m_channels, 255, sizeof(m_channels));
    std::memset(m_recorderChannels, 255, sizeof(m_recorderChannels));
    if (channels && count > 0) {
        std::memcpy(m_channels, channels, static_cast<size_t>(count));
        std::memcpy(m_recorderChannels, channels, static_cast<size_t>(count));
    }
    std::memcpy(m_requestChannels, m_channels, sizeof(m_requestChannels));
    m_request.channelCount = static_cast<uint32_t>(count);
    // Playback restarts at the current time with the new channels; stopped, the picture there is
    // fetched again. Locate ignores a time of 0, so before any time is known the selection is just
    // stored.
    if (Playing()) {
        m_request.position = static_cast<uint32_t>(currentTime.load());
        SendPlayCtrl(m_request);
    } else {
        Locate(currentTime);
    }
    EmptyAudio();
}

void CPBNetCtrl::EnableAudio(bool on)
{
    m_bAudioEnabled = on;
    // In other states the sound flag would stay off anyway. The resend names the current time so
    // that playback carries on from there while SendPlayCtrl works out the flag.
    if (m_request.command == PB_PLAY && m_nSpeed == 1) {
        m_request.position = static_cast<uint32_t>(currentTime.load());
        SendPlayCtrl(m_request);
    }
}

void CPBNetCtrl::SetSpeedStep(int step)
{
    if (!m_bLoggedIn || !m_pClient)
        return;
    // An unknown step keeps the current speed but sets the slack back to 7.
    const bool known = step >= 0 && step < 8;
    if (known)
        m_nSpeed = kSpeedSteps[step].code;
    if (Playing())
        SendPlayCtrl(m_request);
    if (m_pView)
        m_pView->SetSlack(known ? kSpeedSteps[step].slack : 7);
}

void CPBNetCtrl::RequestLog(int32_t start, uint32_t span)
{
    m_request.windowStart = static_cast<uint32_t>(start);
    m_request.windowEnd = static_cast<uint32_t>(start) + logSpan;
    // Posted, so the log is handled from the thread's message loop by OnLoadLog. The start passes
    // through uint32_t to avoid sign extension in a 64-bit WPARAM, and OnLoadLog casts it back.
    PostThreadMessage(WM_PB_LOADLOG, static_cast<WPARAM>(static_cast<uint32_t>(start)), static_cast<LPARAM>(span));
}

void CPBNetCtrl::ReqLog(int32_t from, int32_t to)
{
    // Nothing is requested until the first disk status has made the range known.
    if (m_pClient && m_bRangeKnown)
        m_pClient->ReqLog(from, to);
}

void CPBNetCtrl::ReqVersion()
{
    if (m_pClient)
        m_pClient->ReqVersion();
}

void CPBNetCtrl::ReqContentList()
{
    if (m_pClient)
        m_pClient->ReqContentList();
}

void CPBNetCtrl::ReqHddStatus()
{
    if (m_pClient)
        m_pClient->ReqHddStatus();
}

// ---- results --------------------------------------------------------------

void CPBNetCtrl::OnError(uint16_t code, intptr_t l)
{
    if (!m_pView)
        return;
    // No picture will come for the pending step, so it is dropped without an error being shown.
    if (code == ST_VIDEO_LOSS) {
        m_bStepPending = false;
        m_nStepTime = 0;
        return;
    }
    // A stretch without log data is a normal answer to a log request: the view refreshes its range
    // instead of reporting an error.
    if (code == ST_NO_DATA && l == ReplyOf(REQ_PB_LOG)) {
        m_pView->PostRangeChanged(true);
        return;
    }
    m_pView->PostNetError(code, l);
}

void CPBNetCtrl::OnNetError(WPARAM code, LPARAM l)
{
    OnError(static_cast<uint16_t>(code), static_cast<intptr_t>(l));
}

void CPBNetCtrl::OnNetAck(WPARAM reply, LPARAM)
{
    if (reply == ReplyOf(REQ_PB_PLAYCTRL) && m_pView && m_pView->IsDialOut())
        m_pView->PostBusy(0);
}

void CPBNetCtrl::OnLogin(WPARAM w, LPARAM l)
{
    // An l of -1 marks a failed login, with the error code in w.
    if (l == -1) {
        OnError(static_cast<uint16_t>(w), 0);
        return;
    }
    // Set before the controls are enabled, because play commands are ignored without it.
    m_bLoggedIn = true;
    if (m_pView)
        m_pView->EnableControls(true);
    ReqVersion();
}

void CPBNetCtrl::OnVersion(WPARAM status, LPARAM record)
{
    auto* version = reinterpret_cast<tagPBVersion*>(record);
    // A missing record is reported as a bad version whatever the status says.
    if (!version) {
        OnError(static_cast<uint16_t>(PB_ERR_TEXT), IDS_BAD_VERSION);
        return;
    }
    if (status != 0) {
        ProcessBlockHeap().release(version);
        OnError(static_cast<uint16_t>(status), 0);
        return;
    }
    m_version = *version;
    ProcessBlockHeap().release(version);
    ReqContentList();
    ReqHddStatus();
}

void CPBNetCtrl::OnContents(WPARAM status, LPARAM record)
{
    OnContentList(static_cast<uint16_t>(status), reinterpret_cast<tagPBContentList*>(record));
}

void CPBNetCtrl::OnContentList(uint16_t status, tagPBContentList* list)
{
    // This method owns the incoming list. The table is emptied before the old list it was filled
    // from is freed.
    g_pContentCodes->Clear();
    FreeContentList(m_pContentList, ProcessBlockHeap());
    m_pContentList = list;
    if (!list) {
        OnError(static_cast<uint16_t>(PB_ERR_TEXT), IDS_BAD_CONTENTS);
        return;
    }
    if (status != 0) {
        FreeContentList(list, ProcessBlockHeap());
        // The list was already stored in the member; without this reset the destructor would free
        // it a second time.
        m_pContentList = nullptr;
        OnError(status, 0);
        return;
    }
    // Each video channel lands in the slot of its own number, so duplicates collapse and the order
    // becomes ascending: items for 4, 1, 4 and 3 give recorder channels 1, 3 and 4.
    std::memset(m_videoChannels, 0, sizeof(m_videoChannels));
    for (uint16_t i = 0; i < list->count; ++i) {
        const tagContentItem& item = list->items[i];
        // The table holds channels 1 to 16; a higher channel has no slot.
        if (item.kind == FRAME_VIDEO && item.channel >= 1 && item.channel <= kVideoChannelSlots)
            m_videoChannels[item.channel - 1] = item.channel;
    }
    // Channels chosen at an automatic launch are kept; otherwise the selection is rebuilt from the
    // recorder's list.
    const bool launchChose = m_pView && m_pView->IsAutoLaunch() && m_nChannelCount > 0;
    if (!launchChose) {
        m_nChannelCount = 0;
        std::memset(m_recorderChannels, 255, sizeof(m_recorderChannels));
        for (int c = 0; c < kVideoChannelSlots && m_nChannelCount < kMaxPlayedChannels; ++c)
            if (m_videoChannels[c])
                m_recorderChannels[m_nChannelCount++] = m_videoChannels[c];
    }
    if (m_pView)
        m_pView->PostChannels(m_nChannelCount, m_recorderChannels);
    g_pContentCodes->Set(list->events, kEventCodeCount);
}

void CPBNetCtrl::OnHddStatusMsg(WPARAM status, LPARAM record)
{
    OnHddStatus(static_cast<uint16_t>(status), reinterpret_cast<tagPBHddStatus*>(record));
}

void CPBNetCtrl::SetStatus(const tagPBHddStatus& record)
{
    tagDvrStatus status = {};
    status.diskSize = record.diskSize;
    status.freeSpace = record.freeSpace;
    status.firstTime = record.firstTime;
    status.spare1 = record.firstTimeUs;
    status.lastTime = record.lastTime;
    status.spare2 = record.lastTimeUs;
    status.nfsTime = record.startTime;
    status.recordCount = record.recordCount;
    // The zone fills the low half and the daylight flag the high half: zone 5 with flag 1 gives
    // 0x10005.
    status.zoneWord = record.timeZone | (static_cast<uint32_t>(record.dstFlag) << 16);
    status.zoneBias = GetZoneBias(record.timeZone);
    g_DvrStatus = status;
}

void CPBNetCtrl::OnHddStatus(uint16_t status, tagPBHddStatus* record)
{
    if (!record) {
        OnError(static_cast<uint16_t>(PB_ERR_TEXT), IDS_BAD_HDD_STATUS);
        return;
    }
    // An empty recorder is reported as such before the status is looked at.
    if (record->recordCount == 0) {
        ProcessBlockHeap().release(record);
        OnError(static_cast<uint16_t>(PB_ERR_TEXT), IDS_NO_RECORDED_DATA);
        return;
    }
    if (status != 0) {
        ProcessBlockHeap().release(record);
        OnError(status, 0);
        return;
    }
    const bool wasKnown = m_bRangeKnown;
    if (!wasKnown) {
        SetStatus(*record);
        ProcessBlockHeap().release(record);
        InitPlayRange();
    } else {
        const tagDvrStatus& held = g_DvrStatus;
        // Both arrays list the same nine values in the same order; a field added to one must be
        // added to the other. The zone bias is left out because it is derived from the zone.
        const uint32_t words[9] = {held.diskSize, held.freeSpace, held.firstTime, held.spare1, held.lastTime,
                                   held.spare2,   held.nfsTime,   held.recordCount, held.zoneWord};
        const uint32_t fresh[9] = {record->diskSize,    record->freeSpace, record->firstTime,
                                   record->firstTimeUs, record->lastTime,  record->lastTimeUs,
                                   record->startTime,   record->recordCount,
                                   record->timeZone | (static_cast<uint32_t>(record->dstFlag) << 16)};
        if (std::memcmp(words, fresh, sizeof(words)) == 0) {
            // Nothing changed, so the view is not updated and its refresh timer is not restarted.
            ProcessBlockHeap().release(record);
            return;
        }
        SetStatus(*record);
        ProcessBlockHeap().release(record);
        UpdatePlayRange();
    }
    if (m_pView) {
        m_pView->UpdateHddStatus();
        m_pView->SetMediaRange(wasKnown);
    }
    // From here on ReqLog and OnRequestLog let log requests through, and later replies take the
    // update path.
    m_bRangeKnown = true;
    if (m_pView)
        m_pView->StartRefreshTimer(m_nTimerPeriod);
}

void CPBNetCtrl::InitPlayRange()
{
    m_nLastNfsTime = g_DvrStatus.nfsTime;
    const int32_t earliest = static_cast<int32_t>(g_DvrStatus.firstTime);
    const int32_t latest = static_cast<int32_t>(g_DvrStatus.lastTime);
    int32_t t = 0;
    bool have = false;
    // A launch time comes first, then the earliest recording for an archive site; a time outside
    // the recorded range falls through to the default below.
    if (m_pView && m_pView->LaunchTime(t))
        have = true;
    else if (m_pView && m_pView->IsArchiveSite()) {
        t = earliest;
        have = true;
    }
    if (!have || t < earliest || t > latest) {
        // With a span of 900, recordings from 1000 to 1600 start in the middle at 1300, and
        // recordings from 1000 to 5000 start half a span before the end at 4550.
        const int32_t d = latest - earliest;
        t = d < static_cast<int32_t>(logSpan) ? latest - d / 2 : latest - static_cast<int32_t>(logSpan / 2);
    }
    if (!m_pView)
        return;
    Locate(t);
    m_pView->UpdateMediaRange(t, true);
    m_pView->ActivateTimeSpan(logSpan);
    m_pView->ActivateDiskPanel();
    m_pView->PostPlayTime(t, 0);
}

void CPBNetCtrl::UpdatePlayRange()
{
    if (!m_pView)
        return;
    const int32_t earliest = static_cast<int32_t>(g_DvrStatus.firstTime);
    const int32_t latest = static_cast<int32_t>(g_DvrStatus.lastTime);
    int32_t s = 0, e = 0, m = 0;
    m_pView->GetShownWindow(s, e, m);
    int32_t p = s;
    bool located = false;
    // Three cases move the window: it lies wholly before the oldest recording, its start has been
    // overwritten, or the mark has reached the end. For a window of 1000 to 1900, a first time of
    // 1300 moves the start to 1300 and relocates a mark at 1200, but leaves one at 1500 alone.
    if (earliest >= e) {
        p = earliest;
        Locate(earliest);
        located = true;
    } else if (s < earliest) {
        p = earliest;
        if (m < earliest) {
            Locate(earliest);
            located = true;
        }
    } else if (m >= latest) {
        p = latest - static_cast<int32_t>(logSpan);
        Locate(latest);
        located = true;
    }
    m_pView->UpdateMediaRange(p, false);
    // The newest recording falls inside the window, so its log is requested again and the shown
    // range follows.
    if (latest >= p && latest <= e) {
        RequestLog(p, logSpan);
        m_pView->PostRangeChanged(false);
        m_pView->ShowRange(p, latest);
    }
    if (g_DvrStatus.nfsTime != m_nLastNfsTime) {
        m_nLastNfsTime = g_DvrStatus.nfsTime;
        const int32_t nfs = static_cast<int32_t>(m_nLastNfsTime);
        if (nfs >= p && nfs <= e) {
            // The mark is moved forward to the new time, not back to it.
            if (m < nfs)
                m_pView->SetPlayMark(nfs);
            m_pView->PostRangeChanged(false);
        }
    }
    if (located) {
        // Locate left the new time in the request's position.
        m_pView->SetPlayMark(static_cast<int32_t>(m_request.position));
        m_pView->SetTimeSpan(logSpan);
    }
}

void CPBNetCtrl::OnPositionMsg(WPARAM w, LPARAM t)
{
    OnPosition(static_cast<uint32_t>(w), static_cast<int32_t>(t));
}

void CPBNetCtrl::OnPosition(uint32_t w, int32_t t)
{
    if (t <= 0)
        return;
    currentTime = t;
    // Lets the next Play start from this time; a video frame arriving first cancels that.
    m_bPositionReported = true;
    if (!m_pView)
        return;
    if (w == 1)
        m_pView->ShowLoading(t, Playing());
    m_pView->ClearFilterArmed();
    m_pView->PostPlayTime(t, 0);
}

void CPBNetCtrl::OnLoadLog(WPARAM start, LPARAM span)
{
    OnRequestLog(static_cast<int32_t>(static_cast<uint32_t>(start)), static_cast<uint32_t>(span));
}

void CPBNetCtrl::OnRequestLog(int32_t start, uint32_t span)
{
    if (!m_pView || !m_bRangeKnown)
        return;
    logSpan = span;
    m_pView->SetLogWindow(start, start + static_cast<int32_t>(span));
    // The margin widens the request on both sides: a start of 10000 and a span of 900 ask for 8200
    // to 12700.
    const int32_t from = start - kLogMargin;
    const int32_t to = start + static_cast<int32_t>(span) + kLogMargin;
    // Read once, so that every comparison below uses the same bounds even if OnData widens them
    // meanwhile.
    const int32_t loadedFrom = logFrom, loadedTo = logTo;
    // A bound of 0 means nothing is loaded yet. With no overlap the old log is cleared and the
    // whole stretch requested.
    if (loadedFrom == 0 || loadedTo == 0 || to < loadedFrom || from > loadedTo) {
        m_pView->PostLogClear();
        ReqLog(from, to);
    } else if (from >= loadedFrom && to <= loadedTo) {
        m_pView->PostLogRebuild();
        return;
    } else if (from < loadedFrom && to <= loadedTo) {
        ReqLog(from, loadedFrom);
    } else if (from >= loadedFrom && to > loadedTo) {
        // Just the missing end is fetched: with 8000 to 12000 loaded, a request for 8200 to 12700
        // asks for 12000 to 12700.
        ReqLog(loadedTo, to);
    } else {
        ReqLog(from, to);
    }
    m_pView->PostLogRebuild();
}

// ---- frames ---------------------------------------------------------------

void CPBNetCtrl::OnData(DWORD kind, void* block)
{
    if (!block)
        return;
    if (!m_pView) {
        ReleaseFrame(kind, block);
        return;
    }
    switch (kind) {
    case FRAME_AUDIO: {
        auto* frame = static_cast<tagETCFRAME*>(block);
        // Sound of a channel outside the current request is freed unheard.
        if (IsOtherChannelAudio(*frame, m_request)) {
            ReleaseFrameBlock(frame);
            return;
        }
        OnAudioFrame(frame);
        return;
    }
    case FRAME_TEXT:
        m_pView->OnTextFrame(static_cast<tagETCFRAME*>(block));
        return;
    case FRAME_VIDEO: {
        auto* frame = static_cast<tagVIDEOFRAME*>(block);
        const uint32_t position = m_request.position;
        // Signed 64-bit arithmetic keeps a frame later than the position from wrapping round. With
        // position 1000 and a slack of 7, a frame at 1007 ends the wait and one at 1008 does not,
        // unless it is a key frame.
        const int64_t gap = static_cast<int64_t>(position) - static_cast<int64_t>(frame->seconds);
        if (position == kNoPosition || (gap < 0 ? -gap : gap) <= static_cast<int64_t>(m_pView->Slack()) ||
            frame->keyFrame)
            m_pView->StopWaitTimer();
        // The view borrows the frame for this call and it is freed here, unlike text frames and
        // batches, which the view takes over.
        m_pView->DispatchFrame(frame);
        ReleaseFrameBlock(frame);
        // The picture has moved on from the reported position, so the next Play must not send that
        // one.
        m_bPositionReported = false;
        m_bStepPending = false;
        m_audio.DropBacklog();
        return;
    }
    case FRAME_LOG: {
        int32_t first = 0, last = 0;
        if (m_pView->LoadLogBlock(static_cast<tagETCFRAME*>(block), first, last)) {
            // The loaded bounds grow outwards to take in the new block, with 0 standing for a
            // bound not yet set.
            if (first < logFrom || logFrom == 0)
                logFrom = first;
            if (last > logTo || logTo == 0)
                logTo = last;
            m_pView->PostRangeChanged(true);
        }
        return;
    }
    case FRAME_GOP:
        // The smart pointer takes ownership, so the batch is freed when its last holder lets go.
        m_pView->DispatchFrameBatch(FrameBatchPtr(static_cast<tagMPEG4FRAME*>(block)));
        return;
    default:
        ReleaseFrame(kind, block);
        return;
    }
}

// ---- audio ring -----------------------------------------------------------

void CPBNetCtrl::OpenAudio()
{
    if (!m_pView || m_audio.IsOpen())
        return;
    // A failed open leaves the output closed, and the next sound frame tries again.
    if (!m_audio.Open(m_pView->SoundWindow()))
        return;
    m_nVolume = kFullVolume;
}

void CPBNetCtrl::ResetAudio()
{
    m_audio.Reset();
}

void CPBNetCtrl::OnAudioFrame(tagETCFRAME* frame)
{
    if (!frame)
        return;
    if (!m_audio.IsOpen())
        OpenAudio();
    // An empty frame, or one with no open output, is freed without moving the current time.
    if (frame->length == 0 || !m_audio.IsOpen()) {
        ReleaseFrameBlock(frame);
        return;
    }
    m_audio.Queue(*frame);  // a full ring drops this frame's sound
    if (m_pView) {
        // Seconds plus millionths, cut to whole seconds: 100 and 500000 give 100.5, stored as 100.
        const double when = frame->seconds + frame->subSeconds * 0.000001;
        currentTime = static_cast<int32_t>(when);
        m_pView->PostPlayTime(currentTime, 0);
        m_pView->ClearIdlePanes(currentTime, 2);
        lastAudioTick = WallSeconds();
        // The indicator is switched on once, at the first sound heard.
        if (!audioSeen) {
            audioSeen = true;
            m_pView->SetAudioBlink(true);
        }
    }
    ReleaseFrameBlock(frame);
}
