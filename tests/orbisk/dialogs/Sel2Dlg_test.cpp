/*
 * Drives the recorder picker dialog through its real window messages and checks what it shows,
 * asks the network and hands to its owner. The fixture first writes a small site file, points the
 * registry at its folder, starts a discovery responder and creates an owner window that notes the
 * messages it gets. Modal tests run DoModal on the test's thread while an operator thread waits
 * for the window and sends steps back to that thread; the result is then read with GetSelectedCam.
 * The other tests create the dialog modeless, send to it directly and pump messages while timers
 * and answers are due.
 */
#include "framework/Framework.h"
#include "framework/data/Language.h"

#include "orbisk/ExploreMessages.h"
#include "orbisk/dialogs/Sel2Dlg.h"
#include "orbisk/tree/DVrNodeInfo.h"
#include "protocol/CfgProtocol.h"
#include "resources/orbisk/OrbiskRes.h"
#include "support/DialogAnswerer.h"
#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tests/orbisk/SiteFixtures.h"
#include "tests/orbisk/WinSiteFolder.h"
#include "tests/orbisk/tree/SiteTreeBench.h"
#include "tests/peers/DiscoveryResponder.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const DWORD kBound = 15000;  // a bound for a stuck test, never a timing check
constexpr uint32_t kVersion = 0x1000003;
constexpr uint32_t kLoopback = 0x7F000001;
const char kKey[] = "SOFTWARE\\Pelmora\\Velko Manager";
const char kTitle[] = "DVR Explorer";
// Lies in the WM_APP range, above the WM_USER + 100 to 116 span that the host notes, so a step is
// never mistaken for a notice.
constexpr UINT kRunHere = WM_APP + 77;

// Needs a process that may write under HKEY_LOCAL_MACHINE. The value's size counts the terminating
// zero, as REG_SZ data must. If the key can't be opened, the assertion leaves this helper before
// the handle is used.
void SetInstallDir(const std::string& folder)
{
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     static_cast<DWORD>(folder.size() + 1));
    ::RegCloseKey(key);
}

// Removes the value and leaves the key in place. A key that can't be opened is passed over without
// a failure, so this can also run after a SetUp that stopped early.
void ClearInstallDir()
{
    HKEY key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        ::RegDeleteValueA(key, "InstallDir");
        ::RegCloseKey(key);
    }
}

// Fills a fixed-size record field. Clearing it first leaves no stale bytes behind the text, and
// copying at most size - 1 characters keeps the last byte zero: a 16-byte field takes 15
// characters and longer text is cut. The size must be at least 1.
void Put(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// The picker with its message boxes written down, and a way for the
// operator's thread to run a step on the picker's own thread.
class CTestPicker : public CSel2Dlg {
public:
    using CSel2Dlg::CSel2Dlg;
    // Grows over the picker's whole life, so a test that wants the boxes of one step copies the
    // list right after that step.
    std::vector<std::string> boxes;
    std::vector<std::string> unicasts;  // the addresses asked one by one
    using CSel2Dlg::m_nAddTimer;
    using CSel2Dlg::m_bWaitDoxAnswer;
    using CSel2Dlg::m_strWaitDoxAddr;

    // Notes the address and then lets the base class do the real work, so watching the requests
    // doesn't change what the picker sends.
    bool ReqUniQuestMsg(const CString& address) override
    {
        unicasts.push_back(address.GetString());
        return CSel2Dlg::ReqUniQuestMsg(address);
    }

protected:
    // Answers OK at once without showing a window. A real box would hold up the picker's thread
    // until someone closed it.
    int ExploreMessageBox(UINT, const CString& text, UINT) override
    {
        boxes.push_back(text.GetString());
        return IDOK;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // lParam points to a function object owned by the sender, which stays alive because
        // SendMessage doesn't return until this handler has.
        if (message == kRunHere) {
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            return 0;
        }
        return CSel2Dlg::WindowProc(message, wParam, lParam);
    }
};

// The picker's owner. It swallows the messages of its range and notes them in order of arrival, so
// a test can tell a notice that was passed on from one that was kept back.
class CPickerHost : public CWnd {
public:
    std::vector<std::pair<UINT, WPARAM>> seen;
    std::vector<std::string> added;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER + 100 && message <= WM_USER + 116) {
            seen.emplace_back(message, wParam);
            // The name is copied while the message is being handled, so the list doesn't depend on
            // how long the record lives.
            if (message == WM_DVR_ADDED && lParam)
                added.push_back(reinterpret_cast<CItemInfo*>(lParam)->itemText.GetString());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Carries the wanted title into the window enumeration and the match back out of it.
struct tagFind {
    const char* title;
    HWND found;
};

// The process check keeps out a window with the same title in another program, and the visibility
// check makes the search wait until the dialog is really on screen. Returning FALSE ends the
// enumeration at the first match.
BOOL CALLBACK MatchOwnDialog(HWND w, LPARAM p)
{
    auto* f = reinterpret_cast<tagFind*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w) && TextOf(w) == f->title) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND FindOwnDialog(const char* title)
{
    tagFind find = {title, nullptr};
    ::EnumWindows(MatchOwnDialog, reinterpret_cast<LPARAM>(&find));
    // Still null when no window matched, which the operator takes as a reason to look again.
    return find.found;
}

// The operator: a thread of its own that waits for the picker to show and
// runs the test's steps on the picker's thread, one after the other.
class COperatorThread {
public:
    // The script is moved into its member before the thread starts in the body, so Run can't see
    // it half made.
    explicit COperatorThread(std::function<void(HWND)> script) : m_script(std::move(script))
    {
        m_thread = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    // Waits for the script, because the scripts capture the test's locals by reference. Tests
    // declare the operator after those locals, so it is destroyed first. Twice the bound is 30
    // seconds: up to 15 to find the window and the rest for the steps.
    ~COperatorThread()
    {
        ::WaitForSingleObject(m_thread, kBound * 2);
        ::CloseHandle(m_thread);
    }
    // Blocks the operator until the picker's thread has run the step, so steps stay in order and
    // the address of the parameter stays valid. Grid and dialog objects are thus touched on the
    // thread that owns their windows.
    static void Here(HWND picker, std::function<void()> step)
    {
        ::SendMessageA(picker, kRunHere, 0, reinterpret_cast<LPARAM>(&step));
    }

private:
    static DWORD WINAPI Run(LPVOID self)
    {
        auto* op = static_cast<COperatorThread*>(self);
        HWND picker = nullptr;
        const DWORD start = ::GetTickCount();
        // Looks again every 20 ms for up to 15 seconds. The unsigned difference stays right even
        // if the tick count wraps to zero meanwhile.
        while (!(picker = FindOwnDialog(kTitle)) && ::GetTickCount() - start < kBound)
            ::Sleep(20);
        // The script itself runs on this thread; what must happen on the picker's thread goes
        // through Here.
        if (picker)
            op->m_script(picker);
        return 0;
    }
    std::function<void(HWND)> m_script;
    HANDLE m_thread;
};

class Sel2Dlg : public ::testing::Test {
protected:
    // The site file and the registry value must be in place before a picker is created. The
    // assertions stop the setup at the first failure, and the test body is then not run.
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        // Record 1 is the folder Hall, record 2 is Gate inside it and record 3 is Yard beside it
        // at 127.0.0.3. Tests look these names up in the tree and expect these addresses to be
        // asked.
        std::vector<FixtureRecord> records = {FixtureRecord(1, 0, "Hall", true),
                                              TestRecorderRecord(2, 1, "Gate", 0x01, kLoopback, "SN0001"),
                                              TestRecorderRecord(3, 0, "Yard", 0x03, 0x7F000003, "SN0003")};
        WinWriteBytes(folder.Path("zdvr.info"), SiteFileBytes(kVersion, records));
        SetInstallDir(folder.path());
        ASSERT_TRUE(responder.Start());
        // Created without WS_VISIBLE and with a title other than the picker's, so the operator's
        // search can't take it for the dialog.
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "picker host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100),
                                  nullptr, 0));
    }
    // Runs even when SetUp failed. The tests' pickers are locals and already gone, so no dialog
    // still needs its owner window here.
    void TearDown() override
    {
        responder.Stop();
        host.DestroyWindow();
        ClearInstallDir();
    }
    std::unique_ptr<CTestPicker> NewPicker(bool noLanRoot = true)
    {
        auto picker = std::make_unique<CTestPicker>(&host, noLanRoot);
        // Must come before Create or DoModal, since the picker starts sending as soon as it opens.
        // Its requests then go to the fixture's responder.
        picker->SetDiscoveryTarget(responder.Address().c_str(), responder.Port());
        return picker;
    }
    size_t Discoveries()
    {
        size_t n = 0;
        for (const auto& r : responder.Requests())
            n += r.size() >= 2 && (r[0] << 8 | r[1]) == REQ_DISCOVERY;
        return n;
    }

    CWinSiteFolder folder;
    CDiscoveryResponder responder;
    CPickerHost host;
};

TEST_F(Sel2Dlg, OkOnAFolderAsksForARecorderAndStaysOpen)
{
    auto picker = NewPicker();
    // Stays -1 if the script never ran, which the check tells apart from a closed dialog (0) and
    // an open one (1).
    std::atomic<int> stillOpen{-1};
    std::vector<std::string> boxesSeen;
    COperatorThread op([&](HWND w) {
        COperatorThread::Here(w, [&] {
            CMySuperGrid* grid = picker->Grid(2);
            EXPECT_TRUE(grid->IsWindowVisible());
            EXPECT_FALSE(picker->Grid(0)->IsWindowVisible());
            grid->currentNode = grid->SearchTreeItem("Hall");
            picker->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // Taken between the two OK clicks, so the comparison covers the click on the folder
            // alone.
            boxesSeen = picker->boxes;
            stillOpen = ::IsWindowVisible(picker->GetSafeHwnd()) ? 1 : 0;
            grid->currentNode = grid->SearchTreeItem("Gate");
            Put(grid->currentNode->data->logins1[0].user, 16, "play");
            grid->currentNode->data->passwordSaved[1] = 1;
            // With a recorder selected the same command ends DoModal. The login and the saved flag
            // were set just before, so the checks below show that they travel with the choice.
            picker->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    });
    EXPECT_EQ(picker->DoModal(), IDOK);
    EXPECT_EQ(stillOpen, 1);
    EXPECT_EQ(boxesSeen, (std::vector<std::string>{"Select a DVR."}));
    CItemInfo out;
    picker->GetSelectedCam(&out);
    EXPECT_EQ(std::string(out.itemText), "Gate");
    // Kind 0 is a recorder from the tree; a chosen backup file comes out as kind 2.
    EXPECT_EQ(out.handoverKind, 0u);
    EXPECT_EQ(out.passwordSaved[1], 1u) << "the picker hands the saved flags over";
    EXPECT_EQ(std::string(out.logins1[0].user), "play");
    EXPECT_EQ(std::string(out.macText), "");  // not copied; the node's own was written
    EXPECT_EQ(out.treeKind, 2u);
}

TEST_F(Sel2Dlg, AClickOnARecordersIconChoosesItAndOneOnItsLabelDoesNot)
{
    auto picker = NewPicker();
    std::atomic<int> openAfterLabel{-1};
    COperatorThread op([&](HWND w) {
        COperatorThread::Here(w, [&] {
            CMySuperGrid* grid = picker->Grid(2);
            grid->currentNode = grid->SearchTreeItem("Yard");
            // The record is empty, so the name handed over can only come from the grid's current
            // node, Yard. The messages are sent rather than posted, so a record on the stack lives
            // long enough.
            tagDVrNodeInfo record = {};
            picker->SendMessage(WM_TREE_ITEM_CLICK, reinterpret_cast<WPARAM>(&record), 0);  // on the label
            record.channelNo = 2;
            picker->SendMessage(WM_TREE_ITEM_CLICK, reinterpret_cast<WPARAM>(&record), 1);  // a channel's icon
            // One check for both earlier clicks: had either the label or the channel's icon ended
            // the dialog, it would no longer be visible.
            openAfterLabel = ::IsWindowVisible(picker->GetSafeHwnd()) ? 1 : 0;
            record.channelNo = 0;
            picker->SendMessage(WM_TREE_ITEM_CLICK, reinterpret_cast<WPARAM>(&record), 1);  // the icon
        });
    });
    EXPECT_EQ(picker->DoModal(), IDOK);
    EXPECT_EQ(openAfterLabel, 1);
    CItemInfo out;
    picker->GetSelectedCam(&out);
    EXPECT_EQ(std::string(out.itemText), "Yard");
}

TEST_F(Sel2Dlg, ABackupFileChosenInTheFileDialogIsHandedOver)
{
    const std::string path = folder.Path("X.DV4");
    WinWriteBytes(path, {1, 2, 3});
    auto picker = NewPicker();
    // The command is posted because its handler opens a modal file dialog; a sent message would
    // block this thread, which still has to fill that dialog in.
    COperatorThread op([&](HWND w) {
        ::PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_OPEN_BACKUP, BN_CLICKED), 0);
        // The system's file dialog: the name typed into its name field, Open.
        HWND files = nullptr;
        const DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < kBound) {
            files = ::GetLastActivePopup(w);
            // GetLastActivePopup gives back the window itself while it has no popup, so the
            // picker's own handle means the file dialog isn't up yet.
            if (files && files != w && ::IsWindowVisible(files))
                break;
            files = nullptr;
            ::Sleep(20);
        }
        ASSERT_NE(files, nullptr);
        ::Sleep(100);
        HWND name = ::GetDlgItem(files, 0x47C);  // the name field (a combo box)
        if (!name)
            name = ::GetDlgItem(files, 0x480);
        ASSERT_NE(name, nullptr);
        ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        ::PostMessageA(files, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(picker->DoModal(), IDOK);
    CItemInfo out;
    picker->GetSelectedCam(&out);
    EXPECT_EQ(out.handoverKind, 2u);
    EXPECT_EQ(std::string(out.backupTitle), "X");
    EXPECT_EQ(std::string(out.backupPath), path);
    // The chosen file is X.DV4: its title comes out without the extension, and the extension in
    // lower case.
    EXPECT_EQ(std::string(picker->m_strBackupExt), "dv4");
}

// The file dialog replaced by a chosen name, for the refusal.
class CChoosingPicker : public CTestPicker {
public:
    using CTestPicker::CTestPicker;
    std::string path, title, ext;

protected:
    // Returns true as for a file that was picked, so the picker goes straight on to judging the
    // extension.
    bool AskBackupFile(CString& p, CString& t, CString& e) override
    {
        p = path.c_str();
        t = title.c_str();
        e = ext.c_str();
        return true;
    }
};

TEST_F(Sel2Dlg, AFileOfAnotherKindIsRefusedAndThePickerStaysOpen)
{
    auto picker = std::make_unique<CChoosingPicker>(&host, true);
    picker->SetDiscoveryTarget(responder.Address().c_str(), responder.Port());
    picker->path = "C:\\backups\\X.avi";
    picker->title = "X";
    picker->ext = "avi";
    std::atomic<int> open{-1};
    COperatorThread op([&](HWND w) {
        COperatorThread::Here(w, [&] {
            // Sending is fine here, as neither a file dialog nor a real message box opens to block
            // the call.
            picker->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPEN_BACKUP, BN_CLICKED), 0);
            open = ::IsWindowVisible(picker->GetSafeHwnd()) ? 1 : 0;
            // The refusal leaves the dialog running, so Cancel is what lets DoModal return.
            picker->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
    });
    EXPECT_EQ(picker->DoModal(), IDCANCEL);
    EXPECT_EQ(open, 1);
    ASSERT_EQ(picker->boxes.size(), 1u);
    EXPECT_EQ(picker->boxes[0], "The version of archived file format is not compatible. ");
    EXPECT_EQ(std::string(picker->m_strBackupExt), "");
    CItemInfo out;
    // A preset value that is neither kind, so the check also holds if GetSelectedCam leaves the
    // field alone. It must just not report a backup file.
    out.handoverKind = 7;
    picker->GetSelectedCam(&out);
    EXPECT_NE(out.handoverKind, 2u);
}

// The picker's texts follow the user's UI language like every other text
// of the program: English for an English user (a session in the C locale)
// and for every language the library has no texts in.
TEST_F(Sel2Dlg, ThePickerSpeaksTheUsersLanguageAndEnglishWhereItHasNone)
{
    struct Case {
        LANGID language;  // 0: the session's own user
        const char* title;
        const char* cancel;
        const char* backup;
        const char* chooseBox;
    };
    const Case cases[] = {
        {0, "DVR Explorer", "Cancel", "Open Backup File ...", "Select a DVR."},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "DVR Explorer", "Cancel", "Open Backup File ...",
         "Select a DVR."},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "DVR Explorer", "Cancel", "Open Backup File ...", "Select a DVR."},
        {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE), "Explorador de DVR", "Cancelar",
         "A abrir ficheiro de arquivo ...", "Seleccione um DVR."},
    };
    // Puts the language back in its destructor, so a failed assertion that leaves the test early
    // doesn't carry Portuguese into the next one.
    struct UserLanguageBack {
        ~UserLanguageBack() { AfxSetUiLanguage(0); }
    } back;
    for (const Case& c : cases) {
        // Set before the picker is made, because the texts are compared as they stand right after
        // creation.
        AfxSetUiLanguage(c.language);
        auto picker = NewPicker();
        ASSERT_TRUE(picker->Create(IDD_SEL2, &host));
        EXPECT_EQ(TextOf(picker->GetSafeHwnd()), c.title) << c.language;
        EXPECT_EQ(TextOf(::GetDlgItem(picker->GetSafeHwnd(), IDCANCEL)), c.cancel) << c.language;
        EXPECT_EQ(TextOf(::GetDlgItem(picker->GetSafeHwnd(), IDC_OPEN_BACKUP)), c.backup) << c.language;
        CMySuperGrid* grid = picker->Grid(2);
        grid->currentNode = grid->SearchTreeItem("Hall");
        picker->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Each case has a new picker, so the list holds exactly the one box of this click.
        EXPECT_EQ(picker->boxes, (std::vector<std::string>{c.chooseBox})) << c.language;
        picker->DestroyWindow();
    }
}

TEST_F(Sel2Dlg, HiddenAddTakesTheIdentityOfAnAnswerOrTheAddressAfterHalfASecond)
{
    auto picker = NewPicker();
    ASSERT_TRUE(picker->Create(IDD_SEL2, &host));
    EXPECT_FALSE(picker->IsWindowVisible());
    // The test keeps ownership of both records and passes plain pointers; they stay alive until
    // the window is destroyed. The numbers and texts agree: 0x51 is 81, so 0x7F000051 is
    // 127.0.0.81.
    auto answered = std::make_unique<CItemInfo>();
    answered->itemText = "Quick";
    answered->ip = 0x7F000051;
    Put(answered->address, sizeof answered->address, "127.0.0.81");
    answered->port3 = 8000;
    auto silent = std::make_unique<CItemInfo>();
    silent->itemText = "Slow";
    silent->ip = 0x7F000052;
    Put(silent->address, sizeof silent->address, "127.0.0.82");
    silent->port3 = 8000;
    const DWORD start = ::GetTickCount();
    picker->AddDVR(answered.get());
    picker->AddDVR(silent.get());
    RES_DISCOVER_IVREL answer = MakeAnswer(0x7F000051, 0x61, 8000, "SN-QUICK");
    // Handed in directly instead of over the network. It carries the address and port 8000 of the
    // first record, so that one gets its serial while the second goes on waiting.
    picker->ResDiscoverProc(&answer);
    ASSERT_TRUE(PumpUntil([&] { return host.added.size() == 2; }, kBound));
    // The limit sits a little under 500 ms because the tick count and timers move in coarse steps.
    EXPECT_GE(::GetTickCount() - start, 450u);
    EXPECT_EQ(host.added, (std::vector<std::string>{"Quick", "Slow"}));
    CTreeItem* quick = picker->Grid(2)->SearchTreeItem("Quick");
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(std::string(quick->data->serial), "SN-QUICK");
    CTreeItem* slow = picker->Grid(2)->SearchTreeItem("Slow");
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->data->serial[0], 0);
    EXPECT_EQ(::GetCapture(), nullptr) << "the mouse is released after the wait";
    picker->DestroyWindow();
}

TEST_F(Sel2Dlg, HiddenModifySavesThePlaybackPasswordForTheLiveLoginToo)
{
    auto picker = NewPicker();
    ASSERT_TRUE(picker->Create(IDD_SEL2, &host));
    // Names the recorder to change by its address and ports, here those of Gate; the new values
    // are in the second record.
    auto old = std::make_unique<CItemInfo>();
    old->ip = kLoopback;
    Put(old->address, sizeof old->address, "127.0.0.1");
    old->port2 = 8002;
    old->port3 = 8000;
    auto edited = std::make_unique<CItemInfo>();
    edited->itemText = "Gate";
    edited->ip = kLoopback;
    Put(edited->address, sizeof edited->address, "127.0.0.1");
    edited->port1 = 8001;
    edited->port2 = 8002;
    edited->port3 = 8000;
    Put(edited->logins1[0].user, 16, "oper");
    Put(edited->logins1[0].password, 16, "pw-play");
    Put(edited->logins2[0].user, 16, "oper");
    Put(edited->logins2[0].password, 16, "pw-live");
    edited->passwordSaved[1] = 1;
    // The last argument says that the logins are not part of the edit. Of the two passwords given,
    // pw-play then ends up in both tables and pw-live is dropped.
    picker->ModifyDVR(old.get(), edited.get(), false);
    CItemInfo* gate = picker->Grid(2)->SearchTreeItem("Gate")->data;
    EXPECT_EQ(std::string(gate->logins1[0].password), "pw-play");
    EXPECT_EQ(std::string(gate->logins2[0].password), "pw-play") << "without logins only the playback table is taken";
    CString password;
    ASSERT_TRUE(gate->GetPasswd(1, "oper", password));
    EXPECT_EQ(std::string(password), "pw-play");
    // Emptied so that the second lookup can't pass on the text left by the first.
    password.Empty();
    ASSERT_TRUE(gate->GetPasswd(2, "oper", password));
    EXPECT_EQ(std::string(password), "pw-play");
    EXPECT_EQ(gate->passwordSaved[2], 1u);
    EXPECT_EQ(::GetCapture(), nullptr);
    picker->DestroyWindow();
}

TEST_F(Sel2Dlg, EveryPickerSendsItsOwnStartBroadcasts)
{
    // The second round fails if the count or the start sequence is shared between pickers instead
    // of beginning anew: 3 + 1 + 4 gives 8 each time.
    for (int round = 0; round < 2; ++round) {
        auto picker = NewPicker();
        ASSERT_TRUE(picker->Create(IDD_SEL2, &host));
        // Three at once, one by the refresh, then four on timer 400.
        ASSERT_TRUE(PumpUntil([&] { return picker->BroadcastsSent() >= 8; }, kBound)) << "round " << round;
        picker->DestroyWindow();
    }
}

TEST_F(Sel2Dlg, TheMenusLoginEndsThePickerWithTheSelectedRecorder)
{
    auto picker = NewPicker();
    COperatorThread op([&](HWND w) {
        COperatorThread::Here(w, [&] {
            CMySuperGrid* grid = picker->Grid(2);
            grid->currentNode = grid->SearchTreeItem("Yard");
            // Sent to the grid, where the popup menu's commands arrive, and not to the dialog, so
            // the way from grid to picker is tested as well.
            grid->SendMessage(WM_COMMAND, ID_POPUP_LOGIN, 0);  // "Login"
        });
    });
    EXPECT_EQ(picker->DoModal(), IDOK);
    CItemInfo out;
    picker->GetSelectedCam(&out);
    EXPECT_EQ(std::string(out.itemText), "Yard");
    EXPECT_TRUE(host.seen.empty()) << "the login is the picker's own, not the owner's";
}

TEST_F(Sel2Dlg, OnlyTheMenusNoticesArePassedOnToTheOwner)
{
    auto picker = NewPicker();
    ASSERT_TRUE(picker->Create(IDD_SEL2, &host));
    CItemInfo record;
    struct {
        UINT message;
        bool passed;
    } cases[] = {
        {WM_INSERT_DVR, true},   {WM_EDIT_ITEM, true},    {WM_DIALUP, true},
        {WM_MOVE_ITEM, false},   {WM_DELETE_ITEM, false}, {WM_RENAME_DVR, false},
        {WM_BEGIN_DRAG, false},  {WM_DROP_ITEM, false},
    };
    for (const auto& c : cases) {
        host.seen.clear();
        // 0x51 is just a mark: it has to reach the owner unchanged, along with the same message
        // number.
        picker->SendMessage(c.message, 0x51, reinterpret_cast<LPARAM>(&record));
        if (c.passed) {
            ASSERT_EQ(host.seen.size(), 1u) << c.message;
            EXPECT_EQ(host.seen[0].first, c.message);
            EXPECT_EQ(host.seen[0].second, 0x51u) << c.message;
        } else {
            EXPECT_TRUE(host.seen.empty()) << c.message;
        }
    }
    // A merged answer of a recorder of the list is not reported either.
    host.seen.clear();
    // Address, port and serial are those of Gate, so the answer is merged into the existing node.
    // The answered flag proves it was taken in, and the empty list that the owner wasn't told.
    RES_DISCOVER_IVREL answer = MakeAnswer(kLoopback, 0x01, 8000, "SN0001");
    picker->ResDiscoverProc(&answer);
    EXPECT_TRUE(picker->Grid(2)->SearchTreeItem("Gate")->data->answered);
    EXPECT_TRUE(host.seen.empty());
    // The drag icon is the picker's own icon.
    const LRESULT icon = picker->SendMessage(WM_GETICON, ICON_BIG);
    // Checked first, since two missing icons would also compare equal.
    ASSERT_NE(icon, 0);
    EXPECT_EQ(picker->SendMessage(WM_QUERYDRAGICON), icon);
    picker->DestroyWindow();
}

// A registration server's group node, as the site file gives it.
CTreeItem* AddGroup(CMySuperGrid* grid, const char* server, const char* group)
{
    // Zeroed so that the fields not set below are empty. The group serves as both the name and the
    // id.
    tagLinkedDoxListNode record = {};
    record.node.regGroup = 1;
    Put(record.node.name, sizeof record.node.name, group);
    Put(record.node.address, sizeof record.node.address, server);
    Put(record.node.groupId, sizeof record.node.groupId, group);
    return grid->InsertDoxNodeToListCtrl(grid->regServerRoot, &record);
}

TEST_F(Sel2Dlg, AServerResultGoesToTheGridOfItsModelsKind)
{
    // Asks for the full tree, because server results are filed under the registration server root,
    // which the loop below requires in each grid.
    auto picker = NewPicker(false);
    ASSERT_TRUE(picker->Create(IDD_SEL2, &host));
    for (int k = 0; k < CSel2Dlg::kKinds; ++k) {
        ASSERT_NE(picker->Grid(k)->regServerRoot, nullptr);
        // The same server and group go into every grid, so the model alone decides where a result
        // lands.
        ASSERT_NE(AddGroup(picker->Grid(k), "127.0.0.1", "G1"), nullptr) << k;
    }
    // The whole name counts, not just its start: TELVA goes to kind 2 but Telva 2 to kind 0.
    struct {
        const char* model;
        int kind;  // -1: dropped
    } cases[] = {
        {"TELVA", 2},   {"Morrix", 2}, {"Telva 2", 0},   {"H100", 0},    {"Y731-X", 1},
        {"PYM-7130", 1}, {"OVK-4", -1}, {"R7TUN-2", -1}, {"ZORQ58", -1},
    };
    int n = 0;
    for (const auto& c : cases) {
        char name[16], mac[24], address[24];
        std::snprintf(name, sizeof name, "R%d", n);
        std::snprintf(mac, sizeof mac, "00:1A:2B:00:01:%02X", n);
        std::snprintf(address, sizeof address, "127.0.0.%d", 100 + n);
        ++n;
        // The query thread's heap block, freed by the picker.
        auto* block = static_cast<NLX_NODE*>(std::malloc(sizeof(NLX_NODE)));
        *block = MakeServerResult("127.0.0.1", "G1", name, mac, address);
        Put(block->model, sizeof block->model, c.model);
        picker->unicasts.clear();
        // Reset together with the address list, so what is checked below comes from this result
        // alone.
        picker->m_bWaitDoxAnswer = 0;
        // The block belongs to the picker from here on and must not be read again; the checks use
        // the case's own strings.
        picker->SendMessage(WM_RET_NLX_MSG, reinterpret_cast<WPARAM>(block), 0);
        const std::string node = std::string(name) + "-" + mac;
        // A dropped model has kind -1, which equals no grid index, so the node must be missing
        // from all the grids.
        for (int k = 0; k < CSel2Dlg::kKinds; ++k)
            EXPECT_EQ(picker->Grid(k)->SearchTreeItem(node.c_str()) != nullptr, k == c.kind)
                << c.model << " in the grid of kind " << k;
        if (c.kind < 0) {
            EXPECT_TRUE(picker->unicasts.empty()) << c.model;
            EXPECT_EQ(picker->m_bWaitDoxAnswer, 0) << c.model;
        } else {
            // The result's recorder is asked at its own address and awaited.
            EXPECT_EQ(picker->unicasts, (std::vector<std::string>{address})) << c.model;
            EXPECT_EQ(picker->m_bWaitDoxAnswer, 1) << c.model;
            EXPECT_EQ(std::string(picker->m_strWaitDoxAddr), address) << c.model;
        }
    }
    picker->DestroyWindow();
}

TEST_F(Sel2Dlg, TheRediscoveryTimerAlsoAsksEachRecorderOfTheList)
{
    // Only a tree with all its roots asks the recorders one by one; the
    // playback program's (the user root alone) only broadcasts.
    struct {
        bool noLanRoot;
        std::vector<std::string> asked;
    } cases[] = {
        {false, {"127.0.0.1", "127.0.0.3"}},  // Gate (in Hall), Yard
        {true, {}},
    };
    for (const auto& c : cases) {
        auto picker = NewPicker(c.noLanRoot);
        ASSERT_TRUE(picker->Create(IDD_SEL2, &host));
        ASSERT_TRUE(PumpUntil([&] { return picker->BroadcastsSent() >= 8; }, kBound));  // the start's
        // With two recorders that makes 8 single requests, and none for the user root alone. The
        // four broadcasts on timer 400 add no single ones.
        EXPECT_EQ(picker->unicasts.size(), 4 * c.asked.size()) << "three at the start and one by the refresh";
        const int broadcasts = picker->BroadcastsSent();
        picker->unicasts.clear();
        // The timer message is sent by hand instead of waiting for it. No messages are pumped
        // between the count and the checks, so exactly one more broadcast is expected.
        picker->SendMessage(WM_TIMER, CSiteExplorerDlg::kRediscoverTimer, 0);
        EXPECT_EQ(picker->BroadcastsSent(), broadcasts + 1) << c.noLanRoot;
        EXPECT_EQ(picker->unicasts, c.asked) << c.noLanRoot;
        picker->DestroyWindow();
    }
}


}  // namespace
