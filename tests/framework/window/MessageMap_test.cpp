/*
 * Runs real windows through the framework to check message maps, command routing, reflected
 * notifications, painting and the tie between window handles and their objects. The window classes
 * record what their handlers receive in public members, and the tests compare those after sending
 * a message. SendMessage returns when the handler is done, so its effects can be read at once;
 * posted messages and timers need PumpUntil to run the message loop first. A window held by a
 * local object is destroyed before that object goes out of scope.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/framework/window/TestWindows.h"

#include <stdexcept>
#include <vector>

namespace {

// Numbers from WM_USER up are left to a window class for its own use, so these do not collide with
// system messages.
constexpr UINT WM_LEVEL1 = WM_USER + 1;
constexpr UINT WM_LEVEL2 = WM_USER + 2;
constexpr UINT WM_LEVEL3 = WM_USER + 3;
constexpr UINT WM_SHARED = WM_USER + 4;
constexpr UINT WM_THROWS = WM_USER + 5;

// Three levels of windows, each with its own map.
class CLevel1 : public CWnd {
public:
    std::vector<CString> calls;
    CSize lastSize;
    CPoint lastPoint;
    UINT_PTR lastTimer = 0;
    BOOL created = FALSE;

protected:
    afx_msg LRESULT OnLevel1(WPARAM wParam, LPARAM lParam)
    {
        calls.push_back("level1");
        return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
    }
    afx_msg LRESULT OnShared(WPARAM, LPARAM)
    {
        calls.push_back("shared1");
        return 1;
    }
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        // Proves that the creation data arrived intact, not just that the handler ran; the text
        // has to match the title CreateTestFrame gives its windows.
        created = cs != nullptr && cs->lpszName && lstrcmpA(cs->lpszName, "framework test") == 0;
        // The result decides whether creation goes on: -1 from WM_CREATE makes the system destroy
        // the window again.
        return CWnd::OnCreate(cs);
    }
    DECLARE_MESSAGE_MAP()
};

// The second argument names the map to search when this one has no match. It has to be the direct
// base, or the levels in between would be skipped.
BEGIN_MESSAGE_MAP(CLevel1, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_LEVEL1, OnLevel1)
    ON_MESSAGE(WM_SHARED, OnShared)
END_MESSAGE_MAP()

class CLevel2 : public CLevel1 {
protected:
    afx_msg LRESULT OnLevel2(WPARAM, LPARAM)
    {
        calls.push_back("level2");
        return 2;
    }
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        // WM_SIZE carries the size of the client area, without borders and caption.
        lastSize = CSize(cx, cy);
        CLevel1::OnSize(nType, cx, cy);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLevel2, CLevel1)
    ON_MESSAGE(WM_LEVEL2, OnLevel2)
    ON_WM_SIZE()
END_MESSAGE_MAP()

class CLevel3 : public CLevel2 {
protected:
    afx_msg LRESULT OnLevel3(WPARAM, LPARAM)
    {
        calls.push_back("level3");
        return 3;
    }
    // Answers 33 where the handler in CLevel1 answers 1, so the result alone tells which of the
    // two ran.
    afx_msg LRESULT OnShared3(WPARAM, LPARAM)
    {
        calls.push_back("shared3");
        return 33;
    }
    afx_msg void OnLButtonDown(UINT, CPoint point) { lastPoint = point; }
    afx_msg void OnTimer(UINT_PTR id) { lastTimer = id; }
    afx_msg LRESULT OnThrows(WPARAM, LPARAM) { throw std::runtime_error("handler failed"); }
    DECLARE_MESSAGE_MAP()
};

// WM_SHARED has an entry here and in CLevel1. The search starts at this map, so OnShared3 is found
// first and the one two levels up is not reached.
BEGIN_MESSAGE_MAP(CLevel3, CLevel2)
    ON_MESSAGE(WM_LEVEL3, OnLevel3)
    ON_MESSAGE(WM_SHARED, OnShared3)
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_MESSAGE(WM_THROWS, OnThrows)
END_MESSAGE_MAP()

TEST(MessageMap, DispatchesThroughThreeLevelsMostDerivedFirst)
{
    CLevel3 wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    EXPECT_TRUE(wnd.created) << "WM_CREATE reached the object before CreateEx returned";
    // 40 + 2 comes back from OnLevel1, two maps up, which shows that both parameters and the
    // result pass through unchanged.
    EXPECT_EQ(wnd.SendMessage(WM_LEVEL1, 40, 2), 42);
    EXPECT_EQ(wnd.SendMessage(WM_LEVEL2), 2);
    EXPECT_EQ(wnd.SendMessage(WM_LEVEL3), 3);
    EXPECT_EQ(wnd.SendMessage(WM_SHARED), 33);
    // Four messages give four calls; a fifth would mean that WM_SHARED had run the base handler as
    // well.
    ASSERT_EQ(wnd.calls.size(), 4u);
    EXPECT_EQ(wnd.calls[0], "level1");
    EXPECT_EQ(wnd.calls[1], "level2");
    EXPECT_EQ(wnd.calls[2], "level3");
    EXPECT_EQ(wnd.calls[3], "shared3");
    // What no map takes goes to the window's default procedure.
    wnd.SetWindowText("renamed");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, "renamed");
    wnd.DestroyWindow();
}

TEST(MessageMap, HandlersGetTypedArguments)
{
    CLevel3 wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    // The low word holds -5 as 0xFFFB, which would read as 65531 if it were not sign-extended.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7));
    EXPECT_EQ(wnd.lastPoint, CPoint(-5, 7)) << "coordinates are signed";
    wnd.MoveWindow(10, 10, 300, 200);
    CRect client;
    wnd.GetClientRect(&client);
    // MoveWindow sends WM_SIZE before it returns, so lastSize is up to date. The 300 by 200 given
    // there includes the frame, hence the comparison with the client rectangle.
    EXPECT_EQ(wnd.lastSize, client.Size());
    // Timer messages come out of the message loop, so the handler cannot run until the test pumps.
    wnd.SetTimer(77, 10);
    EXPECT_TRUE(PumpUntil([&] { return wnd.lastTimer == 77; }));
    wnd.KillTimer(77);
    wnd.DestroyWindow();
}

TEST(MessageMap, ExceptionInHandlerStopsAtWindowProcedure)
{
    CLevel3 wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    // A C++ exception must not unwind through the system code between SendMessage and the handler.
    // It has to end in the window procedure, and the sender gets 0.
    EXPECT_EQ(wnd.SendMessage(WM_THROWS), 0);
    // The window still works afterwards.
    EXPECT_EQ(wnd.SendMessage(WM_LEVEL3), 3);
    wnd.DestroyWindow();
}

UINT RegisteredProbeMessage()
{
    // The system picks the number at run time and gives the same one for the same string, so one
    // registration is enough.
    static UINT message = ::RegisterWindowMessageA("FrameworkTestProbe");
    return message;
}
// The map entry names this variable, because a number chosen at run time cannot be a constant like
// the WM_USER messages above.
UINT g_registeredProbe = RegisteredProbeMessage();

// The gaps between the ids matter: 1111, one past the range, has to belong to nobody.
constexpr UINT ID_FIRST = 1000;
constexpr UINT ID_RANGE_FIRST = 1100;
constexpr UINT ID_RANGE_LAST = 1110;
constexpr UINT ID_DECLINED = 1200;
constexpr UINT ID_UNHANDLED = 1300;

class CCommandWnd : public CWnd {
public:
    std::vector<UINT> commands;
    int registeredCalls = 0;
    int declinedFirst = 0;
    int declinedSecond = 0;

protected:
    afx_msg void OnFirst() { commands.push_back(ID_FIRST); }
    afx_msg void OnRange(UINT id) { commands.push_back(id); }
    // The return value of an _EX handler says whether the command was taken; FALSE lets the search
    // go on.
    afx_msg BOOL OnDeclined(UINT) { ++declinedFirst; return FALSE; }
    afx_msg void OnDeclinedFallback() { ++declinedSecond; }
    afx_msg void OnUpdateFirst(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnUpdateRange(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) { ++registeredCalls; return static_cast<LRESULT>(wParam); }
    DECLARE_MESSAGE_MAP()
};

// ID_DECLINED is listed twice and the order counts: OnDeclined is asked first, and
// OnDeclinedFallback runs because it declined. The other way round, the plain handler would end
// the search before OnDeclined was asked.
BEGIN_MESSAGE_MAP(CCommandWnd, CWnd)
    ON_COMMAND(ID_FIRST, OnFirst)
    ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
    ON_COMMAND_EX(ID_DECLINED, OnDeclined)
    ON_COMMAND(ID_DECLINED, OnDeclinedFallback)
    ON_UPDATE_COMMAND_UI(ID_FIRST, OnUpdateFirst)
    ON_UPDATE_COMMAND_UI_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnUpdateRange)
    ON_REGISTERED_MESSAGE(g_registeredProbe, OnRegistered)
END_MESSAGE_MAP()

TEST(CommandRouting, RoutesCommandsRangesAndDeclinedHandlers)
{
    CCommandWnd wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    // The low word is the command id and the high word its source: 0 for a menu, 1 for an
    // accelerator. The window handle in lParam stays zero, since no control sent it.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FIRST, 0));
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_RANGE_FIRST + 3, 1));  // an accelerator
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_RANGE_LAST + 1, 0));   // just outside the range
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_DECLINED, 0));
    // Of the four commands 1000 and 1103 are recorded; 1111 finds no entry, and 1200 is counted in
    // the two declined counters instead.
    ASSERT_EQ(wnd.commands.size(), 2u);
    EXPECT_EQ(wnd.commands[0], ID_FIRST);
    EXPECT_EQ(wnd.commands[1], ID_RANGE_FIRST + 3);
    EXPECT_EQ(wnd.declinedFirst, 1);
    EXPECT_EQ(wnd.declinedSecond, 1) << "a declining _EX handler lets the next entry run";

    // With this structure the caller learns which object a command belongs to.
    AFX_CMDHANDLERINFO info = {};
    EXPECT_TRUE(wnd.OnCmdMsg(ID_FIRST, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &wnd);
    EXPECT_FALSE(wnd.OnCmdMsg(ID_UNHANDLED, CN_COMMAND, nullptr, nullptr));

    // The 9 travels as wParam and comes back as the handler's result.
    EXPECT_EQ(wnd.SendMessage(g_registeredProbe, 9), 9);
    EXPECT_EQ(wnd.registeredCalls, 1);
    wnd.DestroyWindow();
}

TEST(CommandRouting, UpdatesMenuItemsThroughUpdateHandlers)
{
    CCommandWnd wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_FIRST, "First");
    menu.AppendMenu(MF_STRING, ID_RANGE_FIRST + 1, "Ranged");
    menu.AppendMenu(MF_STRING, ID_UNHANDLED, "Nobody");
    for (UINT index = 0; index < menu.GetMenuItemCount(); ++index) {
        // A new state for each item, so that nothing set for one carries over to the next.
        CCmdUI state;
        state.m_nID = menu.GetMenuItemID(static_cast<int>(index));
        state.m_nIndex = index;
        state.m_pMenu = &menu;
        // TRUE asks for items without a handler to be disabled, which is what greys "Nobody".
        // "First" is greyed by OnUpdateFirst instead.
        state.DoUpdate(&wnd, TRUE);
    }
    EXPECT_TRUE(menu.GetMenuState(ID_FIRST, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(menu.GetMenuState(ID_RANGE_FIRST + 1, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(ID_UNHANDLED, MF_BYCOMMAND) & MF_GRAYED)
        << "a command nobody handles is disabled";
    wnd.DestroyWindow();
}

constexpr UINT IDC_CHILD = 500;
// Notification codes of the common controls are negative numbers kept in an unsigned field, hence
// the cast: -901 is stored as 4294966395.
constexpr UINT NM_PROBE = static_cast<UINT>(-901);

// A push button that takes its own click and probe notifications.
class CReflectingButton : public CWnd {
public:
    int clicks = 0;
    int probes = 0;
    // FALSE keeps a click in the button, TRUE lets the parent have it too.
    BOOL passOn = FALSE;

protected:
    afx_msg BOOL OnReflectedClick()
    {
        ++clicks;
        // Turned round because TRUE from the handler means taken: with passOn set it returns FALSE
        // and the parent's map is asked.
        return !passOn;
    }
    afx_msg void OnReflectedProbe(NMHDR* header, LRESULT* pResult)
    {
        // The answer depends on the sender's id, 500 + 1 = 501 here, so it cannot be confused with
        // the parent's fixed 7.
        ++probes;
        *pResult = static_cast<LRESULT>(header->idFrom) + 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnReflectedClick)
    ON_NOTIFY_REFLECT(NM_PROBE, OnReflectedProbe)
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
public:
    int clicks = 0;
    int probes = 0;

protected:
    afx_msg void OnChildClicked() { ++clicks; }
    afx_msg void OnChildProbe(NMHDR*, LRESULT* pResult)
    {
        ++probes;
        *pResult = 7;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
    ON_BN_CLICKED(IDC_CHILD, OnChildClicked)
    ON_NOTIFY(NM_PROBE, IDC_CHILD, OnChildProbe)
END_MESSAGE_MAP()

TEST(Reflection, ChildTakesItsOwnNotificationsFirst)
{
    CParentWnd parent;
    ASSERT_TRUE(CreateTestFrame(parent));
    CReflectingButton button;
    // The last argument is the child's id. The button sends it with its notifications, and the
    // parent's entries match on it.
    ASSERT_TRUE(button.CreateEx(0, "BUTTON", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40),
                                &parent, IDC_CHILD));
    // A real click through the button's own procedure.
    button.SendMessage(BM_CLICK);
    // BM_CLICK makes the button send BN_CLICKED to its parent, which offers it to the button's own
    // map first. This all happens inside the call, so the counts can be read at once.
    EXPECT_EQ(button.clicks, 1);
    EXPECT_EQ(parent.clicks, 0) << "the reflected handler kept the click from the parent";
    button.passOn = TRUE;
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(button.clicks, 2);
    EXPECT_EQ(parent.clicks, 1) << "an _EX handler returning FALSE passes the click on";

    // Built by hand and sent to the parent, as a common control would do. The first field tells
    // the parent which child to reflect the notification to.
    NMHDR header = {button.m_hWnd, IDC_CHILD, NM_PROBE};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, IDC_CHILD, reinterpret_cast<LPARAM>(&header)), IDC_CHILD + 1);
    EXPECT_EQ(button.probes, 1);
    EXPECT_EQ(parent.probes, 0);
    parent.DestroyWindow();
}

TEST(Reflection, ParentHandlesNotificationsOfPlainChildren)
{
    CParentWnd parent;
    ASSERT_TRUE(CreateTestFrame(parent));
    // Made with the plain API, so no framework object stands behind the handle and there is no
    // child map to reflect to.
    HWND plain = ::CreateWindowExA(0, "BUTTON", "Plain", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 50, 100, 30,
                                   parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_CHILD)), nullptr,
                                   nullptr);
    ASSERT_NE(plain, nullptr);
    ::SendMessageA(plain, BM_CLICK, 0, 0);
    EXPECT_EQ(parent.clicks, 1);
    NMHDR header = {plain, IDC_CHILD, NM_PROBE};
    // The 7 that OnChildProbe stores through pResult becomes the result of the message.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, IDC_CHILD, reinterpret_cast<LPARAM>(&header)), 7);
    EXPECT_EQ(parent.probes, 1);
    parent.DestroyWindow();
}

// Eats F5 on its way to any of its children; F6 goes through.
class CFilteringWnd : public CWnd {
public:
    int filtered = 0;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5) {
            ++filtered;
            // TRUE means the message is used up: the loop does not dispatch it, and the child's
            // OnKeyDown does not see the key.
            return TRUE;
        }
        return CWnd::PreTranslateMessage(pMsg);
    }
};

class CKeyCounter : public CWnd {
public:
    std::vector<UINT> keys;

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT, UINT) { keys.push_back(nChar); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyCounter, CWnd)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST(PreTranslate, ParentFiltersMessagesPostedToItsChild)
{
    CWinThread thread;  // this thread's loop, as a framework thread runs it
    CFilteringWnd parent;
    ASSERT_TRUE(CreateTestFrame(parent));
    CKeyCounter child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 50, 50), &parent, 1));
    // Posted, not sent: a sent message goes straight to the window procedure and passes by
    // PreTranslateMessage.
    child.PostMessage(WM_KEYDOWN, VK_F5, 1);
    child.PostMessage(WM_KEYDOWN, VK_F6, 1);
    // F5 was posted first, so once F6 has arrived F5 has been dealt with. There is no need to wait
    // and see whether it still turns up.
    EXPECT_TRUE(PumpUntil([&] { return !child.keys.empty(); }, 10000, &thread));
    EXPECT_EQ(parent.filtered, 1);
    ASSERT_EQ(child.keys.size(), 1u);
    EXPECT_EQ(child.keys[0], static_cast<UINT>(VK_F6));
    parent.DestroyWindow();
}

// Has to be made with new, since it deletes itself. The flag lives outside the object so that it
// can still be read afterwards.
class CSelfDeleting : public CWnd {
public:
    explicit CSelfDeleting(bool* deleted) : m_deleted(deleted) {}
    ~CSelfDeleting() override { *m_deleted = true; }

protected:
    // The last call the object gets for its window; nothing may touch a member after it.
    void PostNcDestroy() override { delete this; }

private:
    bool* m_deleted;
};

TEST(WindowLife, PostNcDestroyDeletesSelfDeletingObject)
{
    bool deleted = false;
    auto* wnd = new CSelfDeleting(&deleted);
    ASSERT_TRUE(CreateTestFrame(*wnd));
    // Copied now because wnd dangles once the window is destroyed.
    HWND hWnd = wnd->m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), wnd);
    ::DestroyWindow(hWnd);
    EXPECT_TRUE(deleted);
    // The entry has to leave the map, or a later lookup would return a deleted object. The dead
    // handle serves merely as a key here.
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

TEST(WindowLife, ForeignWindowGetsTemporaryObjectThatLeavesItAlone)
{
    HWND foreign = ::CreateWindowExA(0, "STATIC", "foreign", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr);
    ASSERT_NE(foreign, nullptr);
    // This lookup finds existing objects and creates none, unlike FromHandle below.
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    CWnd* temp = CWnd::FromHandle(foreign);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, foreign);
    EXPECT_EQ(CWnd::FromHandle(foreign), temp) << "one wrapper per handle until idle";
    // Frees the wrapper, so temp must not be used from here on. The window stays, because a
    // temporary object does not own it.
    AfxDeleteTempObjects();
    EXPECT_TRUE(::IsWindow(foreign));
    ::DestroyWindow(foreign);
}

TEST(WindowLife, AttachDetachAndSubclassRoundTrip)
{
    HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // Kept to show later that unsubclassing puts back exactly this procedure.
    LONG_PTR original = ::GetWindowLongPtrA(edit, GWLP_WNDPROC);
    CKeyCounter wnd;
    // Ties the object to an existing window and puts the framework's procedure in front of the
    // control's own.
    ASSERT_TRUE(wnd.SubclassWindow(edit));
    EXPECT_EQ(::GetWindowLongPtrA(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));
    ::SendMessageA(edit, WM_KEYDOWN, 'A', 1);
    // The message came through the plain API, so the handler was reached by way of the replaced
    // procedure.
    EXPECT_EQ(wnd.keys.size(), 1u);
    // The edit control's own behaviour is untouched.
    ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed"));
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, "typed");
    // Gives back the handle and leaves the window alive, ready for the Attach below.
    EXPECT_EQ(wnd.UnsubclassWindow(), edit);
    EXPECT_EQ(::GetWindowLongPtrA(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);

    CWnd other;
    ASSERT_TRUE(other.Attach(edit));
    CWnd second;
    EXPECT_FALSE(second.Attach(edit)) << "a window has at most one object";
    // After Detach the object no longer answers for the window, so the test destroys it itself.
    EXPECT_EQ(other.Detach(), edit);
    ::DestroyWindow(edit);
}

// Answers through its exit code, 1 if the handle has an object and 0 if not. The parameter points
// into the test's stack, so the thread has to end before the test does.
DWORD WINAPI LookUpFromOtherThread(LPVOID param)
{
    auto* hWnd = static_cast<HWND*>(param);
    return CWnd::FromHandlePermanent(*hWnd) != nullptr ? 1 : 0;
}

TEST(WindowLife, HandleMapAnswersOtherThreads)
{
    CLevel1 wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    HWND hWnd = wnd.m_hWnd;
    // The new thread has made no windows of its own; a map kept for each thread would find nothing
    // here and give 0.
    HANDLE thread = ::CreateThread(nullptr, 0, &LookUpFromOtherThread, &hWnd, 0, nullptr);
    ASSERT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    // Read after the wait, since a running thread reports STILL_ACTIVE instead of its result.
    DWORD found = 0;
    ::GetExitCodeThread(thread, &found);
    ::CloseHandle(thread);
    EXPECT_EQ(found, 1u);
    wnd.DestroyWindow();
}

TEST(WindowLife, MessageOnlyWindowReceivesMessages)
{
    CLevel1 wnd;
    // HWND_MESSAGE as parent makes a window that is not shown and gets no broadcasts, but still
    // has a queue and a procedure.
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "framework hidden", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr));
    EXPECT_EQ(::FindWindowExA(HWND_MESSAGE, nullptr, nullptr, "framework hidden"), wnd.m_hWnd);
    EXPECT_EQ(wnd.SendMessage(WM_LEVEL1, 1, 2), 3);
    wnd.PostMessage(WM_LEVEL1, 0, 0);
    // The sent message made the first entry in calls, so the posted one brings the size to 2.
    EXPECT_TRUE(PumpUntil([&] { return wnd.calls.size() == 2; }));
    wnd.DestroyWindow();
}

TEST(WindowLife, RegisteredClassesAreSharedByTraits)
{
    // A system colour stands in for a brush when 1 is added to its index; the addition keeps index
    // 0 from looking like no brush.
    LPCSTR first = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    LPCSTR again = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    LPCSTR other = AfxRegisterWndClass(0);
    ASSERT_NE(first, nullptr);
    // Compares the pointers, not the text: equal traits have to give back the very same name.
    EXPECT_EQ(first, again);
    EXPECT_STRNE(first, other);
    WNDCLASSA info = {};
    ASSERT_TRUE(::GetClassInfoA(AfxGetInstanceHandle(), first, &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS));
}

class CPainted : public CWnd {
protected:
    afx_msg void OnPaint()
    {
        // Its constructor begins the paint and its destructor ends it. That marks the area as
        // drawn; without it WM_PAINT would keep coming.
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(0, 0, 255));
        CBrush red(RGB(255, 0, 0));
        CPen none(PS_NULL, 0, RGB(0, 0, 0));
        // The old objects are kept to be selected again before the end: red and none are destroyed
        // before dc, and a GDI object must not be deleted while it is selected.
        CBrush* oldBrush = dc.SelectObject(&red);
        CPen* oldPen = dc.SelectObject(&none);
        dc.Rectangle(10, 10, 41, 31);  // a null pen leaves the last row and column out
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        painted = TRUE;
    }
    // Claims the background is erased, as OnPaint covers the whole client area itself.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

public:
    BOOL painted = FALSE;
};

BEGIN_MESSAGE_MAP(CPainted, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(Painting, PaintHandlerDrawsWhatCaptureSees)
{
    CPainted wnd;
    ASSERT_TRUE(CreateTestFrame(wnd, 200, 150));
    wnd.UpdateWindow();
    ASSERT_TRUE(PumpUntil([&] { return wnd.painted != FALSE; }));
    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(wnd.m_hWnd));
    // The rectangle ends before 41 and 31, and the null pen takes one more off, so red covers x 10
    // to 39 and y 10 to 29. The pixels at (9, 9) and (40, 30) lie just outside opposite corners
    // and must be blue, as must the last pixel of the window.
    bool ok = capture.AllColor(CRect(10, 10, 40, 30), RGB(255, 0, 0)) &&
              capture.Pixel(9, 9) == RGB(0, 0, 255) && capture.Pixel(40, 30) == RGB(0, 0, 255) &&
              capture.Pixel(capture.Width() - 1, capture.Height() - 1) == RGB(0, 0, 255);
    // The streamed text is evaluated on failure alone, so a passing run saves no picture.
    EXPECT_TRUE(ok) << "see " << capture.SaveForFailure("PaintHandlerDrawsWhatCaptureSees");
    wnd.DestroyWindow();
}

}  // namespace

namespace {

// A static that chooses its own colours when its parent is asked.
class CColoredLabel : public CStatic {
public:
    int asked = 0;
    // A member, because the brush is used for drawing after CtlColor has returned.
    CBrush brush{RGB(0, 0, 255)};

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor)
    {
        ++asked;
        EXPECT_EQ(nCtlColor, static_cast<UINT>(CTLCOLOR_STATIC));
        // Fills behind the text, while the brush fills the rest; the two have to agree or the text
        // would stand in a box of another colour.
        pDC->SetBkColor(RGB(0, 0, 255));
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColoredLabel, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A parent that hears the scroll of its track bar with typed arguments.
class CScrollParent : public CWnd {
public:
    // Starts at a value that is no scroll code, since 0 is a real one and would look like a
    // message received.
    UINT lastCode = 0xFFFF;
    UINT lastPos = 0;
    CScrollBar* lastBar = nullptr;

protected:
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        lastCode = nSBCode;
        lastPos = nPos;
        lastBar = pScrollBar;
        CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScrollParent, CWnd)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

TEST(Reflection, ControlChoosesItsOwnColours)
{
    CWnd parent;
    ASSERT_TRUE(CreateTestFrame(parent, 200, 120));
    CColoredLabel label;
    const CRect where(10, 10, 110, 40);
    ASSERT_TRUE(label.Create("", WS_VISIBLE, where, &parent, 20));
    label.Invalidate();
    // To paint itself the label asks its parent for colours. The parent is a plain CWnd with no
    // handler, so the question comes back to the label's CtlColor.
    label.UpdateWindow();
    ASSERT_TRUE(PumpUntil([&] { return label.asked > 0; }));
    CWindowCapture capture;
    ASSERT_TRUE(capture.Capture(parent.m_hWnd));
    // The label lies in the parent's client coordinates and so does the capture: the centre of 10
    // to 110 by 10 to 40 is (60, 25).
    CPoint middle = where.CenterPoint();
    EXPECT_EQ(capture.Pixel(middle.x, middle.y), RGB(0, 0, 255))
        << "see " << capture.SaveForFailure("ControlChoosesItsOwnColours");
    parent.DestroyWindow();
}

TEST(MessageMap, ScrollMessagesNameTheirControl)
{
    CScrollParent parent;
    ASSERT_TRUE(CreateTestFrame(parent, 240, 120));
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_HORZ, CRect(10, 10, 200, 40), &parent, 21));
    slider.SetRange(0, 50);
    // End moves the slider to the top of its range, 50, and makes it send WM_HSCROLL to the
    // parent.
    slider.SendMessage(WM_KEYDOWN, VK_END, 1);  // the control's own keyboard handling
    EXPECT_EQ(slider.GetPos(), 50);
    // The handler's parameter is typed as a scroll bar though the sender is a slider, so the two
    // pointers are compared as their common base.
    EXPECT_EQ(parent.lastBar, static_cast<CWnd*>(&slider)) << "the control's own object, not a stand-in";
    // lastCode keeps just the latest notification, so both the jump to the end and the end of
    // tracking are accepted.
    EXPECT_TRUE(parent.lastCode == TB_BOTTOM || parent.lastCode == TB_ENDTRACK);
    parent.DestroyWindow();
}

TEST(WindowLife, FontsAndRegionsReachTheWindow)
{
    CWnd frame;
    ASSERT_TRUE(CreateTestFrame(frame, 200, 120));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(10, 10, 150, 30), &frame, 22));
    CFont font;
    // The size is in tenths of a point, so 120 is 12 points.
    ASSERT_TRUE(font.CreatePointFont(120, "Tahoma"));
    // The control uses the font without owning it, so font has to live until the windows are
    // destroyed at the end of the test.
    edit.SetFont(&font);
    ASSERT_NE(edit.GetFont(), nullptr);
    // Compares the GDI handles, since GetFont need not return the object that was passed in.
    EXPECT_EQ(edit.GetFont()->m_hObject, font.m_hObject);

    CRgn round;
    ASSERT_TRUE(round.CreateEllipticRgn(0, 0, 100, 60));
    // Detach keeps round's destructor from deleting a region that now belongs to the system.
    ASSERT_NE(frame.SetWindowRgn(static_cast<HRGN>(round.Detach()), TRUE), 0);  // the window owns it now
    CRgn copy;
    // GetWindowRgn copies into a region that exists already, so an empty one is made first.
    copy.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(frame.GetWindowRgn(copy), COMPLEXREGION);
    // (50, 30) is the centre of the ellipse. (1, 1) is inside its bounding rectangle but outside
    // the curve, which tells the ellipse from a plain rectangle.
    EXPECT_TRUE(copy.PtInRegion(50, 30));
    EXPECT_FALSE(copy.PtInRegion(1, 1));
    frame.DestroyWindow();
}

}  // namespace

namespace {

// Fails in the middle of its own creation: the exception leaves OnCreate while the system is still
// waiting for the answer to WM_CREATE.
class CRefusingWnd : public CWnd {
protected:
    afx_msg int OnCreate(LPCREATESTRUCT) { throw std::runtime_error("cannot start"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusingWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(WindowLife, ExceptionInOnCreateRefusesTheWindow)
{
    CRefusingWnd wnd;
    EXPECT_FALSE(CreateTestFrame(wnd));
    // The window is gone by now, and the object must not go on holding its dead handle.
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

}  // namespace

namespace {

TEST(CommandRouting, HandledCommandAnswersOneUnhandledZero)
{
    CCommandWnd wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    // A window that relays commands to another can tell the two apart.
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FIRST, 0)), 1);
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_UNHANDLED, 0)), 0);
    // The unhandled command left no trace, so the single entry comes from ID_FIRST.
    EXPECT_EQ(wnd.commands.size(), 1u);
    wnd.DestroyWindow();
}

// Targets that pass what they do not take to a partner, which passes it
// back: a ring that only the route's record of who was asked can end.
class CRelayTarget : public CCmdTarget {
public:
    // Has to be set before a command is routed that the target does not take, since OnCmdMsg calls
    // through it.
    CRelayTarget* partner = nullptr;
    int passes = 0;
    int handled = 0;
    bool handles = false;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        // Comes before the rest because it is what ends the ring: a target already on the route
        // answers FALSE here, before it is counted or asks its partner.
        if (!CCmdRoute::Enter(this))
            return FALSE;
        ++passes;
        // The target's own map goes first, so a command it takes does not reach the partner.
        if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        // Twice, as careless code might: the second time asks nobody.
        if (partner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    afx_msg void OnFirst()
    {
        if (handles)
            ++handled;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRelayTarget, CCmdTarget)
    ON_COMMAND(ID_FIRST, OnFirst)
END_MESSAGE_MAP()

TEST(CommandRouting, RouteAsksEachTargetOnceAndEndsRings)
{
    CRelayTarget a;
    CRelayTarget b;
    a.partner = &b;
    b.partner = &a;
    {
        CCmdRoute route;
        // a finds no entry and asks b, b finds none and asks a again, and Enter turns that second
        // visit away. FALSE then travels back through both, with one pass counted for each.
        EXPECT_FALSE(a.OnCmdMsg(ID_UNHANDLED, CN_COMMAND, nullptr, nullptr));
    }
    EXPECT_EQ(a.passes, 1);
    EXPECT_EQ(b.passes, 1);
    {
        // The record of who was asked goes with the route object, so this new one lets b be asked
        // a second time.
        CCmdRoute route;
        EXPECT_TRUE(b.OnCmdMsg(ID_FIRST, CN_COMMAND, nullptr, nullptr));
    }
    EXPECT_EQ(b.passes, 2);
    EXPECT_EQ(a.passes, 1) << "b took it itself";
}

// A handler may pass commands of its own to a target asked already: they
// are routed afresh.
class CResendingWnd : public CWnd {
public:
    int firsts = 0;
    int seconds = 0;

protected:
    afx_msg void OnFirst()
    {
        ++firsts;
        // Runs while the outer route is still open and has this window on record. On that same
        // record the command would be refused.
        OnCmdMsg(ID_RANGE_FIRST, CN_COMMAND, nullptr, nullptr);
    }
    afx_msg void OnSecond() { ++seconds; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CResendingWnd, CWnd)
    ON_COMMAND(ID_FIRST, OnFirst)
    ON_COMMAND(ID_RANGE_FIRST, OnSecond)
END_MESSAGE_MAP()

TEST(CommandRouting, HandlerSendsCommandsOfItsOwn)
{
    CResendingWnd wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    {
        CCmdRoute outer;
        // ID_FIRST runs OnFirst, which sends ID_RANGE_FIRST, and that runs OnSecond, all before
        // this call returns.
        EXPECT_TRUE(wnd.OnCmdMsg(ID_FIRST, CN_COMMAND, nullptr, nullptr));
    }
    EXPECT_EQ(wnd.firsts, 1);
    EXPECT_EQ(wnd.seconds, 1) << "the window's map was asked already on the outer route";
    wnd.DestroyWindow();
}

// The entries added for frames: activation of the caption, the icon while
// dragged minimised, system colours and system keys.
class CFrameMessagesWnd : public CWnd {
public:
    int ncActivations = 0;
    int colourChanges = 0;
    UINT lastSysKey = 0;
    // A stock system cursor is shared, so the object does not destroy it.
    HCURSOR dragIcon = ::LoadCursorA(nullptr, IDC_CROSS);

protected:
    afx_msg BOOL OnNcActivate(BOOL bActive)
    {
        ++ncActivations;
        // 7 is a value the default handling would not give, so the test can tell that the answer
        // is the handler's own.
        return bActive ? TRUE : 7;
    }
    afx_msg HCURSOR OnQueryDragIcon() { return dragIcon; }
    afx_msg void OnSysColorChange() { ++colourChanges; }
    afx_msg void OnSysKeyDown(UINT nChar, UINT, UINT) { lastSysKey = nChar; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFrameMessagesWnd, CWnd)
    ON_WM_NCACTIVATE()
    ON_WM_QUERYDRAGICON()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_SYSKEYDOWN()
END_MESSAGE_MAP()

TEST(MessageMap, FrameEntriesReachTheirHandlers)
{
    CFrameMessagesWnd wnd;
    ASSERT_TRUE(CreateTestFrame(wnd));
    // Showing the window may have activated its caption already, so the test counts from here and
    // not from zero.
    const int before = wnd.ncActivations;
    EXPECT_EQ(wnd.SendMessage(WM_NCACTIVATE, FALSE), 7);
    EXPECT_EQ(wnd.ncActivations, before + 1);
    EXPECT_EQ(wnd.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(wnd.dragIcon));
    wnd.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(wnd.colourChanges, 1);
    // The handler does not call its base, so F10 is recorded without putting the window into menu
    // mode.
    wnd.SendMessage(WM_SYSKEYDOWN, VK_F10, 1);
    EXPECT_EQ(wnd.lastSysKey, static_cast<UINT>(VK_F10));
    wnd.DestroyWindow();
}

}  // namespace

namespace {

// A window object that deletes itself with its window.
class CSelfDeletingWnd : public CWnd {
public:
    explicit CSelfDeletingWnd(bool* deleted) : m_deleted(deleted) {}
    ~CSelfDeletingWnd() override { *m_deleted = true; }

protected:
    // Also has to run when creation fails, as the last test relies on; the object must therefore
    // come from new.
    void PostNcDestroy() override { delete this; }

private:
    bool* m_deleted;
};

TEST(WindowLife, WindowThatIsNeverMadeTakesItsSelfDeletingObjectAlong)
{
    bool deleted = false;
    auto* wnd = new CSelfDeletingWnd(&deleted);
    // No such class is registered, so no window comes into being and no destroy message can
    // arrive. CreateEx itself has to see to the clean-up, and wnd dangles once it returns.
    EXPECT_FALSE(wnd->CreateEx(0, "NoSuchWindowClass", "never", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_TRUE(deleted) << "the object would leak";
}

}  // namespace
