#include "framework/Framework.h"

#include "moravel/windows/SiteChange.h"

#include <cstring>
#include <vector>

#include "moravel/windows/SystemHelpers.h"

namespace {

constexpr int kTitleRead = 260;          // titles are compared over 259 characters
constexpr size_t kConfigPidMax = 1024;   // "config.pid" holds one window title

struct FindState {
    LPCSTR title;
    HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM param)
{
    FindState* state = reinterpret_cast<FindState*>(param);
    char text[kTitleRead];
    int n = GetWindowTextA(window, text, sizeof(text));
    if (n <= 0)
        return TRUE;
    if (strcmp(text, state->title) == 0) {
        state->found = window;
        return FALSE;
    }
    return TRUE;
}

bool SendTo(HWND window, const uint8_t* notice)
{
    if (window == nullptr)
        return false;
    COPYDATASTRUCT data;
    data.dwData = COPYDATA_SITE_CHANGE;
    data.cbData = static_cast<DWORD>(kSiteChangeSize);
    data.lpData = const_cast<uint8_t*>(notice);
    SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return true;
}

int SendToViewers(const uint8_t* notice)
{
    int sent = 0;
    if (SendTo(FindTopWindow("Quillon"), notice))
        ++sent;
    if (SendTo(FindTopWindow("Moravel"), notice))
        ++sent;
    return sent;
}

}  // namespace

HWND FindTopWindow(LPCSTR title)
{
    if (title == nullptr || title[0] == '\0')
        return nullptr;
    FindState state = {title, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

CString ReadConfigWindowTitle(LPCSTR installDir)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(JoinPath(installDir, "config.pid"), bytes, kConfigPidMax))
        return CString();
    // Text up to the first zero, if the writer left one.
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0)
        ++n;
    return CString(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(n));
}

int SendSiteChange(LPCSTR installDir, const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo)
{
    uint8_t notice[kSiteChangeSize];
    EncodeSiteChange(oldInfo, newInfo, notice);
    int sent = 0;
    CString configTitle = ReadConfigWindowTitle(installDir);
    if (!configTitle.IsEmpty() && SendTo(FindTopWindow(configTitle), notice))
        ++sent;
    return sent + SendToViewers(notice);
}

int SendSiteChangeToViewers(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo)
{
    uint8_t notice[kSiteChangeSize];
    EncodeSiteChange(oldInfo, newInfo, notice);
    return SendToViewers(notice);
}

bool ReadSiteChangeNotice(const COPYDATASTRUCT* data, tagDVrSiteInfo& oldInfo, tagDVrSiteInfo& newInfo)
{
    if (data == nullptr || data->dwData != COPYDATA_SITE_CHANGE)
        return false;
    return DecodeSiteChange(data->lpData, data->cbData, oldInfo, newInfo);
}
