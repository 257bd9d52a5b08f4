// Answers the dialogs and menus a program puts up while a test's own
// thread sits in their modal loops: a thread of its own finds each new one
// of this process and hands it to the test's handler, which reads it and
// closes it.
#pragma once

#include "framework/Framework.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

inline std::string TextOf(HWND w)
{
    char text[1200] = {};
    ::GetWindowTextA(w, text, sizeof(text));
    return text;
}

inline std::string ClassOf(HWND w)
{
    char name[64] = {};
    ::GetClassNameA(w, name, sizeof(name));
    return name;
}

// A message box as it was seen.
struct SeenBox {
    std::string caption;
    std::string text;
};

// A thread of its own looks for visible top-level dialogs (class "#32770")
// and pop-up menus (class "#32768") of this process and hands each new one
// to a handler, which reads it and closes it.
class CDialogAnswerer {
public:
    // Called on the answerer's thread for each new window; returns true
    // when it closed (or will close) the window.
    using Handler = std::function<bool(HWND)>;

    explicit CDialogAnswerer(Handler handler) : m_handler(std::move(handler))
    {
        m_hStop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_hThread = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~CDialogAnswerer()
    {
        ::SetEvent(m_hStop);
        if (m_hThread) {
            ::WaitForSingleObject(m_hThread, INFINITE);
            ::CloseHandle(m_hThread);
        }
        ::CloseHandle(m_hStop);
    }
    CDialogAnswerer(const CDialogAnswerer&) = delete;
    CDialogAnswerer& operator=(const CDialogAnswerer&) = delete;

    int Answered() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_nAnswered;
    }

    // A message box's caption and text (its static control 0xFFFF).
    static SeenBox ReadBox(HWND box) { return {TextOf(box), TextOf(::GetDlgItem(box, 0xFFFF))}; }
    static void Press(HWND dialog, int id) { ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

private:
    static DWORD WINAPI Run(LPVOID self)
    {
        static_cast<CDialogAnswerer*>(self)->Loop();
        return 0;
    }
    static BOOL CALLBACK Collect(HWND w, LPARAM p)
    {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w)) {
            std::string cls = ClassOf(w);
            if (cls == "#32770" || cls == "#32768")
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        }
        return TRUE;
    }
    void Loop()
    {
        while (::WaitForSingleObject(m_hStop, 20) == WAIT_TIMEOUT) {
            std::vector<HWND> windows;
            ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
            // Forget windows that are gone, so that a handle used again
            // counts as new.
            for (auto it = m_seen.begin(); it != m_seen.end();)
                it = ::IsWindow(*it) && ::IsWindowVisible(*it) ? std::next(it) : m_seen.erase(it);
            for (HWND w : windows) {
                if (m_seen.count(w))
                    continue;
                if (m_handler(w)) {
                    m_seen.insert(w);
                    std::lock_guard<std::mutex> hold(m_lock);
                    ++m_nAnswered;
                }
            }
        }
    }

    Handler m_handler;
    HANDLE m_hStop = nullptr;
    HANDLE m_hThread = nullptr;
    std::set<HWND> m_seen;
    mutable std::mutex m_lock;
    int m_nAnswered = 0;
};
