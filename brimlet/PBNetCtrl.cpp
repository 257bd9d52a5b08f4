/*
 * Runs one playback session on one archive. Connect logs in; from then on replies arrive as thread
 * messages, and their handlers ask for the next thing: login asks for the version, the version for
 * the content list and disk status, and the disk status puts up the archive's first picture. The
 * play commands change one long-lived record, m_request, and send it, so what one command leaves
 * there shapes the next. Frames take a separate path through OnData, which passes a block on to
 * the view or the sound, or releases it.
 */
#include "framework/Framework.h"

#include "brimlet/PBNetCtrl.h"

#include "moravel/windows/TimeZone.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace brimlet {

int g_nZoneBias = 0;
std::atomic<int> g_nPlaybackVolume{100};
CEventCodeTable g_EventCodes;
int GetDvrTimeBias(int64_t t)
{
    return GetDvrTimeBias(g_ArchiveRange.Record(), t);
}

// The daylight-saving part depends on t, so two times in one archive can need different biases;
// take the bias for the time being shown rather than keeping one.
int GetDvrTimeBias(const tagPBHddStatus& range, int64_t t)
{
    int bias = GetZoneBias(range.timeZone);
    if (range.dstFlag)
        bias += GetDstOffset(t, range.timeZone);
    return bias;
}

// The view owns a batch from this call on, so a view that does not override the method still has
// to free it.
void IArchivePlayerView::SetFrameBatch(tagMPEG4FRAME* batch)
{
    ReleaseFrameBatch(batch);
}

IMPLEMENT_DYNCREATE(CPBNetCtrl, CWinThread)

BEGIN_MESSAGE_MAP(CPBNetCtrl, CPlaybackThread)
    ON_THREAD_MESSAGE(WM_NET_ERROR, OnError)
    ON_THREAD_MESSAGE(WM_NET_ACK, OnAck)
    ON_THREAD_MESSAGE(WM_PB_LOGIN, OnLogin)
    ON_THREAD_MESSAGE(WM_PB_VERSION, OnVersion)
    ON_THREAD_MESSAGE(WM_PB_CONTENTS, OnContentList)
    ON_THREAD_MESSAGE(WM_PB_HDDSTATUS, OnHddStatus)
    ON_THREAD_MESSAGE(WM_PB_POSITION, OnPosition)
END_MESSAGE_MAP()

CPBNetCtrl::CPBNetCtrl(IArchivePlayerView* view) : m_pView(view) {}

// The thread ends before the client is deleted, because its message handlers use m_pClient and the
// content list.
CPBNetCtrl::~CPBNetCtrl()
{
    EndThread();
    delete m_pClient;
    m_pClient = nullptr;
    // The server's thread delivers frames into the ring: it ends before the
    // ring and the player go.
    StopLocalServer();
    m_audio.Close();
    FreeContentList();
}

::CArchiveServer* CPBNetCtrl::NewLocalServer()
{
    auto* server = new CArchiveServer();
    server->m_pOwner = this;
    server->m_pfnFrameCallback = ServerCallback;
    return server;
}

// True means the login was sent with success; the play commands stay blocked until OnLogin sets
// m_bLoggedIn. A failed login leaves m_pClient set, so a second Connect on the same object returns
// false.
bool CPBNetCtrl::Connect(tagPBLoginInfo* login)
{
    if (!login || m_pClient)
        return false;
    char address[sizeof(login->address) + 1];
    ReadLoginRecord(*login, m_credentials, address);
    m_pClient = new CDVrPBNetCtrl(FrameOwner());
    m_bConnected = m_pClient->Login(&m_credentials, address, static_cast<int>(login->port)) != FALSE;
    return m_bConnected;
}

// Sound still waiting belongs to the old position and is dropped before the new command goes out.
// The sound flag is worked out anew at each send because m_request keeps its flags: it is set for
// forward play at speed 1 with audio on and cleared otherwise.
void CPBNetCtrl::SendPlayCtrl()
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    m_audio.Empty();
    if (m_request.command == PB_PLAY && m_request.speed == 1 && m_bAudioEnabled)
        m_request.flags |= kSoundFlag;
    else
        m_request.flags &= ~kSoundFlag;
    m_pClient->PBPlayCtrl(&m_request);
}

void CPBNetCtrl::Play(uint32_t command)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    m_request.command = command;
    // A pending start position is used once: it goes into this request and is then dropped, so the
    // next Play carries kNoPosition unless a new one has been set.
    m_request.position = m_bPositionValid ? static_cast<uint32_t>(m_nPosition.load()) : kNoPosition;
    DropStartPosition();
    SendPlayCtrl();
    if (m_pView)
        m_pView->EnablePlayButtons(false);
}

void CPBNetCtrl::Step(uint32_t command)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    // While the archive plays in either direction, a step request only stops it; the next one
    // moves the picture.
    if (Playing()) {
        Pause();
        return;
    }
    m_request.command = command;
    m_request.position = kNoPosition;
    SendPlayCtrl();
    // The record goes back to PB_SHOW after the step is sent, so a later Locate or SelectChannel
    // resends a plain show and not another step.
    m_request.command = PB_SHOW;
}

void CPBNetCtrl::Pause()
{
    if (!m_pClient || !m_bLoggedIn || m_request.command == PB_IDLE || m_request.command == PB_SHOW)
        return;
    m_audio.Empty();
    m_request.command = PB_SHOW;
    m_request.position = kNoPosition;
    m_pClient->PBPlayCtrl(&m_request);
    // The show command itself went out without a position. The current one is stored afterwards,
    // so that a resend such as SelectChannel names the picture where playback stopped.
    m_request.position = static_cast<uint32_t>(m_nPosition.load());
    if (m_pView)
        m_pView->EnablePlayButtons(true);
}

// Resends whatever command m_request holds: during play it goes on playing from t, and in PB_SHOW
// it shows the picture at t. Before login the position is stored but SendPlayCtrl sends nothing.
// Zero and negative times are ignored.
void CPBNetCtrl::Locate(int32_t t)
{
    if (!m_pClient || t <= 0)
        return;
    m_nPosition = t;
    m_request.position = static_cast<uint32_t>(t);
    SendPlayCtrl();
}

// Sends nothing. The next Play takes the position up, unless a video frame arrives first and drops
// it.
void CPBNetCtrl::SetStartPosition(int32_t t)
{
    m_bPositionValid = true;
    m_nPosition = t;
}

void CPBNetCtrl::ClearLastAudio()
{
    m_bFirstAudio = false;
    m_nLastAudioTime = 0;
}

void CPBNetCtrl::SelectChannel(uint8_t channel)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    // m_request was set up with m_channel as its channel list, so changing this byte is enough to
    // change what the next command asks for.
    m_channel[0] = channel;
    SendPlayCtrl();
}

void CPBNetCtrl::EnableAudio(bool on)
{
    m_bAudioEnabled = on;
    // Only forward play at speed 1 carries sound, so only then is the command resent, from the
    // current position so that playback does not jump. In other states the new setting waits for
    // the next SendPlayCtrl.
    if (m_request.command == PB_PLAY && m_request.speed == 1) {
        m_request.position = static_cast<uint32_t>(m_nPosition.load());
        SendPlayCtrl();
    }
}

void CPBNetCtrl::ReqVersion()
{
    if (m_pClient && m_bLoggedIn)
        m_pClient->ReqVersion();
}

void CPBNetCtrl::ReqContentList()
{
    if (m_pClient && m_bLoggedIn)
        m_pClient->ReqContentList();
}

void CPBNetCtrl::ReqHddStatus()
{
    if (m_pClient && m_bLoggedIn)
        m_pClient->ReqHddStatus();
}

// ---- results --------------------------------------------------------------

void CPBNetCtrl::Notice(WPARAM w, LPARAM l)
{
    if (m_pView)
        m_pView->PostNetError(w, l);
}

void CPBNetCtrl::OnError(WPARAM w, LPARAM l)
{
    Notice(w, l);
}

void CPBNetCtrl::OnAck(WPARAM, LPARAM) {}

void CPBNetCtrl::OnLogin(WPARAM w, LPARAM l)
{
    // The meaning of w depends on l: with -1 it is the notice to pass on, otherwise the time zone
    // of the archive.
    if (l == -1) {
        Notice(w, 0);
        return;
    }
    m_bLoggedIn = true;
    g_nZoneBias = GetZoneBias(static_cast<int>(w));
    ReqVersion();
}

// The handler owns the record and releases it on the error path as well as after copying the
// texts.
void CPBNetCtrl::OnVersion(WPARAM status, LPARAM record)
{
    auto* version = reinterpret_cast<tagPBVersion*>(record);
    if (status != 0) {
        ProcessBlockHeap().release(version);
        Notice(status, 0);
        return;
    }
    if (!version) {
        Notice(PB_NOTICE_TEXT, IDS_BAD_VERSION);
        return;
    }
    std::memcpy(m_versions, version, sizeof(m_versions));
    ProcessBlockHeap().release(version);
    ReqContentList();
    ReqHddStatus();
}

void CPBNetCtrl::FreeContentList()
{
    // The event codes are valid only while the list is held, so the two are dropped together.
    g_EventCodes.Clear();
    brimlet::FreeContentList(m_pContentList, ProcessBlockHeap());
    m_pContentList = nullptr;
}

void CPBNetCtrl::OnContentList(WPARAM status, LPARAM record)
{
    auto* list = reinterpret_cast<tagPBContentList*>(record);
    // The old list goes first, so a failed reply leaves no list rather than a stale one.
    FreeContentList();
    if (!m_pView) {
        brimlet::FreeContentList(list, ProcessBlockHeap());
        return;
    }
    if (!list) {
        Notice(status ? status : PB_NOTICE_TEXT, status ? 0 : IDS_BAD_CONTENTS);
        return;
    }
    if (status != 0) {
        brimlet::FreeContentList(list, ProcessBlockHeap());
        Notice(status, 0);
        return;
    }
    m_pContentList = list;
    uint8_t channels[kChannelBytes];
    // Free slots hold 0xFF, which sorts behind the real channels. Video entries for channels 3, 1
    // and 3 again are collected as 3, 1 and sorted to 1, 3, 0xFF and so on, and channel 1 is
    // selected.
    std::memset(channels, 0xFF, sizeof(channels));
    int n = 0;
    // Every video stream of channels 1 to 16 is a channel, as the playback
    // program finds them: bit 9 of a stream key is the recorder's own flag,
    // which valid archives may leave clear.
    for (uint16_t i = 0; i < list->count && n < kChannelBytes; ++i) {
        const uint8_t channel = list->items[i].channel;
        if (list->items[i].kind == FRAME_VIDEO && channel >= 1 && channel <= kChannelBytes &&
            std::find(channels, channels + n, channel) == channels + n)
            channels[n++] = channel;
    }
    std::sort(channels, channels + kChannelBytes);  // 0xFF last
    m_pView->SetChannelBytes(channels);
    m_channel[0] = channels[0];
    if (m_pView->HasVideoDialog()) {
        m_pView->SetSelectedChannel(m_channel[0]);
        char title[kArchiveNameSize + 64];
        std::snprintf(title, sizeof(title), "    %s - Channel %d", m_pLocalServer ? Server()->ArchiveName() : "",
                      m_channel[0]);
        m_pView->SetTitle(title);
    }
    m_bContent = true;
    g_EventCodes.Set(list->events, kContentTableWords);
}

void CPBNetCtrl::OnHddStatus(WPARAM status, LPARAM record)
{
    auto* range = reinterpret_cast<tagPBHddStatus*>(record);
    if (status != 0) {
        ProcessBlockHeap().release(range);
        Notice(status, 0);
        return;
    }
    if (!range) {
        Notice(PB_NOTICE_TEXT, IDS_BAD_HDD_STATUS);
        return;
    }
    if (range->recordCount == 0) {
        ProcessBlockHeap().release(range);
        Notice(PB_NOTICE_TEXT, IDS_NO_DATA_CLOSED);
        return;
    }
    g_ArchiveRange.Accept(*range);
    ProcessBlockHeap().release(range);
    const tagArchiveRange accepted = g_ArchiveRange.Get();
    m_request.windowStart = accepted.record.firstTime;
    m_request.windowEnd = accepted.record.lastTime;
    if (m_pView) {
        // The slider counts hundredths of a second: an archive of 90.5 seconds gives a range of
        // 9050.
        m_pView->SetTimeRange(static_cast<int>((accepted.lastTime - accepted.firstTime) * 100));
        m_pView->EnableControls(true);
    }
    // Set before Locate, which resends the current command: the first picture appears and nothing
    // starts to play.
    m_request.command = PB_SHOW;
    Locate(static_cast<int32_t>(accepted.record.firstTime));
}

void CPBNetCtrl::OnPosition(WPARAM, LPARAM l)
{
    if (static_cast<int32_t>(l) > 0) {
        m_nPosition = static_cast<int32_t>(l);
        // A reported position also counts as a start position, so the next Play begins there
        // unless a video frame comes in between.
        m_bPositionValid = true;
    }
}

// ---- frames ---------------------------------------------------------------

void CPBNetCtrl::ServerCallback(void* owner, uint16_t kind, void* block)
{
    // The void pointer must first become the CPBNetCtrl it was stored as, and only then the base
    // class; casting straight to the base would be right only if both had the same address.
    DataCallback(reinterpret_cast<DWORD_PTR>(static_cast<CPlaybackThread*>(static_cast<CPBNetCtrl*>(owner))), kind,
                 block);
}

// Takes over the block. A GOP batch passes to the view and audio to OnAudioFrame; the view only
// reads a video frame, so that one is released here, as are unknown kinds and sound of another
// channel.
void CPBNetCtrl::OnData(DWORD kind, void* block)
{
    if (!block)
        return;
    if (!m_pView) {
        ReleaseFrame(kind, block);
        return;
    }
    switch (kind) {
    case FRAME_GOP:
        m_pView->SetFrameBatch(static_cast<tagMPEG4FRAME*>(block));
        return;
    case FRAME_VIDEO:
        m_pView->OnVideoFrame(static_cast<const tagVIDEOFRAME*>(block));
        ReleaseFrame(kind, block);
        DropStartPosition();
        m_audio.DropBacklog();
        return;
    case FRAME_AUDIO: {
        auto* frame = static_cast<tagETCFRAME*>(block);
        if (IsOtherChannelAudio(*frame, m_request)) {
            ReleaseFrame(kind, block);
            return;
        }
        OnAudioFrame(frame);
        return;
    }
    default:
        ReleaseFrame(kind, block);
        return;
    }
}

// ---- audio ----------------------------------------------------------------

void CPBNetCtrl::OpenAudio()
{
    if (m_pView && !m_audio.IsOpen())
        m_audio.Open(m_pView->SoundWindow());
}

void CPBNetCtrl::OnAudioFrame(tagETCFRAME* frame)
{
    if (!m_audio.IsOpen())
        OpenAudio();
    if (frame->length && m_audio.IsOpen())
        m_audio.Queue(*frame);  // no block came free: this frame's sound is dropped
    // Stamped even when the frame was empty or its sound was dropped, since the indicator follows
    // the arrival of audio frames and not what is heard.
    m_nLastAudioTime = static_cast<int32_t>(std::time(nullptr));
    if (!m_bFirstAudio && m_pView) {
        m_bFirstAudio = true;
        m_pView->SetAudioActive(true);
    }
    ReleaseFrameBlock(frame);
}

}  // namespace brimlet
