/*
 * Runs a copy of the test program as a second process whose window records the WM_COPYDATA
 * messages it gets. The parent's constructor creates a named event, starts the copy and waits; the
 * child, in RunNoticePeer, creates its window, sets the event and pumps messages. Results travel
 * back through files in a folder both sides know: one record file for each id and a log of ids in
 * order of arrival. Stop closes the window and waits for the child to exit.
 */
#include "framework/Framework.h"

#include "tests/moravel/windows/NoticePeer.h"

#include <cstdio>

#include "moravel/windows/SiteInfo.h"

const char kNoticePeerSwitch[] = "--notice-peer";

namespace {

constexpr DWORD kStartWait = 60000;  // failure guard only
constexpr char kForeignClass[] = "NoticePeerWindow";

struct PeerState {
    std::string folder, id;
};
// Used in the child process. RunNoticePeer fills it before creating the window, since PeerProc
// needs the paths from the first message on.
PeerState g_Peer;

void Append(const std::string& path, const void* data, DWORD size)
{
    // OPEN_ALWAYS creates the file at the first message, and FILE_APPEND_DATA puts each write at
    // the end.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(file, data, size, &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA: {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Record: dwData (8 bytes), size (4 bytes), then the bytes.
        uint64_t kind = data->dwData;
        uint32_t size = data->cbData;
        std::string path = g_Peer.folder + "\\" + g_Peer.id + ".bin";
        Append(path, &kind, sizeof(kind));
        Append(path, &size, sizeof(size));
        if (size > 0)
            Append(path, data->lpData, size);
        std::string line = g_Peer.id + "\n";
        // Written before the reply, so a sender using SendMessage finds both files up to date when
        // its call returns.
        Append(g_Peer.folder + "\\log.txt", line.data(), static_cast<DWORD>(line.size()));
        return TRUE;
    }
    case WM_CLOSE:
        // Leads through WM_DESTROY to the quit message, which ends the loop in RunNoticePeer.
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // Sharing for writing lets the file be opened while a peer has it open to append. A file that
    // does not exist reads as empty, which means that nothing was received.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    uint8_t chunk[4096];
    DWORD got;
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    return bytes;
}

struct PeerSearch {
    DWORD pid;
    const char* windowClass;
    HWND found;
};

BOOL CALLBACK FindPeerWindow(HWND window, LPARAM param)
{
    PeerSearch* search = reinterpret_cast<PeerSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64];
    // Both tests are needed: other peers may have windows of the same class, and this process may
    // own windows of other classes.
    if (pid == search->pid && GetClassNameA(window, cls, sizeof(cls)) > 0 &&
        strcmp(cls, search->windowClass) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int RunNoticePeer(int argc, char** argv)
{
    // The arguments after the switch are title, folder, id, event name and window class, in
    // argv[2] to argv[6]. The constructor builds its command line in the same order. Each failure
    // has its own exit code.
    if (argc < 7)
        return 2;
    g_Peer.folder = argv[3];
    g_Peer.id = argv[4];
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = argv[6];
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, argv[2], WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    if (window == nullptr)
        return 3;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[5]);
    if (ready == nullptr)
        return 4;
    // Set after the window exists, because the parent looks for the window as soon as its wait
    // ends.
    SetEvent(ready);
    CloseHandle(ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

CNoticePeer::CNoticePeer(const std::string& title, const std::string& folder, const std::string& id, Kind kind)
    : m_strFolder(folder), m_strId(id), m_strClass(kind == Kind::kSuiteFrame ? kSuiteFrameClass : kForeignClass)
{
    char eventName[128];
    static int s_nNext = 0;
    // The process id and the counter together give each peer its own event, even when several test
    // programs run at once.
    snprintf(eventName, sizeof(eventName), "NoticePeerReady-%u-%d", static_cast<unsigned>(GetCurrentProcessId()), ++s_nNext);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof(self));
    // A Winelib program's .exe is a shell script that Wine would run as a
    // Unix process, with no process handle; the module itself is the .so.
    std::string module = self;
    if (module.size() < 3 || module.compare(module.size() - 3, 3, ".so") != 0)
        module += ".so";
    // Title and folder are quoted and may contain spaces; the id and the class name are not, so
    // they must have none.
    std::string command = std::string("\"") + module + "\" " + kNoticePeerSwitch + " \"" + title + "\" \"" +
                          folder + "\" " + id + " " + eventName + " " + m_strClass;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_Process)) {
        // Waiting on the process as well ends the wait early if the child exits before it is
        // ready. Index 0 is the event, so the window is looked up just in that case.
        HANDLE waits[2] = {ready, m_Process.hProcess};
        if (WaitForMultipleObjects(2, waits, FALSE, kStartWait) == WAIT_OBJECT_0) {
            // The peer's window is the only one of its class in its process.
            PeerSearch find = {m_Process.dwProcessId, m_strClass.c_str(), nullptr};
            EnumWindows(FindPeerWindow, reinterpret_cast<LPARAM>(&find));
            m_hWnd = find.found;
        }
    }
    CloseHandle(ready);
}

CNoticePeer::~CNoticePeer()
{
    Stop();
}

// May be called again, as the destructor does after an explicit Stop: the cleared process handle
// makes the second call return at once.
void CNoticePeer::Stop()
{
    if (m_Process.hProcess == nullptr)
        return;
    if (m_hWnd != nullptr)
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    // If no window was found, no close is posted, and a child that is still running is terminated
    // after the wait.
    if (WaitForSingleObject(m_Process.hProcess, kStartWait) != WAIT_OBJECT_0)
        TerminateProcess(m_Process.hProcess, 1);
    CloseHandle(m_Process.hProcess);
    CloseHandle(m_Process.hThread);
    m_Process = {};
    m_hWnd = nullptr;
}

std::vector<CNoticePeer::Received> CNoticePeer::ReadReceived() const
{
    std::vector<Received> out;
    std::vector<uint8_t> bytes = ReadAll(m_strFolder + "\\" + m_strId + ".bin");
    size_t at = 0;
    while (at + 12 <= bytes.size()) {
        Received r;
        uint64_t kind;
        uint32_t size;
        memcpy(&kind, &bytes[at], 8);
        memcpy(&size, &bytes[at + 8], 4);
        at += 12;
        // A record whose bytes are not all there ends the reading. Comparing with the remainder
        // avoids adding a size from the file to the offset.
        if (size > bytes.size() - at)
            break;
        r.dwData = static_cast<ULONG_PTR>(kind);
        r.bytes.assign(bytes.begin() + at, bytes.begin() + at + size);
        at += size;
        out.push_back(r);
    }
    return out;
}

std::vector<std::string> ReadPeerLog(const std::string& folder)
{
    std::vector<uint8_t> bytes = ReadAll(folder + "\\log.txt");
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : bytes) {
        // A line counts once its newline has been read; an unfinished last line is left out.
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(b);
        }
    }
    return lines;
}
