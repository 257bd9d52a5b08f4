/*
 * Sends discovery requests to a scripted responder on the loopback address and checks which
 * answers reach the owner window as records. A test first gives the responder its answers, then
 * Discover opens the socket, aims it at the responder's port, sends and pumps messages while the
 * owner collects. The wait ends at a record with the serial "LAST", so each script must close with
 * an answer the socket accepts under that serial. The owner's list is shared by successive calls
 * and is emptied after each.
 */
#include "framework/Framework.h"

#include "support/Gtest.h"
#include "support/WindowCapture.h"
#include "tessaly/shell/DiscoverySocket.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kRecorder[] = "127.0.0.1";

typedef std::vector<uint8_t> Bytes;

// The add-recorder dialog's part: takes the records and frees them.
class COwnerWindow : public CWnd {
public:
    std::vector<RES_DISCOVER_ITEM> items;
    // Must equal the message number the socket notifies with; both sides use WM_DISCOVER_ITEM
    // here.
    UINT message = WM_DISCOVER_ITEM;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == message) {
            RES_DISCOVER_ITEM* item = reinterpret_cast<RES_DISCOVER_ITEM*>(lParam);
            items.push_back(*item);
            // The receiver owns the record. It is copied into `items` first, then released with
            // free, so the block must come from the malloc family.
            std::free(item);
            return 0;
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

class CTestDiscoverySocket : public CDiscoverySocket {
public:
    using CDiscoverySocket::CDiscoverySocket;
    int sendFailed = 0;

protected:
    // Counts the failure in place of the base class's own report, so a test can check how often it
    // was raised.
    void ReportSendFailed() override { ++sendFailed; }
};

Bytes Answer(uint16_t code, const char* model, const char* serial, uint16_t status = 0)
{
    // What is not an argument, such as the body's address, keeps the value the spec starts with.
    tagDiscoveryAnswerSpec s;
    s.code = code;
    s.model = model;
    s.serial = serial;
    s.status = status;
    return BuildDiscoveryAnswer(s);
}

class DiscoverySocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows sockets must be initialised before the responder or the tested socket is opened.
        ASSERT_TRUE(AfxSocketInit());
        ASSERT_TRUE(responder.Start());
        // The window has no size and is not shown; it serves only as a target for messages.
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "add recorder", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        responder.Stop();
    }

    // Broadcasts with the socket, then waits for the answer with serial "LAST".
    std::vector<RES_DISCOVER_ITEM> Discover(CTestDiscoverySocket& s)
    {
        // Port 0 lets the system choose a free local port.
        EXPECT_TRUE(s.Create(0, SOCK_DGRAM));
        s.Init(&owner);
        s.SetDestination(kRecorder);
        s.SetDiscoveryPort(responder.Port());
        EXPECT_TRUE(s.ReqDiscoveryMsg());
        // Only the newest record is examined, so answers accepted before "LAST" stay in the list
        // for the caller to check.
        EXPECT_TRUE(PumpUntil([&] { return !owner.items.empty() && std::string(owner.items.back().serial) == "LAST"; }));
        std::vector<RES_DISCOVER_ITEM> items = owner.items;
        // Without this, the next call would find the old "LAST" and return before its own answers
        // came.
        owner.items.clear();
        s.Close();
        return items;
    }

    CDiscoveryResponder responder{kRecorder};
    COwnerWindow owner;
};

TEST_F(DiscoverySocketTest, SendsTheHandBuiltFormAndTakesTheBodyAddress)
{
    responder.Script(REQ_DISCOVERY, {Answer(0x1101, "TELVA", "SHORT"), Answer(0x1111, "MORRIX", "LAST")});
    CTestDiscoverySocket s;
    const std::vector<RES_DISCOVER_ITEM> items = Discover(s);
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(0x0A000063u, items[0].address) << "the body's address, not the sender's";
    EXPECT_STREQ("10.0.0.99", items[0].addressText);
    EXPECT_STREQ("00:1A:2B:AC:BD:CE", items[0].macText);
    EXPECT_EQ(80u, items[0].settingsPort);
    EXPECT_STREQ("MORRIX", items[1].model);
    EXPECT_EQ(9000u, items[1].settingsPort);
    const Bytes handBuilt = {0x01, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x47, 0x4F, 0x52, 0x58};
    ASSERT_EQ(1u, responder.Requests().size());
    // Comparing whole vectors checks the length too, so a missing or trailing byte also fails.
    EXPECT_EQ(handBuilt, responder.Requests()[0]);
}

TEST_F(DiscoverySocketTest, ModelCaseAndStatusDecideWhatReachesTheOwner)
{
    const std::vector<Bytes> answers = {
        Answer(0x1101, "telva", "LOWER"),
        Answer(0x1101, "OTHER", "UNKNOWN MODEL"),
        Answer(0x1111, "TELVA", "REFUSED", ERR_INVALID_VALUE),
        Answer(0x1101, "TELVA", "LAST"),
    };
    // Set once for both cases: the responder gives the full list to each request.
    responder.Script(REQ_DISCOVERY, answers);
    const struct {
        bool ignoreCase;
        std::vector<std::string> serials;
    } cases[] = {{false, {"LAST"}}, {true, {"LOWER", "LAST"}}};
    // Only "LOWER" depends on the flag. The unknown model and the answer with an error status are
    // dropped in both cases.
    for (const auto& c : cases) {
        CTestDiscoverySocket s(WM_DISCOVER_ITEM, c.ignoreCase);
        std::vector<std::string> serials;
        for (const RES_DISCOVER_ITEM& item : Discover(s))
            serials.push_back(item.serial);
        EXPECT_EQ(c.serials, serials) << "ignoring case: " << c.ignoreCase;
    }
}

TEST_F(DiscoverySocketTest, FailedSendIsReportedAndTheNextOneGoesOut)
{
    CTestDiscoverySocket s;
    // A stream socket that is not connected refuses every send, and no
    // datagram leaves the machine.
    ASSERT_TRUE(s.Create(0, SOCK_STREAM));
    s.SetDestination(kRecorder);
    EXPECT_FALSE(s.ReqDiscoveryMsg());
    EXPECT_EQ(1, s.sendFailed);
    // Discover creates the same socket object again, this time for datagrams, so the stream handle
    // has to be closed first.
    s.Close();

    responder.Script(REQ_DISCOVERY, {Answer(0x1101, "TELVA", "LAST")});
    EXPECT_EQ(1u, Discover(s).size());
    // Still 1: the successful send added no report.
    EXPECT_EQ(1, s.sendFailed);
}

}  // namespace
