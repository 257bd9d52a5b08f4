// A frame with a document and two views in a static splitter, made through
// a single-document template as a program's would be: commands go to the
// active view, its document, the frame and the application, in that order
// and handled once; menu items are updated along the same chain; F6 and
// Shift+F6 move between the panes; the exit command ends the program.
#include "framework/Framework.h"

#include "framework/docview/DocViewTestApp.h"
#include "framework/docview/DocViewTestResource.h"

#include <string>
#include <vector>

namespace {

// Who was offered a command, in order.
std::vector<std::string> g_route;
// Constructors and destructors keep these counts, so after RunProgram returns a 0 shows that the
// framework deleted what it had made.
int g_documentsAlive = 0;
int g_viewsAlive = 0;

class CProbeDoc : public CDocument {
    DECLARE_DYNCREATE(CProbeDoc)
public:
    CProbeDoc() { ++g_documentsAlive; }
    ~CProbeDoc() override { --g_documentsAlive; }

protected:
    afx_msg BOOL OnOffered(UINT)
    {
        g_route.push_back("document");
        // FALSE means not handled, so the command is recorded here and travels on to the next
        // receiver.
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CProbeDoc, CDocument)

BEGIN_MESSAGE_MAP(CProbeDoc, CDocument)
    ON_COMMAND_EX(ID_PROBE, OnOffered)
    ON_COMMAND_EX(ID_VIEW_CMD, OnOffered)
END_MESSAGE_MAP()

class CProbeView : public CView {
    // Dynamic but not creatable: this is a base for the two panes, and only those are made from
    // their runtime class.
    DECLARE_DYNAMIC(CProbeView)
public:
    int initialUpdates = 0;

protected:
    CProbeView() { ++g_viewsAlive; }
    ~CProbeView() override { --g_viewsAlive; }
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }
    afx_msg BOOL OnOffered(UINT)
    {
        g_route.push_back("view");
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(CProbeView, CView)

BEGIN_MESSAGE_MAP(CProbeView, CView)
    ON_COMMAND_EX(ID_PROBE, OnOffered)
END_MESSAGE_MAP()

// The left pane takes ID_VIEW_CMD, and hands what it does not take to its
// frame, as some views do: the frame, which asked it first, is not asked
// twice.
class CLeftView : public CProbeView {
    DECLARE_DYNCREATE(CLeftView)
public:
    int viewCommands = 0;

    // The base asks the view and then its document; what both decline goes to the frame from here.
    // For ID_PROBE sent to the frame this call re-enters the frame that is already routing it, and
    // the route the tests expect still holds one "frame" and one "application".
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (CProbeView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        CFrameWnd* frame = GetParentFrame();
        return frame && frame->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    // A plain ON_COMMAND handler always counts as having taken the command, so the route ends here
    // and document and frame are not asked.
    afx_msg void OnViewCommand()
    {
        g_route.push_back("view took it");
        ++viewCommands;
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CLeftView, CProbeView)

BEGIN_MESSAGE_MAP(CLeftView, CProbeView)
    ON_COMMAND(ID_VIEW_CMD, OnViewCommand)
END_MESSAGE_MAP()

class CRightView : public CProbeView {
    // Has no entry for ID_VIEW_CMD, not even through its base, so with this pane active the first
    // to record that command is the document.
    DECLARE_DYNCREATE(CRightView)
};

IMPLEMENT_DYNCREATE(CRightView, CProbeView)

class CSplitFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CSplitFrame)
public:
    CSplitterWnd m_splitter;
    int frameItemUpdates = 0;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override
    {
        if (!CFrameWnd::PreCreateWindow(cs))
            return FALSE;
        // Set after the base call, so these values stand. A width of 480 leaves room for both
        // panes' 200.
        cs.x = 40;
        cs.y = 40;
        cs.cx = 480;
        cs.cy = 320;
        return TRUE;
    }
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        // Order matters: the splitter must exist before its panes. The chain stops at the first
        // failure and its FALSE makes the frame's creation fail. The base is not called, so the
        // template's own view class makes no extra view, and the shared pContext ties both panes
        // to one document.
        return m_splitter.CreateStatic(this, 1, 2) &&
               m_splitter.CreateView(0, 0, RUNTIME_CLASS(CLeftView), CSize(200, 100), pContext) &&
               m_splitter.CreateView(0, 1, RUNTIME_CLASS(CRightView), CSize(200, 100), pContext);
    }
    afx_msg BOOL OnOffered(UINT)
    {
        g_route.push_back("frame");
        return FALSE;
    }
    afx_msg void OnUpdateFrameItem(CCmdUI* pCmdUI)
    {
        ++frameItemUpdates;
        pCmdUI->SetCheck(1);
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CSplitFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CSplitFrame, CFrameWnd)
    ON_COMMAND_EX(ID_PROBE, OnOffered)
    ON_COMMAND_EX(ID_VIEW_CMD, OnOffered)
    ON_UPDATE_COMMAND_UI(ID_FRAME_ITEM, OnUpdateFrameItem)
END_MESSAGE_MAP()

class CRouteApp : public CDocViewTestApp {
public:
    using CDocViewTestApp::CDocViewTestApp;
    int probes = 0;

protected:
    // Last in the chain and the one that takes ID_PROBE; as a plain ON_COMMAND it ends the
    // routing.
    afx_msg void OnProbe()
    {
        g_route.push_back("application");
        ++probes;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRouteApp, CDocViewTestApp)
    ON_COMMAND(ID_PROBE, OnProbe)
END_MESSAGE_MAP()

CSingleDocTemplate* SplitTemplate()
{
    return new CSingleDocTemplate(IDR_DOCVIEW, RUNTIME_CLASS(CProbeDoc), RUNTIME_CLASS(CSplitFrame),
                                  RUNTIME_CLASS(CLeftView));
}

struct Panes {
    CSplitFrame* frame = nullptr;
    CLeftView* left = nullptr;
    CRightView* right = nullptr;
};

Panes PanesOf(CDocViewTestApp& app)
{
    Panes panes;
    // The cast gives null for a missing window or one of another class, and the panes then stay
    // null too; tests check frame first.
    panes.frame = DYNAMIC_DOWNCAST(CSplitFrame, app.m_pMainWnd);
    if (panes.frame) {
        panes.left = DYNAMIC_DOWNCAST(CLeftView, panes.frame->m_splitter.GetPane(0, 0));
        panes.right = DYNAMIC_DOWNCAST(CRightView, panes.frame->m_splitter.GetPane(0, 1));
    }
    return panes;
}

class FrameWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlast each test, so what an earlier one recorded is cleared here.
        g_route.clear();
        g_documentsAlive = 0;
        g_viewsAlive = 0;
    }
};

TEST_F(FrameWndTest, NewDocumentMakesFrameDocumentAndTwoViewsInASplitter)
{
    // The body runs inside InitInstance, on the finished windows. A failed ASSERT leaves only this
    // lambda; InitInstance then posts WM_CLOSE and the program still ends.
    CRouteApp app(SplitTemplate(), [](CDocViewTestApp& a) {
        Panes panes = PanesOf(a);
        ASSERT_NE(panes.frame, nullptr);
        ASSERT_NE(panes.left, nullptr);
        ASSERT_NE(panes.right, nullptr);
        EXPECT_TRUE(panes.frame->IsWindowVisible());
        auto* document = DYNAMIC_DOWNCAST(CProbeDoc, panes.frame->GetActiveDocument());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(panes.left->GetDocument(), document);
        EXPECT_EQ(panes.right->GetDocument(), document);
        EXPECT_EQ(panes.frame->GetActiveView(), panes.left) << "the first pane is active";
        EXPECT_EQ(panes.left->initialUpdates, 1);
        EXPECT_EQ(panes.right->initialUpdates, 1);
        EXPECT_EQ(document->GetTitle(), "Probe");
        // The splitter fills the client area.
        CRect client;
        panes.frame->GetClientRect(&client);
        CRect splitter;
        panes.frame->m_splitter.GetWindowRect(&splitter);
        // One rectangle is in screen and the other in client coordinates, so only their sizes can
        // be compared.
        EXPECT_EQ(splitter.Size(), client.Size());
        EXPECT_EQ(g_documentsAlive, 1);
        EXPECT_EQ(g_viewsAlive, 2);
    });
    app.RunProgram();
    EXPECT_TRUE(app.processed);
    EXPECT_EQ(g_viewsAlive, 0) << "the views go with the frame";
    EXPECT_EQ(g_documentsAlive, 0) << "the document goes with its last view";
}

TEST_F(FrameWndTest, CommandReachesViewDocumentFrameApplicationInOrderOnce)
{
    CRouteApp app(SplitTemplate(), [](CDocViewTestApp& a) {
        Panes panes = PanesOf(a);
        ASSERT_NE(panes.frame, nullptr);
        // The frame answers 1 when some receiver took the command and 0 when none did, as for
        // ID_NOBODY below.
        EXPECT_EQ(panes.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_PROBE, 0)), 1);
        EXPECT_EQ(g_route, (std::vector<std::string>{"view", "document", "frame", "application"}));

        g_route.clear();
        EXPECT_EQ(panes.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_CMD, 0)), 1);
        EXPECT_EQ(g_route, (std::vector<std::string>{"view took it"})) << "nobody after the view";
        EXPECT_EQ(panes.left->viewCommands, 1);

        g_route.clear();
        EXPECT_EQ(panes.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_NOBODY, 0)), 0);

        // With the other pane active, the command goes to it.
        panes.frame->SetActiveView(panes.right);
        g_route.clear();
        // The right view has no entry, document and frame decline, and the application has no
        // handler for it, so the command ends unhandled and the left view's count stays at 1.
        panes.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_CMD, 0));
        EXPECT_EQ(g_route, (std::vector<std::string>{"document", "frame"}));
        EXPECT_EQ(panes.left->viewCommands, 1);
    });
    app.RunProgram();
    EXPECT_EQ(app.probes, 1);
}

TEST_F(FrameWndTest, MenuItemsAreUpdatedAlongTheSameChain)
{
    CRouteApp app(SplitTemplate(), [](CDocViewTestApp& a) {
        Panes panes = PanesOf(a);
        ASSERT_NE(panes.frame, nullptr);
        CMenu* menu = panes.frame->GetMenu();
        ASSERT_NE(menu, nullptr) << "the frame's menu comes from its resources";
        CMenu* popup = menu->GetSubMenu(0);
        ASSERT_NE(popup, nullptr);
        // Sent as Windows does before a popup opens: position 0, not the system menu. The items'
        // states are settled when it returns.
        panes.frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), MAKELPARAM(0, FALSE));
        EXPECT_EQ(panes.frame->frameItemUpdates, 1);
        EXPECT_TRUE(popup->GetMenuState(ID_FRAME_ITEM, MF_BYCOMMAND) & MF_CHECKED);
        // No update handler exists for this id; an item without one is enabled when a command
        // handler is found along the route and greyed otherwise, as ID_NOBODY is.
        EXPECT_FALSE(popup->GetMenuState(ID_VIEW_CMD, MF_BYCOMMAND) & MF_GRAYED) << "the active view takes it";
        EXPECT_FALSE(popup->GetMenuState(ID_APP_EXIT, MF_BYCOMMAND) & MF_GRAYED) << "the application takes it";
        EXPECT_TRUE(popup->GetMenuState(ID_NOBODY, MF_BYCOMMAND) & MF_GRAYED);
    });
    app.RunProgram();
}

TEST_F(FrameWndTest, F6MovesTheFocusToTheNextPaneAndShiftF6Back)
{
    CRouteApp app(SplitTemplate(), [](CDocViewTestApp& a) {
        Panes panes = PanesOf(a);
        ASSERT_NE(panes.frame, nullptr);
        panes.frame->SetForegroundWindow();
        // Activation may take a moment, and the focus can only be set dependably once the frame is
        // active.
        ASSERT_TRUE(a.PumpUntil([&] { return ::GetActiveWindow() == panes.frame->m_hWnd; }));
        panes.left->SetFocus();
        ASSERT_TRUE(a.PumpUntil([&] { return ::GetFocus() == panes.left->m_hWnd; }));

        // The key as the user types it, through the frame's accelerators.
        ::PostMessageA(::GetFocus(), WM_KEYDOWN, VK_F6, 1);
        EXPECT_TRUE(a.PumpUntil([&] {
            return panes.frame->GetActiveView() == panes.right && ::GetFocus() == panes.right->m_hWnd;
        }));
        {
            // Has to live through the pumping, since the accelerator reads the key state when the
            // message is translated; its destructor lifts Shift again before the plain F6 below.
            KeyHeld shift(VK_SHIFT);
            ::PostMessageA(::GetFocus(), WM_KEYDOWN, VK_F6, 1);
            EXPECT_TRUE(a.PumpUntil([&] {
                return panes.frame->GetActiveView() == panes.left && ::GetFocus() == panes.left->m_hWnd;
            }));
        }
        // Round past the last pane to the first. The key goes to the active
        // pane by name: a test window of a neighbouring program can take the
        // activation (and with it the focus) while this runs, and a key
        // posted to no window would never reach the frame.
        ::PostMessageA(panes.left->m_hWnd, WM_KEYDOWN, VK_F6, 1);
        // Waits for the active view alone, as the focus may be elsewhere; it must be the right
        // pane before the next key is posted to it.
        ASSERT_TRUE(a.PumpUntil([&] { return panes.frame->GetActiveView() == panes.right; }));
        ::PostMessageA(panes.right->m_hWnd, WM_KEYDOWN, VK_F6, 1);
        EXPECT_TRUE(a.PumpUntil([&] { return panes.frame->GetActiveView() == panes.left; }));
    });
    app.RunProgram();
}

TEST_F(FrameWndTest, ExitCommandClosesTheFrameAndItsDocument)
{
    HWND frameWindow = nullptr;
    CRouteApp app(SplitTemplate(), [&](CDocViewTestApp& a) {
        ASSERT_NE(a.m_pMainWnd, nullptr);
        // Taken now because m_pMainWnd is null once the frame has closed.
        frameWindow = a.m_pMainWnd->m_hWnd;
        a.m_pMainWnd->PostMessage(WM_COMMAND, MAKEWPARAM(ID_APP_EXIT, 0));
        // With m_pMainWnd null InitInstance also skips its own WM_CLOSE.
        EXPECT_TRUE(a.PumpUntil([&] { return a.m_pMainWnd == nullptr; }));
        EXPECT_EQ(g_documentsAlive, 0);
    });
    app.RunProgram();
    EXPECT_FALSE(::IsWindow(frameWindow));
}

}  // namespace
