/*
 * Runs the common part of a stream from address lookup to frame delivery. Connect picks the
 * content item and logs in, at once or when WM_STREAM_ADDRESS reports the lookup's end; the login
 * reply then triggers the service request. Frames arrive on the client's thread and are only
 * posted there, so the derived class handles them on the window's thread. Each frame block has one
 * owner at a time, and whoever cannot pass it on frees it.
 */
#include "framework/Framework.h"

#include "quillon/StreamNetCtrl.h"

#include "moravel/windows/SystemHelpers.h"
#include "quillon/HostNames.h"
#include "quillon/LiveMainWnd.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kReplyLogin = 0x2116;

}  // namespace

StreamAddress ResolveStreamAddress(const tagDVrInfo& record, char (&address)[16], HWND notify)
{
    // The failing and pending answers leave an empty string behind.
    std::memset(address, 0, sizeof address);
    if (record.connection < 0)
        return StreamAddress::kUnreachable;
    if (record.connection != 0) {
        // Copies 15 characters at most, so the last byte stays zero as terminator.
        std::memcpy(address, record.address, sizeof address - 1);
        return StreamAddress::kReady;
    }
    char host[sizeof(record.address) + 1] = {};
    std::memcpy(host, record.address, sizeof(record.address));
    uint32_t resolved = 0;
    switch (CHostNames::Shared().Find(host, resolved, notify, WM_STREAM_ADDRESS)) {
    case CHostNames::Answer::kPending:
        return StreamAddress::kPending;
    case CHostNames::Answer::kUnknown:
        return StreamAddress::kUnreachable;
    case CHostNames::Answer::kAddress:
        break;
    }
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", resolved >> 24, (resolved >> 16) & 0xFF,
                  (resolved >> 8) & 0xFF, resolved & 0xFF);
    return StreamAddress::kReady;
}

BEGIN_MESSAGE_MAP(CStreamNetCtrl, CWnd)
    ON_MESSAGE(WM_DVR_FRAME, OnFrameMessage)
    ON_MESSAGE(WM_NET_ERROR, OnNetError)
    ON_MESSAGE(WM_NET_ACK, OnNetAck)
    ON_MESSAGE(WM_STREAM_ADDRESS, OnStreamAddress)
END_MESSAGE_MAP()

CStreamNetCtrl::CStreamNetCtrl(CWnd* owner, uint32_t serviceType, WPARAM endCode, const char* windowName)
    : m_pOwner(owner), m_nServiceType(serviceType), m_nEndCode(endCode)
{
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // A popup without size that is not made visible; it exists to receive posted messages.
    CreateEx(0, cls, windowName, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
}

CStreamNetCtrl::~CStreamNetCtrl()
{
    m_bConnected = false;
    // The client logs out and waits for its worker, whose deliveries then
    // find no window and are freed.
    m_pClient.reset();
    if (m_hWnd) {
        // Deliveries posted and not yet handled are freed, not lost with
        // the window's messages.
        MSG msg;
        // Must follow the client's end, or new frames could be posted behind the drain. The
        // message range is limited to frames because those carry a block to free.
        while (::PeekMessageA(&msg, m_hWnd, WM_DVR_FRAME, WM_DVR_FRAME, PM_REMOVE))
            FreeFrame(reinterpret_cast<void*>(msg.lParam));
        DestroyWindow();
    }
}

BOOL CStreamNetCtrl::Connect(const tagDVrInfo* record, int row)
{
    m_bConnected = false;
    m_bAwaitingAddress = false;
    if (!record || !m_hWnd)
        return FALSE;
    m_nPort = record->livePort;
    // The login is copied because it may be needed after Connect has returned, when the record may
    // no longer exist.
    m_user = record->liveLogin;
    const tagContentItem* item = nullptr;
    // The first item of the stream's kind wins; a null list or a count of 0 finds none.
    for (int i = 0; record->contentItems && i < record->contentCount && !item; ++i)
        if (record->contentItems[i].kind == m_nServiceType)
            item = &record->contentItems[i];
    if (!item)
        return FALSE;
    m_nContent = item->word;
    m_nRow = row;
    m_nConnection = record->connection;
    switch (ResolveStreamAddress(*record, m_szAddress, m_hWnd)) {
    case StreamAddress::kUnreachable:
        return FALSE;
    case StreamAddress::kPending:
        // The login follows the lookup's answer (OnStreamAddress).
        std::memcpy(m_szHost, record->address, sizeof m_szHost);
        m_bAwaitingAddress = true;
        // IsConnected is thus already true while the name is being looked up, before any login.
        m_bConnected = true;
        return TRUE;
    case StreamAddress::kReady:
        break;
    }
    m_bConnected = Login();
    return m_bConnected ? TRUE : FALSE;
}

bool CStreamNetCtrl::Login()
{
    tagMsgHandlerInfo handler = {0, reinterpret_cast<DWORD_PTR>(m_hWnd), StreamCallback,
                                 reinterpret_cast<DWORD_PTR>(this)};
    // Replaces the client of an earlier connection, if there is one.
    m_pClient.reset(new CDVrOnNetCtrl(handler));
    // Success means that the login is queued; its answer comes later through OnNetAck.
    return m_pClient->Login(&m_user, m_szAddress, m_nPort, m_nConnection) != FALSE;
}

LRESULT CStreamNetCtrl::OnStreamAddress(WPARAM, LPARAM)
{
    // Ignores an answer nobody waits for, such as one arriving after a new Connect that needed no
    // lookup.
    if (!m_bAwaitingAddress)
        return 0;
    m_bAwaitingAddress = false;
    // Only the address and the connection are filled in, the two fields ResolveStreamAddress
    // reads. With no window to notify, a second pending answer counts as a failure.
    tagDVrInfo host = {};
    std::memcpy(host.address, m_szHost, sizeof host.address);
    host.connection = m_nConnection;
    // Not found, or the login not queued: the stream has ended.
    if (ResolveStreamAddress(host, m_szAddress, nullptr) != StreamAddress::kReady || !Login()) {
        m_bConnected = false;
        ReportEnd();
    }
    return 0;
}

void CALLBACK CStreamNetCtrl::StreamCallback(DWORD_PTR user, DWORD code, void* frame)
{
    auto* self = reinterpret_cast<CStreamNetCtrl*>(user);
    HWND target = self ? self->m_hWnd : nullptr;
    // A successful post hands the block to OnFrameMessage. Without a main panel or a window, or
    // when the post fails, it is freed here.
    if (g_pMainPanel && g_pMainPanel->m_hWnd && target && ::IsWindow(target) &&
        ::PostMessageA(target, WM_DVR_FRAME, static_cast<uint16_t>(code), reinterpret_cast<LPARAM>(frame)))
        return;
    FreeFrame(frame);
}

void CStreamNetCtrl::FreeFrame(void* frame)
{
    if (frame)
        ReleaseFrameBlock(frame);
}

LRESULT CStreamNetCtrl::OnNetAck(WPARAM reply, LPARAM value)
{
    if (!m_pClient)
        return 0;
    if (reply == kReplyLogin) {
        // The request points to the item, so both are members and outlive this call.
        m_serviceItem = {m_nContent, 0, nullptr};
        m_service = {m_nServiceType, 1, &m_serviceItem};
        m_pClient->AddService(&m_service);
        return 0;
    }
    OnServiceReply(reply, value);
    return 0;
}

void CStreamNetCtrl::ReportEnd()
{
    // The owner gets the stream's own end code and row, whatever error the client reported.
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->PostMessage(WM_NET_ERROR, m_nEndCode, m_nRow);
}

LRESULT CStreamNetCtrl::OnNetError(WPARAM, LPARAM)
{
    ReportEnd();
    return 0;
}

LRESULT CStreamNetCtrl::OnFrameMessage(WPARAM code, LPARAM lParam)
{
    auto* frame = reinterpret_cast<tagETCFRAME*>(lParam);
    if (!frame)
        return 0;
    if (!m_hWnd || !m_pClient || !m_bConnected || frame->length == 0) {
        FreeFrame(frame);
        return 0;
    }
    // A frame of another kind is dropped and reported as the end of the stream.
    if (code != m_nServiceType) {
        FreeFrame(frame);
        ReportEnd();
        return 0;
    }
    // From here the block is the handler's to free.
    OnStreamFrame(frame);
    return 0;
}
