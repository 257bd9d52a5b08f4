// What the live and playback clients share: a hidden window that receives
// the socket's connect and close notifications and the keep-alive timer,
// one worker thread that sends queued requests and receives, and the
// owner record that names where results go. The two protocols differ only
// in the table each passes in (tagNetProtocol).
#pragma once

#include "framework/Framework.h"

#include "solvik/DVrProtocol.h"
#include "solvik/shared/MsgAssembler.h"
#include "solvik/ReplyDispatch.h"
#include "solvik/queue/MessageQueue.h"

#include <atomic>

// Called on the client's worker thread with the owner's user value, the
// frame kind or status (zero-extended 16 bits) and the block, which the
// callee owns from then on (null with a status).
typedef void(CALLBACK* FRAME_CALLBACK)(DWORD_PTR user, DWORD code, void* data);

// Where a client's results go.
struct tagMsgHandlerInfo {
    int toThread;        // non-zero: post to thread `target`, else to window `target`
    DWORD_PTR target;    // HWND or thread id
    FRAME_CALLBACK callback;  // frames go here when set, on the worker thread
    DWORD_PTR user;      // first argument of the callback
};

// The process heap, from which every block handed to an owner comes
// (ClientBlockHeap(), BlockHeap.h); the receiver frees a frame or a batch
// with ReleaseFrameBlock / ReleaseFrameBatch, a record with this heap.
const tagBlockHeap& ProcessBlockHeap();

constexpr UINT_PTR kKeepAliveTimer = 10000;
constexpr UINT kKeepAlivePeriodMs = 10000;

struct tagNetProtocol {
    const char* windowName;
    int (*marshall)(uint8_t* buffer, int& offset, const tagDVrReqMsg* request, int capacity);
    void (*release)(tagDVrReqMsg* request);
    bool (*dispatch)(const tagNetMsgHeader& header, const uint8_t* body, size_t length, const tagBlockHeap& heap,
                     IOwnerSink& owner);
    int sendBufferSize;       // the worker encodes into this many bytes
    uint16_t keepAlive;       // request queued by the timer
    uint16_t logout;
    uint16_t shortSendError;  // what a short send reports
    int workerPriority;
    int socketSendBuffer;     // 0: leave the system's
    int socketReceiveBuffer;
    bool lingerOnClose;       // shut down both ways with a zero linger before closing
    uint32_t maxBody;         // largest message body followed
};

class CDVrNetClient : public CWnd, protected IOwnerSink {
public:
    ~CDVrNetClient() override;

    BOOL Logout();
    BOOL Connect(const char* address, int port);
    void DisConnect();
    LRESULT OnSocketMsg(WPARAM socket, LPARAM event);
    void OnConnected();
    void OnClosed();
    afx_msg void OnTimer(UINT_PTR id);
    // One receive step: takes what the socket holds, then every complete
    // message. False when the connection cannot go on.
    BOOL OnReceived();
    // The next message's header; Message once its whole body is in (the
    // buffer grows to hold it, up to the protocol's largest message).
    CMsgAssembler::Next READ_HEADER();
    // The whole message to UNMARSHALL_MSG; the buffer moves past it.
    bool READ_PARM();
    // Dispatches the message by its reply code (CReplyDispatch, or the
    // protocol's own dispatch). False when it is malformed.
    bool UNMARSHALL_MSG();
    void ErrorHandler(uint16_t code, int post = 1);
    void InitNetBuffer();
    static BOOL IsDigiDec(const uint8_t* data) { return ::IsDigiDec(data, 4); }

    BOOL IsConnected() const { return m_bConnected; }
    BOOL IsLoggedIn() const { return m_bLoggedIn; }
    uint16_t GetLastNetError() const { return m_nLastError; }
    // The request queue, so that a caller can see what is waiting.
    CMessageQueue& Queue() { return m_queue; }

protected:
    CDVrNetClient(const tagNetProtocol& protocol, const tagMsgHandlerInfo* owner);

    BOOL StartLogin(uint16_t command, const UserInfoParm* user, const char* address, int port, int slowLink);
    // Queues a request; the queue owns it from here on. False (and the
    // request released) when it is null.
    BOOL Queue(tagDVrReqMsg* request);
    void StopWorker();

    // IOwnerSink, called on the worker thread.
    bool Post(unsigned message, uintptr_t w, intptr_t l) override;
    bool HasCallback() const override;
    void Callback(uint16_t code, void* block) override;
    void SetLoggedIn() override;

    static DWORD WINAPI WorkerEntry(void* self);
    UINT Run();
    // Reports a receive failure once: the thread that clears `connected`
    // posts the error.
    void ConnectionLost(uint16_t code);
    // Sends every byte, waiting out a full send buffer in short slices so
    // that a stop is seen at once; false on a failure, after the socket's
    // time-out without progress, or when the client stops.
    bool SendAll(const uint8_t* data, int length);

    const tagNetProtocol& m_protocol;
    SOCKET m_hSocket = 0;
    sockaddr_in m_peer = {};
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bLoggedIn{false};
    int m_nTimeoutMs = 180000;
    std::atomic<uint16_t> m_nLastError{0};
    HANDLE m_hWorker = nullptr;
    HANDLE m_hWake = nullptr;  // set to end the worker's wait for a stop
    DWORD m_dwWorkerId = 0;
    tagMsgHandlerInfo m_owner = {};
    bool m_bHasOwner = false;
    CMsgAssembler* m_pAssembler = nullptr;
    tagNetMsgHeader m_msgHeader = {};  // the message READ_HEADER found whole
    const uint8_t* m_pMsgBody = nullptr;
    UserInfoParm m_user = {};
    CMessageQueue m_queue;

    DECLARE_MESSAGE_MAP()
};
