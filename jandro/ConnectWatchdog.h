// The connect watchdog of the camera client's blocking calls: a worker
// thread that closes a socket whose blocking connect has not finished
// within the delay, so that the connect fails.
//
// The caller and the watchdog settle who owns the socket through one
// atomic exchange on the record's state: the watchdog closes the socket
// only if it finds the record still armed, and a caller that disarms a
// record the watchdog already fired on must not touch the socket again
// (its handle may already name another socket). The record lives until
// both sides are done with it.
#pragma once

#include "framework/Framework.h"

#include <atomic>

namespace jandro {

struct tagConnectWatchdog {
    enum : int { Disarmed = 0, Armed = 1, Fired = 2 };
    HWND window;                  // kept for the owner's diagnostics
    std::atomic<int> state{Armed};
    DWORD delayMs;
    SOCKET socket;
    HANDLE wake;                  // set on disarm: the watchdog ends early
    std::atomic<int> users{2};    // the caller and the watchdog thread
};

// Arms a watchdog over the socket; null when no thread could be started
// (the connect then runs unguarded).
tagConnectWatchdog* StartConnectWatchdog(HWND window, SOCKET socket, DWORD delayMs);
// Disarms it and gives up the caller's share of the record. True when the
// watchdog had fired: the socket is then closed and no longer the caller's.
bool StopConnectWatchdog(tagConnectWatchdog* record);
// Watchdog threads not yet ended, for tests.
int ConnectWatchdogsRunning();

}  // namespace jandro
