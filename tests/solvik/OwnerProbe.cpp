/*
 * Creates a hidden window that stands in for the owner of a DVR client and records what it is
 * sent, whether by window message, thread message or frame callback. Messages arrive only while
 * the creating thread pumps, so a test calls PumpUntil or Drain before it looks at the counts.
 * Both record lists are guarded by one mutex because callbacks may run on another thread. The
 * probe owns the blocks that come with the messages and frees them when it is destroyed.
 */
#include "framework/Framework.h"

#include "OwnerProbe.h"

namespace {
// Lies above WM_APP, outside the recorded range WM_USER to WM_APP - 1, so the marker never shows
// up among the events.
constexpr UINT kMarker = WM_APP + 77;
const char kProbeClass[] = "SolvikOwnerProbe";
}

COwnerProbe::COwnerProbe()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kProbeClass;
    RegisterClassA(&wc);  // a second registration fails harmlessly
    m_hWnd = CreateWindowExA(0, kProbeClass, "probe", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    // Set after creation, so messages sent while the window is being created find no probe and go
    // to the default procedure.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

COwnerProbe::~COwnerProbe()
{
    // Blocks still waiting in the queue belong to the probe too.
    MSG msg;
    // Must run before DestroyWindow, which discards the window's queued messages and with them the
    // pointers to their blocks. Messages are removed without being dispatched, so they are freed
    // here and not recorded as well.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message >= WM_USER && msg.message < WM_APP && (msg.hwnd == m_hWnd || !msg.hwnd))
            FreeBlock(msg.message, msg.wParam, msg.lParam);
    DestroyWindow(m_hWnd);
    for (const tagProbeEvent& e : m_events)
        FreeBlock(e.message, e.w, e.l);
    // A callback record has no message number, so it is freed as a frame, with its code in w.
    for (const tagProbeEvent& e : m_callbacks)
        FreeBlock(WM_DVR_FRAME, e.w, e.l);
}

void COwnerProbe::FreeBlock(UINT message, WPARAM w, LPARAM l)
{
    void* block = reinterpret_cast<void*>(l);
    if (!block)
        return;
    switch (message) {
    case WM_DVR_FRAME:
        // A batch needs its entries' data freed too; the single-frame codes are one process-heap
        // block. With any other code, such as a status, l is not taken for a block.
        if (w == FRAME_GOP)
            FreeMpeg4List(static_cast<tagMPEG4FRAME*>(block), ProcessBlockHeap());
        else if (w == FRAME_AUDIO || w == FRAME_TEXT || w == FRAME_VIDEO || w == FRAME_LOG)
            HeapFree(GetProcessHeap(), 0, block);
        break;
    case WM_PB_VERSION:
    case WM_PB_HDDSTATUS:
        HeapFree(GetProcessHeap(), 0, block);
        break;
    case WM_PB_CONTENTS:
        FreeContentList(static_cast<tagPBContentList*>(block), ProcessBlockHeap());
        break;
    case WM_PTZ_INFO:
        FreePtzInfo(static_cast<tagPtzInfo*>(block), ProcessBlockHeap());
        break;
    default:
        break;
    }
}

tagMsgHandlerInfo COwnerProbe::ToWindow()
{
    return {0, reinterpret_cast<DWORD_PTR>(m_hWnd), nullptr, 0};
}

tagMsgHandlerInfo COwnerProbe::ToThread()
{
    // Names the calling thread, so this has to be called on the thread that later pumps.
    return {1, GetCurrentThreadId(), nullptr, 0};
}

tagMsgHandlerInfo COwnerProbe::ToCallback()
{
    return {0, reinterpret_cast<DWORD_PTR>(m_hWnd), FrameCallback, reinterpret_cast<DWORD_PTR>(this)};
}

void CALLBACK COwnerProbe::FrameCallback(DWORD_PTR user, DWORD code, void* data)
{
    auto* probe = reinterpret_cast<COwnerProbe*>(user);
    std::lock_guard<std::mutex> lock(probe->m_mutex);
    // Kept apart from m_events with message 0, so the Count functions do not see callbacks.
    probe->m_callbacks.push_back({0, code, reinterpret_cast<LPARAM>(data)});
}

LRESULT CALLBACK COwnerProbe::WindowProc(HWND hWnd, UINT message, WPARAM w, LPARAM l)
{
    auto* probe = reinterpret_cast<COwnerProbe*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (probe && message == kMarker) {
        probe->m_bMarkerSeen = true;
        return 0;
    }
    if (probe && message >= WM_USER && message < WM_APP) {
        probe->Record(message, w, l);
        return 0;
    }
    return DefWindowProcA(hWnd, message, w, l);
}

void COwnerProbe::Record(UINT message, WPARAM w, LPARAM l)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back({message, w, l});
}

// Pumps the queue until done() holds or the guard time has passed. done() runs without the mutex
// held, so it may call Count or CallbackCount, which lock it themselves.
bool COwnerProbe::PumpUntil(const std::function<bool()>& done, DWORD guardMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // DispatchMessage does nothing with a message that has no window, so thread messages
            // are recorded by hand.
            if (!msg.hwnd && msg.message >= WM_USER && msg.message < WM_APP)
                Record(msg.message, msg.wParam, msg.lParam);  // a thread message
            else
                DispatchMessageA(&msg);
        }
        if (done())
            return true;
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (GetTickCount() - start > guardMs)
            return false;
        // The 20 ms limit lets done() be tested again even if its condition changes without a
        // message, as with a callback.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void COwnerProbe::Drain()
{
    m_bMarkerSeen = false;
    // Posted messages are handled in order, so once the marker is seen, whatever was posted to
    // this thread before it has been recorded.
    PostMessageA(m_hWnd, kMarker, 0, 0);
    PumpUntil([&] { return m_bMarkerSeen; });
}

int COwnerProbe::Count(UINT message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const tagProbeEvent& e : m_events)
        n += e.message == message;
    return n;
}

int COwnerProbe::Count(UINT message, WPARAM w)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const tagProbeEvent& e : m_events)
        n += e.message == message && e.w == w;
    return n;
}

int COwnerProbe::CallbackCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_callbacks.size());
}

// Returns copies of the records, but the block pointers in them still belong to the probe, so
// callers must not free them.
std::vector<tagProbeEvent> COwnerProbe::Events(UINT message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<tagProbeEvent> out;
    for (const tagProbeEvent& e : m_events)
        if (e.message == message)
            out.push_back(e);
    return out;
}

std::vector<tagProbeEvent> COwnerProbe::Callbacks()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}
