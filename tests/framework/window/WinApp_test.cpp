/*
 * Runs a complete application through AfxWinMain and checks its start, message loop and exit, then
 * covers profile settings, the exit command and the wait cursor count. CTestApp drives itself:
 * InitInstance creates the main window and posts a probe, the first OnIdle posts WM_CLOSE, and the
 * end of the loop leads to ExitInstance, whose result comes back as the exit code. AfxWinMain gets
 * no application pointer, so the application object has to be constructed before the call. The
 * profile test writes to the real HKEY_CURRENT_USER and removes its section at the end.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

namespace {

constexpr UINT WM_APP_PROBE = WM_APP + 1;

// An application whose main window closes itself once the loop runs.
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("FrameworkTestApp") {}
    int idleCalls = 0;
    int probes = 0;
    BOOL InitInstance() override
    {
        m_window = new CWnd;
        if (!m_window->CreateEx(0, nullptr, "app main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr))
            return FALSE;
        m_pMainWnd = m_window;
        // The loop has not started yet, so the probe waits in the thread's queue until the loop
        // takes it and the message map hands it to OnProbe.
        PostThreadMessage(WM_APP_PROBE, 0, 0);
        return TRUE;
    }
    BOOL OnIdle(LONG lCount) override
    {
        // The first idle moment closes the main window, which ends the loop.
        if (idleCalls++ == 0)
            m_pMainWnd->PostMessage(WM_CLOSE);
        return CWinApp::OnIdle(lCount);
    }
    int ExitInstance() override
    {
        // The deletion goes through m_window because m_pMainWnd has been reset to null by the time
        // the destroyed window's loop has ended.
        delete m_window;
        // With a base result of 0 this gives 100, which shows that the exit code really comes from
        // this override.
        return CWinApp::ExitInstance() + 100;
    }

protected:
    afx_msg void OnProbe(WPARAM, LPARAM) { ++probes; }
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_window = nullptr;
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_THREAD_MESSAGE(WM_APP_PROBE, OnProbe)
END_MESSAGE_MAP()

TEST(WinApp, RunsUntilTheMainWindowCloses)
{
    CTestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    int exitCode = AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_HIDE);
    EXPECT_EQ(exitCode, 100);
    EXPECT_EQ(app.m_pMainWnd, nullptr) << "a destroyed main window is forgotten";
    EXPECT_EQ(app.probes, 1) << "thread messages reach the application's map";
    EXPECT_GT(app.idleCalls, 0);
    EXPECT_EQ(AfxGetThread(), nullptr);
}

class CFailingApp : public CWinApp {
public:
    BOOL InitInstance() override { return FALSE; }
    int ExitInstance() override { return 9; }
};

TEST(WinApp, FailedInitInstanceSkipsTheLoop)
{
    CFailingApp app;
    // The 9 can come only from ExitInstance, so it runs even though InitInstance returned FALSE.
    EXPECT_EQ(AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_HIDE), 9);
}

TEST(WinApp, ProfileSettingsRoundTripThroughTheRegistry)
{
    CWinApp app("FrameworkProfileTest");
    app.SetRegistryKey("FrameworkTests");
    // The default of -1 comes back as 0xFFFFFFFF. This holds only while the section does not
    // exist, which is why the test removes it at the end.
    EXPECT_EQ(app.GetProfileInt("Window", "Left", -1), static_cast<UINT>(-1));
    ASSERT_TRUE(app.WriteProfileInt("Window", "Left", 123));
    ASSERT_TRUE(app.WriteProfileString("Window", "Title", "Main view"));
    EXPECT_EQ(app.GetProfileInt("Window", "Left", -1), 123u);
    EXPECT_EQ(app.GetProfileString("Window", "Title"), "Main view");
    EXPECT_EQ(app.GetProfileString("Window", "Missing", "fallback"), "fallback");

    // Where another program would find them.
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\FrameworkTests\\FrameworkProfileTest\\Window", 0,
                              KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof(value);
    EXPECT_EQ(::RegQueryValueExA(key, "Left", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 123u);
    ::RegCloseKey(key);
    EXPECT_TRUE(app.WriteProfileString("Window", nullptr, nullptr)) << "a null entry removes the section";
    EXPECT_EQ(app.GetProfileInt("Window", "Left", -1), static_cast<UINT>(-1));
}

// A window that counts the close requests it gets.
class CClosingWnd : public CWnd {
public:
    int closes = 0;

protected:
    // The base handler is not called, so the window survives the close request and the test
    // destroys it itself.
    afx_msg void OnClose() { ++closes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClosingWnd, CWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

TEST(WinApp, ExitCommandClosesTheMainWindow)
{
    CWinApp app("FrameworkExitTest");
    CClosingWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "exit", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &main;
    EXPECT_TRUE(app.OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr, nullptr)) << "the application's map takes it";
    // No message loop runs in this test, so a count of 1 here means the close request was
    // delivered during OnCmdMsg.
    EXPECT_EQ(main.closes, 1);
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST(WaitCursor, CountsNestedWaits)
{
    EXPECT_EQ(AfxWaitCursorCount(), 0);
    {
        CWaitCursor outer;
        {
            CWaitCursor inner;
            EXPECT_EQ(AfxWaitCursorCount(), 2);
        }
        EXPECT_EQ(AfxWaitCursorCount(), 1);
    }
    EXPECT_EQ(AfxWaitCursorCount(), 0);
}

}  // namespace
