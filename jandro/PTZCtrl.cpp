/*
 * Drives a camera's pan-tilt-zoom connection without blocking on the connect, and turns replies
 * into messages for one window. open_ptz stores the login data and starts the connect; its outcome
 * reaches OnSocketMsg, which lets OnConnected log in and OnReceived read the replies. Commands go
 * out through SendBytes on the shared m_hSocket, where 0 means no socket, so they fail until
 * open_ptz has succeeded.
 */
#include "framework/Framework.h"

#include "jandro/PTZCtrl.h"

#include "jandro/CamProtocol.h"
#include "solvik/shared/PtzConnect.h"
#include "protocol/WireFormat.h"

#include <algorithm>
#include <cstring>

namespace jandro {

namespace {

constexpr size_t kReceiveChunk = 128;
// The six bytes are the three u16 values EncodeCamPtzCommand writes after the header: 3 * 2 = 6.
constexpr int kCommandSize = kNetMsgHeaderSize + 6;

// Copies a text into a fixed field, cut to the field; a text that fills
// the field keeps no terminator.
template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (text)
        std::strncpy(field, text, N);
}

}  // namespace

// The buffer must hold kCommandSize bytes. Going to preset 5 on channel 2 writes the values 2, 0
// (kPresetGoto) and 5 after the header.
int EncodeCamPtzCommand(uint8_t* buffer, uint16_t command, uint16_t channel, uint16_t first, uint16_t second)
{
    int offset = 0;
    BeginMessage(buffer, offset, command, 0);
    PutU16(buffer, offset, channel);
    PutU16(buffer, offset, first);
    PutU16(buffer, offset, second);
    return EndMessage(buffer, 0, offset);
}

IMPLEMENT_DYNAMIC(CPTZCtrl, CWnd)

BEGIN_MESSAGE_MAP(CPTZCtrl, CWnd)
    ON_MESSAGE(WM_NET_SOCKET, OnSocketMsg)
END_MESSAGE_MAP()

CPTZCtrl::CPTZCtrl()
{
    WSADATA data;
    // Winsock counts its start-ups; this one is matched by the WSACleanup in the destructor.
    WSAStartup(MAKEWORD(2, 2), &data);
    CreateEx(0, AfxRegisterWndClass(0), "QN7PtzCtrl", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr);
}

CPTZCtrl::~CPTZCtrl()
{
    // The socket closes before the window its notices go to, and WSACleanup comes last because
    // closesocket still needs Winsock.
    CloseSocket();
    if (m_hWnd)
        DestroyWindow();
    WipeBytes(m_szPassword, sizeof(m_szPassword));
    WSACleanup();
}

void CPTZCtrl::PostNcDestroy()
{
    CWnd::PostNcDestroy();
}

// Harmless to repeat, as 0 marks a closed socket. Without the assembler's reset, half a reply from
// this connection would be joined to the first bytes of the next one.
void CPTZCtrl::CloseSocket()
{
    if (m_hSocket) {
        closesocket(m_hSocket);
        m_hSocket = 0;
    }
    m_bConnected = FALSE;
    m_assembler.Reset();
}

int CPTZCtrl::open_ptz(int channel, const char* user, const char* password, const char* address, int port)
{
    if (!m_hWnd || !address)
        return 0;
    CloseSocket();
    CopyField(m_szUser, user);
    CopyField(m_szPassword, password);
    CopyField(m_szAddress, address);
    // The address is read as a C string, so its last byte is forced to zero and at most 31
    // characters survive. The user and password may fill all 16 bytes.
    m_szAddress[sizeof(m_szAddress) - 1] = 0;
    m_nChannel = channel;
    m_nPort = port;
    if (port <= 0 || port > 0xFFFF)
        return 0;

    // Success only means the connect has started; its result arrives later as FD_CONNECT. A failed
    // start can leave a socket behind, which is closed here.
    if (!StartPtzConnect(m_szAddress, port, m_hWnd, WM_NET_SOCKET, m_hSocket)) {
        if (m_hSocket)
            CloseSocket();
        return 0;
    }
    return 1;
}

bool CPTZCtrl::SendBytes(const uint8_t* data, int length)
{
    // True only when a single send takes the whole message; a partial count, an error and a
    // missing socket all give false.
    return m_hSocket && send(m_hSocket, reinterpret_cast<const char*>(data), length, 0) == length;
}

int CPTZCtrl::close_ptz()
{
    if (!m_hSocket)
        return 1;
    uint8_t buffer[kNetMsgHeaderSize];
    int offset = 0;
    BeginMessage(buffer, offset, REQ_PTZ_LOGOUT, 0);
    const int n = EndMessage(buffer, 0, offset);
    return SendBytes(buffer, n) ? 1 : 0;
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
    // Overwrites the caller's record: the channel is the one given to open_ptz, whatever the
    // record held before.
    record->channel = static_cast<uint16_t>(m_nChannel);
    uint8_t buffer[kPtzMoveSize];
    int length = 0;
    const int n = encode_msg(buffer, length, record);
    if (!SendBytes(buffer, n)) {
        errorHandler(NET_ERR_SEND);
        return 0;
    }
    return 1;
}

void CPTZCtrl::SendCommand(uint16_t command, uint16_t first, uint16_t second)
{
    uint8_t buffer[kCommandSize];
    const int n = EncodeCamPtzCommand(buffer, command, static_cast<uint16_t>(m_nChannel), first, second);
    if (!SendBytes(buffer, n))
        errorHandler(NET_ERR_SEND);
}

void CPTZCtrl::goto_preset(uint16_t preset)
{
    SendCommand(REQ_CAM_PTZ_PRESET, kPresetGoto, preset);
}

void CPTZCtrl::set_preset(int preset)
{
    // Only the low 16 bits travel, so 65537 would be sent as 1.
    SendCommand(REQ_CAM_PTZ_PRESET, kPresetSet, static_cast<uint16_t>(preset));
}

void CPTZCtrl::clear_preset(int preset)
{
    SendCommand(REQ_CAM_PTZ_PRESET, kPresetClear, static_cast<uint16_t>(preset));
}

void CPTZCtrl::aux_control(uint16_t number, uint8_t on)
{
    // The switch state takes the first value and the output number the second, as the preset
    // commands put the action before the preset number.
    SendCommand(REQ_CAM_PTZ_AUX, on ? kAuxOn : kAuxOff, number);
}

LRESULT CPTZCtrl::OnSocketMsg(WPARAM socket, LPARAM event)
{
    try {
        if (static_cast<SOCKET>(socket) != m_hSocket || !m_hSocket)
            return 0;  // a notice for a socket already closed
        const WORD what = WSAGETSELECTEVENT(event);
        if (WSAGETSELECTERROR(event)) {
            if (what == FD_READ)
                errorHandler(NET_ERR_SEND);
            else if (what == FD_CONNECT)
                errorHandler(NET_ERR_CONNECT);
            else if (what == FD_CLOSE)
                OnClosed();
            return 0;
        }
        switch (what) {
        case FD_READ:
            OnReceived();
            break;
        case FD_CONNECT:
            OnConnected();
            break;
        case FD_CLOSE:
            OnClosed();
            break;
        default:
            break;
        }
    } catch (...) {
        // Nothing may leave a window procedure.
    }
    return 0;
}

void CPTZCtrl::OnConnected()
{
    m_bConnected = TRUE;
    // A new selection replaces the earlier one for the socket, so from here on only data and close
    // notices arrive.
    WSAAsyncSelect(m_hSocket, m_hWnd, WM_NET_SOCKET, FD_READ | FD_CLOSE);
    uint8_t buffer[kPtzLoginSize];
    int offset = 0;
    const int n = EncodePtzLogin(buffer, offset, m_szUser, m_szPassword, static_cast<uint8_t>(m_nChannel));
    if (!SendBytes(buffer, n))
        errorHandler(NET_ERR_SEND);
}

void CPTZCtrl::OnReceived()
{
    if (!m_bConnected || !m_hSocket)
        return;
    // Reads no more than the assembler has room for. Bytes left in the socket cause another
    // FD_READ, so one receive per notice is enough.
    const int n = recv(m_hSocket, reinterpret_cast<char*>(m_assembler.FreeSpace()),
                       static_cast<int>(std::min<size_t>(m_assembler.FreeRoom(), kReceiveChunk)), 0);
    if (n <= 0)
        return;
    m_assembler.Commit(static_cast<size_t>(n));
    // Every complete reply of the receive is read; a partial one waits for
    // the next receive.
    while (m_hSocket) {
        tagNetMsgHeader header;
        const uint8_t* body = nullptr;
        const CMsgAssembler::Next next = m_assembler.NextMessage(header, body);
        if (next == CMsgAssembler::Next::NeedMore)
            return;
        if (next != CMsgAssembler::Next::Message) {
            OnClosed();  // a peer announcing more than any reply holds is not followed
            return;
        }
        // An error status may close the socket inside errorHandler; the loop's test of m_hSocket
        // then stops it from reading on.
        if (header.status)
            errorHandler(header.status);
        else if (header.command != CAM_PTZ_IGNORED_REPLY)
            ackHandler(header.command);
    }
}

void CPTZCtrl::OnClosed()
{
    // Closes directly instead of through errorHandler, so the socket goes whatever PtzClosesOn
    // says of the code.
    CloseSocket();
    if (m_hMsgWnd)
        ::PostMessageA(m_hMsgWnd, WM_PTZ_ERROR, NET_ERR_CLOSED, 0);
}

void CPTZCtrl::errorHandler(uint16_t code)
{
    // Closing comes before the post, so a window reacting to the error already finds IsConnected
    // false.
    if (PtzClosesOn(code))
        CloseSocket();
    if (m_hMsgWnd)
        ::PostMessageA(m_hMsgWnd, WM_PTZ_ERROR, code, 0);
}

void CPTZCtrl::ackHandler(uint16_t command)
{
    if (m_hMsgWnd)
        ::PostMessageA(m_hMsgWnd, WM_PTZ_ACK, command, 0);
}

}  // namespace jandro
