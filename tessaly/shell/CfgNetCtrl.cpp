#include "framework/Framework.h"
#include "tessaly/shell/CfgNetCtrl.h"

#include "tessaly/shell/CfgSession.h"
#include "tessaly/shell/ExchangeWait.h"
#include "protocol/DeviceUtil.h"
#include "protocol/WireFormat.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void EnsureWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// A record the size of the reply record, on the heap: a settings exchange
// runs on the main thread, whose stack it should not fill.
std::unique_ptr<tagCfgReply> NewReply() { return std::unique_ptr<tagCfgReply>(new tagCfgReply()); }

}  // namespace

CCfgNetCtrl::CCfgNetCtrl()
    : m_hSocket(INVALID_SOCKET), m_pBuffer(nullptr), m_dwTimeOut(kTimeOut), m_bFirstChunk(true), m_nReceived(0)
{
}

CCfgNetCtrl::~CCfgNetCtrl()
{
    delete[] m_pBuffer;
    // Every operation closes its own socket; one left open by a failed
    // caller is closed here all the same, so no handle leaks.
    CloseConnection();
}

void CCfgNetCtrl::CloseConnection()
{
    if (m_hSocket != INVALID_SOCKET) {
        closesocket(m_hSocket);
        m_hSocket = INVALID_SOCKET;
    }
    if (m_hEvent != WSA_INVALID_EVENT) {
        WSACloseEvent(m_hEvent);
        m_hEvent = WSA_INVALID_EVENT;
    }
}

void CCfgNetCtrl::CloseSocket()
{
    if (m_hSocket == INVALID_SOCKET)
        return;
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    CloseConnection();
}

bool CCfgNetCtrl::AfterApply() { return false; }

void CCfgNetCtrl::SetTimeOut() { m_dwTimeOut = g_SessionDevice.dialOut ? kDialOutTimeOut : kTimeOut; }

void CCfgNetCtrl::SetLongTimeOut()
{
    m_bLongTimeOut = true;
    m_dwTimeOut = kLongTimeOut;
}

void CCfgNetCtrl::GetDeviceAddress(char* out)
{
    const uint32_t a = g_SessionDevice.ip;
    std::sprintf(out, "%d.%d.%d.%d", int(a >> 24), int((a >> 16) & 0xFF), int((a >> 8) & 0xFF), int(a & 0xFF));
}

void CCfgNetCtrl::RaiseError(uint16_t status)
{
    g_CfgErrorPending = true;
    g_CfgErrorCode = status;
}

int CCfgNetCtrl::WaitForSocket(DWORD ms, long* events, int* connectError)
{
    const int result = CExchangeWait::Wait(m_hEvent, ms);
    if (result == CExchangeWait::kReady) {
        // Takes what happened and sets the event back for the next wait.
        WSANETWORKEVENTS happened = {};
        WSAEnumNetworkEvents(m_hSocket, m_hEvent, &happened);
        if (events)
            *events = happened.lNetworkEvents;
        if (connectError)
            *connectError = happened.iErrorCode[FD_CONNECT_BIT];
    }
    return result;
}

bool CCfgNetCtrl::Connect(const char* address, uint16_t port)
{
    EnsureWinsock();
    CloseConnection();
    m_hSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_hSocket == INVALID_SOCKET) {
        RaiseError(ERR_NETWORK);
        return false;
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    const int recvBuffer = kRecvBufferSize;
    const DWORD ms = m_dwTimeOut * 1000;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = inet_addr(address);
    // The time-outs bound each send and receive; the waits below keep to
    // them with the window thread running.
    if (bind(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR ||
        setsockopt(m_hSocket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&recvBuffer), sizeof(recvBuffer)) ==
            SOCKET_ERROR ||
        setsockopt(m_hSocket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms)) ==
            SOCKET_ERROR ||
        setsockopt(m_hSocket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms)) ==
            SOCKET_ERROR) {
        RaiseError(ERR_NETWORK);
        return false;
    }
    // The socket's events wake the wait; they also make it non-blocking.
    m_hEvent = WSACreateEvent();
    if (m_hEvent == WSA_INVALID_EVENT ||
        WSAEventSelect(m_hSocket, m_hEvent, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) == SOCKET_ERROR) {
        RaiseError(ERR_NETWORK);
        return false;
    }
    if (connect(m_hSocket, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        RaiseError(ERR_NETWORK);
        return false;
    }
    // A connect still under way counts only once it has completed; a
    // recorder that does not take the connection is given up on.
    const DWORD start = GetTickCount();
    const DWORD limit = (m_dwTimeOut < kConnectTimeOut ? m_dwTimeOut : kConnectTimeOut) * 1000;
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        long events = 0;
        int error = 0;
        const int result = spent < limit ? WaitForSocket(limit - spent, &events, &error) : CExchangeWait::kTimedOut;
        if (result == CExchangeWait::kCancelled) {
            RaiseError(ERR_CANCELLED);
            return false;
        }
        if (result == CExchangeWait::kTimedOut) {
            RaiseError(ERR_NETWORK);
            return false;
        }
        if (events & FD_CONNECT) {
            if (error != 0) {
                RaiseError(ERR_NETWORK);
                return false;
            }
            return true;
        }
    }
}

int CCfgNetCtrl::SendMsg(const char* buf, int len)
{
    int sent = 0;
    DWORD lastProgress = GetTickCount();
    while (sent < len) {
        const int n = send(m_hSocket, buf + sent, len - sent, 0);
        if (n > 0) {
            sent += n;
            lastProgress = GetTickCount();
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            const DWORD spent = GetTickCount() - lastProgress;
            const DWORD limit = m_dwTimeOut * 1000;
            const int result = spent < limit ? WaitForSocket(limit - spent) : CExchangeWait::kTimedOut;
            if (result == CExchangeWait::kReady)
                continue;
            RaiseError(result == CExchangeWait::kCancelled ? ERR_CANCELLED : ERR_CLOSED);
            return -1;
        }
        RaiseError(ERR_CLOSED);
        return -1;
    }
    return 1;
}

int CCfgNetCtrl::RecvMsg(char* buf, int size, int headerLen)
{
    m_bFirstChunk = true;
    m_nReceived = 0;
    int have = 0;
    int want = headerLen;
    DWORD lastProgress = GetTickCount();
    for (;;) {
        while (have < want) {
            const int n = recv(m_hSocket, buf + have, want - have, 0);
            if (n == 0) {
                RaiseError(ERR_CLOSED);
                return -1;
            }
            if (n < 0) {
                if (WSAGetLastError() != WSAEWOULDBLOCK) {
                    RaiseError(ERR_NETWORK);
                    return -1;
                }
                // Nothing yet: wait for it, up to the time-out since the
                // last bytes came.
                const DWORD spent = GetTickCount() - lastProgress;
                const DWORD limit = m_dwTimeOut * 1000;
                const int result = spent < limit ? WaitForSocket(limit - spent) : CExchangeWait::kTimedOut;
                if (result == CExchangeWait::kReady)
                    continue;
                RaiseError(result == CExchangeWait::kCancelled ? ERR_CANCELLED : ERR_NETWORK);
                return -1;
            }
            have += n;
            m_nReceived = have;
            lastProgress = GetTickCount();
        }
        if (!m_bFirstChunk)
            return 1;
        m_bFirstChunk = false;
        // Only the low 16 bits of the length count.
        int bodyLength = 0;
        PeekU16(reinterpret_cast<const uint8_t*>(buf), 6, bodyLength);
        if (bodyLength > size - headerLen) {
            // Refused rather than read past the buffer.
            RaiseError(ERR_CLOSED);
            return -1;
        }
        want = headerLen + bodyLength;
    }
}

bool CCfgNetCtrl::CheckStatus(uint16_t status, bool report)
{
    if (status == 0)
        return true;
    if (report)
        RaiseError(status);
    return false;
}

bool CCfgNetCtrl::Exchange(const tagCfgRequest& req, uint8_t* buffer, int size, tagCfgReply& reply, bool report)
{
    m_bFirstChunk = true;
    CloseConnection();  // an exchange never inherits a socket
    // An exchange the operator cancelled ends the session: what its caller
    // asks next goes nowhere until the view has ended it.
    if (g_CfgErrorPending && g_CfgErrorCode == ERR_CANCELLED)
        return false;
    char address[32];
    GetDeviceAddress(address);
    if (m_bLongTimeOut) {
        m_bLongTimeOut = false;
        m_dwTimeOut = kLongTimeOut;
    } else {
        SetTimeOut();
    }
    bool ok = Connect(address, static_cast<uint16_t>(g_SessionDevice.port3));
    if (ok) {
        int offset = 0;
        const int length = EncodeCfgRequest(buffer, size, offset, req);
        // An unknown code sends nothing; the reply that never comes ends
        // the exchange at the time-out.
        ok = SendMsg(reinterpret_cast<const char*>(buffer), length) == 1 &&
             RecvMsg(reinterpret_cast<char*>(buffer), size) == 1;
    }
    CloseConnection();
    if (!ok)
        return false;

    // Decode only what arrived: the header's length may claim more. A
    // reply to another request is not read at all: its body in the layout
    // of the code it names would put the recorder's bytes where the
    // caller reads counts and pointers.
    int offset = 0;
    const int read = DecodeCfgReplyTo(req.code, buffer, m_nReceived, offset, reply);
    if (read == kCfgOtherReply) {
        RaiseError(ERR_CLOSED);
        return false;
    }
    if (read < 0 && reply.status == 0) {
        // A reply whose lists do not fit its own body cannot be used.
        RaiseError(ERR_NETWORK);
        return false;
    }
    const uint16_t code = reply.code;
    const bool quiet = code == REQ_CONFIG_START + kCfgReplyOffset || code == REQ_CONFIG_END + kCfgReplyOffset;
    return CheckStatus(reply.status, report && !quiet);
}

bool CCfgNetCtrl::ReqMsg(tagCfgRequest* req, tagCfgReply* reply)
{
    const int size = req->code == REQ_GET_LOG ? kLogBufferSize : kMsgBufferSize;
    delete[] m_pBuffer;
    m_pBuffer = new uint8_t[size]();
    const bool result = Exchange(*req, m_pBuffer, size, *reply, true);
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    return result;
}

bool CCfgNetCtrl::ReqParmBuffer(tagCfgRequest* reqAndReply, int bufferSize, bool clear)
{
    std::unique_ptr<uint8_t[]> buffer(clear ? new uint8_t[bufferSize]() : new uint8_t[bufferSize]);
    std::unique_ptr<tagCfgReply> reply = NewReply();
    const bool result = Exchange(*reqAndReply, buffer.get(), bufferSize, *reply, true);
    // The reply is read over the request record (both kCfgRecordSize
    // bytes) once one has arrived.
    if (reply->code != 0)
        std::memcpy(static_cast<void*>(reqAndReply), reply.get(), sizeof(tagCfgReply));
    return result;
}

bool CCfgNetCtrl::ReqParm(tagCfgRequest* reqAndReply, int bufferSize)
{
    return ReqParmBuffer(reqAndReply, bufferSize, true);
}

bool CCfgNetCtrl::ReqParm2(tagCfgRequest* reqAndReply, int bufferSize)
{
    return ReqParmBuffer(reqAndReply, bufferSize, false);
}

bool CCfgNetCtrl::ReqTyped(uint16_t code, tagCfgReply* reply, int bufferSize)
{
    std::unique_ptr<tagCfgRequest> req(new tagCfgRequest());
    req->code = code;
    req->flags = 0;
    req->length = 32;
    std::strncpy(req->user, CFG_FIXED_USER, sizeof(req->user));
    std::strncpy(req->password, g_SessionPassword, sizeof(req->password));
    std::vector<uint8_t> buffer(bufferSize);
    const bool result = Exchange(*req, buffer.data(), bufferSize, *reply, true);
    SecureZeroMemory(req->password, sizeof(req->password));
    return result;
}

bool CCfgNetCtrl::ReqDeviceInfo(tagCfgReply* reply) { return ReqTyped(REQ_GET_DEVICE_INFO, reply); }
bool CCfgNetCtrl::ReqFactoryDefault(tagCfgReply* reply) { return ReqTyped(REQ_FACTORY_DEFAULT, reply); }
bool CCfgNetCtrl::ReqNetAddr(tagCfgReply* reply) { return ReqTyped(REQ_GET_NET_ADDR, reply); }
bool CCfgNetCtrl::ReqXdsl(tagCfgReply* reply) { return ReqTyped(REQ_GET_XDSL, reply); }
bool CCfgNetCtrl::ReqDhcp(tagCfgReply* reply) { return ReqTyped(REQ_GET_DHCP, reply); }
bool CCfgNetCtrl::ReqUsers(tagCfgReply* reply) { return ReqTyped(REQ_GET_USERS, reply); }
bool CCfgNetCtrl::ReqCameraList(tagCfgReply* reply) { return ReqTyped(REQ_GET_CAMERA_LIST, reply); }
bool CCfgNetCtrl::ReqHddInfo(tagCfgReply* reply) { return ReqTyped(REQ_GET_HDD_INFO, reply); }
bool CCfgNetCtrl::ReqIpFilter(tagCfgReply* reply) { return ReqTyped(REQ_GET_IP_FILTER, reply); }
bool CCfgNetCtrl::ReqServicePorts(tagCfgReply* reply) { return ReqTyped(REQ_GET_SERVICE_PORTS, reply); }
bool CCfgNetCtrl::ReqFirewall(tagCfgReply* reply) { return ReqTyped(REQ_GET_FIREWALL, reply); }
bool CCfgNetCtrl::ReqTimeOffset(tagCfgReply* reply) { return ReqTyped(REQ_GET_TIME_OFFSET, reply); }
bool CCfgNetCtrl::ReqDst(tagCfgReply* reply) { return ReqTyped(REQ_GET_DST, reply); }
bool CCfgNetCtrl::ReqStreamServer(tagCfgReply* reply)
{
    return ReqTyped(REQ_GET_STREAM_SERVER, reply, kStreamServerBufferSize);
}
