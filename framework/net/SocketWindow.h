// The hidden message-only window through which a thread's sockets get
// their notifications (WSAAsyncSelect posts them here), with the map from
// socket handle to socket object. One per thread that creates sockets; it
// goes away when its last socket is closed.
#pragma once

#include "framework/Win32.h"

#include <map>
#include <vector>

class CAsyncSocket;

class CSocketWindow {
public:
    // WSAAsyncSelect's message: wParam the socket, lParam event and error.
    static constexpr UINT kNotifyMessage = WM_USER + 1;

    // The calling thread's window, made when asked for and missing (null
    // when it cannot be made).
    static CSocketWindow* ForThisThread(bool create);

    HWND Handle() const { return m_hWnd; }

    // Any thread may add or remove; a socket is reported on the window's
    // thread only while it is in the map.
    void Add(SOCKET socket, CAsyncSocket* object);
    void Remove(SOCKET socket);
    // Drops the notices still queued for a socket that is going, so that
    // a new socket given the same handle never sees them. Owner thread
    // only.
    void Forget(SOCKET socket);
    CAsyncSocket* Lookup(SOCKET socket);

    // A blocking call on the window's thread: notices that arrive
    // meanwhile wait (Defer) and are posted again when the outermost call
    // ends, so no other socket runs its handlers during it. The window
    // stays while a call runs, even if its sockets close.
    void BeginBlockingCall() { ++m_nBlockingCalls; }
    void Defer(WPARAM socket, LPARAM eventAndError);
    void EndBlockingCall();

private:
    CSocketWindow() = default;
    ~CSocketWindow();
    bool Open();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Notify(SOCKET socket, LPARAM eventAndError);
    void RetireIfUnused();

    HWND m_hWnd = nullptr;
    CRITICAL_SECTION m_lock;
    bool m_lockReady = false;
    std::map<SOCKET, CAsyncSocket*> m_sockets;
    std::vector<std::pair<WPARAM, LPARAM>> m_deferred;
    int m_nBlockingCalls = 0;
};
