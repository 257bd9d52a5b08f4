// The address change from the login panel against discovery responders on
// loopback: a taken address, a recorder that moves, one that stays silent,
// and the mended endings (nothing sent, another device at the address, the
// session keeping its address after a failure).
#include "framework/Framework.h"

#include "tests/tessaly/shell/TessalyWindows.h"

#include "protocol/CfgProtocol.h"
#include "support/UnixCommand.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"
#include "tests/tessaly/shell/ArpStandIn.h"

#include <algorithm>
#include <string>

namespace {

// The responder answers from 127.0.0.1 whatever loopback address it is
// given (Wine binds its interface's address), so the recorder moves there;
// nothing is ever sent to its old address.
constexpr uint32_t kOldAddress = 0x7F000009;  // 127.0.0.9
constexpr uint32_t kNewAddress = 0x7F000001;  // 127.0.0.1, where the responder is
const uint8_t kRecorderMac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};

// Each test starts with the session on the recorder's old address and a responder already
// listening at the new one. The pane's traffic is pointed at that responder, so a test steers the
// change by scripting discovery answers and judges it by the requests counted there.
class AddressChangeTest : public TessalyFrameTest {
protected:
    void SetUp() override
    {
        TessalyFrameTest::SetUp();
        ASSERT_TRUE(responder.Start());
        pane->UseResponder(responder.Port(), "127.0.0.1");
        DVR_SELECT_INFO record = MakeRecorder(kOldAddress, 80);
        std::memcpy(record.mac, kRecorderMac, sizeof(kRecorderMac));
        pane->Notify(WM_DEVICE_SELECTED, 0, &record);
    }
    // The window side goes down before the responder, the reverse of SetUp.
    void TearDown() override
    {
        TessalyFrameTest::TearDown();
        responder.Stop();
    }

    // An answer from the new address with the MAC given, which is what tells the moved recorder
    // from another device.
    std::vector<uint8_t> AnswerWith(const uint8_t mac[6])
    {
        tagDiscoveryAnswerSpec spec;
        spec.address = kNewAddress;
        std::memcpy(spec.mac, mac, 6);
        return BuildDiscoveryAnswer(spec);
    }
    // The first two bytes of a datagram are its code, high byte first. Shorter datagrams are not
    // looked into and count as no match.
    int RequestsOf(uint16_t code)
    {
        int n = 0;
        for (const auto& datagram : responder.Requests())
            n += datagram.size() >= 2 && ((datagram[0] << 8) | datagram[1]) == code;
        return n;
    }
    // Runs the change to its end; its length in milliseconds.
    DWORD RunToTheEnd()
    {
        const DWORD start = GetTickCount();
        EXPECT_TRUE(Pump([&] { return !view->IsAddressChangeRunning(); }, 30000));
        // The subtraction is unsigned, so the length stays right when the tick count wraps between
        // the two readings.
        return GetTickCount() - start;
    }
    void ExpectMouseFree() { EXPECT_NE(::GetCapture(), view->m_hWnd) << "the mouse is released"; }

    CDiscoveryResponder responder{"127.0.0.1"};
};

TEST_F(AddressChangeTest, TakenAddressEndsAfterTheProbeWithoutAChangeRequest)
{
    pane->addressesInUse.insert(kNewAddress);
    view->StartAddressChange(kNewAddress, "1234");
    EXPECT_TRUE(view->IsAddressChangeRunning());
    EXPECT_EQ(::GetCapture(), view->m_hWnd) << "the mouse is held while it runs";
    const DWORD took = RunToTheEnd();
    EXPECT_GE(took, 2500u) << "the probe runs its three seconds";
    EXPECT_EQ(view->GetLastAddressChangeResult(), static_cast<UINT>(IDS_ADDRESS_IN_USE));
    EXPECT_EQ(RequestsOf(REQ_CHANGE_IP), 0);
    EXPECT_GE(RequestsOf(REQ_DISCOVERY), 1) << "the probe went to the new address";
    ExpectMouseFree();
}

TEST_F(AddressChangeTest, RecorderFoundAtTheNewAddressEndsWithSuccessAndDropsTheOldAddress)
{
    // Has to live until its record has been read, because its destructor removes the folder with
    // the recorded calls.
    CArpStandIn arp;
    view->StartAddressChange(kNewAddress, "1234");
    // The recorder moves two seconds after it was asked to.
    ASSERT_TRUE(Pump([&] { return RequestsOf(REQ_CHANGE_IP) == 1; }, 10000));
    const DWORD asked = GetTickCount();
    // The condition is never met, so messages run for the full two seconds and the view's timers
    // go on working.
    Pump([] { return false; }, 2000);
    // Scripted only after the change request was seen: an answer during the first probe would mean
    // that the address is taken.
    responder.Script(REQ_DISCOVERY, {AnswerWith(kRecorderMac)});
    RunToTheEnd();
    EXPECT_GE(GetTickCount() - asked, 1500u) << "the answer came after the move";
    EXPECT_EQ(view->GetLastAddressChangeResult(), static_cast<UINT>(IDS_ADDRESS_CHANGED));
    EXPECT_TRUE(view->IsAwaitingRediscovery());
    EXPECT_TRUE(pane->Called("ExpectNewAddress(127.0.0.1,1)"));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(view->m_hWnd, IDC_CHANGE_ADDRESS)));
    ExpectMouseFree();
    // The arp runs as a process of its own, so its line may come after the change has ended.
    EXPECT_TRUE(Pump([&] { return arp.Calls() == "-d 127.0.0.9\n"; }, 10000)) << arp.Calls();
    // Both timers stopped: no further probes.
    const int probes = RequestsOf(REQ_DISCOVERY);
    // Longer than the two seconds between two questions, so a timer still running would show up as
    // one more request.
    Pump([] { return false; }, 2500);
    EXPECT_EQ(RequestsOf(REQ_DISCOVERY), probes);
}

TEST_F(AddressChangeTest, ArpIsTheSystemFoldersNeverOneFoundOnTheSearchPath)
{
    // A program named arp in the current folder: a start that searched the
    // path would take it before the system folder's.
    CArpStandIn planted(false);
    view->StartAddressChange(kNewAddress, "1234");
    ASSERT_TRUE(Pump([&] { return RequestsOf(REQ_CHANGE_IP) == 1; }, 10000));
    responder.Script(REQ_DISCOVERY, {AnswerWith(kRecorderMac)});
    RunToTheEnd();
    // A change that failed would start no arp at all, and the empty record below would then prove
    // nothing.
    ASSERT_EQ(view->GetLastAddressChangeResult(), static_cast<UINT>(IDS_ADDRESS_CHANGED));
    Pump([] { return false; }, 1500);
    EXPECT_EQ(planted.Calls(), "") << "the planted arp was not started";
}

TEST_F(AddressChangeTest, SilenceEndsWithFailureAndTheSessionKeepsItsAddress)
{
    view->StartAddressChange(kNewAddress, "1234");
    ASSERT_TRUE(Pump([&] { return RequestsOf(REQ_CHANGE_IP) == 1; }, 10000));
    const DWORD asked = GetTickCount();
    RunToTheEnd();
    EXPECT_GE(GetTickCount() - asked, 9000u) << "ten seconds after the request";
    EXPECT_EQ(view->GetLastAddressChangeResult(), static_cast<UINT>(IDS_ADDRESS_CHANGE_FAILED));
    // The old address must stand both in the session's record, which later exchanges use, and in
    // the field the user sees.
    EXPECT_EQ(g_SessionDevice.ip, kOldAddress) << "a failed change keeps the old address";
    DWORD shown = 0;
    ::SendMessageA(::GetDlgItem(view->m_hWnd, IDC_DEVICE_ADDRESS), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown, kOldAddress);
    EXPECT_GE(RequestsOf(REQ_DISCOVERY), 3) << "asked again every two seconds";
    ExpectMouseFree();
}

TEST_F(AddressChangeTest, ProbeThatCannotGoOutEndsAtOnceAndFreesTheMouse)
{
    // With no socket the first send fails inside StartAddressChange, so the result is there
    // without running any messages.
    pane->DropSocket();
    view->StartAddressChange(kNewAddress, "1234");
    EXPECT_FALSE(view->IsAddressChangeRunning());
    EXPECT_EQ(view->GetLastAddressChangeResult(), static_cast<UINT>(IDS_ADDRESS_CHANGE_FAILED));
    ExpectMouseFree();
}

TEST_F(AddressChangeTest, AnotherDeviceAnsweringAtTheNewAddressIsNoSuccess)
{
    CArpStandIn arp;
    const uint8_t otherMac[6] = {0x00, 0x99, 0x88, 0x77, 0x66, 0x55};
    view->StartAddressChange(kNewAddress, "1234");
    ASSERT_TRUE(Pump([&] { return RequestsOf(REQ_CHANGE_IP) == 1; }, 10000));
    // Differs from the answer that brings success only in the MAC, so the MAC alone decides the
    // outcome.
    responder.Script(REQ_DISCOVERY, {AnswerWith(otherMac)});
    RunToTheEnd();
    EXPECT_EQ(view->GetLastAddressChangeResult(), static_cast<UINT>(IDS_ADDRESS_IN_USE));
    EXPECT_FALSE(view->IsAwaitingRediscovery());
    Pump([] { return false; }, 500);
    EXPECT_EQ(arp.Calls(), "") << "no success, no arp";
}

TEST_F(AddressChangeTest, AnswerDuringTheProbeMeansTheAddressIsTaken)
{
    // Even the recorder's own MAC counts as taken here, because nobody should answer at the new
    // address before the change was asked for.
    responder.Script(REQ_DISCOVERY, {AnswerWith(kRecorderMac)});
    view->StartAddressChange(kNewAddress, "1234");
    RunToTheEnd();
    EXPECT_EQ(view->GetLastAddressChangeResult(), static_cast<UINT>(IDS_ADDRESS_IN_USE));
    EXPECT_EQ(RequestsOf(REQ_CHANGE_IP), 0) << "ended by the answer, before any change request";
}

}  // namespace
