#include "framework/Framework.h"

#include "brimlet/PBNetCtrl.h"

#include "moravel/windows/TimeZone.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace brimlet {

tagPBHddStatus g_RangeRecord = {};
double g_dFirstTime = 0;
double g_dLastTime = 0;
int g_nZoneBias = 0;
const uint32_t* g_pContentTable = nullptr;
std::atomic<int> g_nPlaybackVolume{100};

namespace {

constexpr uint32_t kPlay = 1;
constexpr uint32_t kReverse = 17;
constexpr uint32_t kIdle = 48;
constexpr uint32_t kShow = 64;
constexpr uint32_t kSoundFlag = 0x40000000;
constexpr uint32_t kNoPosition = 0xFFFFFFFF;
constexpr int kAudioFlushBlocks = 14;
constexpr int kAudioStartBlocks = 2;
constexpr DWORD kFreeBlockWaitMs = 100;

void Release(DWORD kind, void* block)
{
    if (!block)
        return;
    if (kind == FRAME_GOP)
        FreeMpeg4List(static_cast<tagMPEG4FRAME*>(block), ProcessBlockHeap());
    else
        ProcessBlockHeap().release(block);
}

}  // namespace

int GetDvrTimeBias(int64_t t)
{
    int bias = GetZoneBias(g_RangeRecord.timeZone);
    if (g_RangeRecord.dstFlag)
        bias += GetDstOffset(t, g_RangeRecord.timeZone);
    return bias;
}

void IArchivePlayerView::SetFrameBatch(tagMPEG4FRAME* batch)
{
    FreeMpeg4List(batch, ProcessBlockHeap());
}

IMPLEMENT_DYNCREATE(CPBNetCtrl, CWinThread)

BEGIN_MESSAGE_MAP(CPBNetCtrl, CWinThread)
    ON_THREAD_MESSAGE(WM_PB_DATA, OnPBData)
    ON_THREAD_MESSAGE(WM_NET_ERROR, OnError)
    ON_THREAD_MESSAGE(WM_NET_ACK, OnAck)
    ON_THREAD_MESSAGE(WM_PB_LOGIN, OnLogin)
    ON_THREAD_MESSAGE(WM_PB_VERSION, OnVersion)
    ON_THREAD_MESSAGE(WM_PB_CONTENTS, OnContentList)
    ON_THREAD_MESSAGE(WM_PB_HDDSTATUS, OnHddStatus)
    ON_THREAD_MESSAGE(WM_PB_POSITION, OnPosition)
END_MESSAGE_MAP()

CPBNetCtrl::CPBNetCtrl(IArchivePlayerView* view) : m_pView(view)
{
    m_bAutoDelete = FALSE;
    m_hReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hFreed = CreateSemaphoreA(nullptr, 0, kAudioBlocks, nullptr);
    m_waveFormat.wFormatTag = WAVE_FORMAT_PCM;
    m_waveFormat.nChannels = 1;
    m_waveFormat.nSamplesPerSec = 8000;
    m_waveFormat.nAvgBytesPerSec = 16000;
    m_waveFormat.nBlockAlign = 2;
    m_waveFormat.wBitsPerSample = 16;
    CreateThread(CREATE_SUSPENDED);
}

CPBNetCtrl::~CPBNetCtrl()
{
    delete m_pClient;
    m_pClient = nullptr;
    // The server's thread delivers frames into the ring: it ends before the
    // ring and the player go.
    if (m_pServer) {
        m_pServer->Stop();
        delete m_pServer;
        m_pServer = nullptr;
    }
    if (m_hFreed) {
        ReleaseSemaphore(m_hFreed, 1, nullptr);
        CloseHandle(m_hFreed);
        m_hFreed = nullptr;
    }
    m_player.Destroy();
    m_ring.Release();
    m_bAudioOpen = false;
    FreeContentList();
    if (m_hThread) {
        ::PostThreadMessageA(m_nThreadID, WM_QUIT, 0, 0);
        if (WaitForSingleObject(m_hThread, 1000) != WAIT_OBJECT_0) {
            ResumeThread();  // never started: let it see the quit
            WaitForSingleObject(m_hThread, 1000);
        }
    }
    if (m_hReady)
        CloseHandle(m_hReady);
}

bool CPBNetCtrl::Start()
{
    if (!m_hThread)
        return false;
    ResumeThread();
    return WaitForSingleObject(m_hReady, INFINITE) == WAIT_OBJECT_0;
}

BOOL CPBNetCtrl::InitInstance()
{
    SetEvent(m_hReady);
    return TRUE;
}

bool CPBNetCtrl::StartLocalServer(tagPBLoginInfo* login, bool& needPassword)
{
    needPassword = false;
    if (!login)
        return false;
    if (m_pServer) {
        m_pServer->Stop();
        delete m_pServer;
        m_pServer = nullptr;
    }
    int port = 0;
    if (login->serve == 1) {
        m_pServer = new CArchiveServer();
        m_pServer->m_pOwner = this;
        m_pServer->m_pfnFrameCallback = ServerCallback;
        char path[sizeof(login->archivePath) + 1] = {};
        std::memcpy(path, login->archivePath, sizeof(login->archivePath));
        port = m_pServer->Start(path, needPassword);
        if (port < 0) {
            m_pServer->Stop();
            delete m_pServer;
            m_pServer = nullptr;
            return false;
        }
    }
    login->port = static_cast<uint32_t>(port);
    m_bLocalServer = true;
    return true;
}

bool CPBNetCtrl::Connect(tagPBLoginInfo* login)
{
    if (!login || m_pClient)
        return false;
    const tagMsgHandlerInfo owner = {1, m_nThreadID, DataCallback, reinterpret_cast<DWORD_PTR>(this)};
    std::memcpy(m_credentials.user, login->user, sizeof(m_credentials.user));
    std::memcpy(m_credentials.password, login->password, sizeof(m_credentials.password));
    char address[sizeof(login->address) + 1] = {};
    std::memcpy(address, login->address, sizeof(login->address));
    m_pClient = new CDVrPBNetCtrl(owner);
    m_bConnected = m_pClient->Login(&m_credentials, address, static_cast<int>(login->port)) != FALSE;
    return m_bConnected;
}

void CPBNetCtrl::SendPlayCtrl()
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    if (m_bAudioOpen)
        ResetAudio();
    if (m_request.command == kPlay && m_request.speed == 1 && m_bAudioEnabled)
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
    m_request.position = m_bPositionValid ? static_cast<uint32_t>(m_nPosition.load()) : kNoPosition;
    m_bPositionValid = false;
    SendPlayCtrl();
    if (m_pView)
        m_pView->EnablePlayButtons(false);
}

void CPBNetCtrl::Step(uint32_t command)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    if (Playing()) {
        Pause();
        return;
    }
    m_request.command = command;
    m_request.position = kNoPosition;
    SendPlayCtrl();
    m_request.command = kShow;
}

void CPBNetCtrl::Pause()
{
    if (!m_pClient || !m_bLoggedIn || m_request.command == kIdle || m_request.command == kShow)
        return;
    if (m_bAudioOpen)
        ResetAudio();
    m_request.command = kShow;
    m_request.position = kNoPosition;
    m_pClient->PBPlayCtrl(&m_request);
    m_request.position = static_cast<uint32_t>(m_nPosition.load());
    if (m_pView)
        m_pView->EnablePlayButtons(true);
}

void CPBNetCtrl::Locate(int32_t t)
{
    if (!m_pClient || t <= 0)
        return;
    m_nPosition = t;
    m_request.position = static_cast<uint32_t>(t);
    SendPlayCtrl();
}

void CPBNetCtrl::SelectChannel(uint8_t channel)
{
    if (!m_pClient || !m_bLoggedIn)
        return;
    m_channel[0] = channel;
    SendPlayCtrl();
}

void CPBNetCtrl::EnableAudio(bool on)
{
    m_bAudioEnabled = on;
    if (m_request.command == kPlay && m_request.speed == 1) {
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
    if (l == -1) {
        Notice(w, 0);
        return;
    }
    m_bLoggedIn = true;
    g_nZoneBias = GetZoneBias(static_cast<int>(w));
    ReqVersion();
}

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
    g_pContentTable = nullptr;
    brimlet::FreeContentList(m_pContentList, ProcessBlockHeap());
    m_pContentList = nullptr;
}

void CPBNetCtrl::OnContentList(WPARAM status, LPARAM record)
{
    auto* list = reinterpret_cast<tagPBContentList*>(record);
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
    std::memset(channels, 0xFF, sizeof(channels));
    int n = 0;
    for (uint16_t i = 0; i < list->count && n < kChannelBytes; ++i)
        if (list->items[i].kind == FRAME_VIDEO && list->items[i].flag)
            channels[n++] = list->items[i].channel;
    std::sort(channels, channels + kChannelBytes);  // 0xFF last
    m_pView->SetChannelBytes(channels);
    m_channel[0] = channels[0];
    if (m_pView->HasVideoDialog()) {
        m_pView->SetSelectedChannel(m_channel[0]);
        char title[kArchiveNameSize + 64];
        std::snprintf(title, sizeof(title), "    %s - Channel %d", m_pServer ? m_pServer->ArchiveName() : "",
                      m_channel[0]);
        m_pView->SetTitle(title);
    }
    m_bContent = true;
    g_pContentTable = list->events;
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
    g_RangeRecord = *range;
    ProcessBlockHeap().release(range);
    m_request.windowStart = g_RangeRecord.firstTime;
    m_request.windowEnd = g_RangeRecord.lastTime;
    g_dFirstTime = g_RangeRecord.firstTime + g_RangeRecord.firstTimeUs * 0.000001;
    g_dLastTime = g_RangeRecord.lastTime + g_RangeRecord.lastTimeUs * 0.000001;
    if (m_pView) {
        m_pView->SetTimeRange(static_cast<int>((g_dLastTime - g_dFirstTime) * 100));
        m_pView->EnableControls(true);
    }
    m_request.command = kShow;
    Locate(static_cast<int32_t>(g_RangeRecord.firstTime));
}

void CPBNetCtrl::OnPosition(WPARAM, LPARAM l)
{
    if (static_cast<int32_t>(l) > 0) {
        m_nPosition = static_cast<int32_t>(l);
        m_bPositionValid = true;
    }
}

// ---- frames ---------------------------------------------------------------

void CPBNetCtrl::ServerCallback(void* owner, uint16_t kind, void* block)
{
    DataCallback(reinterpret_cast<DWORD_PTR>(owner), kind, block);
}

void CALLBACK CPBNetCtrl::DataCallback(DWORD_PTR user, DWORD kind, void* block)
{
    auto* self = reinterpret_cast<CPBNetCtrl*>(user);
    if (!self || !block)
        return;
    if (!self->m_pView) {
        Release(kind, block);
        return;
    }
    if (kind == FRAME_LOG) {
        if (!self->PostThreadMessage(WM_PB_DATA, kind, reinterpret_cast<LPARAM>(block)))
            Release(kind, block);
        return;
    }
    self->OnData(kind, block);
}

void CPBNetCtrl::OnPBData(WPARAM kind, LPARAM block)
{
    OnData(static_cast<DWORD>(kind), reinterpret_cast<void*>(block));
}

void CPBNetCtrl::OnData(DWORD kind, void* block)
{
    if (!block)
        return;
    if (!m_pView) {
        Release(kind, block);
        return;
    }
    switch (kind) {
    case FRAME_GOP:
        m_pView->SetFrameBatch(static_cast<tagMPEG4FRAME*>(block));
        return;
    case FRAME_VIDEO:
        m_pView->OnVideoFrame(static_cast<const tagVIDEOFRAME*>(block));
        Release(kind, block);
        m_bPositionValid = false;
        if (m_ring.FilledBlocks() >= kAudioFlushBlocks)
            ResetAudio();
        return;
    case FRAME_AUDIO: {
        auto* frame = static_cast<tagETCFRAME*>(block);
        if (frame->marker && frame->channel != 0 && frame->channel != m_channel[0]) {
            Release(kind, block);
            return;
        }
        OnAudioFrame(frame);
        return;
    }
    default:
        Release(kind, block);
        return;
    }
}

// ---- audio ----------------------------------------------------------------

void CPBNetCtrl::OpenAudio()
{
    if (!m_pView || m_bAudioOpen || !m_ring.Allocate())
        return;
    m_player.SetFillCallback(this, AudioFillCallback);
    if (HWND window = m_pView->SoundWindow())
        m_player.Create(window, &m_waveFormat);
    AdpcmResetState(m_adpcm);
    m_bAudioOpen = true;
}

void CPBNetCtrl::ResetAudio()
{
    if (m_player.m_hLock)
        WaitForSingleObject(m_player.m_hLock, INFINITE);
    m_ring.Reset();
    if (m_player.m_hLock)
        ReleaseMutex(m_player.m_hLock);
    if (m_player.IsCreated())
        m_player.Flush();
}

void CPBNetCtrl::OnAudioFrame(tagETCFRAME* frame)
{
    if (!m_bAudioOpen)
        OpenAudio();
    if (frame->length && m_bAudioOpen) {
        auto freeBlock = [&] {
            if (m_player.m_hLock)
                WaitForSingleObject(m_player.m_hLock, INFINITE);
            uint8_t* block = m_ring.GetFreeBlock();
            if (m_player.m_hLock)
                ReleaseMutex(m_player.m_hLock);
            return block;
        };
        uint8_t* block = freeBlock();
        if (!block) {
            m_bWaiting = true;
            WaitForSingleObject(m_hFreed, kFreeBlockWaitMs);
            m_bWaiting = false;
            block = freeBlock();
        }
        if (block) {
            m_ring.Decode(block, frame->data, std::min<size_t>(frame->length, kMaxEtcData), m_adpcm);
            const int index = m_ring.AdvanceWrite();
            if (m_player.m_hLock)
                WaitForSingleObject(m_player.m_hLock, INFINITE);
            m_ring.MarkFilled(index);
            if (m_player.m_hLock)
                ReleaseMutex(m_player.m_hLock);
            if (m_player.IsCreated() && m_player.IsStopped() && m_ring.FilledBlocks() > kAudioStartBlocks)
                m_player.Play();
        } else {
            ResetAudio();  // no block came free: this frame's sound is dropped
        }
    }
    m_nLastAudioTime = static_cast<int32_t>(std::time(nullptr));
    if (!m_bFirstAudio && m_pView) {
        m_bFirstAudio = true;
        m_pView->SetAudioActive(true);
    }
    ProcessBlockHeap().release(frame);
}

int CPBNetCtrl::FillAudio(uint8_t* buffer, int n)
{
    if (m_ring.QueuedBytes() == 0) {
        m_player.Pause(1);
        return 0;
    }
    const int before = m_ring.ReadIndex();
    const int written = m_ring.Fill(buffer, n, g_nPlaybackVolume);
    if (m_ring.ReadIndex() != before && m_bWaiting && m_hFreed)
        ReleaseSemaphore(m_hFreed, 1, nullptr);
    return written;
}

int CPBNetCtrl::AudioFillCallback(void* user, uint8_t* buffer, int n)
{
    return static_cast<CPBNetCtrl*>(user)->FillAudio(buffer, n);
}

}  // namespace brimlet
