/*
 * Passes a bare "changed" signal between programs as a window message. WatchSiteFile adds a
 * receiver and makes a hidden top-level window for the first one; AnnounceSiteFileChange walks the
 * top-level windows and posts to those with the right class and owner; WatchProc on the other side
 * then calls the receivers. The receiver list and the window handle have no lock, so watching,
 * stopping and delivery belong on one thread, the one that pumps the window's messages.
 */
#include "framework/Framework.h"

#include "orbisk/SiteFileNotice.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kWatchClass = "VelkoManager.SiteFileWatch";
constexpr UINT WM_SITE_FILE_CHANGED = WM_APP + 0x51;

std::vector<ISiteFileWatcher*>& Watchers()
{
    // Allocated once and not freed, so a watcher that stops during program exit still finds a live
    // list.
    static auto* watchers = new std::vector<ISiteFileWatcher*>;
    return *watchers;
}

HWND g_watchWindow = nullptr;

LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_SITE_FILE_CHANGED)
        return ::DefWindowProcA(window, message, wParam, lParam);
    // A watcher may stop watching while it takes the notice.
    const std::vector<ISiteFileWatcher*> now = Watchers();
    for (ISiteFileWatcher* watcher : now) {
        // The copy keeps the loop valid while the list changes. The live list is asked again
        // because an earlier watcher may have removed this one, whose pointer may then dangle.
        if (std::find(Watchers().begin(), Watchers().end(), watcher) == Watchers().end())
            continue;
        try {
            watcher->SiteFileAnnounced();
        } catch (...) {
            // Nothing may leave a window procedure.
        }
    }
    return 0;
}

bool RegisterWatchClass()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WatchProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = kWatchClass;
    // The class outlives the window, so a second round of watching finds it registered already;
    // that counts as success.
    return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The user of a process, as the bytes of its SID; empty when unknown.
std::vector<BYTE> ProcessUser(DWORD pid)
{
    std::vector<BYTE> sid;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    // The limited right is granted for more processes than the full one.
    if (!process)
        process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return sid;
    HANDLE token = nullptr;
    if (::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        // The first call only asks for the size and is expected to fail.
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size ? size : 1);
        if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
            if (::IsValidSid(user)) {
                const BYTE* bytes = static_cast<const BYTE*>(user);
                // The SID lies inside buffer, so its bytes are copied out before buffer goes.
                sid.assign(bytes, bytes + ::GetLengthSid(user));
            }
        }
        ::CloseHandle(token);
    }
    ::CloseHandle(process);
    return sid;
}

BOOL CALLBACK PostToWatch(HWND window, LPARAM)
{
    char name[64] = {};
    // The cheap class test comes first, so that processes are opened only for windows of the watch
    // class.
    if (::GetClassNameA(window, name, sizeof name) > 0 && lstrcmpA(name, kWatchClass) == 0 &&
        IsWindowOfThisUsersSession(window))
        ::PostMessageA(window, WM_SITE_FILE_CHANGED, 0, 0);
    return TRUE;
}

}  // namespace

void WatchSiteFile(ISiteFileWatcher* watcher)
{
    if (!watcher || std::find(Watchers().begin(), Watchers().end(), watcher) != Watchers().end())
        return;
    Watchers().push_back(watcher);
    // A popup without a parent, not a message-only window, because EnumWindows does not list
    // those. If making it fails, the handle stays null and the next new watcher tries again.
    if (!g_watchWindow && RegisterWatchClass())
        g_watchWindow = ::CreateWindowExA(0, kWatchClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          ::GetModuleHandleA(nullptr), nullptr);
}

void StopWatchingSiteFile(ISiteFileWatcher* watcher)
{
    auto& watchers = Watchers();
    watchers.erase(std::remove(watchers.begin(), watchers.end(), watcher), watchers.end());
    if (watchers.empty() && g_watchWindow) {
        ::DestroyWindow(g_watchWindow);
        g_watchWindow = nullptr;
    }
}

void AnnounceSiteFileChange()
{
    ::EnumWindows(PostToWatch, 0);
}

void AnnounceSiteFileWrite(const std::string&)
{
    AnnounceSiteFileChange();
}

bool IsWindowOfThisUsersSession(HWND window)
{
    DWORD pid = 0;
    if (!window || !::GetWindowThreadProcessId(window, &pid) || !pid)
        return false;
    DWORD theirSession = 0, ourSession = 0;
    if (!::ProcessIdToSessionId(pid, &theirSession) || !::ProcessIdToSessionId(::GetCurrentProcessId(), &ourSession) ||
        theirSession != ourSession)
        return false;
    if (pid == ::GetCurrentProcessId())
        return true;
    static const std::vector<BYTE> self = ProcessUser(::GetCurrentProcessId());
    const std::vector<BYTE> theirs = ProcessUser(pid);
    // An unknown own user matches nobody; otherwise two failed lookups would compare equal.
    return !self.empty() && theirs == self;
}
