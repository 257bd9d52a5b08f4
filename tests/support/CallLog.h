// What a recording test double was asked: each call written down by name
// with up to two numbers, read back by name, and a wait that pumps this
// thread's messages (the hidden windows of the clients under test live on
// the test's thread, as on the main window's thread in the programs).
#pragma once

#include "framework/Framework.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Dispatches every message waiting for this thread's windows.
inline void PumpThreadMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class CCallLog {
public:
    static constexpr DWORD kGuardMs = 20000;  // a deadline for a broken peer, not a speed check

    struct tagCall {
        std::string name;
        int64_t a = 0;
        int64_t b = 0;
    };

    void Note(const std::string& name, int64_t a = 0, int64_t b = 0)
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back({name, a, b});
    }
    int Count(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        for (const tagCall& c : calls)
            n += c.name == name ? 1 : 0;
        return n;
    }
    std::vector<tagCall> Calls(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<tagCall> out;
        for (const tagCall& c : calls)
            if (c.name == name)
                out.push_back(c);
        return out;
    }
    std::vector<std::pair<int64_t, int64_t>> Args(const std::string& name)
    {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const tagCall& c : Calls(name))
            out.emplace_back(c.a, c.b);
        return out;
    }
    // Pumps messages until done() holds or the deadline passes; done() is
    // asked once more at the end.
    bool WaitFor(const std::function<bool()>& done)
    {
        for (DWORD waited = 0; waited < kGuardMs; waited += 10) {
            PumpThreadMessages();
            if (done())
                return true;
            Sleep(10);
        }
        PumpThreadMessages();
        return done();
    }

    std::mutex lock;
    std::vector<tagCall> calls;
};
