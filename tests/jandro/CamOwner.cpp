/*
 * Plays the window that a camera client posts its messages to, and keeps a record of them for the
 * tests. Window messages come in through WindowProc and thread messages through PumpUntil, and
 * both end in Record, which copies the fields of interest into m_events for Count and Events to
 * search. Nothing is recorded unless the owning thread pumps, so a test calls PumpUntil or Drain
 * before it looks at the results.
 */
#include "framework/Framework.h"

#include "CamOwner.h"

namespace {
// The marker must stay below WM_USER + 100, or WindowProc would not pass it to Record and Drain
// would wait for nothing.
constexpr UINT kMarker = WM_USER + 77;
const char kClassName[] = "CamOwnerProbe";
}  // namespace

CCamOwner::CCamOwner()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);  // fails harmlessly when already registered
    m_hWnd = CreateWindowExA(0, kClassName, "owner", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleA(nullptr), this);
    // Messages sent during CreateWindowExA arrive before this line, find a null pointer and go to
    // DefWindowProcA.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CCamOwner::~CCamOwner()
{
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    // Thread messages left over must not reach the next test.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PTZ_INFO && msg.lParam)
            jandro::FreeCamPtzInfo(reinterpret_cast<jandro::tagCamPtzInfo*>(msg.lParam));
        if (msg.hwnd)
            DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK CCamOwner::WindowProc(HWND hWnd, UINT message, WPARAM w, LPARAM l)
{
    auto* self = reinterpret_cast<CCamOwner*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (self && message >= WM_USER && message < WM_USER + 100) {
        self->Record(message, w, l, false);
        return 0;
    }
    return DefWindowProcA(hWnd, message, w, l);
}

void CCamOwner::Record(UINT message, WPARAM w, LPARAM l, bool toThread)
{
    // The marker stays out of m_events, so Drain does not change what a test counts.
    if (message == kMarker) {
        m_bMarkerSeen = true;
        return;
    }
    tagCamEvent event = {};
    event.message = message;
    event.w = w;
    event.l = l;
    event.toThread = toThread;
    // The slot is only lent, so its fields are copied now. The pointer kept in event.l is good for
    // comparing, not for reading later.
    if (message == WM_DVR_FRAME && l) {
        const auto* slot = reinterpret_cast<const jandro::tagOnLineFrame*>(l);
        event.width = slot->width;
        event.height = slot->height;
        event.sizeCode = slot->sizeCode;
        event.dataLength = slot->dataLength;
        event.firstData = slot->dataLength ? slot->data[0] : 0;
    }
    // The receiver of this message owns the record. Its counts are saved first, and event.l must
    // not be followed once it is released.
    if (message == WM_PTZ_INFO && l) {
        auto* info = reinterpret_cast<jandro::tagCamPtzInfo*>(l);
        event.presets = info->presetCount;
        event.entries = info->entryCount;
        jandro::FreeCamPtzInfo(info);
    }
    m_events.push_back(event);
    // The event is already stored at this point, so the callback finds it through Count and
    // Events.
    if (message == WM_DVR_FRAME && l && onFrame)
        onFrame(reinterpret_cast<const jandro::tagOnLineFrame*>(l));
}

bool CCamOwner::PumpUntil(const std::function<bool()>& done, DWORD guardMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > guardMs)
            return false;
        // The 20 ms limit makes the loop test done() again even if the condition changes without
        // any message arriving.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Thread messages have no window, so DispatchMessageA would not bring them to
            // WindowProc. They are recorded here and marked as sent to the thread.
            if (!msg.hwnd && msg.message >= WM_USER && msg.message < WM_USER + 100) {
                Record(msg.message, msg.wParam, msg.lParam, true);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

void CCamOwner::Drain()
{
    // The flag must be cleared before the marker is posted, or one left from an earlier Drain
    // would end the wait at once.
    m_bMarkerSeen = false;
    PostMessageA(m_hWnd, kMarker, 0, 0);
    PumpUntil([this] { return m_bMarkerSeen; });
}

int CCamOwner::Count(UINT message) const
{
    int n = 0;
    for (const tagCamEvent& e : m_events)
        n += e.message == message;
    return n;
}

int CCamOwner::Count(UINT message, WPARAM w) const
{
    int n = 0;
    for (const tagCamEvent& e : m_events)
        n += e.message == message && e.w == w;
    return n;
}

std::vector<tagCamEvent> CCamOwner::Events(UINT message) const
{
    std::vector<tagCamEvent> out;
    for (const tagCamEvent& e : m_events)
        if (e.message == message)
            out.push_back(e);
    return out;
}
