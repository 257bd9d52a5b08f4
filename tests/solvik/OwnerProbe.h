// The owner side of a recorder client in a test: a window that records the
// messages posted to it, the thread's own posted messages, and a frame
// callback that records what the worker hands it. It pumps the thread's
// messages (the client's hidden window lives on this thread too) until a
// condition holds, and frees every block it was given.
#pragma once

#include "framework/Framework.h"

#include "solvik/DVrNetClient.h"
#include "solvik/DVrProtocol.h"
#include "solvik/FrameBlock.h"

#include <functional>
#include <mutex>
#include <vector>

struct tagProbeEvent {
    UINT message;  // 0 for a callback
    WPARAM w;
    LPARAM l;
};

class COwnerProbe {
public:
    COwnerProbe();
    ~COwnerProbe();

    HWND Window() const { return m_hWnd; }
    tagMsgHandlerInfo ToWindow();
    tagMsgHandlerInfo ToThread();
    tagMsgHandlerInfo ToCallback();  // frames to the callback, the rest to the window

    // Pumps messages until `done` holds; false when the guard time passes
    // first (a hang, not a timing check).
    bool PumpUntil(const std::function<bool()>& done, DWORD guardMs = 20000);
    // Posts a marker to the window and pumps until it arrives: every message
    // posted before it has then been seen.
    void Drain();

    int Count(UINT message);
    int Count(UINT message, WPARAM w);
    int CallbackCount();
    std::vector<tagProbeEvent> Events(UINT message);
    std::vector<tagProbeEvent> Callbacks();

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM w, LPARAM l);
    static void CALLBACK FrameCallback(DWORD_PTR user, DWORD code, void* data);
    void Record(UINT message, WPARAM w, LPARAM l);
    static void FreeBlock(UINT message, WPARAM w, LPARAM l);

    HWND m_hWnd = nullptr;
    std::mutex m_mutex;
    std::vector<tagProbeEvent> m_events;
    std::vector<tagProbeEvent> m_callbacks;
    bool m_bMarkerSeen = false;
};
