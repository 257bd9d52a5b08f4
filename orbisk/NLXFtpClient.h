// The FTP session with a registration server. A query is an ordinary
// command session (user, password, passive mode, retrieval) in which the
// retrieved file's name is the Base64 text of a masked search request and
// the "file" that comes back is the masked answer. Every call blocks; the
// query thread runs them. Abort, from any thread, cuts a running exchange
// short.
#pragma once

#include "framework/Framework.h"
#include "orbisk/NlxProtocol.h"

#include <cstdint>

// The registration server's FTP login: a setting shared by the process,
// the server's well-known account unless a deployment says otherwise.
// Never logged.
constexpr char kDefaultNlxFtpUser[] = "aa";
constexpr char kDefaultNlxFtpPassword[] = "kq";
void GetNlxFtpLogin(char* user, size_t userSize, char* password, size_t passwordSize);
void SetNlxFtpLogin(const char* user, const char* password);  // null restores a default

class CNLXFtpClient {
public:
    typedef void (*ReplyLineCallback)(const char* line, void* user);

    static constexpr int kReplyBufferSize = 1024;
    static constexpr DWORD kConnectTimeOutMs = 5000;
    // Each blocking send or receive gives up after this long.
    static constexpr DWORD kDefaultIoTimeOutMs = 10000;

    CNLXFtpClient();
    ~CNLXFtpClient();

    // Closes both connections and forgets earlier texts, then opens the
    // command connection, reads the greeting and logs in.
    bool Login(const char* serverAddress, uint16_t port, const char* user, const char* password);
    // The code of the next reply (continuation lines handed to the line
    // callback); 0 when the connection closed or failed.
    int ReadReply(char* buffer, int size);
    bool SendCommand(const char* text);
    // PASV, then the data connection to the server's own address.
    bool OpenData();
    // One retrieval: asks for `count` records from `start` and reads at
    // most that many into out. Returns the records read, or -1.
    int Query(uint32_t modelNo, const tagNlxQuery& request, uint32_t start, uint32_t count, tagNlxRecord* out,
              uint32_t& total);

    void CloseCommand();
    void CloseData();
    // From another thread: ends the running exchange with an error and
    // makes every later call fail.
    void Abort();

    void SetReplyLineCallback(ReplyLineCallback callback, void* user)
    {
        m_pfnReplyLine = callback;
        m_pReplyLineUser = user;
    }
    void SetIoTimeOut(DWORD ms) { m_dwIoTimeOutMs = ms; }

private:
    // A new connection stored in `slot`, or INVALID_SOCKET.
    SOCKET Connect(const sockaddr_in& address, SOCKET& slot);
    bool ReceiveExactly(SOCKET s, void* buffer, int n);
    void CloseSlot(SOCKET& slot);

    SOCKET m_hCommand = INVALID_SOCKET;
    SOCKET m_hData = INVALID_SOCKET;
    sockaddr_in m_serverAddress = {};
    sockaddr_in m_dataAddress = {};
    char* m_pszUser = nullptr;
    char* m_pszPassword = nullptr;
    ReplyLineCallback m_pfnReplyLine = nullptr;
    void* m_pReplyLineUser = nullptr;
    DWORD m_dwIoTimeOutMs = kDefaultIoTimeOutMs;

    // Guards the two handles against Abort from another thread.
    CRITICAL_SECTION m_lock;
    volatile LONG m_bAborted = 0;
};
