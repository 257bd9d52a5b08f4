// CSocket: a socket whose calls block until they complete, pumping the
// thread's messages meanwhile so that windows stay alive. Before each
// message it pumps, a blocking call asks OnMessagePending, which may end
// the call with CancelBlockingCall or Close (the call then fails with
// WSAEINTR). Window messages go through the thread's PreTranslateMessage
// and are dispatched; thread messages and the notices of other sockets
// wait until the call ends. A close seen during a call ends it (the call
// then reports the close) and is not passed to OnClose. Between blocking
// calls the notifications of CAsyncSocket arrive as usual.
#pragma once

#include "framework/net/AsyncSocket.h"

class CSocket : public CAsyncSocket {
    DECLARE_DYNAMIC(CSocket)

public:
    CSocket() = default;
    ~CSocket() override;

    BOOL Create(UINT port = 0, int type = SOCK_STREAM, LPCSTR address = nullptr);

    BOOL IsBlocking() const { return m_pbBlocking != nullptr; }
    void CancelBlockingCall();
    static CSocket* FromHandle(SOCKET socket);

    BOOL Accept(CAsyncSocket& connected, SOCKADDR* address = nullptr, int* length = nullptr) override;
    // Ends a blocking call in progress, then closes.
    void Close() override;
    // A stream socket sends every byte before it returns.
    int Send(const void* buffer, int length, int flags = 0) override;
    int Receive(void* buffer, int length, int flags = 0) override;

    // Called before each message pumped during a blocking call. The
    // default dispatches waiting paint messages and returns FALSE, after
    // which the call pumps the next message; TRUE leaves the queue alone
    // until new input arrives.
    virtual BOOL OnMessagePending();

protected:
    BOOL ConnectHelper(const SOCKADDR* address, int length) override;
    int SendToHelper(const void* buffer, int length, const SOCKADDR* address, int addressLength, int flags) override;
    int ReceiveFromHelper(void* buffer, int length, SOCKADDR* address, int* addressLength, int flags) override;

    // Waits until one of the events is reported for this socket, or a
    // retry is due; FALSE when the call was cancelled.
    BOOL PumpMessages(long stopEvents);

private:
    // Runs one blocking operation: retries it while it would block.
    template <class Operation>
    int Blocking(long stopEvents, Operation operation);
    // Whether a connect in progress has finished; sets m_nConnectError.
    void PollConnect();

    BOOL* m_pbBlocking = nullptr;
    int m_nConnectError = -1;
};
