#include "framework/Framework.h"

#include "support/DialogAnswerer.h"
#include "support/Gtest.h"

#include "tessaly/shell/DialOutDlg.h"
#include "tests/peers/ScriptedRasLine.h"
#include "tests/tessaly/shell/ThreadlessDial.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

const DWORD kBound = 20000;  // a bound for a stuck test, never a timing check
const char kDialogCaption[] = "Connecting via Dial-out connection...";
const char kQuestionCaption[] = "Dial-out connection";
const char kErrorCaption[] = "Dial-out connection error";

struct tagSearch {
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchOwnWindow(HWND window, LPARAM parameter)
{
    auto* s = reinterpret_cast<tagSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && lstrcmpA(text, s->caption) == 0) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindOwnWindow(const char* caption)
{
    tagSearch search = {caption, nullptr};
    EnumWindows(MatchOwnWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(const char* caption)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindOwnWindow(caption))
            return window;
        if (GetTickCount() - start > kBound)
            return nullptr;
        Sleep(20);
    }
}

// Plays the operator on a thread of its own while the dialog runs modally
// on the test's thread: each step waits for its condition, then acts.
class COperator {
public:
    using Step = std::function<void(COperator&)>;
    explicit COperator(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~COperator() { Finish(); }
    void Finish()
    {
        if (m_thread) {
            WaitForSingleObject(m_thread, kBound * 2);
            CloseHandle(m_thread);
            m_thread = nullptr;
        }
    }
    // Answers the message box of `caption` with `button`; keeps its text.
    static Step Answer(const char* caption, int button)
    {
        return [caption, button](COperator& op) {
            HWND box = WaitForWindow(caption);
            if (!box) {
                op.Note(std::string("no box ") + caption);
                return;
            }
            char text[512] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
            op.Note(text);
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        };
    }
    // Once the line holds the call, notes the progress line and presses
    // the dialog's Cancel button.
    static Step CancelWhenHeld(CScriptedRasLine* line)
    {
        return [line](COperator& op) {
            HWND dialog = WaitForWindow(kDialogCaption);
            if (!dialog || !line->WaitHeldOrEnded(kBound)) {
                op.Note("no dial to cancel");
                return;
            }
            char text[256] = {};
            for (DWORD start = GetTickCount(); GetTickCount() - start < kBound; Sleep(20)) {
                GetDlgItemTextA(dialog, IDC_DIALOUT_STATUS, text, sizeof(text));
                if (text[0])
                    break;
            }
            op.Note(text);
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        };
    }
    // Should the dialog still be open, presses its hidden OK button (the
    // dialog then ends with IDOK, which no test expects), so that a dialog
    // that would never end fails its test instead of hanging it.
    static Step CloseIfStillOpen()
    {
        return [](COperator& op) {
            HWND dialog = FindOwnWindow(kDialogCaption);
            if (!dialog)
                return;
            op.Note("the dialog stayed open");
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        };
    }
    std::vector<std::string> Notes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_notes;
    }

private:
    static DWORD WINAPI Run(LPVOID parameter)
    {
        auto* op = static_cast<COperator*>(parameter);
        for (auto& step : op->m_steps)
            step(*op);
        return 0;
    }
    void Note(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_notes.push_back(text);
    }

    std::vector<Step> m_steps;
    HANDLE m_thread = nullptr;
    std::mutex m_lock;
    std::vector<std::string> m_notes;
};

class DialOutDlgTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CRasDial::HangUpAll();
        RasUseConfiguredLines();
        for (const char* number : m_entries)
            RasDeleteEntry(nullptr, number);
    }
    std::shared_ptr<CScriptedRasLine> Line(const char* name, const std::vector<tagScriptStep>& steps)
    {
        return std::make_shared<CScriptedRasLine>(name, steps);
    }
    // The default phone book is one file for every program of the Wine
    // prefix, and the dial-up class's tests run beside these: the numbers
    // here (555xxxx) are used by no other test program.
    const char* Entry(const char* number)
    {
        RasDeleteEntry(nullptr, number);
        m_entries.push_back(number);
        return number;
    }
    // An established line of another entry, on the named modem.
    void Connect(const char* number, const char* device)
    {
        RASENTRY entry = {};
        entry.dwSize = sizeof(entry);
        lstrcpyA(entry.szLocalPhoneNumber, number);
        lstrcpyA(entry.szDeviceType, "modem");
        lstrcpyA(entry.szDeviceName, device);
        ASSERT_EQ(RasSetEntryProperties(nullptr, Entry(number), &entry, sizeof(entry), nullptr, 0), 0u);
        RASDIALPARAMS params = {};
        params.dwSize = sizeof(params);
        lstrcpyA(params.szEntryName, number);
        HRASCONN connection = nullptr;
        ASSERT_EQ(RasDial(nullptr, nullptr, &params, 0, nullptr, &connection), 0u);
    }
    template <class Dialog = CDialOutDlg>
    INT_PTR Run(const char* number)
    {
        Dialog dialog;
        lstrcpyA(dialog.user, "dialer");
        lstrcpyA(dialog.password, "pw");
        lstrcpynA(dialog.entry, number, sizeof(dialog.entry));
        return dialog.DoModal();
    }
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> names;
        int count = 0;
        RASCONN list[kRasDialMaxConnections];
        if (CRasDial::EnumConnections(&count, list)) {
            for (int i = 0; i < count; ++i)
                names.push_back(list[i].szEntryName);
        }
        return names;
    }

    std::vector<const char*> m_entries;
};

TEST_F(DialOutDlgTest, ConnectedDialEndsWithOkAndTheLineStays)
{
    auto modem = Line("Test Modem", {{RASCS_ConnectDevice, 0, false}, {RASCS_Connected, 0, false}});
    RasSetLines({modem});
    EXPECT_EQ(Run(Entry("5551000")), IDOK);
    EXPECT_EQ(modem->Calls(), 1);
    EXPECT_EQ(modem->LastUser(), "dialer");
    EXPECT_EQ(Entries(), std::vector<std::string>{"5551000"});
    EXPECT_FALSE(modem->WasHungUp());
}

TEST_F(DialOutDlgTest, LineAlreadyUpForTheEntryGivesOkWithoutDialling)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem});
    Connect("5552000", "Test Modem");
    EXPECT_EQ(Run("5552000"), IDOK);
    EXPECT_EQ(modem->Calls(), 1);  // only the earlier dial
    EXPECT_EQ(Entries(), std::vector<std::string>{"5552000"});
}

TEST_F(DialOutDlgTest, AnotherLineIsHungUpFirstWhenTheOperatorAgrees)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    auto other = Line("Other Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem, other});
    Connect("5553999", "Other Modem");
    COperator op({COperator::Answer(kQuestionCaption, IDOK)});
    EXPECT_EQ(Run(Entry("5553000")), IDOK);
    op.Finish();
    EXPECT_EQ(op.Notes(), std::vector<std::string>{"Dial-out line is busy. Do you want to disconnect and continue?"});
    EXPECT_TRUE(other->WasHungUp());
    EXPECT_EQ(Entries(), std::vector<std::string>{"5553000"});
}

TEST_F(DialOutDlgTest, DecliningLeavesTheOtherLineUp)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    auto other = Line("Other Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem, other});
    Connect("5554999", "Other Modem");
    COperator op({COperator::Answer(kQuestionCaption, IDCANCEL)});
    EXPECT_EQ(Run(Entry("5554000")), IDCANCEL);
    op.Finish();
    EXPECT_EQ(op.Notes().size(), 1u);
    EXPECT_EQ(modem->Calls(), 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{"5554999"});
}

TEST_F(DialOutDlgTest, CancelHangsUpAndShowsCanceled)
{
    auto modem = Line("Test Modem", {{RASCS_ConnectDevice, 0, true}, {RASCS_Connected, 0, false}});
    RasSetLines({modem});
    COperator op({COperator::CancelWhenHeld(modem.get()), COperator::Answer(kErrorCaption, IDOK)});
    EXPECT_EQ(Run(Entry("5555000")), IDCANCEL);
    op.Finish();
    EXPECT_EQ(op.Notes(), (std::vector<std::string>{"Dialing 5555000 ...", "Dial-out connection canceled."}));
    EXPECT_TRUE(modem->WasHungUp());
    EXPECT_TRUE(Entries().empty());
}

TEST_F(DialOutDlgTest, FailuresShowTheirTextAndEndWithCancel)
{
    const struct {
        const char* name;
        std::vector<tagScriptStep> steps;
        const char* device;
        const char* text;
    } cases[] = {
        {"busy", {{RASCS_ConnectDevice, 0, false}, {RASCS_ConnectDevice, ERROR_LINE_BUSY, false}}, "modem",
         "Dial-out line is busy."},
        {"no answer", {{RASCS_ConnectDevice, ERROR_NO_ANSWER, false}}, "modem", "Connection closed."},
        {"refused", {{RASCS_AuthNotify, ERROR_AUTHENTICATION_FAILURE, false}}, "modem", "Authentication failed."},
        {"no modem", {}, "isdn", "No modem is detected."},
    };
    const char* number = Entry("5556000");
    for (const auto& c : cases) {
        auto line = std::make_shared<CScriptedRasLine>("Test Modem", c.steps, c.device);
        RasSetLines({line});
        COperator op({COperator::Answer(kErrorCaption, IDOK)});
        EXPECT_EQ(Run(number), IDCANCEL) << c.name;
        op.Finish();
        EXPECT_EQ(op.Notes(), std::vector<std::string>{c.text}) << c.name;
        EXPECT_TRUE(Entries().empty()) << c.name;
    }
}

// The state texts are looked up by number in the program's strings: a
// language library or another program's numbers change them.
TEST_F(DialOutDlgTest, StateTextsComeFromTheProgramsStringTable)
{
    auto modem = Line("Test Modem", {{RASCS_ConnectDevice, 0, true}});
    RasSetLines({modem});
    tagRasDialTexts texts = kConfigDialTexts;
    texts.dialing = IDS_DIALOUT_CAPTION;  // "Dial-out connection", a text of this program
    CRasDial::SetTexts(texts);
    CRasDial dial(nullptr);
    lstrcpyA(dial.entry, "5557000");
    RASDIALPARAMS params = {};
    params.dwSize = sizeof(params);
    lstrcpyA(params.szPhoneNumber, "5557000");
    ASSERT_EQ(RasDial(nullptr, nullptr, &params, 1, reinterpret_cast<LPVOID>(&CRasDial::Notifier),
                      &dial.connection),
              0u);
    ASSERT_TRUE(modem->WaitHeldOrEnded(kBound));
    EXPECT_TRUE(dial.CheckStatus());
    CRasDial::SetTexts(kConfigDialTexts);
    EXPECT_STREQ(dial.statusText, "Dial-out connection 5557000 ...");
    EXPECT_TRUE(CRasDial::HangUp(dial.connection));
}

// A dialog whose dial cannot start its thread.
class CThreadlessDialOutDlg : public CDialOutDlg {
protected:
    BOOL OnInitDialog() override
    {
        delete dial;
        dial = new CThreadlessDial(this);
        return CDialOutDlg::OnInitDialog();
    }
};

// A dial that cannot start is reported, and the dialog ends with IDCANCEL
// by itself: no event would ever end it, and its Cancel only asks the dial.
TEST_F(DialOutDlgTest, ADialThatCannotStartIsReportedAndEndsTheDialog)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem});
    COperator op({COperator::Answer(kErrorCaption, IDOK), COperator::CloseIfStillOpen()});
    EXPECT_EQ(Run<CThreadlessDialOutDlg>(Entry("5558000")), IDCANCEL);
    op.Finish();
    const std::vector<std::string> notes = op.Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_FALSE(notes[0].empty());
    EXPECT_NE(notes[0].rfind("no box", 0), 0u) << notes[0];
    EXPECT_EQ(modem->Calls(), 0);
    EXPECT_TRUE(Entries().empty());
}

// The line of the entry may be any of the listed connections, not only the
// first.
TEST_F(DialOutDlgTest, TheEntrysLineIsFoundAmongAllConnections)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    auto other = Line("Other Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem, other});
    Connect("5559990", "Other Modem");
    Connect("5559000", "Test Modem");
    ASSERT_EQ(Entries().size(), 2u);
    // Should the dialog ask about a busy line, the answer keeps it.
    int asked = 0;
    CDialogAnswerer answerer([&](HWND w) {
        if (TextOf(w) != kQuestionCaption)
            return false;
        ++asked;
        CDialogAnswerer::Press(w, IDCANCEL);
        return true;
    });
    EXPECT_EQ(Run("5559000"), IDOK);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(modem->Calls(), 1);  // only the earlier dial
    EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(DialOutDlgTest, HangUpEntryEndsOnlyThatEntrysLine)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    auto other = Line("Other Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem, other});
    Connect("5559880", "Other Modem");
    Connect("5559800", "Test Modem");
    EXPECT_TRUE(CRasDial::HangUpEntry("5559800"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"5559880"});
    EXPECT_TRUE(modem->WasHungUp());
    EXPECT_FALSE(other->WasHungUp());
}

}  // namespace

namespace {

// The dialled flag tells the caller whether a new line came up, so that
// it releases what used the line before.
TEST_F(DialOutDlgTest, ALineAlreadyUpLeavesTheDialledFlagClear)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem});
    Connect("5554100", "Test Modem");
    CDialOutDlg dialog;
    lstrcpyA(dialog.entry, "5554100");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(dialog.dialled);
}

TEST_F(DialOutDlgTest, AConfirmedBusyLineIsDialledAnewWithTheFlagSet)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    auto other = Line("Other Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem, other});
    Connect("5554299", "Other Modem");
    COperator op({COperator::Answer(kQuestionCaption, IDOK)});
    CDialOutDlg dialog;
    lstrcpyA(dialog.user, "dialer");
    lstrcpynA(dialog.entry, Entry("5554200"), sizeof(dialog.entry));
    EXPECT_FALSE(dialog.dialled);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    op.Finish();
    EXPECT_TRUE(dialog.dialled);
    EXPECT_TRUE(other->WasHungUp());
    EXPECT_EQ(Entries(), std::vector<std::string>{"5554200"});
}

}  // namespace
