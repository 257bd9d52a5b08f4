/*
 * Streams one recorder channel and decodes it on a separate thread. Start prepares the buffers and
 * logs in, at once or after a name lookup; the login reply leads to the video request. OnFrame
 * filters incoming frames into the jitter queue and signals an event, and DecodeLoop takes them
 * out, decodes them and hands pictures to the owner. m_bRunning governs both sides, and Stop must
 * end the client before it joins the decoding thread.
 */
#include "framework/Framework.h"

#include "quillon/VideoNetCtrl.h"

#include "moravel/media/FrameTag.h"
#include "moravel/windows/SystemHelpers.h"
#include "quillon/LiveLayout.h"
#include "quillon/PollContent.h"
#include "quillon/StreamNetCtrl.h"

#include <cstring>

namespace {

constexpr int kPictureWidth = 352;
// The largest picture, 352 by 288 at 4 bytes a pixel, takes 405504 bytes and fits.
constexpr size_t kPictureBytes = 640000;
// Bounds the wait, so the loop looks at m_bRunning again at least once a second even without
// frames.
constexpr DWORD kEmptyQueueWaitMs = 1000;
constexpr DWORD kPollMs = 10;
constexpr uint16_t kReplyLogin = 0x2116;
constexpr uint16_t kReplyService = 0x2113;

}  // namespace

BEGIN_MESSAGE_MAP(CVideoNetCtrl, CWnd)
    ON_MESSAGE(WM_NET_ACK, OnNetAck)
    ON_MESSAGE(WM_NET_ERROR, OnNetError)
    ON_MESSAGE(WM_DVR_FRAME, OnFrameMessage)
    ON_MESSAGE(WM_STREAM_ADDRESS, OnStreamAddress)
END_MESSAGE_MAP()

CVideoNetCtrl::CVideoNetCtrl(IVideoOwner* owner, int colorDepth)
    : m_pOwner(owner), m_nBitsPerPixel(colorDepth == 32 ? 32 : 24)
{
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(COLOR_BTNSHADOW + 1));
    CreateEx(0, cls, "CVideoNetCtrl", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
}

CVideoNetCtrl::~CVideoNetCtrl()
{
    if (m_bRunning || m_hThread)
        Stop();
    // Closed only after Stop has joined the thread that waits on it.
    if (m_hFrameReady)
        CloseHandle(m_hFrameReady);
    if (m_hWnd)
        DestroyWindow();
}

BOOL CVideoNetCtrl::Prepare(const tagDVrInfo* record)
{
    if (!record || !record->contentItems)
        return FALSE;
    const tagContentItem* video = nullptr;
    // Compares with m_nChannel, so Start must set the channel before it calls Prepare.
    for (int i = 0; i < record->contentCount && !video; ++i)
        if (record->contentItems[i].kind == kContentVideo && record->contentItems[i].channel == m_nChannel)
            video = &record->contentItems[i];
    if (!video)
        return FALSE;
    m_nContent = video->word;
    m_nLivePort = record->livePort;
    // A recorder behind a registration server cannot be streamed.
    if (record->connection < 0)
        return FALSE;
    m_user = record->liveLogin;
    // The content word, port and login are refreshed on each start; the buffers below are built
    // once and reused.
    if (m_bPrepared)
        return TRUE;
    // Pictures come 240 or 288 lines high, and each height has a decoder of its own.
    if (!m_decoder240.Create(kPictureWidth, 240) || !m_decoder288.Create(kPictureWidth, 288))
        return FALSE;
    m_picture.reset(new uint8_t[kPictureBytes]());
    m_pQueue.reset(new CFrameJitterQueue());
    // An auto-reset event: several pushes may merge into one signal. No frame is stranded by that,
    // as DecodeLoop checks the queue before it waits.
    m_hFrameReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_pFrameBuffer.reset(new tagVIDEOFRAME());
    m_bih.biSize = sizeof(m_bih);
    m_bih.biWidth = kPictureWidth;
    m_bih.biPlanes = 1;
    m_bih.biBitCount = static_cast<WORD>(m_nBitsPerPixel);
    m_bPrepared = true;
    return TRUE;
}

BOOL CVideoNetCtrl::Start(const tagDVrInfo* record, int channel)
{
    m_nChannel = static_cast<uint8_t>(channel);
    m_bAwaitingAddress = false;
    if (!Prepare(record))
        return FALSE;
    m_bRunning = false;
    m_bSuspended = false;
    // Later frames build on a key frame, so decoding cannot begin in the middle of a sequence.
    m_bWaitKeyFrame = true;
    m_nConnection = record->connection;
    switch (ResolveStreamAddress(*record, m_szAddress, m_hWnd)) {
    case StreamAddress::kUnreachable:
        return FALSE;
    case StreamAddress::kPending:
        std::memcpy(m_szHost, record->address, sizeof m_szHost);
        m_bAwaitingAddress = true;
        // Success here means only that the lookup is under way; m_bRunning stays false until
        // Login.
        return TRUE;
    case StreamAddress::kReady:
        break;
    }
    return Login();
}

BOOL CVideoNetCtrl::Login()
{
    tagMsgHandlerInfo owner = {0, reinterpret_cast<DWORD_PTR>(m_hWnd), VideoFrameCallback,
                               reinterpret_cast<DWORD_PTR>(this)};
    m_pClient.reset(new CDVrOnNetCtrl(owner));
    if (m_pClient->Login(&m_user, m_szAddress, m_nLivePort, m_nConnection)) {
        // Must be set before the thread starts, or DecodeLoop would return at once. OnFrame
        // releases frames that arrive earlier.
        m_bRunning = true;
        m_hThread = CreateThread(nullptr, 0, DecodeThread, this, 0, nullptr);
    } else {
        Stop();
    }
    return m_bRunning ? TRUE : FALSE;
}

LRESULT CVideoNetCtrl::OnStreamAddress(WPARAM, LPARAM)
{
    if (!m_bAwaitingAddress)
        return 0;
    m_bAwaitingAddress = false;
    tagDVrInfo host = {};
    std::memcpy(host.address, m_szHost, sizeof host.address);
    host.connection = m_nConnection;
    // A name that does not resolve fails as a connection does.
    if (ResolveStreamAddress(host, m_szAddress, nullptr) != StreamAddress::kReady || !Login())
        m_pOwner->PostStatus(NET_ERR_CONNECT, 0);
    return 0;
}

void CVideoNetCtrl::Stop()
{
    m_bAwaitingAddress = false;
    m_bRunning = false;
    // No callback runs once the client is gone, so none meets the join.
    m_pClient.reset();
    if (m_hThread) {
        // Wakes the thread from its wait, which could otherwise last up to a second.
        if (m_hFrameReady)
            SetEvent(m_hFrameReady);
        // The caller must not hold the drawing mutex: Decode waits for it without limit, and the
        // two would block each other. Nor may the decoding thread itself call Stop.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // Emptied after the join, when neither side uses the queue any more.
    if (m_pQueue)
        m_pQueue->Reset();
}

void CVideoNetCtrl::SetDisplaySuspended(bool on)
{
    if (!m_bRunning)
        return;
    // Suspending stops only the showing of pictures; frames are still queued and decoded. On
    // resuming, frames are held back until the next key frame.
    m_bSuspended = on;
    if (!on)
        m_bWaitKeyFrame = true;
}

BOOL CVideoNetCtrl::RequestVideo()
{
    if (!m_pClient || !m_bRunning)
        return FALSE;
    m_videoParm = {};
    m_videoParm.bytes[0] = 2;
    m_videoParm.bytes[1] = 2;
    m_videoParm.bytes[2] = 1;
    m_videoParm.bytes[3] = 0;
    m_videoParm.word1 = 0x1E000000;  // 30 pictures a second, in the top byte
    m_videoParm.word2 = 0x1E000000;
    // The item points to the parameters and the service to the item, so all three are members that
    // outlive the call.
    m_serviceItem = {m_nContent, static_cast<uint16_t>(sizeof(m_videoParm)), &m_videoParm};
    m_service = {kContentVideo, 1, &m_serviceItem};
    return m_pClient->AddService(&m_service);
}

LRESULT CVideoNetCtrl::OnNetAck(WPARAM reply, LPARAM)
{
    if (!m_pClient)
        return 0;
    // The login reply triggers the request; the service reply then tells the owner that it was
    // accepted.
    if (reply == kReplyLogin)
        RequestVideo();
    else if (reply == kReplyService)
        m_pOwner->OnServiceAccepted();
    return 0;
}

LRESULT CVideoNetCtrl::OnNetError(WPARAM code, LPARAM value)
{
    // Errors still in the message queue after Stop are dropped.
    if (m_pClient && m_bRunning)
        m_pOwner->PostStatus(code, value);
    return 0;
}

LRESULT CVideoNetCtrl::OnFrameMessage(WPARAM kind, LPARAM frame)
{
    OnFrame(static_cast<uint16_t>(kind), reinterpret_cast<tagVIDEOFRAME*>(frame));
    return 0;
}

void CALLBACK CVideoNetCtrl::VideoFrameCallback(DWORD_PTR user, DWORD kind, void* frame)
{
    auto* self = reinterpret_cast<CVideoNetCtrl*>(user);
    if (self)
        self->OnFrame(static_cast<uint16_t>(kind), static_cast<tagVIDEOFRAME*>(frame));
    else
        ReleaseFrameBlock(frame);
}

// Takes over the block and releases it on every path, whether it came by callback or by message.
// The queue must therefore not rely on the block after Push.
void CVideoNetCtrl::OnFrame(uint16_t kind, tagVIDEOFRAME* frame)
{
    if (!frame)
        return;
    if (m_bRunning && m_pOwner->HasOwnerWindow()) {
        // Other kinds are passed to the owner as a status. Kind 15 is counted by the owner and
        // queued like video, but it is neither recorded nor added to m_nFramesSeen.
        if (kind != FRAME_VIDEO && kind != 15) {
            m_pOwner->PostStatus(kind, 0);
        } else {
            m_pOwner->CountFrame();
            if (kind == FRAME_VIDEO) {
                ++m_nFramesSeen;
                // Recording comes before the key frame test, so it goes on while the display waits
                // for one.
                m_pOwner->RecordFrame(*frame);
            }
            if (m_bWaitKeyFrame && frame->keyFrame)
                m_bWaitKeyFrame = false;
            if (!m_bWaitKeyFrame && m_pQueue) {
                m_pQueue->Push(frame);
                SetEvent(m_hFrameReady);
            }
        }
    }
    ReleaseFrameBlock(frame);
}

DWORD WINAPI CVideoNetCtrl::DecodeThread(void* self)
{
    static_cast<CVideoNetCtrl*>(self)->DecodeLoop();
    return 0;
}

void CVideoNetCtrl::DecodeLoop()
{
    while (m_bRunning) {
        if (m_pQueue->IsEmpty()) {
            if (WaitForSingleObject(m_hFrameReady, kEmptyQueueWaitMs) == WAIT_OBJECT_0)
                PopAndDecode();
        } else {
            PopAndDecode();
        }
        // Skips the last pause when Stop was called during decoding.
        if (!m_bRunning)
            break;
        Sleep(kPollMs);
    }
}

void CVideoNetCtrl::PopAndDecode()
{
    // Clears the header alone; the data behind it may be left from an earlier frame.
    std::memset(m_pFrameBuffer.get(), 0, kVideoFrameHeaderSize);
    double pushedAt = 0;
    if (!m_pQueue->Pop(m_pFrameBuffer.get(), &pushedAt))
        return;
    // Decode also returns true for lost or dropped frames, so the counter tells whether a picture
    // was really decoded.
    const int drawnBefore = m_nDecoded;
    Decode(m_pFrameBuffer.get());
    if (m_nDecoded != drawnBefore) {
        // Seconds become microseconds: a delay of 0.25 gives 250000.
        const int64_t us = static_cast<int64_t>((m_pQueue->Now() - pushedAt) * 1e6);
        ++m_nLatencyCount;
        m_nLatencySumUs += us;
        int64_t max = m_nLatencyMaxUs;
        // Raises the maximum without a lock. A failed exchange reloads max, and the loop ends once
        // the stored value is at least us.
        while (us > max && !m_nLatencyMaxUs.compare_exchange_weak(max, us)) {
        }
    }
}

bool CVideoNetCtrl::Decode(tagVIDEOFRAME* frame)
{
    if (!m_pClient || !m_bRunning || !m_pOwner->HasOwnerWindow())
        return false;
    // Channel 0 is treated as channel 1, which keeps the index for the tag check from going
    // negative.
    const int channel = frame->channel ? frame->channel : 1;
    if (frame->length < 1) {
        m_pOwner->PostStatus(ST_VIDEO_LOSS, 0);
        return true;
    }
    // The sub-header (and the tag before it) must be there before either
    // the tag check or the decoder reads the data.
    const uint32_t offset = frame->tagged ? 28 : 20;
    // A tagged frame of 28 bytes is dropped, while one of 29 leaves a single byte for the decoder.
    if (frame->length <= offset) {
        ++m_nShortDropped;
        return true;
    }
    // Held from the header update to the drawing, so code that takes the same mutex sees a header
    // and picture that belong together. No return may be added before the release.
    WaitForSingleObject(m_pOwner->DrawingMutex(), INFINITE);
    m_pOwner->SetLastHeader(*frame);
    // The check gets the length without the 8 tag bytes. A tagged frame of 100 passes 92 here and
    // 72 to the decoder.
    if (frame->tagged && CheckFrameTag(channel - 1, frame->data, static_cast<int>(frame->length) - 8) != 0) {
        ++m_nCorrupted;
        m_pOwner->ShowCorrupted(*frame);
    } else {
        const int height = frame->ntsc ? 240 : 288;
        m_bih.biHeight = height;
        // At 24 bits and 240 lines this is 253440 bytes. A row of 1056 bytes is a multiple of 4
        // and needs no padding.
        m_bih.biSizeImage = static_cast<DWORD>(m_nBitsPerPixel / 8 * height * kPictureWidth);
        CXvidDecoder& decoder = frame->ntsc ? m_decoder240 : m_decoder288;
        if (decoder.Decode(frame->data + offset, static_cast<int>(frame->length - offset), m_picture.get(),
                           m_nBitsPerPixel)) {
            ++m_nDecoded;
            ++(frame->ntsc ? m_nDecoded240 : m_nDecoded288);
            // Tested only after decoding, because later frames may depend on this one even when it
            // is not shown.
            if (m_pOwner->HasOwnerWindow() && !m_bSuspended && !frame->bit5)
                m_pOwner->ShowPicture(m_picture.get(), m_bih, *frame);
        } else {
            ++m_nDecodeErrors;
        }
    }
    ReleaseMutex(m_pOwner->DrawingMutex());
    return true;
}
