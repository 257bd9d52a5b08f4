// Test helpers: threads made by Win32 (a thread that calls Win32 must be),
// and a message pump that waits for a condition.
#pragma once

#include "framework/Framework.h"

#include <functional>
#include <vector>

class Win32Threads {
public:
    ~Win32Threads() { Join(); }

    // The thread's id.
    DWORD Start(std::function<void()> body)
    {
        m_bodies.push_back(new std::function<void()>(std::move(body)));
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, &Win32Threads::Run, m_bodies.back(), 0, &id);
        if (thread)
            m_handles.push_back(thread);
        return thread ? id : 0;
    }

    void Join()
    {
        for (HANDLE h : m_handles) {
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
        m_handles.clear();
        for (auto* body : m_bodies)
            delete body;
        m_bodies.clear();
    }

private:
    static DWORD WINAPI Run(void* param)
    {
        (*static_cast<std::function<void()>*>(param))();
        return 0;
    }

    std::vector<HANDLE> m_handles;
    std::vector<std::function<void()>*> m_bodies;
};

// Pumps this thread's messages until the condition holds; FALSE when it
// still does not after the (generous) limit.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = 20000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > limitMs)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (condition())
            return true;
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return true;
}

// Runs a message loop on this thread until WM_QUIT.
inline void RunMessageLoop()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
