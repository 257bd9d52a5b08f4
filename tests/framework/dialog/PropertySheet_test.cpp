/*
 * Drives property sheets and pages through real windows: a fixture makes a frame, a plain child
 * window in it and a sheet to be hosted there, and the tests change pages, click tabs, apply and
 * destroy. Pages count the callbacks they receive, so a test reads those counters, the window
 * handles and the controls' text to see what the sheet did. Pages are added before the sheet is
 * created. Tab clicks are posted rather than sent, so a test pumps messages until the change shows
 * before it checks the rest.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/framework/dialog/PropertySheetTestResource.h"
#include "tests/framework/window/TestWindows.h"

#include <memory>
#include <vector>

namespace {

constexpr int kApplyNow = 0x3021;

// A page that counts what the sheet tells it and keeps a text member
// exchanged with its edit control.
class CCountingPage : public CPropertyPage {
public:
    // With no caption id the tab takes its text from the dialog template; a nonzero id names a
    // string resource that is used instead.
    explicit CCountingPage(UINT nIDTemplate, UINT nIDCaption = 0) : CPropertyPage(nIDTemplate, nIDCaption) {}

    // Written to the edit control when the page becomes active and read back when it is left, so a
    // value set here while the page is hidden shows up on the next visit.
    CString m_text;
    // A page that is left and revisited keeps its window, so creates and inits stay at 1 while
    // activations goes to 2.
    int creates = 0;
    int inits = 0;
    int activations = 0;
    int deactivations = 0;
    int applies = 0;
    int resets = 0;
    bool refuseToLeave = false;

    BOOL OnInitDialog() override
    {
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        ++activations;
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override
    {
        // Counted ahead of the refusal, so an attempt that is turned down shows as well; the tab
        // click test waits on exactly that.
        ++deactivations;
        if (refuseToLeave)
            return FALSE;
        // The base call runs the exchange from control to member; a refusal returns before it and
        // leaves m_text as it was.
        return CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override
    {
        ++applies;
        return CPropertyPage::OnApply();
    }
    void OnReset() override { ++resets; }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CPropertyPage::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_PAGE_TEXT, m_text);
    }
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct)
    {
        // WM_CREATE arrives while the window is still being made, so it is counted only if the
        // page object is attached to its window by then, not afterwards.
        ++creates;
        return CPropertyPage::OnCreate(lpCreateStruct);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingPage, CPropertyPage)
    ON_WM_CREATE()
END_MESSAGE_MAP()

// A tab control class that takes over the sheet's tabs, as a skinning
// class does, and hears of selection changes the sheet acts on too.
class CCountingTabs : public CTabCtrl {
public:
    int selectionChanges = 0;

protected:
    BOOL OnSelChange(NMHDR*, LRESULT*)
    {
        ++selectionChanges;
        return FALSE;  // the sheet still hears of it
    }
    DECLARE_MESSAGE_MAP()
};

// The EX form lets the handler's FALSE pass the notification on to the parent. A plain reflected
// handler would consume it and the sheet would not change its page.
BEGIN_MESSAGE_MAP(CCountingTabs, CTabCtrl)
    ON_NOTIFY_REFLECT_EX(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

// The configuration program's right pane in small: a view that holds the
// settings sheet as its child.
class CSettingsView : public CView {
    DECLARE_DYNCREATE(CSettingsView)
protected:
    CSettingsView() = default;
    void OnDraw(CDC*) override {}
};

IMPLEMENT_DYNCREATE(CSettingsView, CView)

CString EditText(CPropertyPage& page)
{
    CString text;
    page.GetDlgItemText(IDC_PAGE_TEXT, text);
    return text;
}

// Room for 63 characters and the terminator; if the item cannot be read, the zeroed buffer gives
// an empty string.
CString TabText(CTabCtrl* tabs, int index)
{
    char text[64] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    tabs->GetItem(index, &item);
    return text;
}

// A view stands in as a plain child window of a frame, as the
// configuration program's right pane holds its settings sheet.
class PropertySheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
    }
    void SetUp() override
    {
        ASSERT_TRUE(CreateTestFrame(frame, 640, 520));
        CRect client;
        frame.GetClientRect(&client);
        ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, &frame, 1));
    }
    void TearDown() override
    {
        // Takes the view and its sheet down with it while the C++ objects still exist; the
        // wrappers that MFC made for bare handles are then freed, as idle processing would do in a
        // running program.
        frame.DestroyWindow();
        AfxDeleteTempObjects();
    }
    BOOL CreateChildSheet(CPropertySheet& sheet)
    {
        return sheet.Create(&view, WS_CHILD | DS_MODALFRAME | WS_TABSTOP, 0);
    }
    // The fixture's sheet with its first `pages` pages, made as the
    // configuration view makes its own.
    BOOL MakeSheet(int pages = 3)
    {
        // At most 3 may be asked for, the size of this array; MakeSheet(2) gives General and
        // Network and leaves disk out of the sheet.
        CCountingPage* all[] = {&general, &network, &disk};
        for (int i = 0; i < pages; ++i)
            sheet.AddPage(all[i]);
        return CreateChildSheet(sheet);
    }
    // A click on a tab, as the operator's arrives: through the queue.
    void ClickTab(int index)
    {
        // The item rectangle is in the tab control's client coordinates, as mouse messages need
        // it. Both messages are only queued: the page has not changed when this returns.
        CTabCtrl* tabs = sheet.GetTabControl();
        CRect item;
        tabs->GetItemRect(index, &item);
        CPoint at = item.CenterPoint();
        tabs->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        tabs->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }

    // Destroyed in reverse order: the sheet goes first, while the pages it points to still exist,
    // and the frame last.
    CWnd frame;
    CWnd view;
    CCountingPage general{IDD_PAGE_GENERAL};
    CCountingPage network{IDD_PAGE_NETWORK};
    CCountingPage disk{IDD_PAGE_DISK};
    CPropertySheet sheet{"Configuration"};
};

TEST_F(PropertySheetTest, ModelessChildSheetMakesOnlyTheFirstPage)
{
    general.m_text = "first";
    sheet.AddPage(&general);
    sheet.AddPage(&network);
    sheet.AddPage(&disk);
    EXPECT_EQ(sheet.GetPageCount(), 3);
    EXPECT_EQ(sheet.GetActivePage(), &general) << "before creation: the page it opens on";
    ASSERT_TRUE(CreateChildSheet(sheet));

    EXPECT_EQ(::GetParent(sheet.m_hWnd), view.m_hWnd);
    DWORD style = sheet.GetStyle();
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_FALSE(sheet.IsWindowVisible()) << "not shown until the view shows it";

    EXPECT_TRUE(general.m_hWnd) << "creating the sheet creates its first page";
    EXPECT_EQ(::GetParent(general.m_hWnd), sheet.m_hWnd);
    EXPECT_EQ(general.creates, 1) << "the page's object has its window from the start";
    EXPECT_EQ(general.inits, 1);
    EXPECT_EQ(general.activations, 1);
    EXPECT_EQ(EditText(general), "first") << "the first exchange filled the control";
    EXPECT_FALSE(network.m_hWnd);
    EXPECT_FALSE(disk.m_hWnd);
    EXPECT_EQ(network.inits, 0);

    CTabCtrl* tabs = sheet.GetTabControl();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->GetItemCount(), 3);
    EXPECT_EQ(TabText(tabs, 0), "General") << "tab text from the template's caption";
    EXPECT_EQ(TabText(tabs, 2), "Disk");
    EXPECT_EQ(sheet.GetActivePage(), &general);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    for (int id : {IDOK, IDCANCEL, kApplyNow}) {
        HWND button = ::GetDlgItem(sheet.m_hWnd, id);
        if (button) {
            EXPECT_FALSE(::IsWindowVisible(button)) << "a modeless sheet hides button " << id;
        }
    }
}

TEST_F(PropertySheetTest, PagesChangeAndAreMadeOnFirstActivation)
{
    ASSERT_TRUE(MakeSheet());
    // IsWindowVisible also looks at the ancestors, so the page checks below need the sheet shown.
    sheet.ShowWindow(SW_SHOW);

    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(general.deactivations, 1);
    ASSERT_TRUE(network.m_hWnd);
    EXPECT_EQ(network.creates, 1);
    EXPECT_EQ(network.inits, 1);
    EXPECT_EQ(network.activations, 1);
    EXPECT_EQ(sheet.GetActivePage(), &network);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(network.IsWindowVisible());
    EXPECT_FALSE(general.IsWindowVisible());
    EXPECT_FALSE(disk.m_hWnd);

    // Back to a page made before: no second initialisation, and its
    // controls show the members as they stand now.
    general.m_text = "changed meanwhile";
    ASSERT_TRUE(sheet.SetActivePage(&general));
    EXPECT_EQ(general.inits, 1);
    EXPECT_EQ(general.activations, 2);
    EXPECT_EQ(EditText(general), "changed meanwhile");
    EXPECT_EQ(network.deactivations, 1);

    // Leaving takes the controls' values into the members.
    general.SetDlgItemText(IDC_PAGE_TEXT, "typed");
    ASSERT_TRUE(sheet.SetActivePage(2));
    EXPECT_EQ(general.m_text, "typed");
    EXPECT_TRUE(disk.m_hWnd);
    EXPECT_EQ(sheet.GetActivePage(), &disk);
}

TEST_F(PropertySheetTest, SheetLivesInAFrameView)
{
    auto* main = new CFrameWnd;  // deletes itself with its window
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CSettingsView);
    ASSERT_TRUE(main->Create(nullptr, "Tessaly", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(60, 60, 700, 560), nullptr,
                             nullptr, 0, &context));
    // The frame's default client creation makes the context's view under this id, so that is where
    // to find it.
    CWnd* settingsView = main->GetDlgItem(AFX_IDW_PANE_FIRST);
    ASSERT_TRUE(settingsView && settingsView->IsKindOf(RUNTIME_CLASS(CSettingsView)));
    sheet.AddPage(&general);
    sheet.AddPage(&network);
    ASSERT_TRUE(sheet.Create(settingsView, WS_CHILD | DS_MODALFRAME | WS_TABSTOP, 0));
    EXPECT_EQ(::GetParent(sheet.m_hWnd), settingsView->m_hWnd);

    // Shown over the view's whole client area, as the view shows it.
    CRect client;
    settingsView->GetClientRect(&client);
    sheet.MoveWindow(0, 0, client.Width(), client.Height());
    sheet.GetTabControl()->MoveWindow(0, 0, client.Width(), client.Height());
    sheet.ShowWindow(SW_SHOW);
    ClickTab(1);
    ASSERT_TRUE(PumpUntil([&] { return sheet.GetActivePage() == &network; }));
    EXPECT_TRUE(network.IsWindowVisible());
    EXPECT_EQ(::GetAncestor(network.m_hWnd, GA_ROOT), main->m_hWnd);

    // Kept because the sheet's own handle is cleared when its window is destroyed.
    HWND sheetWnd = sheet.m_hWnd;
    main->DestroyWindow();
    EXPECT_FALSE(::IsWindow(sheetWnd)) << "the sheet goes with its view";
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(network.m_hWnd, nullptr);
}

TEST_F(PropertySheetTest, KillActiveFalseKeepsThePage)
{
    ASSERT_TRUE(MakeSheet(2));
    general.refuseToLeave = true;

    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(general.deactivations, 1);
    EXPECT_EQ(sheet.GetActivePage(), &general);
    EXPECT_FALSE(network.m_hWnd) << "a refused change makes no page";
    EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 0);

    general.refuseToLeave = false;
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActivePage(), &network);
}

TEST_F(PropertySheetTest, TabClickChangesPageAndRefusalKeepsIt)
{
    ASSERT_TRUE(MakeSheet());
    sheet.ShowWindow(SW_SHOW);
    ClickTab(2);
    ASSERT_TRUE(PumpUntil([&] { return sheet.GetActivePage() == &disk; }));
    EXPECT_EQ(disk.inits, 1);
    EXPECT_EQ(general.deactivations, 1);
    EXPECT_FALSE(network.m_hWnd);

    disk.refuseToLeave = true;
    ClickTab(1);
    // A refusal leaves the active page as it was, so the wait is for the counter, which goes from
    // 0 to 1 when the click is handled.
    ASSERT_TRUE(PumpUntil([&] { return disk.deactivations == 1; }));
    EXPECT_EQ(sheet.GetActivePage(), &disk);
    EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 2);
    EXPECT_FALSE(network.m_hWnd);
}

TEST_F(PropertySheetTest, SetModifiedEnablesApply)
{
    ASSERT_TRUE(MakeSheet(2));
    HWND apply = ::GetDlgItem(sheet.m_hWnd, kApplyNow);
    ASSERT_TRUE(apply);
    EXPECT_FALSE(::IsWindowEnabled(apply));

    general.SetModified(TRUE);
    EXPECT_TRUE(::IsWindowEnabled(apply));
    general.SetModified(FALSE);
    EXPECT_FALSE(::IsWindowEnabled(apply)) << "no page holds changes any more";

    // The sheet's Apply asks every page that exists.
    general.SetModified(TRUE);
    // Sent, not posted, so the pages have answered on return; network has no window yet and is
    // passed over.
    sheet.SendMessage(PSM_APPLY);
    EXPECT_EQ(general.applies, 1);
    EXPECT_EQ(network.applies, 0) << "a page never shown has nothing to apply";
}

TEST_F(PropertySheetTest, StackedTabsTakeSeveralRows)
{
    auto rowsFor = [&](BOOL stacked) {
        std::vector<std::unique_ptr<CCountingPage>> pages;
        // Declared after the pages so that it is destroyed before them, also on the early return.
        CPropertySheet nine("Configuration");
        for (UINT i = 0; i < 9; ++i) {
            // All nine share one template, so the text must come from the strings: index 4 uses
            // IDS_TAB_FIRST + 4 = 2104.
            pages.push_back(std::make_unique<CCountingPage>(IDD_PAGE_NETWORK, IDS_TAB_FIRST + i));
            nine.AddPage(pages.back().get());
        }
        // Has to come before creation, as it decides the style the tab control is made with.
        nine.EnableStackedTabs(stacked);
        if (!CreateChildSheet(nine))
            return -1;
        CTabCtrl* tabs = nine.GetTabControl();
        EXPECT_EQ(TabText(tabs, 4), "System Settings") << "a caption string names the tab";
        int rows = tabs->GetRowCount();
        nine.DestroyWindow();
        return rows;
    };
    // The exact count depends on how wide the tabs are, so only a lower bound is asked; a failed
    // creation gives -1 and fails both lines.
    EXPECT_GE(rowsFor(TRUE), 2);
    EXPECT_EQ(rowsFor(FALSE), 1);
}

TEST_F(PropertySheetTest, PagesDeletedBeforeTheSheet)
{
    auto* first = new CCountingPage(IDD_PAGE_GENERAL);
    auto* second = new CCountingPage(IDD_PAGE_NETWORK);
    auto* settings = new CPropertySheet("Configuration");
    settings->AddPage(first);
    settings->AddPage(second);
    ASSERT_TRUE(CreateChildSheet(*settings));
    ASSERT_TRUE(settings->SetActivePage(1));
    HWND firstWnd = first->m_hWnd;
    HWND sheetWnd = settings->m_hWnd;
    // Neither page is taken out of the sheet first: one is hidden, the other active, and the
    // sheet's window has to outlive both and still close.
    delete first;
    delete second;
    EXPECT_FALSE(::IsWindow(firstWnd)) << "a page takes its window along";
    EXPECT_TRUE(::IsWindow(sheetWnd));
    delete settings;
    EXPECT_FALSE(::IsWindow(sheetWnd));
    // The thread goes on making windows that nothing claims.
    CWnd after;
    ASSERT_TRUE(after.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &view, 2));
    // Looks up attached objects only and makes no temporary wrapper, so it shows that the new
    // window went to its own object.
    EXPECT_EQ(CWnd::FromHandlePermanent(after.m_hWnd), &after);
}

TEST_F(PropertySheetTest, SheetTabControlCanBeSubclassed)
{
    ASSERT_TRUE(MakeSheet(2));
    sheet.ShowWindow(SW_SHOW);
    CCountingTabs tabs;
    ASSERT_TRUE(tabs.SubclassWindow(sheet.GetTabControl()->m_hWnd));
    EXPECT_EQ(sheet.GetTabControl(), &tabs);

    CRect item;
    tabs.GetItemRect(1, &item);
    tabs.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y));
    tabs.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y));
    ASSERT_TRUE(PumpUntil([&] { return sheet.GetActivePage() == &network; }));
    EXPECT_EQ(tabs.selectionChanges, 1);
    // The tab window lives on until TearDown while tabs ends with this scope, so the two must part
    // here.
    tabs.UnsubclassWindow();
}

}  // namespace
