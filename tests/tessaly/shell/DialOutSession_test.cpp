// The view's dial-out line around a session, with the dial-up issue's
// scripted lines: a line already up for the session's entry is not dialled
// again, and ending the session hangs up only that line.
#include "framework/Framework.h"

#include "tests/tessaly/shell/TessalyWindows.h"

#include "platform/ras/RasLine.h"
#include "tessaly/shell/RasDial.h"
#include "tests/peers/ScriptedRasLine.h"

#include <memory>
#include <mutex>

namespace {

// The numbers (558xxxx) are used by no other test program: the default
// phone book is shared by every program of the Wine prefix.
const char kSessionEntry[] = "5581001";
// A second entry, to show that ending the session spares connections other than its own.
const char kOtherEntry[] = "5581002";

// Adds two scripted modems to the frame fixture. `m_lines[0]` serves the session's entry and
// `m_lines[1]` the other one, so their call counts tell whether anything was dialled beyond what
// the test itself brought up.
class DialOutSessionTest : public TessalyFrameTest {
protected:
    void SetUp() override
    {
        TessalyFrameTest::SetUp();
        m_lines = {Line("Session Modem"), Line("Other Modem")};
        RasSetLines({m_lines[0], m_lines[1]});
        // Entries left by a run that never reached TearDown would still be in the phone book, so
        // both are deleted before a test creates them.
        for (const char* entry : {kSessionEntry, kOtherEntry})
            RasDeleteEntry(nullptr, entry);
    }
    void TearDown() override
    {
        // Connections go first, while the scripted lines that carry them are still set. The base
        // class comes last, in the reverse order of SetUp.
        CRasDial::HangUpAll();
        RasUseConfiguredLines();
        for (const char* entry : {kSessionEntry, kOtherEntry})
            RasDeleteEntry(nullptr, entry);
        TessalyFrameTest::TearDown();
    }
    static std::shared_ptr<CScriptedRasLine> Line(const char* name)
    {
        // Neither step carries an error or holds the call, so a dial runs straight through to
        // connected.
        return std::make_shared<CScriptedRasLine>(
            name, std::vector<tagScriptStep>{{RASCS_OpenPort, 0, false}, {RASCS_Connected, 0, false}});
    }
    // Dials an entry to the end on a line of its own, as another program
    // would.
    void BringUp(const char* entry, const char* device)
    {
        RASENTRYA properties = {};
        properties.dwSize = sizeof(properties);
        std::strcpy(properties.szLocalPhoneNumber, entry);
        std::strcpy(properties.szDeviceType, RASDT_Modem);
        // The device name picks the scripted line that takes the call, so it must match a name
        // given in SetUp.
        std::strcpy(properties.szDeviceName, device);
        properties.dwfNetProtocols = RASNP_Ip;
        properties.dwFramingProtocol = RASFP_Ppp;
        properties.dwType = RASET_Phone;
        ASSERT_EQ(RasSetEntryPropertiesA(nullptr, entry, &properties, sizeof(properties), nullptr, 0), 0u);
        // The connection outlives this local object: the tests find it by enumeration after
        // BringUp has returned.
        CRasDial dial(nullptr);
        // A failed assertion here leaves only this helper, not the test, which is why the tests
        // check the connections again before they go on.
        ASSERT_TRUE(dial.Dial(entry, "dialer", "pw", false));
    }
    int Connections()
    {
        int count = 0;
        RASCONN connections[kRasDialMaxConnections];
        CRasDial::EnumConnections(&count, connections);
        return count;
    }
    bool Up(const char* entry)
    {
        int count = 0;
        RASCONN connections[kRasDialMaxConnections];
        CRasDial::EnumConnections(&count, connections);
        for (int i = 0; i < count; ++i)
            if (std::strcmp(connections[i].szEntryName, entry) == 0)
                return true;
        return false;
    }
    void SelectDialOutDevice()
    {
        DVR_SELECT_INFO record = MakeRecorder(0x7F000001, 80);
        record.dialOut = 1;
        std::strcpy(record.phone, kSessionEntry);
        pane->Notify(WM_DEVICE_SELECTED, 0, &record);
    }

    std::vector<std::shared_ptr<CScriptedRasLine>> m_lines;
};

TEST_F(DialOutSessionTest, ConnectedEntryIsNotDialledAgain)
{
    BringUp(kSessionEntry, "Session Modem");
    ASSERT_TRUE(Up(kSessionEntry));
    SelectDialOutDevice();
    int dialogs = 0;
    // Cancelling an unexpected dialog keeps it from blocking the test; the count then makes the
    // test fail.
    CDialogAnswerer answerer([&](HWND w) {
        ++dialogs;
        CDialogAnswerer::Press(w, IDCANCEL);
        return true;
    });
    EXPECT_EQ(view->DialOut(), 0);
    EXPECT_EQ(dialogs, 0) << "no question, no dial-out dialog";
    // BringUp accounts for the single call; a second dial on either modem would make the sum 2.
    EXPECT_EQ(m_lines[0]->Calls() + m_lines[1]->Calls(), 1) << "dialled once, by the test";
}

TEST_F(DialOutSessionTest, EndingTheSessionHangsUpOnlyItsOwnLine)
{
    BringUp(kSessionEntry, "Session Modem");
    BringUp(kOtherEntry, "Other Modem");
    ASSERT_EQ(Connections(), 2);
    SelectDialOutDevice();
    std::vector<std::string> questions;
    CDialogAnswerer answerer([&](HWND w) {
        // The text is read before the press, since the box may be gone afterwards.
        questions.push_back(CDialogAnswerer::ReadBox(w).text);
        CDialogAnswerer::Press(w, IDYES);
        return true;
    });
    view->CloseDialOut(false, nullptr);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Close PSTN Connection?");
    // The hang-up need not be complete when CloseDialOut returns, so messages are pumped until the
    // entry leaves the list or the bound runs out.
    EXPECT_TRUE(PumpUntil([&] { return !Up(kSessionEntry); }, kTessalyBound));
    EXPECT_TRUE(Up(kOtherEntry)) << "another program's line stays up";
}

}  // namespace
