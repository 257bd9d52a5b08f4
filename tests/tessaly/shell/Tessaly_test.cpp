// The configuration program run as the operator runs it: processes started
// in a fresh working folder, their windows found by process id, the
// single-instance file read from outside, and the ways the program ends.
#include "framework/Framework.h"

#include "support/DialogAnswerer.h"
#include "support/Gtest.h"

#include "protocol/CfgProtocol.h"
#include "resources/tessaly/TessalyRes.h"
#include "tessaly/shell/ExchangeWait.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/peers/CfgRecorder.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBound = 30000;  // a bound for a stuck test, never a timing check

std::string BinFolder()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string path = self;
    return path.substr(0, path.find_last_of("\\/") + 1);
}

bool WaitFor(const std::function<bool()>& condition, DWORD bound = kBound)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > bound)
            return false;
        Sleep(20);
    }
    return true;
}

struct tagFind {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindFrame(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<tagFind*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->pid && IsWindowVisible(w) && ClassOf(w) != "#32770") {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindControl(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<std::pair<int, HWND>*>(p);
    if (GetDlgCtrlID(w) == s->first) {
        s->second = w;
        return FALSE;
    }
    return TRUE;
}

// A fresh working folder, removed afterwards.
class CWorkFolder {
public:
    CWorkFolder()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof(temp), temp);
        char name[MAX_PATH] = {};
        GetTempFileNameA(temp, "tsy", 0, name);
        DeleteFileA(name);
        CreateDirectoryA(name, nullptr);
        path = name;
    }
    ~CWorkFolder()
    {
        for (const char* file : {"config.pid", "Kordim.dll"})
            DeleteFileA((path + "\\" + file).c_str());
        RemoveDirectoryA(path.c_str());
    }
    std::string File(const char* name) const { return path + "\\" + name; }
    std::string Read(const char* name) const
    {
        HANDLE f = CreateFileA(File(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return "<none>";
        char buffer[512];
        DWORD n = 0;
        ReadFile(f, buffer, sizeof(buffer), &n, nullptr);
        CloseHandle(f);
        return std::string(buffer, n);
    }
    void Write(const char* name, const std::string& text) const
    {
        HANDLE f = CreateFileA(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
        CloseHandle(f);
    }
    std::string path;
};

// One run of the program in a folder.
class CTessalyProcess {
public:
    explicit CTessalyProcess(const CWorkFolder& folder)
    {
        std::string line = "\"" + BinFolder() + "Tessaly.exe.so\"";
        STARTUPINFOA start = {};
        start.cb = sizeof(start);
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        if (CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.path.c_str(), &start,
                           &m_info))
            CloseHandle(m_info.hThread);
        else
            m_info = {};
    }
    ~CTessalyProcess()
    {
        if (!m_info.hProcess)
            return;
        if (Running()) {
            TerminateProcess(m_info.hProcess, 1);
            WaitForSingleObject(m_info.hProcess, 5000);
        }
        CloseHandle(m_info.hProcess);
    }
    bool Started() const { return m_info.hProcess != nullptr; }
    bool Running() const { return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
    HWND Frame() const
    {
        tagFind s = {m_info.dwProcessId, nullptr};
        EnumWindows(FindFrame, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    HWND WaitForFrame() const
    {
        HWND frame = nullptr;
        WaitFor([&] { return (frame = Frame()) != nullptr || !Running(); });
        return frame;
    }
    HWND Control(int id) const
    {
        std::pair<int, HWND> s(id, nullptr);
        if (HWND frame = Frame())
            EnumChildWindows(frame, FindControl, reinterpret_cast<LPARAM>(&s));
        return s.second;
    }
    // The exit code once it has ended; STILL_ACTIVE while it runs.
    DWORD WaitForExit()
    {
        WaitForSingleObject(m_info.hProcess, kBound);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_info = {};
};

TEST(TessalyProgram, StartsAsOneInstanceAndASecondStartRaisesIt)
{
    CWorkFolder folder;
    CTessalyProcess first(folder);
    ASSERT_TRUE(first.Started());
    HWND frame = first.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return TextOf(frame) == "Tessaly"; }));
    EXPECT_EQ(folder.Read("config.pid"), "Tessaly");
    HANDLE writer = CreateFileA(folder.File("config.pid").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "the running program holds it against writers";
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    RECT rect;
    GetWindowRect(frame, &rect);
    EXPECT_EQ(rect.right - rect.left, 800);
    EXPECT_EQ(rect.bottom - rect.top, 634);

    ShowWindow(frame, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(frame) != FALSE; }));
    CTessalyProcess second(folder);
    ASSERT_TRUE(second.Started());
    EXPECT_NE(second.WaitForExit(), static_cast<DWORD>(STILL_ACTIVE)) << "the second start ends";
    EXPECT_EQ(second.Frame(), nullptr) << "without a window";
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(frame); })) << "the first is restored";
    EXPECT_TRUE(first.Running());

    // The Exit button ends the program with 0.
    HWND exitButton = first.Control(IDC_EXIT);
    ASSERT_NE(exitButton, nullptr);
    PostMessageA(exitButton, BM_CLICK, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0u);
}

TEST(TessalyProgram, ClosingTheFrameEndsWithMinusOneAndAStaleFileIsReused)
{
    CWorkFolder folder;
    folder.Write("config.pid", "Left behind by a crashed run");
    CTessalyProcess program(folder);
    HWND frame = program.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return folder.Read("config.pid") == "Tessaly"; })) << folder.Read("config.pid");
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), static_cast<DWORD>(-1));
    // The file stays, and is free for the next start.
    HANDLE writer = CreateFileA(folder.File("config.pid").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
}

TEST(TessalyProgram, LanguageModuleChangesTheTitle)
{
    CWorkFolder folder;
    ASSERT_TRUE(CopyFileA((BinFolder() + "KordimTest.dll").c_str(), folder.File("Kordim.dll").c_str(), FALSE));
    CTessalyProcess program(folder);
    HWND frame = program.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(WaitFor([&] { return TextOf(frame) == "Tessaly Konfiguration"; })) << TextOf(frame);
    EXPECT_TRUE(WaitFor([&] { return folder.Read("config.pid") == "Tessaly Konfiguration"; }))
        << "the file names the window a second start must find";
    // A second start still finds it.
    ShowWindow(frame, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(frame) != FALSE; }));
    CTessalyProcess second(folder);
    second.WaitForExit();
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(frame); }));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    program.WaitForExit();
}

// ---------------------------------------------------------------------------
// A recorder that stops answering, with the program running as the
// operator runs it.

// The suite's "InstallDir", naming a folder of the test's while it lives.
class CInstallDir {
public:
    explicit CInstallDir(const std::string& path)
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelmora\\Velko Manager", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
        RegCloseKey(key);
    }
    ~CInstallDir()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelmora\\Velko Manager", 0, KEY_ALL_ACCESS, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(key, "InstallDir");
            RegCloseKey(key);
        }
    }
};

// A site file naming the recorder, which is also the recorder of the last
// login: the program selects it at start.
void WriteSiteFile(const CWorkFolder& folder, const CCfgRecorder& recorder)
{
    const CCfgRecorder::tagIdentity& id = recorder.Identity();
    FixtureRecord r(1, 0, id.name, false);
    r.serial = id.serial;
    r.model = id.model;
    r.swVersion = id.swVersion;
    r.ip = id.address;
    r.address = "127.0.0.1";
    std::copy(id.mac, id.mac + 6, r.mac);
    r.port1 = r.port2 = r.port3 = recorder.Port();
    std::vector<uint8_t> site = SiteFileBytes(0x1000003, {r});
    PutLE32At(site, 8, r.nodeNo);  // last-login slot 0: record, serial, MAC
    std::memcpy(&site[12], id.serial.c_str(), id.serial.size());
    std::memcpy(&site[36], id.mac, 6);
    const std::string path = folder.File("zdvr.info");
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, site.data(), static_cast<DWORD>(site.size()), &n, nullptr);
    CloseHandle(f);
}

struct tagFindOfClass {
    DWORD pid;
    const char* className;
    HWND found;
};

BOOL CALLBACK FindOfClass(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<tagFindOfClass*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == s->pid && IsWindowVisible(w) && ClassOf(w) == s->className) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleOfClass(DWORD pid, const char* className)
{
    tagFindOfClass s = {pid, className, nullptr};
    EnumWindows(FindOfClass, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Waits until the recorder has taken a request it will not answer and the
// program shows its waiting window, then asks the frame something every
// 50 ms for a second: every question is answered while the exchange waits.
// (A window that waited on the network would not answer for the exchange's
// whole time-out; the bound of a second leaves room for a loaded machine.)
// Then the operator's Cancel.
void ProbeAndCancel(CCfgPeer& peer, int silentBefore, DWORD pid, HWND frame, int* answered, int* unanswered)
{
    ASSERT_TRUE(WaitFor([&] { return peer.SilentlyTaken() > silentBefore; }))
        << "the program asks the silent recorder something";
    HWND waiting = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (waiting = VisibleOfClass(pid, CExchangeWait::kWindowClass)) != nullptr; }))
        << "the waiting window comes";
    for (int i = 0; i < 20; ++i) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result))
            ++*answered;
        else
            ++*unanswered;
        Sleep(50);
    }
    EXPECT_TRUE(IsWindowVisible(waiting)) << "the exchange still waits";
    EXPECT_EQ(VisibleOfClass(pid, "#32770"), nullptr) << "no message box while it waits";
    PostMessageA(GetDlgItem(waiting, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return VisibleOfClass(pid, CExchangeWait::kWindowClass) == nullptr; }))
        << "Cancel ends the wait";
}

TEST(TessalyProgram, ASilentRecorderLeavesTheWindowAnsweringAndCancelEndsTheWait)
{
    CWorkFolder folder;
    CCfgRecorder recorder("1234");
    ASSERT_TRUE(recorder.Start(0, 0x7F000001));
    WriteSiteFile(folder, recorder);
    CInstallDir installDir(folder.path);
    CTessalyProcess program(folder);
    HWND frame = program.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    HWND password = nullptr, login = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        password = program.Control(IDC_PASSWORD);
        return password && IsWindowEnabled(password);
    })) << "the recorder of the last login is selected";
    login = program.Control(IDC_LOGIN);
    ASSERT_NE(login, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(frame, &pid);

    // A login to a recorder that says nothing: the window answers, Cancel
    // ends the wait, and the panel stays without a message.
    int silentBefore = recorder.Peer().SilentlyTaken();
    recorder.Peer().SetSilent(true);
    SendMessageA(password, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1234"));
    PostMessageA(login, BM_CLICK, 0, 0);
    int answered = 0, unanswered = 0;
    ProbeAndCancel(recorder.Peer(), silentBefore, pid, frame, &answered, &unanswered);
    EXPECT_EQ(answered, 20);
    EXPECT_EQ(unanswered, 0) << "the window answered throughout";
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(frame) != FALSE; })) << "the window takes input again";
    EXPECT_TRUE(IsWindowVisible(login)) << "the login panel stays";
    Sleep(1500);  // a tick of the status display, which would show a message
    EXPECT_EQ(VisibleOfClass(pid, "#32770"), nullptr) << "a cancelled login says nothing";

    // A session whose recorder falls silent once the login went through:
    // the first page waits, Cancel ends the session.
    recorder.Peer().SetSilent(false);
    silentBefore = recorder.Peer().SilentlyTaken();
    recorder.Peer().SilentAfter(REQ_GET_DEVICE_INFO);
    SendMessageA(password, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1234"));
    PostMessageA(login, BM_CLICK, 0, 0);
    answered = unanswered = 0;
    ProbeAndCancel(recorder.Peer(), silentBefore, pid, frame, &answered, &unanswered);
    EXPECT_EQ(answered, 20);
    EXPECT_EQ(unanswered, 0) << "the window answered throughout";
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(login) != FALSE && TextOf(frame) == "Tessaly"; }))
        << "the session ended: the login panel is back";
    EXPECT_EQ(VisibleOfClass(pid, "#32770"), nullptr) << "ended without a message";

    recorder.Peer().SetSilent(false);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), static_cast<DWORD>(-1));
    recorder.Stop();
}


// ---------------------------------------------------------------------------
// The Login button clicked as the operator clicks it: mouse input through
// the system's input queue, not a button message.

// Moves the pointer to the middle of a window and presses and releases the
// left button there, as a mouse does.
void ClickWithMouse(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    const int x = (rect.left + rect.right) / 2;
    const int y = (rect.top + rect.bottom) / 2;
    const int width = GetSystemMetrics(SM_CXSCREEN) - 1;
    const int height = GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = x * 65535 / width;
        input.mi.dy = y * 65535 / height;
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &inputs[0], sizeof(INPUT));
    // The pointer is over the button before it is pressed.
    WaitFor([&] {
        POINT at = {};
        GetCursorPos(&at);
        return WindowFromPoint(at) == window;
    });
    SendInput(2, &inputs[1], sizeof(INPUT));
}

size_t DeviceInfoRequests(CCfgRecorder& recorder)
{
    size_t n = 0;
    for (const tagCfgPeerRequest& request : recorder.Peer().Requests())
        if (request.code == REQ_GET_DEVICE_INFO)
            ++n;
    return n;
}

TEST(TessalyProgram, AMouseClickOnLoginSendsTheLogin)
{
    CWorkFolder folder;
    CCfgRecorder recorder("1234");
    ASSERT_TRUE(recorder.Start(0, 0x7F000001));
    WriteSiteFile(folder, recorder);
    CInstallDir installDir(folder.path);
    CTessalyProcess program(folder);
    HWND frame = program.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    HWND password = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        password = program.Control(IDC_PASSWORD);
        return password && IsWindowEnabled(password);
    })) << "the recorder of the last login is selected";
    HWND login = program.Control(IDC_LOGIN);
    ASSERT_NE(login, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(frame, &pid);

    // A wrong password first: the click reaches the recorder, which refuses.
    SendMessageA(password, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("999"));
    ClickWithMouse(login);
    ASSERT_TRUE(WaitFor([&] { return DeviceInfoRequests(recorder) == 1; })) << "the first click sends the login";
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = VisibleOfClass(pid, "#32770")) != nullptr; })) << "the refusal is shown";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return VisibleOfClass(pid, "#32770") == nullptr; }));

    // After the refusal, the right password and a click again: the session opens.
    SendMessageA(password, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1234"));
    ClickWithMouse(login);
    EXPECT_TRUE(WaitFor([&] { return DeviceInfoRequests(recorder) >= 2; })) << "the click after a refusal sends it";
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(login); })) << "the settings sheet takes the panel's place";

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), static_cast<DWORD>(-1));
    recorder.Stop();
}

}  // namespace
