/*
 * Creates titled windows, hidden until shown, that collect the WM_COPYDATA messages sent to them,
 * and runs another program while this thread keeps answering messages. The message map leads
 * incoming data to OnCopyData, which sorts it by dwData into the text lists or the raw list.
 * RunProgramToEnd pumps while it waits, so windows made here can receive what the started program
 * sends.
 */
#include "framework/Framework.h"

#include "support/TitledWnd.h"

#include "support/WindowCapture.h"

#include "moravel/windows/SiteInfo.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CTitledWnd, CWnd)
    ON_WM_COPYDATA()
END_MESSAGE_MAP()

namespace {

// The suite's frame class, registered here as each program registers it.
LPCSTR SuiteClass()
{
    WNDCLASSA wc = {};
    HINSTANCE instance = AfxGetInstanceHandle();
    // A class name registers only once per module, so later calls find it here and skip the
    // registration.
    if (!::GetClassInfoA(instance, kSuiteFrameClass, &wc)) {
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kSuiteFrameClass;
        ::RegisterClassA(&wc);
    }
    return kSuiteFrameClass;
}

}  // namespace

BOOL CTitledWnd::Make(LPCSTR title)
{
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, SuiteClass(), title, WS_POPUP, 0, 0, 40, 40, nullptr,
                    nullptr);
}

BOOL CTitledWnd::MakeForeign(LPCSTR title)
{
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, title, WS_POPUP, 0, 0, 40, 40, nullptr, nullptr);
}

BOOL CTitledWnd::MakeChild(CWnd* parent)
{
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CreateEx(0, cls, "panel", WS_CHILD, 0, 0, 10, 10, parent->m_hWnd, nullptr);
}

BOOL CTitledWnd::OnCopyData(CWnd* sender, COPYDATASTRUCT* data)
{
    if (data && data->lpData && data->dwData == 0) {
        const char* text = static_cast<const char*>(data->lpData);
        // strnlen stops at cbData, so text sent without a closing zero is not read beyond its
        // block.
        m_texts.emplace_back(text, strnlen(text, data->cbData));
        m_sizes.push_back(data->cbData);
        // The three lists grow together: one index gives a command's text, its sent size and its
        // sender.
        m_senders.push_back(sender ? sender->m_hWnd : nullptr);
    } else if (data && data->lpData) {
        const auto* bytes = static_cast<const uint8_t*>(data->lpData);
        // The bytes are copied because lpData is valid only while the message is being handled.
        m_data.push_back({data->dwData, std::vector<uint8_t>(bytes, bytes + data->cbData)});
    }
    return TRUE;
}

bool RunProgramToEnd(const char* program, const std::string& arguments, DWORD guardMs)
{
    // A Winelib program's .exe beside the tests is a shell script that
    // Wine would run as a Unix process without a handle: the module is
    // the .so.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string path = self;
    const size_t slash = path.find_last_of("\\/");
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + program + ".exe.so";
    std::string line = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA start = {};
    start.cb = sizeof(start);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info))
        return false;
    CloseHandle(info.hThread);
    // The zero timeout only polls. A blocking wait would stall a program that sends messages to
    // this thread's windows.
    const bool ended = PumpUntil([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }, guardMs);
    if (!ended)
        TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    return ended;
}
