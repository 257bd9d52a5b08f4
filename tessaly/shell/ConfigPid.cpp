/*
 * Keeps one open handle whose share mode bars a second holder, and stores the window title behind
 * it. The first start acquires the file and rewrites the title through that handle; a second start
 * fails to open it for writing, reads the title instead and finds the window by it.
 */
#include "framework/Framework.h"

#include "tessaly/shell/ConfigPid.h"

#include "tessaly/shell/CopyDataNotice.h"

#include <cstring>

HANDLE g_ConfigPidHandle = INVALID_HANDLE_VALUE;

namespace {

bool WriteTitle(HANDLE file, LPCSTR title)
{
    // Overwriting starts at byte 0 and SetEndOfFile then cuts at the pointer: a 7-byte title over
    // a 20-byte one leaves 7 bytes.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    const DWORD length = static_cast<DWORD>(std::strlen(title));
    DWORD written = 0;
    if (length && (!WriteFile(file, title, length, &written, nullptr) || written != length))
        return false;
    return SetEndOfFile(file) != FALSE;
}

}  // namespace

bool AcquireConfigPid(LPCSTR title, LPCSTR path)
{
    // One open, created or reused, held from here on: the file is never
    // without its holder between the check and the run.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ReleaseConfigPid();
    g_ConfigPidHandle = file;
    // A failed write keeps the run going; the file keeps its old text.
    WriteTitle(file, title ? title : "");
    return true;
}

bool WriteConfigPid(LPCSTR title)
{
    if (g_ConfigPidHandle == INVALID_HANDLE_VALUE)
        return false;
    return WriteTitle(g_ConfigPidHandle, title ? title : "") && FlushFileBuffers(g_ConfigPidHandle);
}

CString ReadConfigPidTitle(LPCSTR path)
{
    char buffer[kConfigPidMaxTitle + 1] = {};
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return CString();
    DWORD read = 0;
    if (!ReadFile(file, buffer, kConfigPidMaxTitle, &read, nullptr))
        read = 0;
    CloseHandle(file);
    // At most 255 bytes were read into 256, so the terminator fits; a failed read gives an empty
    // title.
    buffer[read] = 0;
    return CString(buffer);
}

bool HandOverToRunningInstance(LPCSTR path)
{
    CString title = ReadConfigPidTitle(path);
    if (title.IsEmpty())
        return false;
    // The match is on the whole title, so the file must hold exactly what the window shows.
    HWND window = FindWindowA(nullptr, title);
    if (!window)
        return false;
    SendOpenConfig(window);
    return true;
}

void ReleaseConfigPid()
{
    if (g_ConfigPidHandle != INVALID_HANDLE_VALUE)
        CloseHandle(g_ConfigPidHandle);
    g_ConfigPidHandle = INVALID_HANDLE_VALUE;
}
