// The wait of a settings exchange on the window thread. A recorder may
// take up to the exchange's time-out to answer, or never answer; the
// window keeps answering all the while: the wait pumps the thread's
// messages, the main window takes no input meanwhile (as under a modal
// dialog), and once the wait has lasted a moment a small window says what
// is awaited and offers Cancel, which ends every wait in progress.
//
// Messages that arrive during a wait run inside it: a timer or a socket
// notice may start an exchange of its own (it waits in turn, inside the
// first), but no input reaches the program's windows other than the
// waiting window's, so no click starts a request or closes a window while
// an exchange waits. Code that would destroy what a waiting exchange
// belongs to asks IsWaiting first.
#pragma once

#include "framework/Framework.h"

class CExchangeWait {
public:
    enum Result { kReady, kTimedOut, kCancelled };

    // The waiting window appears once a wait has lasted this long.
    static constexpr DWORD kShowAfterMs = 1000;

    // Waits until `event` is signalled, `timeoutMs` have passed, or the
    // operator cancels (or the program is asked to quit). Window thread.
    static Result Wait(HANDLE event, DWORD timeoutMs);

    // An exchange is waiting on this thread (a wait is in progress).
    static bool IsWaiting();
    // Ends every wait in progress as cancelled (the waiting window's
    // Cancel; tests).
    static void CancelAll();
    // The waiting window while one is shown, else null.
    static HWND WaitingWindow();

    // Texts and the class of the waiting window.
    static constexpr UINT kWaitingTextId = 62103;
    static constexpr UINT kCancelTextId = 62104;
    static constexpr const char* kWindowClass = "TessalyExchangeWait";

private:
    static void Begin();
    static void End();
    static void ShowWaitingWindow();
    // Runs the messages in the queue; false once the program is to quit.
    static bool PumpPending();
    static LRESULT CALLBACK WaitingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
