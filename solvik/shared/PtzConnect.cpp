/*
 * Starts a TCP connect whose outcome arrives later as a window message; true means only that the
 * attempt is under way.
 */
#include "framework/Framework.h"

#include "solvik/shared/PtzConnect.h"

bool StartPtzConnect(const char* address, int port, HWND window, UINT message, SOCKET& socketOut)
{
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(port));
    peer.sin_addr.s_addr = inet_addr(address);
    if (peer.sin_addr.s_addr == INADDR_NONE)
        return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return false;
    socketOut = s;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    // WSAAsyncSelect also makes the socket non-blocking, so it has to come before the connect.
    bool ok = bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0 &&
              WSAAsyncSelect(s, window, message, FD_CONNECT | FD_CLOSE) == 0;
    // A non-blocking connect normally fails at once with WSAEWOULDBLOCK, which counts as started.
    if (ok && connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0)
        ok = WSAGetLastError() == WSAEWOULDBLOCK;
    return ok;
}
