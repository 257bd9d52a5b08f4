/*
 * Runs a blocking FTP session that carries masked queries as RETR file names and reads the records
 * back over a passive data connection. Login opens the command connection and must succeed before
 * Query, which opens a fresh data connection through OpenData for each retrieval. Both sockets are
 * made by Connect and closed by CloseSlot; these two and Abort change or use the shared handles
 * under m_lock, so another thread can interrupt a session. The process-wide login texts have a
 * lock of their own and reach a session only through the arguments of Login.
 */
#include "framework/Framework.h"

#include "orbisk/NLXFtpClient.h"

#include "protocol/Base64.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Counts the terminating null, so a stored login text keeps at most 63 characters.
constexpr int kLoginTextSize = 64;
constexpr DWORD kAbortPollMs = 100;

// Held while both texts are read or written, so a reader can't get the user of one setting with
// the password of another.
std::mutex g_loginLock;
char g_loginUser[kLoginTextSize] = "aa";
char g_loginPassword[kLoginTextSize] = "kq";

// A null text becomes an empty string, so a null result means only that memory ran out. The copy
// is released with FreeText.
char* CopyText(const char* text)
{
    const size_t n = std::strlen(text ? text : "");
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy) {
        std::memcpy(copy, text ? text : "", n);
        copy[n] = 0;
    }
    return copy;
}

void FreeText(char*& text)
{
    if (text) {
        // The password copy is wiped before it goes back to the heap.
        std::memset(text, 0, std::strlen(text));
        std::free(text);
    }
    text = nullptr;
}

bool ResolveAddress(const char* text, uint16_t port, sockaddr_in& out)
{
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    // Dotted text is tried first; INADDR_NONE means it wasn't one, and the text is then looked up
    // as a host name.
    unsigned long address = inet_addr(text);
    if (address == INADDR_NONE) {
        hostent* host = gethostbyname(text);
        if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0])
            return false;
        // The lookup already returns network byte order, so the four bytes are copied without
        // conversion.
        std::memcpy(&address, host->h_addr_list[0], 4);
    }
    out.sin_addr.s_addr = static_cast<ULONG>(address);
    return true;
}

}  // namespace

void GetNlxFtpLogin(char* user, size_t userSize, char* password, size_t passwordSize)
{
    std::lock_guard<std::mutex> lock(g_loginLock);
    std::snprintf(user, userSize, "%s", g_loginUser);
    std::snprintf(password, passwordSize, "%s", g_loginPassword);
}

void SetNlxFtpLogin(const char* user, const char* password)
{
    std::lock_guard<std::mutex> lock(g_loginLock);
    std::snprintf(g_loginUser, sizeof(g_loginUser), "%s", user ? user : kDefaultNlxFtpUser);
    std::snprintf(g_loginPassword, sizeof(g_loginPassword), "%s", password ? password : kDefaultNlxFtpPassword);
}

CNLXFtpClient::CNLXFtpClient()
{
    ::InitializeCriticalSection(&m_lock);
}

CNLXFtpClient::~CNLXFtpClient()
{
    // The connections are closed before the lock is deleted, because CloseSlot enters it.
    CloseData();
    CloseCommand();
    FreeText(m_pszUser);
    FreeText(m_pszPassword);
    ::DeleteCriticalSection(&m_lock);
}

// Closing the handle and marking the slot empty happen under one lock, so Abort finds either a
// live handle or INVALID_SOCKET. Calling it on an empty slot does nothing.
void CNLXFtpClient::CloseSlot(SOCKET& slot)
{
    ::EnterCriticalSection(&m_lock);
    if (slot != INVALID_SOCKET)
        closesocket(slot);
    slot = INVALID_SOCKET;
    ::LeaveCriticalSection(&m_lock);
}

void CNLXFtpClient::CloseCommand() { CloseSlot(m_hCommand); }
void CNLXFtpClient::CloseData() { CloseSlot(m_hData); }

void CNLXFtpClient::Abort()
{
    ::EnterCriticalSection(&m_lock);
    // Nothing here clears the flag again, so an aborted object can't connect any more; a new
    // session needs a new object.
    m_bAborted = 1;
    // Shut down rather than close: the handles stay the running thread's
    // until it closes them, so none can be reused under it.
    if (m_hCommand != INVALID_SOCKET)
        shutdown(m_hCommand, SD_BOTH);
    if (m_hData != INVALID_SOCKET)
        shutdown(m_hData, SD_BOTH);
    ::LeaveCriticalSection(&m_lock);
}

SOCKET CNLXFtpClient::Connect(const sockaddr_in& address, SOCKET& slot)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    ::EnterCriticalSection(&m_lock);
    // Testing the flag and storing the handle under one lock leaves no gap: either Abort came
    // first and the socket is dropped here, or Abort finds the handle in the slot and shuts it
    // down.
    const bool aborted = m_bAborted != 0;
    if (!aborted)
        slot = s;
    ::LeaveCriticalSection(&m_lock);
    if (aborted) {
        closesocket(s);
        return INVALID_SOCKET;
    }

    // Non-blocking for the connect only, so that it returns at once and the wait can be cut into
    // slices: 5000 ms in steps of 100 ms gives at most 50 rounds.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (!connected) {
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) {
            // Wait for the outcome in short slices, so that Abort is seen.
            for (DWORD waited = 0; waited < kConnectTimeOutMs && !m_bAborted && !connected; waited += kAbortPollMs) {
                fd_set writable, failed;
                FD_ZERO(&writable);
                FD_ZERO(&failed);
                FD_SET(s, &writable);
                FD_SET(s, &failed);
                timeval slice = {0, static_cast<long>(kAbortPollMs * 1000)};
                // Winsock ignores the first argument and reports a failed connect in the third
                // set. When a slice runs out, n is 0, both sets are empty and the loop goes round
                // again.
                const int n = select(0, nullptr, &writable, &failed, &slice);
                if (n < 0 || FD_ISSET(s, &failed))
                    break;
                if (n > 0 && FD_ISSET(s, &writable)) {
                    int soError = 0;
                    int len = sizeof(soError);
                    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
                    connected = soError == 0;
                    break;
                }
            }
        }
    }
    if (!connected || m_bAborted) {
        // The slot holds s by now, so this closes the new socket as well as emptying the slot.
        CloseSlot(slot);
        return INVALID_SOCKET;
    }
    // Back to blocking mode, which the send and receive loops rely on and to which the time-outs
    // below apply. They are taken from the member here, so SetIoTimeOut affects only connections
    // opened after it.
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    const DWORD timeOut = m_dwIoTimeOutMs;
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeOut), sizeof(timeOut));
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeOut), sizeof(timeOut));
    return s;
}

// TCP may deliver a head or record in pieces, so it loops until n bytes are in. A close, an error
// or a time-out in between gives false, with the buffer partly filled.
bool CNLXFtpClient::ReceiveExactly(SOCKET s, void* buffer, int n)
{
    char* p = static_cast<char*>(buffer);
    while (n > 0) {
        const int got = recv(s, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= got;
    }
    return true;
}

bool CNLXFtpClient::Login(const char* serverAddress, uint16_t port, const char* user, const char* password)
{
    CloseData();
    CloseCommand();
    FreeText(m_pszUser);
    FreeText(m_pszPassword);
    m_pszUser = CopyText(user);
    m_pszPassword = CopyText(password);
    if (!m_pszUser || !m_pszPassword || !serverAddress || !ResolveAddress(serverAddress, port, m_serverAddress))
        return false;
    if (Connect(m_serverAddress, m_hCommand) == INVALID_SOCKET)
        return false;

    char reply[kReplyBufferSize];
    // The command texts are sized for the longest user and password.
    char command[2 * kLoginTextSize + 16];
    // Any greeting with a non-zero code will do, but USER must be answered by 331 and PASS by 230;
    // any other code closes the command connection.
    bool ok = ReadReply(reply, sizeof(reply)) != 0;
    if (ok) {
        std::snprintf(command, sizeof(command), "USER %s\r\n", m_pszUser);
        ok = SendCommand(command) && ReadReply(reply, sizeof(reply)) == 331;
    }
    if (ok) {
        std::snprintf(command, sizeof(command), "PASS %s\r\n", m_pszPassword);
        ok = SendCommand(command) && ReadReply(reply, sizeof(reply)) == 230;
        std::memset(command, 0, sizeof(command));
    }
    if (!ok)
        CloseCommand();
    return ok;
}

int CNLXFtpClient::ReadReply(char* buffer, int size)
{
    if (!buffer || size < 2)
        return 0;
    for (;;) {
        // Reads one byte at a time, so nothing beyond the line's end is taken from the socket and
        // the next reply stays intact for the next call.
        int kept = 0;
        bool lineEnded = false;
        while (!lineEnded) {
            char c;
            if (recv(m_hCommand, &c, 1, 0) != 1)
                return 0;
            // A line longer than the buffer is read to its end; the rest
            // of it is dropped.
            if (kept < size - 1)
                buffer[kept++] = c;
            lineEnded = c == '\n';
        }
        buffer[kept] = 0;
        // A hyphen after the three-digit code marks a continuation: "220-Welcome" goes to the
        // callback and reading continues, while "220 Ready" ends the reply and yields 220.
        if (kept >= 4 && buffer[3] == '-') {
            if (m_pfnReplyLine)
                m_pfnReplyLine(buffer, m_pReplyLineUser);
            continue;
        }
        if (m_pfnReplyLine)
            m_pfnReplyLine(buffer, m_pReplyLineUser);
        int code = 0;
        // A last line that doesn't start with a number gives 0, which callers treat like a lost
        // connection.
        if (std::sscanf(buffer, "%d", &code) != 1)
            return 0;
        return code;
    }
}

// The text must bring its own CR LF. send may take only part of it, so the rest is offered again
// until nothing is left.
bool CNLXFtpClient::SendCommand(const char* text)
{
    const char* p = text;
    int left = static_cast<int>(std::strlen(text));
    while (left > 0) {
        const int sent = send(m_hCommand, p, left, 0);
        if (sent <= 0)
            return false;
        p += sent;
        left -= sent;
    }
    return true;
}

bool CNLXFtpClient::OpenData()
{
    CloseData();
    char reply[kReplyBufferSize];
    if (!SendCommand("PASV\r\n") || ReadReply(reply, sizeof(reply)) != 227) {
        CloseCommand();
        return false;
    }
    // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)"; servers differ in
    // the words, so the numbers are read from the parenthesis.
    const char* numbers = std::strchr(reply, '(');
    int n[6] = {};
    if (!numbers || std::sscanf(numbers, "(%d,%d,%d,%d,%d,%d)", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6)
        return false;
    if (n[4] < 0 || n[4] > 255 || n[5] < 0 || n[5] > 255)
        return false;
    // The data connection goes to the server's own address, whatever
    // address the reply names.
    m_dataAddress = m_serverAddress;
    // The port comes as high and low byte: 195,80 gives 195 * 256 + 80 = 50000.
    m_dataAddress.sin_port = htons(static_cast<u_short>(n[4] * 256 + n[5]));
    return Connect(m_dataAddress, m_hData) != INVALID_SOCKET;
}

int CNLXFtpClient::Query(uint32_t modelNo, const tagNlxQuery& request, uint32_t start, uint32_t count,
                         tagNlxRecord* out, uint32_t& total)
{
    uint8_t message[kNlxHeadSize + kNlxFtpBodySize];
    const uint8_t mask = NlxMaskFromTime(::GetTickCount() ^ (static_cast<uint64_t>(::GetCurrentThreadId()) << 8));
    const int length = BuildNlxRequest(message, sizeof(message), NlxTransport::Ftp, modelNo << 16, request.record,
                                       start, count, mask);
    // Eight bytes cover "RETR ", CR LF and the final null; the rest is the Base64 length, four
    // characters for every three bytes begun, plus one. The encoder is therefore given the size
    // less 8.
    char command[8 + 4 * ((sizeof(message) + 2) / 3) + 1];
    std::memcpy(command, "RETR ", 5);
    const size_t encoded = Base64Encode(message, static_cast<size_t>(length), command + 5, sizeof(command) - 8);
    if (encoded == 0)
        return -1;
    // Three bytes, so the string's terminating null is copied too; SendCommand measures the text
    // with strlen.
    std::memcpy(command + 5 + encoded, "\r\n", 3);

    if (!OpenData() || !SendCommand(command))
        return -1;
    char reply[kReplyBufferSize];
    uint8_t head[kNlxHeadSize];
    tagNlxHead answer;
    if (ReadReply(reply, sizeof(reply)) != 150 || !ReceiveExactly(m_hData, head, sizeof(head)) ||
        !ReadNlxHead(head, sizeof(head), answer)) {
        CloseData();
        return -1;
    }
    // Set before the records are read, so total may have changed even when the result is -1.
    total = answer.total;
    // Never more records than asked for: out holds `count`.
    const uint32_t records = answer.count < count ? answer.count : count;
    uint8_t raw[kNlxRecordSize];
    for (uint32_t i = 0; i < records; ++i) {
        if (!ReceiveExactly(m_hData, raw, sizeof(raw))) {
            CloseData();
            return -1;
        }
        // Unmasked with the mask from the answer's head, not the one the request was built with.
        ReadNlxRecord(raw, sizeof(raw), answer.mask, out[i]);
    }
    CloseData();
    // Reading it takes it off the command connection; left there, it would be read as the answer
    // to the next PASV, which has to be 227.
    ReadReply(reply, sizeof(reply));  // the transfer's final reply; its code is not checked
    return static_cast<int>(records);
}
