/*
 * Runs one thread per guarded connect, which sleeps on an event until the delay ends or the caller
 * disarms it. The state decides who owns the socket, and the user count decides who deletes the
 * record.
 */
#include "framework/Framework.h"

#include "jandro/ConnectWatchdog.h"

namespace jandro {

namespace {

std::atomic<int> g_running{0};

void Release(tagConnectWatchdog* record)
{
    if (--record->users == 0) {
        CloseHandle(record->wake);
        delete record;
    }
}

DWORD WINAPI ConnectWatchdog(void* parameter)
{
    auto* record = static_cast<tagConnectWatchdog*>(parameter);
    WaitForSingleObject(record->wake, record->delayMs);
    int expected = tagConnectWatchdog::Armed;
    if (record->state.compare_exchange_strong(expected, tagConnectWatchdog::Fired))
        closesocket(record->socket);
    Release(record);
    --g_running;
    return 0;
}

}  // namespace

tagConnectWatchdog* StartConnectWatchdog(HWND window, SOCKET socket, DWORD delayMs)
{
    auto* record = new tagConnectWatchdog;
    record->window = window;
    record->delayMs = delayMs;
    record->socket = socket;
    record->wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Counted before the thread exists, because the thread itself counts down when it ends.
    ++g_running;
    HANDLE thread = record->wake ? CreateThread(nullptr, 0, ConnectWatchdog, record, 0, nullptr) : nullptr;
    if (!thread) {
        --g_running;
        if (record->wake)
            CloseHandle(record->wake);
        delete record;
        return nullptr;
    }
    // Closing the handle does not stop the thread.
    CloseHandle(thread);
    return record;
}

bool StopConnectWatchdog(tagConnectWatchdog* record)
{
    if (!record)
        return false;
    const bool fired = record->state.exchange(tagConnectWatchdog::Disarmed) == tagConnectWatchdog::Fired;
    // Must come before Release, which may close the event and delete the record.
    SetEvent(record->wake);
    Release(record);
    return fired;
}

int ConnectWatchdogsRunning()
{
    return g_running.load();
}

}  // namespace jandro
