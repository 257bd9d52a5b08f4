/*
 * Exercises the RAS calls for phonebooks, devices, dialling and hanging up, first over scripted
 * lines and then over a line that runs a shell script in place of pppd. A test installs its line
 * with RasSetLines, dials with RasDialA and checks the outcome through the returned error, the
 * call's status, the connection list and the line's own record. A dial with a notifier returns at
 * once and reports from another thread, so notices gather in a global list behind a lock and tests
 * poll it. A dial without one blocks until it connects or fails. A call that has ended leaves the
 * list but keeps its handle until RasHangUpA, so tests release such handles themselves.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"

#include "platform/ras/CommandLine.h"
#include "platform/ras/Ras.h"
#include "tests/peers/ScriptedRasLine.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace {

const DWORD kWait = 10000;  // a bound for a stuck test, never a timing check

// What the notifier saw, in order.
struct tagNotice {
    // The handle the notifier was given, compared with the one RasDialA returned.
    HRASCONN connection;
    RASCONNSTATE state;
    DWORD error;
    // The thread the notifier ran on, kept so that a test can show it was not the dialling one.
    DWORD thread;
};
// Guards g_notices, which the dialling thread appends to while the test thread reads it.
std::mutex g_noticeLock;
std::vector<tagNotice> g_notices;

// Has the parameter list that goes with notifier type 1, the value the tests pass to RasDialA
// beside this function. The message number and the extended error are dropped.
VOID WINAPI RecordNotice(HRASCONN connection, UINT, RASCONNSTATE state, DWORD error, DWORD)
{
    std::lock_guard<std::mutex> guard(g_noticeLock);
    g_notices.push_back({connection, state, error, GetCurrentThreadId()});
}

// Returns a copy taken under the lock, so a caller can walk it while more notices arrive. Within a
// test the list only grows, so a check that it is not empty still holds for a second call in the
// same expression.
std::vector<tagNotice> Notices()
{
    std::lock_guard<std::mutex> guard(g_noticeLock);
    return g_notices;
}

// Gives a path in the temporary folder and deletes what an earlier run may have left there, so a
// test starts without the file. GetTempPathA ends its result with a separator, which is why the
// name is appended directly.
std::string TempPhonebook(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    std::string path = std::string(dir) + name;
    DeleteFileA(path.c_str());
    return path;
}

// Reads in blocks of 4096 bytes until a read succeeds with zero bytes, which marks the end of the
// file. A file that cannot be opened gives an empty string and no test failure.
std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// Starts from a zeroed structure and sets dwSize, which the RAS calls use to recognise the
// structure's layout. Number and device are cut to their fields by lstrcpynA, terminator included.
// The options value matters only in that the phonebook test expects the same bits back.
RASENTRYA ModemEntry(const char* number, const char* device)
{
    RASENTRYA entry = {};
    entry.dwSize = sizeof(entry);
    entry.dwfOptions = 0x3DAD0308;
    lstrcpynA(entry.szLocalPhoneNumber, number, sizeof(entry.szLocalPhoneNumber));
    entry.dwfNetProtocols = RASNP_Ip;
    entry.dwFramingProtocol = RASFP_Ppp;
    lstrcpyA(entry.szDeviceType, RASDT_Modem);
    lstrcpynA(entry.szDeviceName, device, sizeof(entry.szDeviceName));
    entry.dwSubEntries = 1;
    entry.dwDialMode = RASEDM_DialAll;
    entry.dwIdleDisconnectSeconds = RASIDS_Disabled;
    entry.dwType = RASET_Phone;
    entry.dwEncryptionType = ET_Optional;
    return entry;
}

// Builds the parameters for both ways of dialling: an entry name with an empty phone takes the
// number from the phonebook, while an empty entry name with a phone dials that number without any
// entry.
RASDIALPARAMSA Params(const char* entry, const char* phone, const char* user, const char* password)
{
    RASDIALPARAMSA params = {};
    params.dwSize = sizeof(params);
    lstrcpynA(params.szEntryName, entry, sizeof(params.szEntryName));
    lstrcpynA(params.szPhoneNumber, phone, sizeof(params.szPhoneNumber));
    lstrcpynA(params.szUserName, user, sizeof(params.szUserName));
    lstrcpynA(params.szPassword, password, sizeof(params.szPassword));
    lstrcpyA(params.szDomain, "*");
    return params;
}

// Only the first element needs its dwSize, but the byte count must cover the whole array. Twenty
// places are far more than the single call a test has open.
std::vector<RASCONNA> ListConnections()
{
    RASCONNA list[20] = {};
    list[0].dwSize = sizeof(RASCONNA);
    DWORD bytes = sizeof(list), count = 0;
    EXPECT_EQ(RasEnumConnectionsA(list, &bytes, &count), 0u);
    return std::vector<RASCONNA>(list, list + count);
}

// Hands the call's return code back through result, since some tests expect the query itself to
// fail. The structure starts zeroed, so check result before relying on its state.
RASCONNSTATUSA Status(HRASCONN connection, DWORD* result)
{
    RASCONNSTATUSA status = {};
    status.dwSize = sizeof(status);
    *result = RasGetConnectStatusA(connection, &status);
    return status;
}

// Gives each test an empty notice list and puts the configured lines back afterwards, because the
// installed lines are shared by the whole process.
class RasLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> guard(g_noticeLock);
        g_notices.clear();
    }
    void TearDown() override
    {
        // Hangs up calls a test left open, for instance after a failed ASSERT, before the lines
        // are exchanged. Ended calls are not listed, so this loop does not reach their handles.
        for (const RASCONNA& c : ListConnections())
            RasHangUpA(c.hrasconn);
        RasUseConfiguredLines();
    }
    // Makes one scripted line the only device. The test shares ownership of it and can still ask
    // what was dialled and whether it was hung up once the call is over.
    std::shared_ptr<CScriptedRasLine> Use(const std::vector<tagScriptStep>& steps, const char* name = "Test Modem")
    {
        auto line = std::make_shared<CScriptedRasLine>(name, steps);
        // The list replaces the earlier one, so each pass of a loop over cases dials its own
        // script.
        RasSetLines({line});
        return line;
    }
};

// Follows one entry through its life: free name, stored entry, stored dial parameters, forgotten
// password, deleted entry.
TEST_F(RasLayer, KeepsEntriesInThePhonebookFileButNotThePassword)
{
    std::string book = TempPhonebook("ras-entries.pbk");
    // Zero means that the name is well formed and still free. After the entry is stored the same
    // call answers ERROR_ALREADY_EXISTS, so it serves as an existence check too.
    EXPECT_EQ(RasValidateEntryNameA(book.c_str(), "5551234"), 0u);
    RASENTRYA entry = ModemEntry("5551234", "Test Modem");
    ASSERT_EQ(RasSetEntryPropertiesA(book.c_str(), "5551234", &entry, sizeof(entry), nullptr, 0), 0u);
    EXPECT_EQ(RasValidateEntryNameA(book.c_str(), "5551234"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    RASDIALPARAMSA params = Params("5551234", "5551234", "dialer", "Secr3tPw");
    ASSERT_EQ(RasSetEntryDialParamsA(book.c_str(), &params, FALSE), 0u);

    RASENTRYA back = {};
    back.dwSize = sizeof(back);
    DWORD bytes = sizeof(back);
    ASSERT_EQ(RasGetEntryPropertiesA(book.c_str(), "5551234", &back, &bytes, nullptr, nullptr), 0u);
    EXPECT_EQ(back.dwfOptions, 0x3DAD0308u);
    EXPECT_STREQ(back.szLocalPhoneNumber, "5551234");
    EXPECT_STREQ(back.szDeviceName, "Test Modem");
    EXPECT_EQ(back.dwIdleDisconnectSeconds, RASIDS_Disabled);
    EXPECT_EQ(back.dwEncryptionType, static_cast<DWORD>(ET_Optional));
    EXPECT_EQ(back.dwFramingProtocol, static_cast<DWORD>(RASFP_Ppp));

    // User and password are left blank here, so the values checked below can only have come from
    // the call.
    RASDIALPARAMSA got = Params("5551234", "", "", "");
    BOOL havePassword = FALSE;
    ASSERT_EQ(RasGetEntryDialParamsA(book.c_str(), &got, &havePassword), 0u);
    EXPECT_STREQ(got.szUserName, "dialer");
    EXPECT_STREQ(got.szDomain, "*");
    EXPECT_TRUE(havePassword);
    EXPECT_STREQ(got.szPassword, "Secr3tPw");

    // Finding the user name shows that the file was really read and holds the parameters; only
    // then does the missing password mean anything. The password came back through the API above,
    // so it is kept somewhere other than in plain text in this file.
    std::string file = ReadWholeFile(book);
    EXPECT_NE(file.find("dialer"), std::string::npos);
    EXPECT_EQ(file.find("Secr3tPw"), std::string::npos);

    // Removing the password forgets it.
    ASSERT_EQ(RasSetEntryDialParamsA(book.c_str(), &params, TRUE), 0u);
    // The structure still holds the password from the first read, so the empty string expected
    // below shows that the call clears the field and does not merely leave it alone.
    ASSERT_EQ(RasGetEntryDialParamsA(book.c_str(), &got, &havePassword), 0u);
    EXPECT_FALSE(havePassword);
    EXPECT_STREQ(got.szPassword, "");

    // Deleting frees the name for validation again, and a second delete reports the missing entry
    // instead of succeeding quietly.
    EXPECT_EQ(RasDeleteEntryA(book.c_str(), "5551234"), 0u);
    EXPECT_EQ(RasValidateEntryNameA(book.c_str(), "5551234"), 0u);
    EXPECT_EQ(RasDeleteEntryA(book.c_str(), "5551234"), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    DeleteFileA(book.c_str());
}

// A null phonebook path selects rasphone.pbk in the folder from RasDataFolder, whose result must
// end with a separator. That file outlives the test, so the entry has an unusual name and is
// deleted again.
TEST_F(RasLayer, DefaultPhonebookLivesInTheUsersDataFolder)
{
    RASENTRYA entry = ModemEntry("5550000", "Test Modem");
    ASSERT_EQ(RasSetEntryPropertiesA(nullptr, "ras-default-probe", &entry, sizeof(entry), nullptr, 0), 0u);
    std::string path = RasDataFolder() + "rasphone.pbk";
    // An entry is a section of the file headed by its name in brackets, which is also why some
    // names are refused in the next test.
    EXPECT_NE(ReadWholeFile(path).find("[ras-default-probe]"), std::string::npos) << path;
    EXPECT_EQ(RasDeleteEntryA(nullptr, "ras-default-probe"), 0u);
    EXPECT_EQ(ReadWholeFile(path).find("[ras-default-probe]"), std::string::npos);
}

// The name becomes a bracketed section heading, so a bracket or a line break in it would damage
// the file's structure. Validation and storing must refuse the same names, or a caller could store
// what the check had turned down.
TEST_F(RasLayer, RefusesEntryNamesTheFileCannotHold)
{
    std::string book = TempPhonebook("ras-names.pbk");
    RASENTRYA entry = ModemEntry("1", "Test Modem");
    // One character past the limit, the shortest name that is too long.
    std::string tooLong(RAS_MaxEntryName + 1, '1');
    for (const char* name : {"", ".hidden", "a]b", "[x", "line\nbreak", tooLong.c_str()}) {
        EXPECT_EQ(RasValidateEntryNameA(book.c_str(), name), static_cast<DWORD>(ERROR_INVALID_NAME)) << name;
        EXPECT_EQ(RasSetEntryPropertiesA(book.c_str(), name, &entry, sizeof(entry), nullptr, 0),
                  static_cast<DWORD>(ERROR_INVALID_NAME))
            << name;
    }
    // The name used with this copy is valid, so the wrong dwSize is the only reason left for the
    // refusal.
    RASENTRYA wrongSize = entry;
    wrongSize.dwSize = 1000;
    EXPECT_EQ(RasSetEntryPropertiesA(book.c_str(), "1", &wrongSize, sizeof(wrongSize), nullptr, 0),
              static_cast<DWORD>(ERROR_INVALID_SIZE));
    DeleteFileA(book.c_str());
}

// Uses the usual two calls: the first with no buffer to learn the size, the second to fill it.
TEST_F(RasLayer, ListsDevicesAfterASizeQuery)
{
    auto modem = std::make_shared<CScriptedRasLine>("Test Modem", std::vector<tagScriptStep>{});
    // The third argument sets the device type; the line above leaves it out and is listed as a
    // modem.
    auto isdn = std::make_shared<CScriptedRasLine>("Test ISDN", std::vector<tagScriptStep>{}, "isdn");
    RasSetLines({isdn, modem});
    DWORD bytes = 0, count = 0;
    ASSERT_EQ(RasEnumDevicesA(nullptr, &bytes, &count), static_cast<DWORD>(ERROR_BUFFER_TOO_SMALL));
    EXPECT_EQ(bytes, 2 * sizeof(RASDEVINFOA));
    // Sized by the count from the query, two here. As with connections, only the first element
    // carries dwSize.
    std::vector<RASDEVINFOA> devices(count);
    devices[0].dwSize = sizeof(RASDEVINFOA);
    ASSERT_EQ(RasEnumDevicesA(devices.data(), &bytes, &count), 0u);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(devices[0].szDeviceType, "isdn");
    EXPECT_STREQ(devices[1].szDeviceType, "modem");
    EXPECT_STREQ(devices[1].szDeviceName, "Test Modem");

    // With no lines the size query still answers ERROR_BUFFER_TOO_SMALL, so a caller must look at
    // the count to learn that there is no device.
    RasSetLines({});
    bytes = 0;
    EXPECT_EQ(RasEnumDevicesA(nullptr, &bytes, &count), static_cast<DWORD>(ERROR_BUFFER_TOO_SMALL));
    EXPECT_EQ(count, 0u);
}

// Takes a call through its whole life with a notifier: dial, states in order, status and list
// while it is up, refusal of a second call, and hang-up.
TEST_F(RasLayer, DialReportsStatesOnItsOwnThreadAndStaysUpUntilHungUp)
{
    // Each step gives a state to report and an error, zero meaning progress. The false in the
    // third place lets the script run on without waiting.
    auto line = Use({{RASCS_ConnectDevice, 0, false},
                     {RASCS_DeviceConnected, 0, false},
                     {RASCS_Authenticate, 0, false},
                     {RASCS_Connected, 0, false}});
    std::string book = TempPhonebook("ras-dial.pbk");
    RASENTRYA entry = ModemEntry("5551234", "Test Modem");
    ASSERT_EQ(RasSetEntryPropertiesA(book.c_str(), "5551234", &entry, sizeof(entry), nullptr, 0), 0u);
    // The phone is empty, so the number must come from the entry stored above.
    RASDIALPARAMSA params = Params("5551234", "", "dialer", "pw");
    HRASCONN connection = nullptr;
    ASSERT_EQ(RasDialA(nullptr, book.c_str(), &params, 1, reinterpret_cast<LPVOID>(RecordNotice), &connection), 0u);
    ASSERT_NE(connection, nullptr);

    // Connected calls stay until hung up; wait for the last state.
    for (int i = 0; i < 200 && (Notices().empty() || Notices().back().state != RASCS_Connected); ++i)
        Sleep(25);
    // Taken once after the wait, so the checks below all see the same list.
    std::vector<tagNotice> notices = Notices();
    std::vector<RASCONNSTATE> states;
    for (const auto& n : notices) {
        states.push_back(n.state);
        EXPECT_EQ(n.connection, connection);
        EXPECT_EQ(n.error, 0u);
        EXPECT_NE(n.thread, GetCurrentThreadId());
    }
    // Five states from a script of four: RASCS_OpenPort is reported before the line's first step.
    EXPECT_EQ(states, (std::vector<RASCONNSTATE>{RASCS_OpenPort, RASCS_ConnectDevice, RASCS_DeviceConnected,
                                                 RASCS_Authenticate, RASCS_Connected}));
    EXPECT_EQ(line->LastPhone(), "5551234");  // from the entry
    EXPECT_EQ(line->LastUser(), "dialer");
    EXPECT_EQ(line->LastPassword(), "pw");

    DWORD result = 0;
    RASCONNSTATUSA status = Status(connection, &result);
    ASSERT_EQ(result, 0u);
    EXPECT_EQ(status.rasconnstate, RASCS_Connected);
    EXPECT_STREQ(status.szDeviceName, "Test Modem");
    EXPECT_STREQ(status.szPhoneNumber, "5551234");
    std::vector<RASCONNA> listed = ListConnections();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].hrasconn, connection);
    EXPECT_STREQ(listed[0].szEntryName, "5551234");

    // The modem carries one call at a time.
    HRASCONN second = nullptr;
    // Uses the same parameters as the first dial, so the busy line is what makes it fail.
    EXPECT_EQ(RasDialA(nullptr, book.c_str(), &params, 1, reinterpret_cast<LPVOID>(RecordNotice), &second),
              static_cast<DWORD>(ERROR_PORT_NOT_AVAILABLE));

    ASSERT_EQ(RasHangUpA(connection), 0u);
    EXPECT_TRUE(line->WasHungUp());  // the line has ended the call when RasHangUp returns
    EXPECT_TRUE(ListConnections().empty());
    // Hanging up ends the handle's life: both a status query and a second hang-up now answer
    // ERROR_INVALID_HANDLE.
    Status(connection, &result);
    EXPECT_EQ(result, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RasHangUpA(connection), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DeleteFileA(book.c_str());
}

// Runs dials that do not reach Connected and compares what RasDialA returns with what the status
// shows afterwards.
TEST_F(RasLayer, FailedDialsReportTheirErrorAndAreNotListed)
{
    const struct {
        const char* name;
        std::vector<tagScriptStep> steps;
        // State and error are what the status must show after the failure, while returned is what
        // RasDialA gives back. They differ in the last case: a line that reports Disconnected
        // without an error leaves 0 in the status, yet the caller still gets
        // ERROR_PORT_DISCONNECTED. A script that simply runs out, as in the fourth case, puts that
        // error in the status as well.
        RASCONNSTATE state;
        DWORD error;
        DWORD returned;
    } cases[] = {
        {"busy", {{RASCS_ConnectDevice, 0, false}, {RASCS_ConnectDevice, ERROR_LINE_BUSY, false}},
         RASCS_ConnectDevice, ERROR_LINE_BUSY, ERROR_LINE_BUSY},
        {"no answer", {{RASCS_ConnectDevice, 0, false}, {RASCS_ConnectDevice, ERROR_NO_ANSWER, false}},
         RASCS_ConnectDevice, ERROR_NO_ANSWER, ERROR_NO_ANSWER},
        {"refused", {{RASCS_Authenticate, 0, false}, {RASCS_AuthNotify, ERROR_AUTHENTICATION_FAILURE, false}},
         RASCS_AuthNotify, ERROR_AUTHENTICATION_FAILURE, ERROR_AUTHENTICATION_FAILURE},
        {"line gave up", {{RASCS_ConnectDevice, 0, false}}, RASCS_ConnectDevice, ERROR_PORT_DISCONNECTED, ERROR_PORT_DISCONNECTED},
        {"dropped while dialling", {{RASCS_ConnectDevice, 0, false}, {RASCS_Disconnected, 0, false}},
         RASCS_Disconnected, 0, ERROR_PORT_DISCONNECTED},
    };
    for (const auto& c : cases) {
        auto line = Use(c.steps);
        RASDIALPARAMSA params = Params("", "5551234", "", "");
        HRASCONN connection = nullptr;
        // Without a notifier the dial is synchronous and returns the error.
        EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &connection), c.returned) << c.name;
        // The status is read only after the line's own work is over.
        ASSERT_TRUE(line->WaitEnded(kWait)) << c.name;
        DWORD result = 0;
        // A failed call can still be queried though it is no longer listed, so the caller can
        // learn how far it got. The handle lives until the hang-up at the end of the pass.
        RASCONNSTATUSA status = Status(connection, &result);
        ASSERT_EQ(result, 0u) << c.name;
        EXPECT_EQ(status.rasconnstate, c.state) << c.name;
        EXPECT_EQ(status.dwError, c.error) << c.name;
        EXPECT_TRUE(ListConnections().empty()) << c.name;
        EXPECT_EQ(RasHangUpA(connection), 0u) << c.name;
    }
}

// The far end closes a call that was up; the test follows this through the status, the list and
// the notifier.
TEST_F(RasLayer, RemoteDropEndsAConnectedCall)
{
    auto line = Use({{RASCS_Connected, 0, false}});
    RASDIALPARAMSA params = Params("", "5551234", "", "");
    HRASCONN connection = nullptr;
    ASSERT_EQ(RasDialA(nullptr, nullptr, &params, 1, reinterpret_cast<LPVOID>(RecordNotice), &connection), 0u);
    // At most 400 waits of 25 ms, ten seconds in all, the same bound as kWait.
    for (int i = 0; i < 400 && ListConnections().empty(); ++i)
        Sleep(25);
    ASSERT_EQ(ListConnections().size(), 1u);
    line->Drop();
    ASSERT_TRUE(line->WaitEnded(kWait));
    // The list is polled because the line's end and the call's removal from the list need not fall
    // in the same moment.
    for (int i = 0; i < 400 && !ListConnections().empty(); ++i)
        Sleep(25);
    EXPECT_TRUE(ListConnections().empty());
    DWORD result = 0;
    // The handle outlives the drop and reports Disconnected until it is hung up.
    EXPECT_EQ(Status(connection, &result).rasconnstate, RASCS_Disconnected);
    // Tells a drop from the far side apart from a hang-up on this side.
    EXPECT_FALSE(line->WasHungUp());
    // The notifier hears of the drop just after the state can be read.
    for (int i = 0; i < 400 && (Notices().empty() || Notices().back().state != RASCS_Disconnected); ++i)
        Sleep(25);
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().state, RASCS_Disconnected);
    EXPECT_EQ(RasHangUpA(connection), 0u);
}

// Hangs up before the call is connected and expects the rest of the script to be abandoned.
TEST_F(RasLayer, HangUpEndsADialInProgress)
{
    // The true in the first step makes the line wait there, so Connected lies ahead but is not
    // reached by itself.
    auto line = Use({{RASCS_ConnectDevice, 0, true}, {RASCS_Connected, 0, false}});
    RASDIALPARAMSA params = Params("", "5551234", "", "");
    HRASCONN connection = nullptr;
    ASSERT_EQ(RasDialA(nullptr, nullptr, &params, 1, reinterpret_cast<LPVOID>(RecordNotice), &connection), 0u);
    // Without this wait the hang-up could come before the line had begun, and the test would not
    // meet a dial in progress.
    ASSERT_TRUE(line->WaitHeldOrEnded(kWait));
    ASSERT_EQ(ListConnections().size(), 1u);  // dialling calls are listed too
    ASSERT_EQ(RasHangUpA(connection), 0u);
    EXPECT_TRUE(line->WasHungUp());
    EXPECT_TRUE(ListConnections().empty());
    for (const auto& n : Notices())
        EXPECT_NE(n.state, RASCS_Connected);
}

// Each refusal has a different cause: an unknown entry, a notifier type that is not supported, and
// no device at all.
TEST_F(RasLayer, RefusesDialsItCannotCarry)
{
    Use({{RASCS_Connected, 0, false}});
    RASDIALPARAMSA params = Params("no-such-entry", "", "", "");
    HRASCONN connection = nullptr;
    // The path names a file that does not exist, so the phonebook holds no entries.
    EXPECT_EQ(RasDialA(nullptr, TempPhonebook("ras-empty.pbk").c_str(), &params, 1,
                       reinterpret_cast<LPVOID>(RecordNotice), &connection),
              static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
    // A dial refused at this stage hands out no handle, so there is nothing to hang up.
    EXPECT_EQ(connection, nullptr);
    params = Params("", "5551234", "", "");
    // The line is still installed and the number is plain, which leaves the notifier type 2 as the
    // cause.
    EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 2, reinterpret_cast<LPVOID>(RecordNotice), &connection),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    RasSetLines({});
    EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 1, reinterpret_cast<LPVOID>(RecordNotice), &connection),
              static_cast<DWORD>(ERROR_DEVICE_DOES_NOT_EXIST));
    EXPECT_TRUE(ListConnections().empty());
}

// Covers a known code, a number that is no RAS error, and a buffer too short for the text, which
// is reported as an error.
TEST(RasErrorString, GivesTextsForItsCodesOnly)
{
    char text[256];
    ASSERT_EQ(RasGetErrorStringA(ERROR_LINE_BUSY, text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "The phone line is busy.");
    EXPECT_EQ(RasGetErrorStringA(12345, text, sizeof(text)), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    char tiny[4];
    EXPECT_EQ(RasGetErrorStringA(ERROR_LINE_BUSY, tiny, sizeof(tiny)),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// The command line against a real program: a shell script standing in
// for pppd and its chat script.
class CommandLineDial : public RasLayer {
protected:
    void SetUp() override
    {
        RasLayer::SetUp();
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/rascmd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // The base class hangs up first, so a script that is still running has been stopped before
        // its folder is removed.
        RasLayer::TearDown();
        system(("rm -rf '" + m_dir + "'").c_str());
    }
    // Writes the body as an executable script and makes it the only line. Its arguments arrive as
    // $1 the user, $2 the chat command with the number filled in, and $3 the test's folder.
    void UseScript(const std::string& body)
    {
        std::string path = m_dir + "/pppd.sh";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it can be run.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0700);
        tagCommandLineSetup setup;
        setup.name = "Script Modem";
        setup.program = path;
        // Placeholders are replaced inside an argument and the result is not split again: with
        // 5551234 the second one stays the single argument chat -T 5551234.
        setup.arguments = {"{user}", "chat -T {phone}", m_dir};
        RasSetLines({std::make_shared<CCommandLine>(setup)});
    }
    // Returns what the script wrote to its trace file, or an empty string if there is none.
    std::string Trace()
    {
        std::ifstream in(m_dir + "/trace");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string m_dir;
};

TEST_F(CommandLineDial, ConnectsFromTheProgramsOutputAndStopsItOnHangUp)
{
    // The script takes the password from standard input, not from its arguments, and records what
    // it got before it prints anything. Its wait is a loop of short sleeps because a shell runs a
    // trap only after the current command ends; one long sleep would delay the answer to TERM.
    UseScript("read -r pw\n"
              "printf 'user=%s\\nconnect=%s\\npw=%s\\n' \"$1\" \"$2\" \"$pw\" > \"$3/trace\"\n"
              "trap 'echo hungup >> \"$3/trace\"; exit 5' TERM\n"
              "echo 'send (ATDT5551234^M)'\n"
              "echo 'Connect: ppp0 <--> /dev/ttyS0'\n"
              "echo 'local  IP address 10.0.0.2'\n"
              "while :; do sleep 0.05; done\n");
    RASDIALPARAMSA params = Params("", "5551234", "dialer", "s3cret");
    HRASCONN connection = nullptr;
    // With no notifier the call returns once the output shows the connection, so the status can be
    // checked at once without polling.
    ASSERT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &connection), 0u);
    DWORD result = 0;
    EXPECT_EQ(Status(connection, &result).rasconnstate, RASCS_Connected);
    ASSERT_EQ(RasHangUpA(connection), 0u);
    // The trace is read straight after the hang-up. The last line is there only if RasHangUpA sent
    // TERM and waited for the program to finish.
    EXPECT_EQ(Trace(), "user=dialer\nconnect=chat -T 5551234\npw=s3cret\nhungup\n");
}

// Each case prints one message and ends with the same exit code 8, so the text alone must decide
// the error.
TEST_F(CommandLineDial, MapsModemFailuresToTheirErrors)
{
    const struct {
        const char* output;
        DWORD error;
    } cases[] = {
        {"BUSY", ERROR_LINE_BUSY},
        {"NO ANSWER", ERROR_NO_ANSWER},
        {"NO CARRIER", ERROR_NO_CARRIER},
        {"PAP authentication failed", ERROR_AUTHENTICATION_FAILURE},
        {"chat: script failed", ERROR_PORT_DISCONNECTED},
    };
    for (const auto& c : cases) {
        UseScript(std::string("echo '") + c.output + "'\nexit 8\n");
        RASDIALPARAMSA params = Params("", "5551234", "dialer", "pw");
        HRASCONN connection = nullptr;
        EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &connection), c.error) << c.output;
        EXPECT_EQ(RasHangUpA(connection), 0u);
    }
}

// A modem message that would be a dial error before the connection counts as an ordinary drop
// after it: NO CARRIER leaves the state Disconnected with error 0.
TEST_F(CommandLineDial, ProgramEndingAfterConnectingIsADrop)
{
    // The address line alone is enough to count as connected. The short sleep keeps the program
    // alive past that point, so its end comes as a separate event.
    UseScript("echo 'local  IP address 10.0.0.2'\n"
              "sleep 0.2\n"
              "echo 'NO CARRIER'\n"
              "exit 16\n");
    RASDIALPARAMSA params = Params("", "5551234", "dialer", "pw");
    HRASCONN connection = nullptr;
    ASSERT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &connection), 0u);
    DWORD result = 0;
    RASCONNSTATUSA status = Status(connection, &result);
    // The unsigned difference of tick counts stays right when the counter wraps. The sleep stands
    // in the loop's step, so it follows each new reading.
    for (DWORD start = GetTickCount(); status.rasconnstate != RASCS_Disconnected && GetTickCount() - start < kWait;
         Sleep(20))
        status = Status(connection, &result);
    EXPECT_EQ(status.rasconnstate, RASCS_Disconnected);
    EXPECT_EQ(status.dwError, 0u);
    EXPECT_TRUE(ListConnections().empty());
    EXPECT_EQ(RasHangUpA(connection), 0u);
}

// The number contains shell syntax and must be turned down before a program starts. Writing the
// trace file is all the script does, so a missing file shows that it did not run.
TEST_F(CommandLineDial, NeverRunsTheProgramForAnUndiallableNumber)
{
    UseScript("touch \"$3/trace\"\n");
    RASDIALPARAMSA params = Params("", "555$(touch /tmp/x)", "dialer", "pw");
    HRASCONN connection = nullptr;
    EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &connection),
              static_cast<DWORD>(ERROR_BAD_PHONE_NUMBER));
    // Unlike the refusals in RefusesDialsItCannotCarry, this one leaves a handle behind, and it
    // has to be hung up.
    EXPECT_EQ(RasHangUpA(connection), 0u);
    EXPECT_NE(access((m_dir + "/trace").c_str(), F_OK), 0);
}

// Each section of the file describes one device. Of the three written here only the first is
// usable; the others must be skipped without spoiling it.
TEST(CommandLineConfiguration, ReadsDevicesFromTheConfigurationFile)
{
    std::string path = TempPhonebook("ras-dialup.ini");
    WritePrivateProfileStringA("Modem", "Name", "Modem on ttyS0", path.c_str());
    WritePrivateProfileStringA("Modem", "Program", "/usr/sbin/pppd", path.c_str());
    // The quotes keep the chat command together as one argument.
    WritePrivateProfileStringA("Modem", "Arguments", "/dev/ttyS0 connect \"chat -T {phone}\"", path.c_str());
    // This section has a name but no program to run.
    WritePrivateProfileStringA("NoProgram", "Name", "Half", path.c_str());
    WritePrivateProfileStringA("BadQuotes", "Name", "Bad", path.c_str());
    WritePrivateProfileStringA("BadQuotes", "Program", "/bin/true", path.c_str());
    // The quote is not closed, so the arguments cannot be split and the device is left out.
    WritePrivateProfileStringA("BadQuotes", "Arguments", "a \"b", path.c_str());
    auto lines = RasLoadConfiguredLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->DeviceName(), "Modem on ttyS0");
    // The file gives no type, so this is the default.
    EXPECT_EQ(lines[0]->DeviceType(), "modem");
    DeleteFileA(path.c_str());
    // A missing file means no devices and is not an error.
    EXPECT_TRUE(RasLoadConfiguredLines(path).empty());
}

}  // namespace
