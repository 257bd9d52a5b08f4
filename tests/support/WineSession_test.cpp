// The tests' Wine session (tools/wine-session) as a test program finds it.
#include "framework/Framework.h"

#include <tlhelp32.h>

#include "support/Gtest.h"

namespace {

struct ProcessRecord {
    bool found = false;
    DWORD parent = 0;
    ULONGLONG created = 0;  // FILETIME units
};

ProcessRecord RecordOf(DWORD pid)
{
    ProcessRecord record;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return record;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == pid) {
            record.parent = entry.th32ParentProcessID;
            record.found = true;
        }
    ::CloseHandle(snapshot);
    if (HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        FILETIME created, exited, kernel, user;
        if (::GetProcessTimes(process, &created, &exited, &kernel, &user))
            record.created = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        ::CloseHandle(process);
    }
    return record;
}

// Wine starts its desktop process for the first program that asks for the
// desktop window and hands it that program's standard error. Started by a
// test program, it kept ctest's pipe open after the program had ended, and
// ctest waited for the pipe until the test's time-out: the session starts
// it before any test, and keeps it.
TEST(WineSession, TheDesktopProcessIsTheSessionsNotATestPrograms)
{
    DWORD desktopId = 0;
    ::GetWindowThreadProcessId(::GetDesktopWindow(), &desktopId);
    ASSERT_NE(desktopId, 0u);
    ASSERT_NE(desktopId, ::GetCurrentProcessId());
    const ProcessRecord desktop = RecordOf(desktopId);
    const ProcessRecord self = RecordOf(::GetCurrentProcessId());
    ASSERT_TRUE(desktop.found);
    ASSERT_NE(desktop.created, 0u);
    ASSERT_NE(self.created, 0u);
    EXPECT_NE(desktop.parent, ::GetCurrentProcessId()) << "this program started the desktop process";
    EXPECT_LT(desktop.created, self.created) << "the desktop process started after this program";
}

}  // namespace
