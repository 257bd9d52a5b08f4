// Support for the tests of the playback program's panels: a host window
// that stands for the main window's client area, the main window object
// the panels reach through g_pMainWnd (not created as a window unless a
// test needs its children), and calls made from another thread.
#pragma once

#include "framework/Framework.h"

#include "support/Gtest.h"

#include "moravel/media/PBNetCtrl.h"
#include "moravel/windows/PlaybackMainWnd.h"
#include "peers/RecorderSim.h"
#include "support/WindowCapture.h"
#include "tests/moravel/windows/TestHostWnd.h"

#include <cstring>
#include <functional>
#include <memory>

// What the screen shows at a point of a window's client area (read from
// the screen: a copy from the window's own device context of these hosts
// comes back blank under Wine).
inline COLORREF ScreenPixel(CWnd& window, int x, int y)
{
    POINT p = {x, y};
    ::ClientToScreen(window.m_hWnd, &p);
    HDC screen = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(screen, p.x, p.y);
    ::ReleaseDC(nullptr, screen);
    return c;
}

// The simulator's content list as a playback login reads it.
inline void UsePlaybackContent(CRecorderSim& sim)
{
    sim.Script().content = {{0x0C02, {}}, {0x0C05, {}}, {0x0C09, {}}, {0x0C0C, {}}, {0x0C10, {}}, {0x0401, {}}};
}

// A network thread logged in to the running simulator, reporting to view;
// null when the login or the first disk status did not come.
inline std::unique_ptr<CPBNetCtrl> LoggedInEngine(CRecorderSim& sim, IPBNetView* view)
{
    auto engine = std::make_unique<CPBNetCtrl>(view);
    if (!engine->Start())
        return nullptr;
    tagPBLoginInfo login = {};
    std::strcpy(login.user, "admin");
    std::strcpy(login.password, "1234");
    std::strcpy(login.address, "127.0.0.1");
    login.port = static_cast<uint32_t>(sim.Port());
    if (!engine->Connect(&login) || !PumpUntil([&] { return engine->IsRangeKnown(); }))
        return nullptr;
    return engine;
}

inline DWORD WINAPI RunOtherThreadCall(LPVOID p)
{
    std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
    (*f)();
    return 0;
}

// Runs body on a Win32 thread of its own and waits for it.
inline void OnOtherThread(std::function<void()> body)
{
    auto* call = new std::function<void()>(std::move(body));
    HANDLE thread = ::CreateThread(nullptr, 0, RunOtherThreadCall, call, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
}

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainWnd = std::make_unique<CPlaybackMainWnd>();
        ASSERT_EQ(g_pMainWnd, mainWnd.get());
        // Whole on the screen, for the screen checks, and left of where the
        // other drawing tests put their hosts.
        ASSERT_TRUE(host.Make(kHostWidth, kHostHeight, RGB(0x4F, 0x75, 0xDE), 0, 1024 - kHostHeight));
    }
    void TearDown() override
    {
        if (host.m_hWnd)
            host.DestroyWindow();
        mainWnd.reset();
    }

    static constexpr int kHostWidth = 950;
    static constexpr int kHostHeight = 164;
    CTestHostWnd host;
    std::unique_ptr<CPlaybackMainWnd> mainWnd;
};
