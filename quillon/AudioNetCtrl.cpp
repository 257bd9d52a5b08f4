#include "framework/Framework.h"

#include "quillon/AudioNetCtrl.h"

#include "quillon/LiveMainWnd.h"
#include "quillon/MultiViewDlg.h"
#include "quillon/StreamNetCtrl.h"

#include <cstring>

namespace {

constexpr WPARAM kReplyLogin = 0x2116;
constexpr WPARAM kReplyService = 0x2113;
constexpr uint16_t kRecorderAudio = 0x04FF;  // the recorder's own audio, channel 0

}  // namespace

BEGIN_MESSAGE_MAP(CAudioNetCtrl, CWnd)
    ON_MESSAGE(WM_DVR_FRAME, OnFrameMessage)
    ON_MESSAGE(WM_NET_ERROR, OnNetError)
    ON_MESSAGE(WM_NET_ACK, OnNetAck)
    ON_MESSAGE(WM_STREAM_ADDRESS, OnStreamAddress)
END_MESSAGE_MAP()

CAudioNetCtrl::CAudioNetCtrl(CWnd* owner)
    : m_pOwner(owner), m_audio(m_state, tagPlaybackAudioTraits{kStartBlocks, kFreeBlockWaitMs}, m_volume)
{
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    CreateEx(0, cls, "CAudioNetCtrl", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
}

CAudioNetCtrl::~CAudioNetCtrl()
{
    m_bConnected = false;
    // A producer waiting for a free block is let go before the client
    // waits for its worker, which is that producer.
    m_audio.ReleaseWaiter();
    m_pClient.reset();
    m_audio.Close();
    if (m_hWnd) {
        MSG msg;
        while (::PeekMessageA(&msg, m_hWnd, WM_DVR_FRAME, WM_DVR_FRAME, PM_REMOVE))
            if (msg.lParam)
                ReleaseFrameBlock(reinterpret_cast<void*>(msg.lParam));
        DestroyWindow();
    }
}

BOOL CAudioNetCtrl::Connect(const tagDVrInfo* record, int row, uint8_t channel)
{
    if (!record || !m_hWnd)
        return FALSE;
    m_nPort = record->livePort;
    m_user = record->liveLogin;
    m_nChannel = channel;
    m_nContent = channel >= 1 && channel <= 16 ? static_cast<uint16_t>(0x0600 | channel) : kRecorderAudio;
    m_nRow = row;
    m_nConnection = record->connection;
    switch (ResolveStreamAddress(*record, m_szAddress, m_hWnd)) {
    case StreamAddress::kUnreachable:
        return FALSE;
    case StreamAddress::kPending:
        std::memcpy(m_szHost, record->address, sizeof m_szHost);
        m_bAwaitingAddress = true;
        m_bConnected = true;
        return TRUE;
    case StreamAddress::kReady:
        break;
    }
    m_bConnected = Login();
    return m_bConnected ? TRUE : FALSE;
}

bool CAudioNetCtrl::Login()
{
    tagMsgHandlerInfo handler = {0, reinterpret_cast<DWORD_PTR>(m_hWnd), FrameCallback,
                                 reinterpret_cast<DWORD_PTR>(this)};
    m_pClient.reset(new CDVrOnNetCtrl(handler));
    return m_pClient->Login(&m_user, m_szAddress, m_nPort, m_nConnection) != FALSE;
}

LRESULT CAudioNetCtrl::OnStreamAddress(WPARAM, LPARAM)
{
    if (!m_bAwaitingAddress)
        return 0;
    m_bAwaitingAddress = false;
    tagDVrInfo host = {};
    std::memcpy(host.address, m_szHost, sizeof host.address);
    host.connection = m_nConnection;
    if (ResolveStreamAddress(host, m_szAddress, nullptr) != StreamAddress::kReady || !Login()) {
        m_bConnected = false;
        Fail();
    }
    return 0;
}

LRESULT CAudioNetCtrl::OnNetAck(WPARAM reply, LPARAM)
{
    if (!m_pClient)
        return 0;
    if (reply == kReplyLogin) {
        m_serviceItem = {m_nContent, 0, nullptr};
        m_service = {FRAME_AUDIO, 1, &m_serviceItem};
        m_pClient->AddService(&m_service);
    } else if (reply == kReplyService && !m_audio.IsOpen()) {
        m_audio.Open(m_hWnd);
    }
    return 0;
}

void CAudioNetCtrl::Fail()
{
    // The stream falls silent and receives nothing more. The client's
    // thread may be in the ring, waiting for a free block or for the
    // player's lock: it is let go and ended before the player and its lock
    // go. The ring stays until the stream goes.
    m_bFailed = true;
    m_audio.ReleaseWaiter();
    m_pClient.reset();
    m_audio.Player().Destroy();
}

LRESULT CAudioNetCtrl::OnNetError(WPARAM, LPARAM)
{
    Fail();
    return 0;
}

LRESULT CAudioNetCtrl::OnFrameMessage(WPARAM code, LPARAM frame)
{
    OnFrame(static_cast<uint16_t>(code), reinterpret_cast<tagETCFRAME*>(frame));
    return 0;
}

void CALLBACK CAudioNetCtrl::FrameCallback(DWORD_PTR user, DWORD code, void* frame)
{
    auto* self = reinterpret_cast<CAudioNetCtrl*>(user);
    if (self)
        self->OnFrame(static_cast<uint16_t>(code), static_cast<tagETCFRAME*>(frame));
    else if (frame)
        ReleaseFrameBlock(frame);
}

void CAudioNetCtrl::OnFrame(uint16_t code, tagETCFRAME* frame)
{
    if (!frame)
        return;
    if (!m_hWnd || !m_pClient || !m_bConnected || frame->length == 0 || m_bFailed) {
        ReleaseFrameBlock(frame);
        return;
    }
    if (code != FRAME_AUDIO) {
        ReleaseFrameBlock(frame);
        // The client's own thread cannot end itself: the window fails the
        // stream. Meanwhile every block is dropped.
        if (!m_bFailed.exchange(true))
            PostMessage(WM_NET_ERROR, NET_ERR_CLOSED, 0);
        return;
    }
    if (m_nRow >= 0 && m_nChannel != 255 && g_pMainPanel && g_pMainPanel->View())
        g_pMainPanel->View()->AppendToRecordings(m_nRow, m_nChannel, *frame);
    // A block longer than a ring block is cut to it by the ring's decoder.
    // Without a player the ring fills and then drops at once: the wait for
    // a free block is only for a player that plays.
    ++m_nToRing;
    if (m_audio.IsOpen() && !m_audio.Queue(*frame))
        ++m_nDropped;
    ReleaseFrameBlock(frame);
    if (!m_bFirstAudio.exchange(true) && m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->PostMessage(WM_AUDIO_FIRSTBLOCK);
}
