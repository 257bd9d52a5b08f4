/*
 * Runs CRasDial against scripted lines, which step through given RAS connection states and errors
 * and can be held at one of them. A dial reports to its owner window by WM_RASDIAL_EVENT;
 * OwnerProc files those events in the current fixture, and the tests pump messages until the event
 * they wait for is there. The lines are set before a dial starts, because the dial picks its modem
 * from them. The last test replaces the scripted line with a configured program that runs as a
 * real process.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"

#include "tessaly/shell/RasDial.h"
#include "platform/ras/CommandLine.h"
#include "tests/peers/ScriptedRasLine.h"
#include "tests/tessaly/shell/ThreadlessDial.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const DWORD kBound = 20000;  // a bound for a stuck test, never a timing check

// What the owner window received.
struct tagEvent {
    WPARAM event;
    std::string text;
    int lastError;  // of the dial object, read while handling event 0
};

struct tagOwner {
    std::vector<tagEvent> events;
    // Null unless a test sets it. The error is read through it when the END event arrives, so it
    // has to be cleared before the dial is deleted if messages are still to be pumped.
    CRasDial* dial = nullptr;
};
// The way from the window procedure, a plain function, to the fixture of the running test.
tagOwner* g_owner = nullptr;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RASDIAL_EVENT && g_owner) {
        tagEvent e = {wParam, lParam ? reinterpret_cast<const char*>(lParam) : "", 0};
        if (wParam == RASDIAL_EVENT_END && g_owner->dial)
            e.lastError = g_owner->dial->lastError;
        g_owner->events.push_back(e);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class RasDialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RasDialTestOwner";
        // The class stays registered for the life of the process, so after the first test this
        // call fails. The result is left unchecked because the window can use the earlier
        // registration.
        RegisterClassA(&wc);
        m_window = CreateWindowA("RasDialTestOwner", "owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_owner.Attach(m_window);
        g_owner = &m_state;
    }
    // Calls are hung up while the test's lines are still in place, and the entries go after that.
    // The window is detached before it is destroyed, so that m_owner no longer holds its handle.
    void TearDown() override
    {
        CRasDial::HangUpAll();
        RasUseConfiguredLines();
        for (const char* entry : m_entries)
            RasDeleteEntry(nullptr, entry);
        g_owner = nullptr;
        m_owner.Detach();
        DestroyWindow(m_window);
    }
    // A step is a state, an error code and a hold flag. A held step keeps the line in that state
    // until Release() or a hang-up, which gives a test time to look at it.
    std::shared_ptr<CScriptedRasLine> Line(const char* name, const std::vector<tagScriptStep>& steps)
    {
        return std::make_shared<CScriptedRasLine>(name, steps);
    }
    // The dial's entries are removed after the test. The default phone
    // book is one file for every program of the Wine prefix, the dial-out
    // dialog's tests included, and they run at the same time as these:
    // the numbers here (556xxxx) are used by no other test program.
    const char* Entry(const char* number)
    {
        // An entry left by an aborted run has to go first, because a dial leaves an existing entry
        // as it is.
        RasDeleteEntry(nullptr, number);
        // Only the pointer is kept, so the number has to live until TearDown; the string literals
        // passed here do.
        m_entries.push_back(number);
        return number;
    }
    bool HasEvent(WPARAM event) const
    {
        for (const auto& e : m_state.events) {
            if (e.event == event)
                return true;
        }
        return false;
    }
    // The newest event of a kind, or null when none has come. The pointer goes into the vector and
    // may be invalid once another event is added, so it is used at once and not kept while
    // pumping.
    const tagEvent* Last(WPARAM event) const
    {
        for (auto it = m_state.events.rbegin(); it != m_state.events.rend(); ++it) {
            if (it->event == event)
                return &*it;
        }
        return nullptr;
    }

    HWND m_window = nullptr;
    CWnd m_owner;
    tagOwner m_state;
    std::vector<const char*> m_entries;
};

TEST_F(RasDialTest, ConnectedDialEndsWithSuccessAndLeavesTheLineUp)
{
    // The hold at ConnectDevice keeps the dial unfinished until Release() below. OpenPort before
    // it has an empty text, which is why the wait accepts a status event only once it has text.
    auto modem = Line("Test Modem", {{RASCS_OpenPort, 0, false},
                                     {RASCS_ConnectDevice, 0, true},
                                     {RASCS_Authenticate, 0, false},
                                     {RASCS_Connected, 0, false}});
    RasSetLines({modem});
    const char* number = Entry("5561234");
    auto* dial = new CRasDial(&m_owner);
    m_state.dial = dial;
    ASSERT_TRUE(dial->Dial(number, "dialer", "pw", true));

    // The progress line while the modem dials.
    ASSERT_TRUE(PumpUntil([&] { return Last(RASDIAL_EVENT_STATUS) && !Last(RASDIAL_EVENT_STATUS)->text.empty(); }, kBound));
    EXPECT_EQ(Last(RASDIAL_EVENT_STATUS)->text, "Dialing 5561234 ...");
    modem->Release();
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_END); }, kBound));
    EXPECT_EQ(Last(RASDIAL_EVENT_END)->lastError, 0);
    EXPECT_EQ(Last(RASDIAL_EVENT_END)->text, "Connection to remote server was successful. Please wait...");
    m_state.dial = nullptr;
    delete dial;  // the line outlives the object

    EXPECT_EQ(modem->LastUser(), "dialer");
    EXPECT_EQ(modem->LastPassword(), "pw");
    EXPECT_TRUE(CRasDial::IsConnected());
    int count = 0;
    RASCONN list[kRasDialMaxConnections];
    ASSERT_TRUE(CRasDial::EnumConnections(&count, list));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].szEntryName, "5561234");

    // The entry the dial wrote to the phone book.
    RASENTRY entry = {};
    entry.dwSize = sizeof(entry);
    DWORD bytes = sizeof(entry);
    ASSERT_EQ(RasGetEntryProperties(nullptr, number, &entry, &bytes, nullptr, nullptr), 0u);
    EXPECT_EQ(entry.dwfOptions, 0x3DAD0308u);
    EXPECT_STREQ(entry.szLocalPhoneNumber, "5561234");
    EXPECT_STREQ(entry.szDeviceType, "modem");
    EXPECT_STREQ(entry.szDeviceName, "Test Modem");
    EXPECT_EQ(entry.dwfNetProtocols, static_cast<DWORD>(RASNP_Ip));
    EXPECT_EQ(entry.dwIdleDisconnectSeconds, RASIDS_Disabled);
    EXPECT_EQ(entry.dwType, static_cast<DWORD>(RASET_Phone));
    EXPECT_EQ(entry.dwEncryptionType, static_cast<DWORD>(ET_Optional));
    RASDIALPARAMS params = {};
    params.dwSize = sizeof(params);
    lstrcpyA(params.szEntryName, number);
    BOOL havePassword = FALSE;
    ASSERT_EQ(RasGetEntryDialParams(nullptr, &params, &havePassword), 0u);
    EXPECT_STREQ(params.szUserName, "dialer");
    EXPECT_STREQ(params.szDomain, "*");

    EXPECT_TRUE(CRasDial::HangUpAll());
    EXPECT_TRUE(modem->WasHungUp());
    EXPECT_FALSE(CRasDial::IsConnected());
}

TEST_F(RasDialTest, ExistingEntryIsLeftUntouched)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem});
    const char* number = Entry("5562000");
    RASENTRY entry = {};
    entry.dwSize = sizeof(entry);
    // Differs from the 0x3DAD0308 that a newly written entry gets, so an overwritten entry would
    // show.
    entry.dwfOptions = 0x00000100;
    lstrcpyA(entry.szLocalPhoneNumber, "5562000");
    lstrcpyA(entry.szDeviceType, "modem");
    lstrcpyA(entry.szDeviceName, "Test Modem");
    ASSERT_EQ(RasSetEntryProperties(nullptr, number, &entry, sizeof(entry), nullptr, 0), 0u);
    RASDIALPARAMS stored = {};
    stored.dwSize = sizeof(stored);
    lstrcpyA(stored.szEntryName, number);
    lstrcpyA(stored.szUserName, "keep");
    ASSERT_EQ(RasSetEntryDialParams(nullptr, &stored, TRUE), 0u);

    CRasDial dial(&m_owner);
    m_state.dial = &dial;
    ASSERT_TRUE(dial.Dial(number, "other", "pw", true));
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_END); }, kBound));
    EXPECT_EQ(Last(RASDIAL_EVENT_END)->lastError, 0);
    EXPECT_EQ(modem->LastUser(), "other");  // the dial uses its own account

    RASENTRY after = {};
    after.dwSize = sizeof(after);
    DWORD bytes = sizeof(after);
    ASSERT_EQ(RasGetEntryProperties(nullptr, number, &after, &bytes, nullptr, nullptr), 0u);
    EXPECT_EQ(after.dwfOptions, 0x00000100u);
    RASDIALPARAMS params = {};
    params.dwSize = sizeof(params);
    lstrcpyA(params.szEntryName, number);
    // Starts as TRUE so that the FALSE expected below must come from the call.
    BOOL havePassword = TRUE;
    ASSERT_EQ(RasGetEntryDialParams(nullptr, &params, &havePassword), 0u);
    EXPECT_STREQ(params.szUserName, "keep");
    EXPECT_FALSE(havePassword);
}

TEST_F(RasDialTest, FailedDialsEndWithTheirText)
{
    // A busy line and a refused login have their own texts; no answer and a dropped line share the
    // general one. The dropped case carries no error code: the Disconnected state alone ends the
    // dial. lastError is -1 in all four, so only the text tells the causes apart.
    const struct {
        const char* name;
        std::vector<tagScriptStep> steps;
        const char* text;
    } cases[] = {
        {"busy", {{RASCS_ConnectDevice, 0, false}, {RASCS_ConnectDevice, ERROR_LINE_BUSY, false}},
         "Dial-out line is busy."},
        {"no answer", {{RASCS_ConnectDevice, 0, false}, {RASCS_ConnectDevice, ERROR_NO_ANSWER, false}},
         "Connection closed."},
        {"refused", {{RASCS_Authenticate, 0, false}, {RASCS_AuthNotify, ERROR_AUTHENTICATION_FAILURE, false}},
         "Authentication failed."},
        {"dropped", {{RASCS_ConnectDevice, 0, false}, {RASCS_Disconnected, 0, false}}, "Connection closed."},
    };
    // One entry serves the four passes: the first dial writes it and the later ones find it.
    const char* number = Entry("5563000");
    for (const auto& c : cases) {
        m_state.events.clear();
        auto modem = Line("Test Modem", c.steps);
        RasSetLines({modem});
        CRasDial dial(&m_owner);
        m_state.dial = &dial;
        ASSERT_TRUE(dial.Dial(number, "dialer", "pw", true)) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_END); }, kBound)) << c.name;
        EXPECT_EQ(Last(RASDIAL_EVENT_END)->text, c.text) << c.name;
        EXPECT_EQ(Last(RASDIAL_EVENT_END)->lastError, -1) << c.name;
        EXPECT_FALSE(CRasDial::IsConnected()) << c.name;
        // A connection that failed still has a handle, and RAS keeps it until it is hung up.
        CRasDial::HangUp(dial.connection);
        m_state.dial = nullptr;
    }
}

TEST_F(RasDialTest, RefusedStartEndsWithTheSystemText)
{
    // The entry names a device the PC does not have.
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem});
    const char* number = Entry("5564000");
    RASENTRY entry = {};
    entry.dwSize = sizeof(entry);
    lstrcpyA(entry.szLocalPhoneNumber, number);
    lstrcpyA(entry.szDeviceType, "modem");
    // Dial() keeps the stored device and does not replace it with the modem that is present, so
    // the start itself is refused.
    lstrcpyA(entry.szDeviceName, "Unplugged Modem");
    ASSERT_EQ(RasSetEntryProperties(nullptr, number, &entry, sizeof(entry), nullptr, 0), 0u);
    CRasDial dial(&m_owner);
    m_state.dial = &dial;
    EXPECT_FALSE(dial.Dial(number, "dialer", "pw", false));
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_END); }, kBound));
    // A start that RAS refuses leaves the system's own code and text, unlike the -1 of a dial that
    // fails on the way.
    EXPECT_EQ(Last(RASDIAL_EVENT_END)->lastError, ERROR_DEVICE_DOES_NOT_EXIST);
    EXPECT_EQ(Last(RASDIAL_EVENT_END)->text, "The device does not exist.");
    EXPECT_EQ(modem->Calls(), 0);
}

TEST_F(RasDialTest, CancelHangsUpAndReportsCancelled)
{
    auto modem = Line("Test Modem", {{RASCS_ConnectDevice, 0, true}, {RASCS_Connected, 0, false}});
    RasSetLines({modem});
    CRasDial dial(&m_owner);
    m_state.dial = &dial;
    ASSERT_TRUE(dial.Dial(Entry("5565000"), "dialer", "pw", true));
    // A status event shows that the dial is under way, so the cancel meets a running call and not
    // one still being started.
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_STATUS); }, kBound));
    dial.cancel = true;
    const DWORD cancelled = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_CANCELLED); }, kBound));
    // The dial looks at the flag between two polls, 300 ms apart; the bound
    // leaves room for a loaded machine.
    const DWORD took = GetTickCount() - cancelled;
    std::printf("the cancel was seen after %lu ms\n", static_cast<unsigned long>(took));
    EXPECT_LT(took, 1000u);
    // The line is already down when CANCELLED arrives, and that event takes the place of END.
    EXPECT_TRUE(modem->WasHungUp());
    EXPECT_FALSE(HasEvent(RASDIAL_EVENT_END));
    EXPECT_FALSE(CRasDial::IsConnected());
}

TEST_F(RasDialTest, CancelHangsUpEvenWithoutAnOwner)
{
    auto modem = Line("Test Modem", {{RASCS_ConnectDevice, 0, true}, {RASCS_Connected, 0, false}});
    RasSetLines({modem});
    CRasDial dial(nullptr);
    ASSERT_TRUE(dial.Dial(Entry("5566000"), "dialer", "pw", true));
    // With no window there are no events to pump for, so the test follows the call on the line
    // itself.
    ASSERT_TRUE(modem->WaitHeldOrEnded(kBound));
    dial.cancel = true;
    ASSERT_TRUE(modem->WaitEnded(kBound));
    EXPECT_TRUE(modem->WasHungUp());
    EXPECT_TRUE(m_state.events.empty());
}

// The dialling thread works on the object: an object deleted while it
// dials (its owner closed) cancels the dial and waits for the thread, so
// that the line is down and nothing reads the freed object afterwards.
TEST_F(RasDialTest, DeletingTheObjectWhileItDialsEndsItsThreadFirst)
{
    auto modem = Line("Test Modem", {{RASCS_ConnectDevice, 0, true}, {RASCS_Connected, 0, false}});
    RasSetLines({modem});
    HWND ownerWindow = CreateWindowA("RasDialTestOwner", "closing owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(ownerWindow, nullptr);
    CWnd* owner = new CWnd;
    owner->Attach(ownerWindow);
    CRasDial* dial = new CRasDial(owner);
    ASSERT_TRUE(dial->Dial(Entry("5569200"), "dialer", "pw", true));
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_STATUS); }, kBound)) << "the dial runs";
    ASSERT_TRUE(dial->IsDialling());
    // The owner closes: its window and its object go, then the dial.
    owner->Detach();
    delete owner;
    DestroyWindow(ownerWindow);
    delete dial;
    EXPECT_TRUE(modem->WasHungUp()) << "the line was hung up before the object went";
    // A bound of 0 does not wait: the delete must not return before the call has ended.
    EXPECT_TRUE(modem->WaitEnded(0)) << "and the call had ended";
    const size_t events = m_state.events.size();
    PumpUntil([] { return false; }, 700);  // two polls of a thread that would still run
    EXPECT_EQ(m_state.events.size(), events) << "nothing arrives from a thread that is gone";
}

TEST_F(RasDialTest, ADialWhoseThreadCannotStartSaysWhy)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem});
    CThreadlessDial dial(&m_owner);
    // The thread fails to start, so the error is returned by Dial() and left in the object; no
    // event tells the owner.
    EXPECT_FALSE(dial.Dial(Entry("5569100"), "dialer", "pw", true));
    EXPECT_EQ(dial.lastError, ERROR_NOT_ENOUGH_MEMORY);
    // Only checked for being non-empty, as the wording is the system's. Such texts normally end in
    // a line break, which must not reach the status line.
    EXPECT_GT(lstrlenA(dial.statusText), 0);
    EXPECT_EQ(std::string(dial.statusText).find('\n'), std::string::npos);
    PumpUntil([] { return false; }, 300);  // nothing is posted
    EXPECT_TRUE(m_state.events.empty());
    EXPECT_EQ(modem->Calls(), 0);
}

TEST_F(RasDialTest, NoModemReportsEventThree)
{
    auto isdn = std::make_shared<CScriptedRasLine>("Test ISDN", std::vector<tagScriptStep>{}, "isdn");
    RasSetLines({isdn});
    EXPECT_EQ(CRasDial::CountModems(), 0);
    CRasDial dial(&m_owner);
    EXPECT_EQ(dial.GetModemName(), CString());
    EXPECT_FALSE(dial.Dial("5567000", "dialer", "pw", false));
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_NO_MODEM); }, kBound));
    EXPECT_EQ(isdn->Calls(), 0);
}

TEST_F(RasDialTest, CountsModemsAndNamesTheFirstOne)
{
    auto isdn = std::make_shared<CScriptedRasLine>("Test ISDN", std::vector<tagScriptStep>{}, "isdn");
    // The type is matched without regard to case, so "MODEM" counts. With the isdn line first in
    // the list, the expected name shows that the first modem is taken and not the first line.
    auto upper = std::make_shared<CScriptedRasLine>("Upper Modem", std::vector<tagScriptStep>{}, "MODEM");
    auto lower = Line("Lower Modem", {});
    RasSetLines({isdn, upper, lower});
    EXPECT_EQ(CRasDial::CountModems(), 2);
    CRasDial dial(nullptr);
    EXPECT_EQ(dial.GetModemName(), CString("Upper Modem"));
}

TEST_F(RasDialTest, DialHangsUpOnlyItsOwnEntrysConnection)
{
    auto first = Line("First Modem", {{RASCS_Connected, 0, false}});
    auto second = Line("Second Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({first, second});
    const char* mine = Entry("5568000");
    const char* other = Entry("5568999");
    RASENTRY entry = {};
    entry.dwSize = sizeof(entry);
    // Each entry is tied to its own device, so the two calls below run on different lines.
    lstrcpyA(entry.szDeviceType, "modem");
    lstrcpyA(entry.szDeviceName, "First Modem");
    ASSERT_EQ(RasSetEntryProperties(nullptr, other, &entry, sizeof(entry), nullptr, 0), 0u);
    lstrcpyA(entry.szDeviceName, "Second Modem");
    ASSERT_EQ(RasSetEntryProperties(nullptr, mine, &entry, sizeof(entry), nullptr, 0), 0u);
    for (const char* number : {other, mine}) {
        RASDIALPARAMS params = {};
        params.dwSize = sizeof(params);
        lstrcpyA(params.szEntryName, number);
        lstrcpyA(params.szPhoneNumber, number);
        HRASCONN connection = nullptr;
        // Without a notifier RasDial returns only when the call is up or has failed, so both lines
        // are connected when the dial under test starts.
        ASSERT_EQ(RasDial(nullptr, nullptr, &params, 0, nullptr, &connection), 0u) << number;
    }

    CRasDial dial(&m_owner);
    m_state.dial = &dial;
    ASSERT_TRUE(dial.Dial(mine, "dialer", "pw", true));
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_END); }, kBound));
    EXPECT_EQ(Last(RASDIAL_EVENT_END)->lastError, 0);
    EXPECT_EQ(second->Calls(), 2);  // hung up, then dialled again
    EXPECT_FALSE(first->WasHungUp());
    int count = 0;
    RASCONN list[kRasDialMaxConnections];
    ASSERT_TRUE(CRasDial::EnumConnections(&count, list));
    EXPECT_EQ(count, 2);
}

// The state texts, read from a connection held in each state.
TEST_F(RasDialTest, CheckStatusGivesTheTextAndOutcomeOfEachState)
{
    // Expected are the text, whether CheckStatus() returns true for a dial still going on, and
    // lastError afterwards. AuthNotify appears twice: without an error the dial goes on with an
    // empty text, with ERROR_AUTHENTICATION_FAILURE it has ended. ERROR_NO_CARRIER has no text of
    // its own and gives the general one.
    const struct {
        tagScriptStep step;
        const char* text;
        bool inProgress;
        int lastError;
    } cases[] = {
        {{RASCS_ConnectDevice, 0, true}, "Dialing 5569000 ...", true, 7},
        {{RASCS_Authenticate, 0, true}, "Verifying user name and password...", true, 7},
        {{RASCS_LogonNetwork, 0, true}, "Logging on to the network...", true, 7},
        {{RASCS_AuthNotify, 0, true}, "", true, 7},
        {{RASCS_OpenPort, 0, true}, "", true, 7},
        {{RASCS_DeviceConnected, 0, true}, "", true, 7},
        {{RASCS_Connected, 0, false}, "Connection to remote server was successful. Please wait...", false, 7},
        {{RASCS_AuthNotify, ERROR_AUTHENTICATION_FAILURE, false}, "Authentication failed.", false, -1},
        {{RASCS_Disconnected, 0, false}, "Connection closed.", false, -1},
        {{RASCS_ConnectDevice, ERROR_LINE_BUSY, false}, "Dial-out line is busy.", false, -1},
        {{RASCS_ConnectDevice, ERROR_NO_CARRIER, false}, "Connection closed.", false, -1},
    };
    for (const auto& c : cases) {
        auto modem = Line("Test Modem", {c.step});
        RasSetLines({modem});
        CRasDial dial(nullptr);
        // Dial() is not used here, so the entry that appears in "Dialing 5569000 ..." is filled in
        // by hand.
        lstrcpyA(dial.entry, "5569000");
        // A marker value: 7 afterwards means that CheckStatus() left the error alone, as it does
        // while dialling and on success, while a failure sets -1.
        dial.lastError = 7;
        // The notifier's record is global, so an error from the pass before would otherwise count
        // against this call.
        InterlockedExchange(&g_RasDialError, 0);
        RASDIALPARAMS params = {};
        params.dwSize = sizeof(params);
        lstrcpyA(params.szPhoneNumber, "5569000");
        // With a notifier RasDial returns at once, which makes the wait below necessary.
        ASSERT_EQ(RasDial(nullptr, nullptr, &params, 1, reinterpret_cast<LPVOID>(&CRasDial::Notifier),
                          &dial.connection),
                  0u);
        if (c.step.hold)
            ASSERT_TRUE(modem->WaitHeldOrEnded(kBound));
        else
            // The notifier hears of a failure just after the state can be
            // read: the busy line is known only from the notifier's record.
            ASSERT_TRUE(PumpUntil([&] {
                RASCONNSTATUS s = {};
                s.dwSize = sizeof(s);
                return RasGetConnectStatus(dial.connection, &s) == 0 && s.rasconnstate == c.step.state &&
                       g_RasDialError == static_cast<LONG>(c.step.error);
            }, kBound));
        EXPECT_EQ(dial.CheckStatus(), c.inProgress) << c.text;
        EXPECT_STREQ(dial.statusText, c.text);
        EXPECT_EQ(dial.lastError, c.lastError) << c.text;
        EXPECT_TRUE(CRasDial::HangUp(dial.connection));
    }
}

TEST_F(RasDialTest, KeepsTheEntryWithinItsField)
{
    auto modem = Line("Test Modem", {{RASCS_Connected, 0, false}});
    RasSetLines({modem});
    std::string longNumber(40, '5');
    // Dial() cuts the number to 31 characters and uses the result as the entry name, so the entry
    // to remove afterwards has that name and not the one with 40 digits.
    const char* number = Entry("5555555555555555555555555555555");  // the 31 characters kept
    CRasDial dial(&m_owner);
    m_state.dial = &dial;
    ASSERT_TRUE(dial.Dial(longNumber.c_str(), "a-user-name-longer-than-15", "pw", true));
    EXPECT_EQ(std::string(dial.entry), std::string(number));
    // 26 characters were given and 15 are kept.
    EXPECT_EQ(std::string(dial.user), "a-user-name-lon");
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_END); }, kBound));
    EXPECT_EQ(modem->LastPhone(), number);
}

// The real-use path: the modem named in the user's dial-up configuration,
// carried by a program (a shell script standing in for pppd).
TEST_F(RasDialTest, DialsThroughTheConfiguredProgram)
{
    char pattern[] = "/tmp/rasdial-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::string script = dir + "/pppd.sh";
    // The script takes the password from its first line of input, and the user, number and folder
    // as arguments. The trap is set before the connect lines are printed, so a hang-up after the
    // connection finds it in place. The sleep is short because a shell runs a trap only after the
    // current command ends.
    std::ofstream(script) << "#!/bin/sh\n"
                             "read -r pw\n"
                             "trap 'echo hungup >> \"$3/trace\"; exit 0' TERM\n"
                             "printf '%s %s %s\\n' \"$1\" \"$2\" \"$pw\" > \"$3/trace\"\n"
                             "echo 'Connect: ppp0 <--> /dev/ttyS0'\n"
                             "echo 'local  IP address 10.0.0.2'\n"
                             "while :; do sleep 0.05; done\n";
    chmod(script.c_str(), 0700);
    std::string config = RasDataFolder() + "dialup.ini";
    // Removes the file on each way out of the test, a failed ASSERT included, and does so before
    // TearDown goes back to the configured lines.
    struct tagRemove {
        std::string path;
        ~tagRemove() { DeleteFileA(path.c_str()); }
    } removeConfig = {config};
    WritePrivateProfileStringA("Modem", "Name", "Script Modem", config.c_str());
    WritePrivateProfileStringA("Modem", "Program", script.c_str(), config.c_str());
    // For this dial the arguments become user=dialer, -T5560101 and the folder, which the script
    // sees as $1, $2 and $3.
    WritePrivateProfileStringA("Modem", "Arguments", ("user={user} -T{phone} " + dir).c_str(), config.c_str());
    RasUseConfiguredLines();

    CRasDial dial(&m_owner);
    m_state.dial = &dial;
    EXPECT_EQ(dial.GetModemName(), CString("Script Modem"));
    ASSERT_TRUE(dial.Dial(Entry("5560101"), "dialer", "s3cret", true));
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(RASDIAL_EVENT_END); }, kBound));
    EXPECT_EQ(Last(RASDIAL_EVENT_END)->lastError, 0);
    EXPECT_TRUE(CRasDial::IsConnected());
    EXPECT_TRUE(CRasDial::HangUpAll());
    EXPECT_FALSE(CRasDial::IsConnected());

    std::ifstream in(dir + "/trace");
    std::stringstream trace;
    trace << in.rdbuf();
    // The password comes through input and not as an argument. The "hungup" line shows that
    // HangUpAll() ended the program with TERM and that the trap had run by the time the trace was
    // read.
    EXPECT_EQ(trace.str(), "user=dialer -T5560101 s3cret\nhungup\n");
    system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
