/*
 * Runs real dialogs, modal and modeless, and checks data exchange, validation, message boxes and
 * idle processing. A modal loop blocks the test, so the work inside it is driven by messages:
 * CSettingsDlg runs one queued step per WM_NEXT_STEP, and BoxWatcher, called from a timer, closes
 * message boxes and posts that message again. Steps record what they see in local variables, which
 * the test checks once DoModal has returned. BoxWatcher's static members are shared between tests,
 * so a test that uses them sets them before starting the timer. The last part counts temporary
 * window wrappers and idle updates during a modal loop.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/framework/dialog/DialogTestResource.h"
#include "tests/framework/window/TestWindows.h"

#include <atomic>
#include <functional>
#include <vector>

namespace {

constexpr UINT WM_NEXT_STEP = WM_APP + 20;

// An edit that counts the times it gets the focus and the Enter keys that
// reach it. Other test programs on the same display may take the
// activation at any moment, so the tests look at what the control was
// told, not at who has the focus afterwards.
class CWatchedEdit : public CEdit {
public:
    int focusGained = 0;
    int returnKeys = 0;

protected:
    afx_msg void OnSetFocus(CWnd* pOldWnd)
    {
        ++focusGained;
        CEdit::OnSetFocus(pOldWnd);
    }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        if (nChar == VK_RETURN)
            ++returnKeys;
        CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWatchedEdit, CEdit)
    ON_WM_SETFOCUS()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// The settings dialog of the test template, driven step by step: each step
// runs from a posted message, as user input would arrive.
class CSettingsDlg : public CDialog {
public:
    explicit CSettingsDlg(CWnd* parent = nullptr) : CDialog(IDD_SETTINGS, parent) {}

    CString m_name;
    UINT m_port = 0;
    int m_enabled = 0;
    // -1 in m_mode and m_radio means that nothing is selected.
    int m_mode = -1;
    int m_radio = -1;
    CWatchedEdit m_nameCtrl;
    CWatchedEdit m_portCtrl;

    // Run in order, one per WM_NEXT_STEP, with nextStep as the index of the one to run next. Fill
    // it before the dialog opens, since OnInitDialog posts the first message only if there are
    // steps.
    std::vector<std::function<void(CSettingsDlg&)>> steps;
    size_t nextStep = 0;
    int initCalls = 0;

    void RunStepsFromNextMessage() { PostMessage(WM_NEXT_STEP); }

protected:
    // Runs in both directions: members to controls when the dialog opens, controls to members on
    // OK. The controls are attached first. A DDV check has to follow the DDX of its own value
    // directly, because a refusal puts the focus on the control exchanged last.
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_NAME, m_nameCtrl);
        DDX_Control(pDX, IDC_PORT, m_portCtrl);
        DDX_Text(pDX, IDC_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 8);
        DDX_Text(pDX, IDC_PORT, m_port);
        DDV_MinMaxUInt(pDX, m_port, 1, 65535);
        DDX_Check(pDX, IDC_ENABLED, m_enabled);
        DDX_CBIndex(pDX, IDC_MODE, m_mode);
        DDX_Radio(pDX, IDC_RADIO_A, m_radio);
    }
    // The base call fills the controls, so the first step, which is posted, finds the values shown
    // and runs inside the dialog's message loop.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ++initCalls;
        if (!steps.empty())
            RunStepsFromNextMessage();
        return TRUE;
    }
    afx_msg LRESULT OnNextStep(WPARAM, LPARAM)
    {
        // The index moves on before the step runs; a message that comes when the steps are used up
        // is ignored.
        if (nextStep < steps.size())
            steps[nextStep++](*this);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSettingsDlg, CDialog)
    ON_MESSAGE(WM_NEXT_STEP, OnNextStep)
END_MESSAGE_MAP()

CString ItemText(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

// Posts the click instead of sending it, so the calling step finishes before the button acts.
// Clicks posted one after the other are handled in that order.
void ClickButton(CWnd& dialog, int id)
{
    ::PostMessageA(::GetDlgItem(dialog.m_hWnd, id), BM_CLICK, 0, 0);
}

TEST(Dialog, ModalDialogExchangesDataBothWays)
{
    CSettingsDlg dlg;
    dlg.m_name = "cam";
    dlg.m_port = 8000;
    dlg.m_enabled = 1;
    dlg.m_mode = 2;
    dlg.m_radio = 1;
    CString shownName, shownPort, shownMode;
    int shownModes = 0;
    BOOL shownRadioB = FALSE, shownEnabled = FALSE, nameSubclassed = FALSE;
    // Reads the controls here because their windows are gone once DoModal returns.
    dlg.steps.push_back([&](CSettingsDlg& d) {
        shownName = ItemText(d, IDC_NAME);
        shownPort = ItemText(d, IDC_PORT);
        shownEnabled = d.IsDlgButtonChecked(IDC_ENABLED) == BST_CHECKED;
        shownRadioB = d.IsDlgButtonChecked(IDC_RADIO_B) == BST_CHECKED;
        shownModes = static_cast<int>(d.SendDlgItemMessage(IDC_MODE, CB_GETCOUNT));
        shownMode = ItemText(d, IDC_MODE);
        // FromHandlePermanent finds only objects attached to a window, so a match shows that
        // DDX_Control tied the edit to the member.
        nameSubclassed = CWnd::FromHandlePermanent(::GetDlgItem(d.m_hWnd, IDC_NAME)) == &d.m_nameCtrl;
        // What the operator changes:
        d.SetDlgItemText(IDC_NAME, "door");
        d.SetDlgItemText(IDC_PORT, " 9001 ");
        d.CheckDlgButton(IDC_ENABLED, BST_UNCHECKED);
        d.SendDlgItemMessage(IDC_MODE, CB_SETCURSEL, 0);
        // The radio click is handled before the OK click, so the saving exchange sees C selected,
        // index 2.
        ClickButton(d, IDC_RADIO_C);
        ClickButton(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the dialog is gone after DoModal";
    EXPECT_EQ(dlg.initCalls, 1);
    // Members to controls
    EXPECT_EQ(shownName, "cam");
    EXPECT_EQ(shownPort, "8000");
    EXPECT_TRUE(shownEnabled);
    EXPECT_TRUE(shownRadioB);
    EXPECT_EQ(shownModes, 3) << "items from the template's initialisation data";
    EXPECT_EQ(shownMode, "Off");
    EXPECT_TRUE(nameSubclassed);
    // Controls to members
    EXPECT_EQ(dlg.m_name, "door");
    EXPECT_EQ(dlg.m_port, 9001u);
    EXPECT_EQ(dlg.m_enabled, 0);
    EXPECT_EQ(dlg.m_mode, 0);
    EXPECT_EQ(dlg.m_radio, 2);
}

// Cancel ends the dialog without the saving exchange, so the edited name does not reach the
// member.
TEST(Dialog, CancelLeavesMembersAlone)
{
    CSettingsDlg dlg;
    dlg.m_name = "keep";
    dlg.m_port = 1;
    dlg.steps.push_back([](CSettingsDlg& d) {
        d.SetDlgItemText(IDC_NAME, "changed");
        ClickButton(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_name, "keep");
}

// Closes the message box that a refused value brings up, noting its text,
// and lets the dialog's next step run.
struct BoxWatcher {
    // Handle of the dialog whose boxes are watched. With null, a visible box of this process is
    // accepted whatever its owner, and no next step is posted.
    static HWND dialog;
    static std::vector<CString> texts;
    // A timer callback gets no pointer to a test's data, hence the static members. It handles at
    // most one box per tick.
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND box = nullptr;
        // Continues the search after the box looked at last. #32770 is the system's window class
        // for dialogs and message boxes, so the settings dialog matches too and is skipped by its
        // handle.
        while ((box = ::FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr) {
            // Other test programs share the display: only this program's boxes.
            DWORD process = 0;
            ::GetWindowThreadProcessId(box, &process);
            if (process != ::GetCurrentProcessId() || box == dialog || !::IsWindowVisible(box) ||
                (dialog && ::GetWindow(box, GW_OWNER) != dialog))
                continue;
            CString text;
            for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
                char buffer[256] = {};
                ::GetWindowTextA(child, buffer, sizeof(buffer));
                text += buffer;
                text += "|";
            }
            texts.push_back(text);
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            // Posted after the command that closes the box, so the box ends before the dialog
            // takes its next step.
            if (dialog)
                ::PostMessageA(dialog, WM_NEXT_STEP, 0, 0);
            return;
        }
    }
};
HWND BoxWatcher::dialog = nullptr;
std::vector<CString> BoxWatcher::texts;

TEST(Dialog, RefusedValueShowsBoxAndKeepsDialogOpen)
{
    BoxWatcher::texts.clear();
    CSettingsDlg dlg;
    dlg.m_name = "cam";
    dlg.m_port = 80;
    UINT_PTR timer = 0;
    BOOL focusOnPort = FALSE, selectedAll = FALSE;
    BOOL stillOpen = FALSE;
    dlg.steps.push_back([&](CSettingsDlg& d) {
        BoxWatcher::dialog = d.m_hWnd;
        // A timer without a window calls back from whichever message loop the thread is running,
        // the message box's own loop included. That lets it close a box that is blocking the
        // dialog.
        timer = ::SetTimer(nullptr, 0, 20, &BoxWatcher::OnTimer);
        d.SetDlgItemText(IDC_PORT, "70000");
        // Cleared so that a later count above 0 comes from the refusal and not from the dialog's
        // opening.
        d.m_portCtrl.focusGained = 0;
        ClickButton(d, IDOK);
    });
    dlg.steps.push_back([&](CSettingsDlg& d) {
        // After the box: the dialog is still up, the port edit has the
        // focus with its text selected.
        stillOpen = d.IsWindowVisible();
        HWND port = ::GetDlgItem(d.m_hWnd, IDC_PORT);
        focusOnPort = d.m_portCtrl.focusGained > 0;
        DWORD start = 0, end = 0;
        ::SendMessageA(port, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // "70000" has five characters, so a selection from 0 to 5 is the whole text.
        selectedAll = start == 0 && end == 5;
        // Now the port is valid and the name, with 13 characters against a limit of 8, causes the
        // second refusal.
        d.SetDlgItemText(IDC_NAME, "much too long");
        d.SetDlgItemText(IDC_PORT, "443");
        ClickButton(d, IDOK);
    });
    dlg.steps.push_back([&](CSettingsDlg& d) {
        d.SetDlgItemText(IDC_NAME, "short");
        ClickButton(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focusOnPort);
    EXPECT_TRUE(selectedAll);
    ASSERT_EQ(BoxWatcher::texts.size(), 2u);
    EXPECT_GE(BoxWatcher::texts[0].Find("65535"), 0) << BoxWatcher::texts[0].GetString();
    EXPECT_GE(BoxWatcher::texts[1].Find("8 characters"), 0) << BoxWatcher::texts[1].GetString();
    EXPECT_EQ(dlg.m_port, 443u);
    EXPECT_EQ(dlg.m_name, "short");
}

TEST(Dialog, NonNumericTextIsRefused)
{
    BoxWatcher::texts.clear();
    CSettingsDlg dlg;
    dlg.m_port = 80;
    UINT_PTR timer = 0;
    dlg.steps.push_back([&](CSettingsDlg& d) {
        BoxWatcher::dialog = d.m_hWnd;
        timer = ::SetTimer(nullptr, 0, 20, &BoxWatcher::OnTimer);
        // The digits at the front must not be taken as 12: the whole text is refused and the
        // member stays 80.
        d.SetDlgItemText(IDC_PORT, "12ab");
        ClickButton(d, IDOK);
    });
    dlg.steps.push_back([](CSettingsDlg& d) { ClickButton(d, IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(BoxWatcher::texts.size(), 1u);
    EXPECT_EQ(dlg.m_port, 80u);
}

TEST(Dialog, ModelessDialogRunsInTheThreadLoop)
{
    CWinThread thread;
    CWnd frame;
    ASSERT_TRUE(CreateTestFrame(frame));
    CSettingsDlg dlg(&frame);
    dlg.m_name = "front";
    dlg.m_port = 21;
    ASSERT_TRUE(dlg.Create(IDD_SETTINGS, &frame));
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(ItemText(dlg, IDC_NAME), "front");
    EXPECT_EQ(ItemText(dlg, IDC_PORT), "21");
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_MODE, CB_GETCOUNT), 3);

    // Enter in an edit presses the default button: the dialog's keys work
    // in the ordinary loop, and the edit never sees the key.
    dlg.SetDlgItemText(IDC_PORT, "2121");
    // Posted so that the key passes through the message loop, where dialog keys are handled; sent
    // directly, it would reach the edit.
    dlg.m_nameCtrl.PostMessage(WM_KEYDOWN, VK_RETURN, 1);
    // OK on a modeless dialog saves and hides it but leaves the window alive, hence the visibility
    // test and the DestroyWindow below.
    EXPECT_TRUE(PumpUntil([&] { return !dlg.IsWindowVisible(); }, 10000, &thread));
    EXPECT_EQ(dlg.m_port, 2121u);
    EXPECT_EQ(dlg.m_nameCtrl.returnKeys, 0);
    dlg.DestroyWindow();
    frame.DestroyWindow();
}

TEST(Dialog, MissingTemplateFailsCleanly)
{
    CDialog dlg(4242);
    // -1 tells a dialog that could not be opened from one that a button closed.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(4242));
}

TEST(Dialog, MessageBoxTextComesFromTheStringTable)
{
    BoxWatcher::texts.clear();
    BoxWatcher::dialog = nullptr;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &BoxWatcher::OnTimer);
    EXPECT_EQ(AfxMessageBox(IDS_DIALOG_PROBE, MB_OK), IDOK);
    ::KillTimer(nullptr, timer);
    ASSERT_EQ(BoxWatcher::texts.size(), 1u);
    EXPECT_GE(BoxWatcher::texts[0].Find("dialog resources loaded"), 0) << BoxWatcher::texts[0].GetString();
}

// Range checks look only at what the operator entered (saving), refuse a
// value outside their bounds with a message that names the bounds, the
// largest unsigned ones included, and leave every value inside alone.
struct RangeCase {
    const char* name;
    void (*check)(CDataExchange* pDX);
    const char* refusal;  // part of the message; nullptr: accepted
};

TEST(Dialog, RangeChecksRefuseOnlyValuesOutsideTheirBounds)
{
    // Signed arithmetic would go wrong in the double word rows: 0xFFFFFFFF would read as -1, and
    // 4000000000 and 3000000000 are both above the signed maximum of 2147483647. Values equal to a
    // bound, such as -5 in -5 to 5, are accepted.
    const RangeCase cases[] = {
        {"unsigned at the top", [](CDataExchange* pDX) { DDV_MinMaxUInt(pDX, 65535u, 1u, 65535u); }, nullptr},
        {"unsigned above", [](CDataExchange* pDX) { DDV_MinMaxUInt(pDX, 65536u, 1u, 65535u); }, "from 1 to 65535"},
        {"unsigned below", [](CDataExchange* pDX) { DDV_MinMaxUInt(pDX, 0u, 1u, 65535u); }, "from 1 to 65535"},
        {"double word, whole range", [](CDataExchange* pDX) { DDV_MinMaxDWord(pDX, 0xFFFFFFFFu, 0u, 0xFFFFFFFFu); },
         nullptr},
        {"double word above", [](CDataExchange* pDX) { DDV_MinMaxDWord(pDX, 4000000000u, 0u, 3000000000u); },
         "from 0 to 3000000000"},
        {"double word below", [](CDataExchange* pDX) { DDV_MinMaxDWord(pDX, 9u, 10u, 20u); }, "from 10 to 20"},
        {"signed below", [](CDataExchange* pDX) { DDV_MinMaxInt(pDX, -6, -5, 5); }, "from -5 to 5"},
        {"signed inside", [](CDataExchange* pDX) { DDV_MinMaxInt(pDX, -5, -5, 5); }, nullptr},
    };
    CWnd frame;
    ASSERT_TRUE(CreateTestFrame(frame));
    BoxWatcher::dialog = nullptr;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &BoxWatcher::OnTimer);
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoxWatcher::texts.clear();
        // FALSE is the direction from members to controls. Even a row with a bad value must pass
        // here, as an exception would fail the test.
        CDataExchange showing(&frame, FALSE);
        c.check(&showing);  // members to controls: nothing to check
        CDataExchange taking(&frame, TRUE);
        bool refused = false;
        try {
            c.check(&taking);
        } catch (CUserException* e) {
            refused = true;
            e->Delete();
        }
        EXPECT_EQ(refused, c.refusal != nullptr);
        if (c.refusal) {
            ASSERT_EQ(BoxWatcher::texts.size(), 1u);
            EXPECT_GE(BoxWatcher::texts[0].Find(c.refusal), 0) << BoxWatcher::texts[0].GetString();
        } else {
            EXPECT_TRUE(BoxWatcher::texts.empty());
        }
    }
    ::KillTimer(nullptr, timer);
    frame.DestroyWindow();
}

// An exception tells the operator its own text; one without a text of its
// own shows the string the caller names, or a general one.
TEST(Dialog, ReportedExceptionShowsItsOwnTextOrTheCallersString)
{
    BoxWatcher::texts.clear();
    BoxWatcher::dialog = nullptr;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &BoxWatcher::OnTimer);
    // FALSE says that the object is not to be deleted on release, as it lives on the stack.
    CResourceException resource(FALSE);
    EXPECT_EQ(resource.ReportError(), IDOK);
    CMemoryException memory(FALSE);
    EXPECT_EQ(memory.ReportError(MB_OK, IDS_DIALOG_PROBE), IDOK);
    CException plain(FALSE);
    EXPECT_EQ(plain.ReportError(MB_OK, IDS_DIALOG_PROBE), IDOK);
    EXPECT_EQ(plain.ReportError(), IDOK);
    ::KillTimer(nullptr, timer);
    ASSERT_EQ(BoxWatcher::texts.size(), 4u);
    EXPECT_GE(BoxWatcher::texts[0].Find("A required resource was unavailable."), 0) << BoxWatcher::texts[0].GetString();
    EXPECT_GE(BoxWatcher::texts[1].Find("Out of memory."), 0) << BoxWatcher::texts[1].GetString();
    EXPECT_GE(BoxWatcher::texts[2].Find("dialog resources loaded"), 0) << BoxWatcher::texts[2].GetString();
    EXPECT_GE(BoxWatcher::texts[3].Find("unsupported operation"), 0) << BoxWatcher::texts[3].GetString();
}

}  // namespace

namespace {

// A modeless dialog that owns itself: Cancel destroys it and the object
// goes with its window.
class CSelfDeletingDlg : public CDialog {
public:
    // The flag has to outlive the dialog, since the destructor writes to it.
    explicit CSelfDeletingDlg(bool* deleted) : CDialog(IDD_SETTINGS), m_deleted(deleted) {}
    ~CSelfDeletingDlg() override { *m_deleted = true; }

protected:
    // The base handler would end the dialog but leave its window alive, and nothing would then
    // delete the object.
    void OnCancel() override { DestroyWindow(); }
    // This is the last call for a window being destroyed, so no member may be touched after the
    // delete. The object has to come from new.
    void PostNcDestroy() override { delete this; }

private:
    bool* m_deleted;
};

TEST(Dialog, ModelessDialogCanOwnItself)
{
    CWinThread thread;
    bool deleted = false;
    auto* dlg = new CSelfDeletingDlg(&deleted);
    ASSERT_TRUE(dlg->Create(IDD_SETTINGS));
    // Copied now because dlg dangles once the object has deleted itself.
    HWND hWnd = dlg->m_hWnd;
    ClickButton(*dlg, IDCANCEL);
    EXPECT_TRUE(PumpUntil([&] { return deleted; }, 10000, &thread));
    EXPECT_FALSE(::IsWindow(hWnd));
}

}  // namespace

namespace {

constexpr UINT WM_WRAP_FOREIGN = WM_APP + 30;
constexpr UINT WM_CHECK_WRAPPERS = WM_APP + 31;
constexpr UINT WM_RUN_DIALOG = WM_APP + 32;
// Timer that ends a dialog with IDABORT if the awaited event does not come, so a failure shows up
// as a result and not as a hang.
constexpr UINT_PTR kGiveUpTimer = 77;
constexpr int kForeignWindows = 1000;

// A modal dialog that takes wrappers for a thousand windows no object owns
// and looks, once its loop has been idle, at how many are left.
class CWrappingDlg : public CDialog {
public:
    CWrappingDlg() : CDialog(IDD_SETTINGS) {}
    int made = -1;       // wrappers the handler made
    int remaining = -1;  // of those, alive after the loop was idle

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Made through the plain API, so no CWnd is attached and FromHandle has to create a
        // temporary wrapper. As children they go with the dialog's window.
        for (int i = 0; i < kForeignWindows; ++i)
            m_foreign[i] = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, m_hWnd, nullptr, nullptr, nullptr);
        PostMessage(WM_WRAP_FOREIGN);
        // Without idle processing the check would never come.
        SetTimer(kGiveUpTimer, 10000, nullptr);
        return TRUE;
    }
    afx_msg LRESULT OnWrapForeign(WPARAM, LPARAM)
    {
        m_before = AfxTempObjectCount();
        for (HWND hWnd : m_foreign)
            CWnd::FromHandle(hWnd);
        made = AfxTempObjectCount() - m_before;
        m_wrapped = true;
        return 0;
    }
    // The dialog's idle call comes before the thread's idle step: the check
    // is posted from here and runs after that step.
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM)
    {
        // An idle call may come before the wrapping, which m_wrapped filters out. m_checkPosted
        // keeps the check to one message.
        if (m_wrapped && !m_checkPosted) {
            m_checkPosted = true;
            PostMessage(WM_CHECK_WRAPPERS);
        }
        return FALSE;
    }
    afx_msg LRESULT OnCheckWrappers(WPARAM, LPARAM)
    {
        remaining = AfxTempObjectCount() - m_before;
        EndDialog(IDOK);
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR) { EndDialog(IDABORT); }
    DECLARE_MESSAGE_MAP()

private:
    HWND m_foreign[kForeignWindows] = {};
    int m_before = 0;
    bool m_wrapped = false;
    bool m_checkPosted = false;
};

BEGIN_MESSAGE_MAP(CWrappingDlg, CDialog)
    ON_MESSAGE(WM_WRAP_FOREIGN, OnWrapForeign)
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
    ON_MESSAGE(WM_CHECK_WRAPPERS, OnCheckWrappers)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(ModalLoop, FreesTheWrappersItsDialogTookWhenIdle)
{
    CWrappingDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK) << "the loop never went idle";
    EXPECT_GE(dlg.made, kForeignWindows);
    EXPECT_EQ(dlg.remaining, 0);
}

// A window whose handler runs the dialog, as a command handler would,
// holding a wrapper it took before.
class CDialogHost : public CWnd {
public:
    HWND foreign = nullptr;
    CWrappingDlg dlg;
    INT_PTR result = 0;
    bool heldWrapperAlive = false;

protected:
    afx_msg LRESULT OnRunDialog(WPARAM, LPARAM)
    {
        // A temporary wrapper taken before the nested loop starts. The handler still uses it after
        // DoModal, so the loop's clean-up must spare it.
        CWnd* held = CWnd::FromHandle(foreign);
        result = dlg.DoModal();
        // FromHandle gives back an existing wrapper for the handle, so the same pointer means that
        // it survived. The comparison comes first, so held is read only if the lookup still
        // returns it.
        heldWrapperAlive = CWnd::FromHandle(foreign) == held && held->m_hWnd == foreign;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDialogHost, CWnd)
    ON_MESSAGE(WM_RUN_DIALOG, OnRunDialog)
END_MESSAGE_MAP()

TEST(ModalLoop, LeavesTheWrappersOfTheHandlerThatOpenedItAlone)
{
    CDialogHost host;
    ASSERT_TRUE(CreateTestFrame(host));
    host.foreign = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, host.m_hWnd, nullptr, nullptr, nullptr);
    host.SendMessage(WM_RUN_DIALOG);
    EXPECT_EQ(host.result, IDOK);
    EXPECT_EQ(host.dlg.remaining, 0);
    EXPECT_TRUE(host.heldWrapperAlive);
    host.DestroyWindow();
    // No idle loop runs here to free the wrapper that the handler took.
    AfxDeleteTempObjects();
}

constexpr UINT WM_DIALOG_SEEN_UPDATE = WM_APP + 33;
// Atomic because the dialog's thread writes them and the test's thread reads them.
std::atomic<int> g_idleUpdatesDuringDialog{0};
std::atomic<INT_PTR> g_idleDialogResult{0};

// A modal dialog that ends when told that the main window was updated.
class CWaitingDlg : public CDialog {
public:
    CWaitingDlg() : CDialog(IDD_SETTINGS) {}

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(kGiveUpTimer, 10000, nullptr);
        return TRUE;
    }
    afx_msg LRESULT OnSeenUpdate(WPARAM, LPARAM)
    {
        EndDialog(IDOK);
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR) { EndDialog(IDABORT); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWaitingDlg, CDialog)
    ON_MESSAGE(WM_DIALOG_SEEN_UPDATE, OnSeenUpdate)
    ON_WM_TIMER()
END_MESSAGE_MAP()

// The thread's main window: counts its idle updates and tells the dialog.
class CUpdatedMainWnd : public CWnd {
public:
    CWnd* dialog = nullptr;

protected:
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        // dialog is set before its window exists, so the handle is checked as well before counting
        // and posting.
        if (dialog && dialog->m_hWnd) {
            ++g_idleUpdatesDuringDialog;
            dialog->PostMessage(WM_DIALOG_SEEN_UPDATE);
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdatedMainWnd, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

class CModalThread : public CWinThread {
    DECLARE_DYNCREATE(CModalThread)
public:
    // The whole scenario runs here, and returning FALSE ends the thread without entering its
    // normal loop. The updates counted thus come from the modal loop.
    BOOL InitInstance() override
    {
        CUpdatedMainWnd main;
        if (!CreateTestFrame(main))
            return FALSE;
        // The thread's idle step addresses its updates to the main window, so this must be set
        // before DoModal.
        m_pMainWnd = &main;
        CWaitingDlg dlg;
        main.dialog = &dlg;
        g_idleDialogResult = dlg.DoModal();
        main.dialog = nullptr;
        m_pMainWnd = nullptr;
        main.DestroyWindow();
        return FALSE;
    }
};

IMPLEMENT_DYNCREATE(CModalThread, CWinThread)

TEST(ModalLoop, RunsTheThreadsIdleUpdateWhileTheDialogIsOpen)
{
    g_idleUpdatesDuringDialog = 0;
    g_idleDialogResult = 0;
    // Started suspended so that automatic deletion is switched off before the thread can end;
    // otherwise the object and its handle could vanish during the wait.
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CModalThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    // 30 seconds leave room for the dialog's own 10-second timer to report a failure first.
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 30000), WAIT_OBJECT_0);
    delete thread;
    EXPECT_EQ(g_idleDialogResult.load(), IDOK);
    EXPECT_GT(g_idleUpdatesDuringDialog.load(), 0);
}

}  // namespace
