/*
 * Recognises and sends one fixed text command over WM_COPYDATA, both sides built on the same
 * length constant.
 */
#include "framework/Framework.h"

#include "tessaly/shell/CopyDataNotice.h"

#include <cstring>

bool IsOpenConfigCommand(const COPYDATASTRUCT* data)
{
    if (!data || data->dwData != COPYDATA_COMMAND || data->cbData != kOpenConfigSize || !data->lpData)
        return false;
    return std::memcmp(data->lpData, kOpenConfigCommand, kOpenConfigSize) == 0;
}

LRESULT SendOpenConfig(HWND window)
{
    char text[kOpenConfigSize];
    std::memcpy(text, kOpenConfigCommand, sizeof(text));
    COPYDATASTRUCT data = {};
    data.dwData = COPYDATA_COMMAND;
    data.cbData = kOpenConfigSize;
    data.lpData = text;
    // SendMessage returns only after the receiver has handled the message, so the stack buffer
    // outlives its use.
    return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}
