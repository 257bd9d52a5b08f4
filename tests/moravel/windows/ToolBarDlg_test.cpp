// The tool bar on a real window under Xvfb: which buttons a play state and
// a connection allow, and the one job at a time on its own thread (stand-in
// job dialogs; the check's own dialog has its tests beside it).
#include "framework/Framework.h"

#include "moravel/media/HDDManageCtrl.h"
#include "moravel/windows/ToolBarDlg.h"
#include "resources/moravel/StillRes.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A job whose dialog is a plain modeless window of the program's memo
// template, titled after its mode.
class CStandInJob : public CHDDManageCtrl {
public:
    using CHDDManageCtrl::CHDDManageCtrl;

protected:
    // The returned dialog is on the heap and has no owner to free it here: once created it deletes
    // itself in PostNcDestroy.
    CDialog* MakeDialog() override
    {
        auto* dialog = new CStandInDialog(this);
        if (!dialog->Create(IDD_MEMO, nullptr)) {
            delete dialog;
            return nullptr;
        }
        dialog->SetWindowText(Mode() == kCheck ? "stand-in check" : "stand-in export");
        return dialog;
    }

private:
    class CStandInDialog : public CDialog {
    public:
        explicit CStandInDialog(CHDDManageCtrl* thread) : m_pThread(thread) {}

    protected:
        // Closing ends the job, as the real dialogs' close does.
        void OnCancel() override { DestroyWindow(); }
        // Tells the job first and deletes itself last. OnDialogGone is handed this pointer, so the
        // object must still be whole during that call, and no member may be touched after the
        // delete.
        void PostNcDestroy() override
        {
            m_pThread->OnDialogGone(this);
            delete this;
        }

    private:
        CHDDManageCtrl* m_pThread;
    };
};

// Replaces the questions the bar would ask of the program with fixed answers, and keeps message
// numbers and job modes in the order they came, so a test can compare whole sequences.
class CTestToolBar : public CToolBarDlg {
public:
    std::vector<UINT> messages;
    std::vector<int> started;
    tagJobSource lastSource;

    // The command goes straight to the bar with SendMessage, so its handler has finished when this
    // returns and the records can be read at once. It does not pass through the button, so a
    // disabled button would not hold it back.
    void Press(int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

protected:
    CVideoPanesDlg* Panes() override { return nullptr; }
    // Fills in the login alone. The other fields of the source stay as the caller passed them.
    bool TakeJobSource(tagJobSource& source) override
    {
        std::strcpy(source.login.user, "admin");
        std::strcpy(source.login.password, "secret");
        std::strcpy(source.login.address, "127.0.0.1");
        return true;
    }
    // The mode is noted before the job exists, so started counts requests that got as far as
    // making a job, whether or not a dialog follows.
    CHDDManageCtrl* MakeJob(const tagJobSource& source, std::shared_ptr<tagJobLink> link, int mode) override
    {
        started.push_back(mode);
        lastSource = source;
        return new CStandInJob(source, std::move(link), mode);
    }
    // Recording the number instead of opening a box keeps the test's thread from waiting for an
    // answer.
    void ShowMessage(UINT id) override { messages.push_back(id); }
};

class CBarHost : public CWnd {
public:
    BOOL Make()
    {
        LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
        if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, "tool bar host", WS_POPUP | WS_CLIPCHILDREN, 600, 40, 200,
                      40, nullptr, nullptr))
            return FALSE;
        ShowWindow(SW_SHOWNOACTIVATE);
        return TRUE;
    }
};

// The handles belong to a job on its own thread, so they are read under the job's lock. A null job
// gives a null handle, which lets a test poll before the bar has a job.
HWND DialogOf(const std::shared_ptr<tagJobLink>& job, int mode)
{
    if (!job)
        return nullptr;
    std::lock_guard<std::mutex> hold(job->lock);
    return mode == CHDDManageCtrl::kCheck ? job->checkDialog : job->archiveDialog;
}

// Unlike DialogOf this needs a job that is not null. Callers keep their own shared pointer to it.
bool Ended(const std::shared_ptr<tagJobLink>& job)
{
    std::lock_guard<std::mutex> hold(job->lock);
    return job->ended;
}

class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Make());
        ASSERT_TRUE(bar.CreatePanel(&host));
        bar.SetWindowPos(nullptr, 0, 0, 194, 34, SWP_NOZORDER | SWP_NOACTIVATE);
        bar.ShowWindow(SW_SHOWNOACTIVATE);
    }
    void TearDown() override
    {
        // The link is taken before the buttons are switched off, because the bar lets go of its
        // job at that moment and Job() then gives null. Holding it here keeps the ended flag
        // readable.
        std::shared_ptr<tagJobLink> job = bar.Job();
        bar.EnableButtons(false, false);
        // The bar and its host stay alive until the job reports its end.
        if (job)
            EXPECT_TRUE(PumpUntil([&] { return Ended(job); }));
        bar.DestroyWindow();
        host.DestroyWindow();
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(bar.m_hWnd, id)) != FALSE; }
    // Starts a job of that mode and waits for its dialog.
    HWND Start(int mode)
    {
        bar.Press(mode == CHDDManageCtrl::kCheck ? CToolBarDlg::kCheckId : CToolBarDlg::kArchiveId);
        HWND dialog = nullptr;
        // The condition stores the handle as it tests it. If the wait runs out, the dialog is null
        // and the callers' ASSERT_NE stops the test.
        EXPECT_TRUE(PumpUntil([&] { return (dialog = DialogOf(bar.Job(), mode)) != nullptr; }));
        return dialog;
    }

    CBarHost host;
    CTestToolBar bar;
};

TEST_F(ToolBarTest, ButtonsFollowThePictureAndTheConnection)
{
    const struct {
        bool pictures, jobs;
        bool save, check;
    } cases[] = {
        {false, false, false, false},  // start-up, logout
        {true, false, false, false},
        {false, true, false, true},    // connected, playing
        {true, true, true, true},      // paused or stepping
    };
    for (const auto& c : cases) {
        bar.EnableButtons(c.pictures, c.jobs);
        // The two flags are printed after a failure, so "10" means pictures without jobs.
        EXPECT_EQ(Enabled(CToolBarDlg::kSaveId), c.save) << c.pictures << c.jobs;
        EXPECT_EQ(Enabled(CToolBarDlg::kPrintId), c.save) << c.pictures << c.jobs;
        EXPECT_EQ(Enabled(CToolBarDlg::kCheckId), c.check) << c.pictures << c.jobs;
        EXPECT_EQ(Enabled(CToolBarDlg::kArchiveId), c.check) << c.pictures << c.jobs;
    }
}

TEST_F(ToolBarTest, ButtonsSitAtTheirPlacesWithTheirTipsAndImages)
{
    const struct {
        int id, x;
        const char* tip;
        UINT image;
    } cases[] = {
        {CToolBarDlg::kSaveId, 62, "Save Image", 239},
        {CToolBarDlg::kPrintId, 88, "Print Image", 242},
        {CToolBarDlg::kCheckId, 130, "Authenticity check", 245},
        {CToolBarDlg::kArchiveId, 156, "Archive", 248},
    };
    for (const auto& c : cases) {
        CRect r;
        ::GetWindowRect(::GetDlgItem(bar.m_hWnd, c.id), &r);
        bar.ScreenToClient(&r);
        // Each button is 27 wide and 26 high. The first spans 62 to 89 and the second starts at
        // 88, so neighbours in a pair share one column.
        EXPECT_EQ(r, CRect(c.x, 4, c.x + 27, 30)) << c.id;
        EXPECT_EQ(std::string(static_cast<LPCSTR>(bar.TipOf(c.id))), c.tip);
        EXPECT_EQ(bar.ShownImage(c.id), c.image);
    }
}

TEST_F(ToolBarTest, OneJobAtATimeAndTheOtherButtonIsRefused)
{
    bar.EnableButtons(false, true);
    HWND check = Start(CHDDManageCtrl::kCheck);
    ASSERT_NE(check, nullptr);
    // The login filled in by TakeJobSource has reached MakeJob.
    EXPECT_EQ(bar.lastSource.login.password[0], 's');
    bar.Press(CToolBarDlg::kArchiveId);
    // Pressing the export button during a check gives 61220 and starts nothing. The reverse case
    // below gives 61221.
    EXPECT_EQ(bar.messages, std::vector<UINT>{61220});
    EXPECT_EQ(bar.started, std::vector<int>{CHDDManageCtrl::kCheck});

    // The check's window closed: its thread ends, and an export may start.
    std::shared_ptr<tagJobLink> job = bar.Job();
    ::PostMessageA(check, WM_CLOSE, 0, 0);
    // The next press must wait for the ended flag; while the check still counts as running, an
    // export is refused.
    ASSERT_TRUE(PumpUntil([&] { return Ended(job); }));
    HWND archive = Start(CHDDManageCtrl::kExport);
    ASSERT_NE(archive, nullptr);
    bar.Press(CToolBarDlg::kCheckId);
    EXPECT_EQ(bar.messages, (std::vector<UINT>{61220, 61221}));
    EXPECT_EQ(bar.started, (std::vector<int>{CHDDManageCtrl::kCheck, CHDDManageCtrl::kExport}));
}

TEST_F(ToolBarTest, TheRunningJobsButtonBringsItsMinimisedDialogBack)
{
    bar.EnableButtons(true, true);
    HWND archive = Start(CHDDManageCtrl::kExport);
    ASSERT_NE(archive, nullptr);
    ::PostMessageA(archive, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // The minimise request is only posted, so the test waits for it to take effect before pressing
    // the button.
    ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(archive) != FALSE; }));
    bar.Press(CToolBarDlg::kArchiveId);
    EXPECT_TRUE(PumpUntil([&] { return !::IsIconic(archive) && ::IsWindowVisible(archive); }));
    EXPECT_TRUE(bar.messages.empty());
    // The second press restored the window and made no second job.
    EXPECT_EQ(bar.started.size(), 1u);
}

TEST_F(ToolBarTest, LoggingOutEndsTheJobsThreadAndItsDialog)
{
    bar.EnableButtons(true, true);
    HWND check = Start(CHDDManageCtrl::kCheck);
    ASSERT_NE(check, nullptr);
    // This copy outlives the bar's own link, which is gone right after the next call, while the
    // thread may still need time to end.
    std::shared_ptr<tagJobLink> job = bar.Job();
    bar.EnableButtons(true, false);  // the main window at logout
    EXPECT_EQ(bar.Job(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Ended(job) && !::IsWindow(check); }));
    EXPECT_FALSE(Enabled(CToolBarDlg::kCheckId));
}

TEST(JobSource, TheViewIsKeptInsideTheRecordingAndTheShownChannelsChosen)
{
    tagJobSource s;
    s.status.firstTime = 1000;
    s.status.lastTime = 5000;
    const struct {
        int32_t start, end, from, to;
    } cases[] = {{2000, 3000, 2000, 3000}, {500, 3000, 1000, 3000}, {4000, 9000, 4000, 5000}, {0, 9999, 1000, 5000}};
    // Each end is held to the recording on its own: 500 to 3000 becomes 1000 to 3000, and 0 to
    // 9999 becomes 1000 to 5000.
    for (const auto& c : cases) {
        SetJobRange(s, c.start, c.end);
        EXPECT_EQ(s.from, c.from);
        EXPECT_EQ(s.to, c.to);
    }
    const uint8_t channels[] = {2, 4, 7};
    SetJobChannels(s, 3, channels);
    // Channels count from 1 and flags from 0, so channels 2 and 4 set flags 1 and 3. Channel 7
    // lies beyond the four flags compared.
    EXPECT_EQ(std::vector<int>(s.channelFlags, s.channelFlags + 4), (std::vector<int>{0, 1, 0, 1}));
    std::memcpy(s.channelNames[1], "Gate", 4);
    s.hasNames = true;
    EXPECT_EQ(std::string(static_cast<LPCSTR>(JobChannelName(s, 2))), "Gate");
    // Channel 3 was given no name, so it falls back to its number even though hasNames is set.
    EXPECT_EQ(std::string(static_cast<LPCSTR>(JobChannelName(s, 3))), "CH3");
}

}  // namespace
