/*
 * Times a pop-up from a second thread, because the thread that opened it is held in the pop-up's
 * modal loop. The constructor notes the windows already there and starts the clock and the thread.
 * Watch then finds the new window, samples the screen until the face colour prevails, and posts
 * the closing message. Result joins the thread before reading what it wrote, so the result needs
 * no lock.
 */
#include "framework/Framework.h"

#include "support/PopupWatch.h"

#include "support/WindowCapture.h"

#include <set>

namespace {

constexpr int kTolerance = 8;
constexpr DWORD kPollMs = 5;

struct tagFinder {
    const char* cls;
    const std::set<HWND>* before;
    HWND found;
};

BOOL CALLBACK FindNew(HWND window, LPARAM param)
{
    auto* f = reinterpret_cast<tagFinder*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    char cls[64] = {};
    ::GetClassNameA(window, cls, sizeof cls);
    // The class name is compared without regard to case, and a null set of earlier windows
    // excludes nothing.
    if (process == ::GetCurrentProcessId() && lstrcmpiA(cls, f->cls) == 0 && ::IsWindowVisible(window) &&
        (!f->before || !f->before->count(window))) {
        f->found = window;
        // Returning FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK ListExisting(HWND window, LPARAM param)
{
    reinterpret_cast<std::set<HWND>*>(param)->insert(window);
    return TRUE;
}

}  // namespace

CPopupWatch::CPopupWatch(const char* windowClass, COLORREF face, DWORD limitMs)
    : m_class(windowClass), m_face(face), m_limitMs(limitMs)
{
    // Windows of the class that are there before the pop-up opens are not
    // the pop-up.
    ::EnumWindows(ListExisting, reinterpret_cast<LPARAM>(&m_before));
    ::QueryPerformanceCounter(&m_start);
    // The thread reads m_before and m_start, so it starts only after both are filled.
    m_thread = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

CPopupWatch::~CPopupWatch()
{
    // The thread uses this object, so it must end before the members go away.
    Result();
}

tagPopupFace CPopupWatch::Result()
{
    if (m_thread) {
        ::WaitForSingleObject(m_thread, INFINITE);
        ::CloseHandle(m_thread);
        // A later call finds no handle and returns the stored result at once.
        m_thread = nullptr;
    }
    return m_result;
}

DWORD WINAPI CPopupWatch::Run(void* self)
{
    static_cast<CPopupWatch*>(self)->Watch();
    return 0;
}

void CPopupWatch::Watch()
{
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    auto elapsedMs = [&] {
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        return double(now.QuadPart - m_start.QuadPart) * 1000.0 / double(frequency.QuadPart);
    };
    HWND popup = nullptr;
    // The limit runs from the constructor and covers both finding the window and waiting for its
    // face.
    while (!popup && elapsedMs() < m_limitMs) {
        tagFinder finder = {m_class.c_str(), &m_before, nullptr};
        ::EnumWindows(FindNew, reinterpret_cast<LPARAM>(&finder));
        popup = finder.found;
        if (!popup)
            ::Sleep(kPollMs);
    }
    if (!popup)
        return;
    m_result.shown = true;
    m_result.shownMs = elapsedMs();
    CWindowCapture shot;
    while (elapsedMs() < m_limitMs && ::IsWindow(popup)) {
        RECT r;
        ::GetWindowRect(popup, &r);
        // Inside its edge: most of a painted menu or dialog is its face.
        const RECT inner = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        if (shot.CaptureScreen(inner)) {
            const int all = shot.Width() * shot.Height();
            const int face = shot.CountColor(CRect(0, 0, shot.Width(), shot.Height()), m_face, kTolerance);
            // More than half must match: of 5000 pixels, at least 2501.
            if (all > 0 && face * 2 > all) {
                m_result.faced = true;
                m_result.facedMs = elapsedMs();
                break;
            }
        }
        ::Sleep(kPollMs);
    }
    // This is reached after a timeout too, so that the opener's modal loop can end.
    if (m_class == "#32768")
        ::PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    else
        ::PostMessageA(popup, WM_COMMAND, IDCANCEL, 0);
}
