/*
 * Drives one camera control connection from a hidden window that receives the socket's
 * notifications. open_ptz stores the login data and starts the connect; FD_CONNECT then leads to
 * OnConnected, which sends the login and starts the keep-alive timer. Requests are encoded into a
 * stack buffer and sent at once through SendBytes. Replies gather in m_assembler, and OnReceived
 * forwards each complete one to m_hMsgWnd. m_hSocket being 0 means there is no connection, and the
 * handlers test it because an error can close the socket in the middle of their work.
 */
#include "framework/Framework.h"

#include "solvik/PTZCtrl.h"

#include "solvik/DVrNetClient.h"
#include "solvik/shared/PtzConnect.h"

#include <cstring>

namespace {

constexpr int kReceiveChunk = 1024;

// Copies a text into a fixed field, cut to the field; a text that fills
// the field keeps no terminator.
template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
    // Clearing first leaves a null text as an all-zero field. A 20-character name in the 16-byte
    // m_szUser keeps its first 16 characters, so whoever reads the field must stop at its size.
    std::memset(field, 0, N);
    if (text)
        std::strncpy(field, text, N);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPTZCtrl, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_NET_SOCKET, OnSocketMsg)
END_MESSAGE_MAP()

CPTZCtrl::CPTZCtrl()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    LPCSTR windowClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW),
                                             reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    // The window is never shown; it exists to receive WM_NET_SOCKET and the timer. If it cannot be
    // created, m_hWnd stays null and open_ptz returns 0.
    CreateEx(0, windowClass, "QN7PtzCtrl", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
}

CPTZCtrl::~CPTZCtrl()
{
    CloseSocket();
    if (m_hWnd)
        DestroyWindow();
    // Last, because closing the socket still needs Winsock.
    WSACleanup();
}

void CPTZCtrl::CloseSocket()
{
    if (m_hSocket) {
        closesocket(m_hSocket);
        m_hSocket = 0;
    }
    m_bConnected = FALSE;
    // Drops a half-received message, so that the next connection does not start parsing in the
    // middle of it.
    m_assembler.Reset();
}

int CPTZCtrl::open_ptz(int channel, const char* user, const char* password, const char* address, int port)
{
    if (!m_hWnd || !address)
        return 0;
    if (m_hSocket) {
        CloseSocket();
        KillTimer(kKeepAliveTimer);
    }
    CopyField(m_szUser, user);
    CopyField(m_szPassword, password);
    CopyField(m_szAddress, address);
    // Unlike the user and password fields, the address is used as an ordinary string and must end
    // in a zero, so at most 31 characters count.
    m_szAddress[sizeof(m_szAddress) - 1] = 0;
    m_nChannel = channel;
    m_nPort = port;

    if (!StartPtzConnect(m_szAddress, port, m_hWnd, WM_NET_SOCKET, m_hSocket)) {
        // A failed start can still leave a socket in m_hSocket, which has to be closed here.
        if (m_hSocket)
            CloseSocket();
        return 0;
    }
    return 1;
}

bool CPTZCtrl::SendBytes(const uint8_t* data, int length)
{
    // Succeeds only when the socket takes all bytes at once; a partial send counts as a failure,
    // and so does a missing socket.
    return m_hSocket && send(m_hSocket, reinterpret_cast<const char*>(data), length, 0) == length;
}

int CPTZCtrl::close_ptz()
{
    if (!m_hSocket)
        return 1;
    uint8_t buffer[kPtzMaxRequest];
    int offset = 0;
    const int n = EncodePtzHeaderOnly(buffer, offset, REQ_PTZ_LOGOUT);
    return SendBytes(buffer, n) ? 1 : 0;
}

int CPTZCtrl::ptz_info(uint16_t value)
{
    if (!m_hSocket)
        return 1;
    uint8_t buffer[kPtzMaxRequest];
    int offset = 0;
    const int n = EncodePtzInfo(buffer, offset, value);
    SendBytes(buffer, n);
    return 0;
}

int CPTZCtrl::encode_msg(uint8_t* buffer, int& length, const req_eptz_act_move_t* record)
{
    length = 0;
    return EncodePtzMove(buffer, length, *record);
}

int CPTZCtrl::move(req_eptz_act_move_t* record)
{
    if (!record)
        return 0;
    // Overwrites the channel in the caller's record with the one given to open_ptz.
    record->channel = static_cast<uint16_t>(m_nChannel);
    uint8_t buffer[kPtzMaxRequest];
    int length = 0;
    const int n = encode_msg(buffer, length, record);
    if (!SendBytes(buffer, n))
        errorHandler(NET_ERR_SEND);
    // The encoded length, also when the send failed; that failure is reported through
    // errorHandler.
    return n;
}

void CPTZCtrl::goto_preset(uint16_t preset)
{
    uint8_t buffer[kPtzMaxRequest];
    int offset = 0;
    const int n = EncodePtzPreset(buffer, offset, static_cast<uint16_t>(m_nChannel), preset);
    if (!SendBytes(buffer, n))
        errorHandler(NET_ERR_SEND);
}

void CPTZCtrl::auc_control(uint16_t first, uint16_t second)
{
    uint8_t buffer[kPtzMaxRequest];
    int offset = 0;
    const int n = EncodePtzAux(buffer, offset, static_cast<uint16_t>(m_nChannel), first, second);
    if (!SendBytes(buffer, n))
        errorHandler(NET_ERR_SEND);
}

LRESULT CPTZCtrl::OnSocketMsg(WPARAM socket, LPARAM event)
{
    // Notifications of a socket closed earlier may still sit in the message queue; comparing the
    // handle drops them.
    if (!m_hSocket || static_cast<SOCKET>(socket) != m_hSocket)
        return 0;
    const int error = WSAGETSELECTERROR(event);
    switch (WSAGETSELECTEVENT(event)) {
    case FD_READ:
        if (error)
            errorHandler(NET_ERR_SEND);
        else
            OnReceived();
        break;
    case FD_CONNECT:
        if (error)
            errorHandler(NET_ERR_CONNECT);
        else
            OnConnected();
        break;
    case FD_CLOSE:
        OnClosed();
        break;
    default:
        break;
    }
    return 0;
}

void CPTZCtrl::OnConnected()
{
    m_bConnected = TRUE;
    // Replaces the event selection made for the connect; a later call for the same socket cancels
    // the earlier one.
    if (WSAAsyncSelect(m_hSocket, m_hWnd, WM_NET_SOCKET, FD_READ | FD_CLOSE) != 0)
        return;
    uint8_t buffer[kPtzMaxRequest];
    int offset = 0;
    const int n = EncodePtzLogin(buffer, offset, m_szUser, m_szPassword, static_cast<uint8_t>(m_nChannel));
    if (SendBytes(buffer, n))
        SetTimer(kKeepAliveTimer, kKeepAlivePeriodMs);
    else
        errorHandler(NET_ERR_SEND);
}

void CPTZCtrl::OnReceived()
{
    if (!m_bConnected || !m_hSocket)
        return;
    // One receive per notification is enough: Winsock posts FD_READ again while data remains, so
    // 5000 waiting bytes take at least five rounds of up to 1024.
    const int n = recv(m_hSocket, reinterpret_cast<char*>(m_assembler.FreeSpace()),
                       static_cast<int>(std::min<size_t>(m_assembler.FreeRoom(), kReceiveChunk)), 0);
    if (n <= 0)
        return;  // nothing waiting, or the close notification follows
    m_assembler.Commit(static_cast<size_t>(n));
    // Every complete message of the receive is read; a partial one waits
    // for the next receive.
    for (;;) {
        tagNetMsgHeader header;
        const uint8_t* body = nullptr;
        const CMsgAssembler::Next next = m_assembler.NextMessage(header, body);
        if (next == CMsgAssembler::Next::NeedMore)
            return;
        if (next == CMsgAssembler::Next::Oversized || next == CMsgAssembler::Next::NoMemory) {
            OnClosed();  // a peer announcing more than any reply holds is not followed
            return;
        }
        if (header.command == ReplyOf(REQ_PTZ_INFO)) {
            tagPtzInfo* info = DecodePtzInfo(body, header.length, ProcessBlockHeap());
            // A successful post passes ownership of info to the message window; without a window,
            // or when the post fails, it is freed here.
            if (info && !(m_hMsgWnd && ::PostMessageA(m_hMsgWnd, WM_PTZ_INFO, header.command,
                                                     reinterpret_cast<LPARAM>(info))))
                FreePtzInfo(info, ProcessBlockHeap());
        } else if (header.status != 0) {
            errorHandler(header.status);
        } else {
            ackHandler(header.command);
        }
        if (!m_hSocket)
            return;  // a closing error ended the connection
    }
}

void CPTZCtrl::OnClosed()
{
    errorHandler(NET_ERR_CLOSED);
    // errorHandler closes the socket only for the codes PtzClosesOn names, so it is closed here in
    // any case; a second call finds m_hSocket 0 and closes nothing twice.
    CloseSocket();
    KillTimer(kKeepAliveTimer);
}

void CPTZCtrl::OnTimer(UINT_PTR id)
{
    if (id == kKeepAliveTimer) {
        bool sent = false;
        if (m_bConnected && m_hSocket) {
            uint8_t buffer[kPtzMaxRequest];
            int offset = 0;
            const int n = EncodePtzHeaderOnly(buffer, offset, REQ_KEEPALIVE);
            sent = SendBytes(buffer, n);
        }
        // The timer stops itself once there is no connection or the send fails, which covers the
        // paths where CloseSocket ran without KillTimer. The next successful login starts it
        // again.
        if (!sent)
            KillTimer(kKeepAliveTimer);
    }
    Default();
}

void CPTZCtrl::errorHandler(uint16_t code, int post)
{
    // Closing comes before posting and does not depend on post, which only controls the message to
    // the window.
    if (PtzClosesOn(code))
        CloseSocket();
    if (post && m_hMsgWnd)
        ::PostMessageA(m_hMsgWnd, WM_PTZ_ERROR, code, 0);
}

void CPTZCtrl::ackHandler(uint16_t code, int post)
{
    if (post && m_hMsgWnd)
        ::PostMessageA(m_hMsgWnd, WM_PTZ_ACK, code, 0);
}
