#include "framework/Framework.h"

#include "tessaly/shell/DialKey.h"

#include <stdio.h>
#include <string.h>

namespace {

const DWORD kMaxMarkName = 1024;

bool ProcessRuns(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    CloseHandle(process);
    return true;
}

}  // namespace

bool CheckDialKey(LPCSTR phone)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DIAL_KEY_PATH, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return true;
    if (!phone)
        phone = "";
    CString own;
    own.Format("%d_%s", static_cast<int>(GetCurrentProcessId()), phone);

    DWORD count = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        count = 0;
    bool lineInUse = false;
    DWORD index = 0;
    for (DWORD step = 0; step < count; ++step) {
        char name[kMaxMarkName + 1] = {};
        DWORD length = kMaxMarkName;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            ++index;
            continue;
        }
        if (own == name) {
            // A deleted subkey lets the next name move into its index; when
            // the delete fails, move on so the next mark is still read.
            if (RegDeleteKeyA(key, name) != ERROR_SUCCESS)
                ++index;
            continue;
        }
        // "%d_%s": a decimal process id, an underscore, and the text up
        // to the first white space.
        int processId = 0;
        char number[kMaxMarkName + 1] = {};
        int consumed = 0;
        if (sscanf(name, "%d%n", &processId, &consumed) != 1 || name[consumed] != '_') {
            ++index;
            continue;
        }
        sscanf(name + consumed + 1, "%1024s", number);
        if (!ProcessRuns(static_cast<DWORD>(processId))) {
            if (RegDeleteKeyA(key, name) != ERROR_SUCCESS)
                ++index;
            continue;
        }
        if (strcmp(number, phone) == 0)
            lineInUse = true;
        ++index;
    }
    RegCloseKey(key);
    return !lineInUse;
}
