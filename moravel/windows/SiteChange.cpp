#include "framework/Framework.h"

#include "moravel/windows/SiteChange.h"

#include <cstring>
#include <vector>

#include "moravel/windows/SystemHelpers.h"
#include "orbisk/SiteFileNotice.h"

namespace {

constexpr int kTitleRead = 260;          // titles are compared over 259 characters
constexpr size_t kConfigPidMax = 1024;   // "config.pid" holds one window title

struct FindState {
    LPCSTR title;
    bool suiteOnly;
    HWND found;
};

// A main frame of one of the suite's programs, run by this user in this
// session: the only kind of window a site-change notice goes to.
bool IsSuiteFrame(HWND window)
{
    char name[64] = {};
    return GetClassNameA(window, name, sizeof(name)) > 0 && strcmp(name, kSuiteFrameClass) == 0 &&
           IsWindowOfThisUsersSession(window);
}

BOOL CALLBACK MatchTitle(HWND window, LPARAM param)
{
    FindState* state = reinterpret_cast<FindState*>(param);
    char text[kTitleRead];
    int n = GetWindowTextA(window, text, sizeof(text));
    if (n <= 0)
        return TRUE;
    if (strcmp(text, state->title) != 0 || (state->suiteOnly && !IsSuiteFrame(window)))
        return TRUE;
    state->found = window;
    return FALSE;
}

HWND FindWindowTitled(LPCSTR title, bool suiteOnly)
{
    if (title == nullptr || title[0] == '\0')
        return nullptr;
    FindState state = {title, suiteOnly, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

// The notice as it leaves the program: the receivers read the logins from
// the site file the sender wrote before it told, so none goes with it.
void EncodeNotice(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo, uint8_t notice[kSiteChangeSize])
{
    tagDVrSiteInfo before = oldInfo, after = newInfo;
    ClearSiteInfoLogins(before);
    ClearSiteInfoLogins(after);
    EncodeSiteChange(before, after, notice);
    SecureZeroMemory(&before, sizeof(before));
    SecureZeroMemory(&after, sizeof(after));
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
    if (SendTo(FindSuiteWindow("Quillon"), notice))
        ++sent;
    if (SendTo(FindSuiteWindow("Moravel"), notice))
        ++sent;
    return sent;
}

}  // namespace

HWND FindTopWindow(LPCSTR title)
{
    return FindWindowTitled(title, false);
}

HWND FindSuiteWindow(LPCSTR title)
{
    return FindWindowTitled(title, true);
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
    EncodeNotice(oldInfo, newInfo, notice);
    int sent = 0;
    CString configTitle = ReadConfigWindowTitle(installDir);
    if (!configTitle.IsEmpty() && SendTo(FindSuiteWindow(configTitle), notice))
        ++sent;
    return sent + SendToViewers(notice);
}

int SendSiteChangeToViewers(const tagDVrSiteInfo& oldInfo, const tagDVrSiteInfo& newInfo)
{
    uint8_t notice[kSiteChangeSize];
    EncodeNotice(oldInfo, newInfo, notice);
    return SendToViewers(notice);
}

bool ReadSiteChangeNotice(const COPYDATASTRUCT* data, tagDVrSiteInfo& oldInfo, tagDVrSiteInfo& newInfo)
{
    if (data == nullptr || data->dwData != COPYDATA_SITE_CHANGE)
        return false;
    return DecodeSiteChange(data->lpData, data->cbData, oldInfo, newInfo);
}
