/*
 * Checks how the site tree merges discovery answers and server results into its recorders and its
 * site file. Most tests work on two recorders loaded from a generated file. A probe round sends
 * requests through the bench's host and a real UDP socket to a loopback responder, and the answers
 * return through the same socket to the tree. Other tests hand an answer or a server result to the
 * tree directly. Results are read from the nodes, from the bytes of the file and from the
 * storage's write counters.
 */
#include "framework/Framework.h"

#include "orbisk/ExploreMessages.h"
#include "resources/orbisk/OrbiskRes.h"
#include "support/Gtest.h"
#include "tests/orbisk/tree/SiteTreeBench.h"
#include "tests/peers/DiscoveryAnswer.h"
#include "tests/peers/DiscoveryResponder.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kVersion = 0x1000003;
// The first record starts here, so an offset within that record is added to this: the port at 1004
// lies at byte 1136 of the file.
constexpr size_t kHeader = 132;
constexpr size_t kNode = 1064;
constexpr uint32_t kLoopback = 0x7F000001;
constexpr UINT kRecorderExists = 62006;

// All answers come from the loopback address, so only the last byte of the MAC says which recorder
// is meant. The code decides whether the port counts: the tests use 0x1111 for an answer with a
// port and 0x1101 for one without, although the spec's port is filled in both cases.
std::vector<uint8_t> AnswerBytes(uint8_t macLast, uint16_t code, uint32_t port = 9000)
{
    tagDiscoveryAnswerSpec s;
    s.code = code;
    s.address = kLoopback;
    s.settingsPort = port;
    TestMac(macLast, s.mac);
    return BuildDiscoveryAnswer(s);
}

// The site tree with its probes going out through a real discovery socket
// to a recorder's discovery responder on loopback, whose answers come back
// through the socket to the tree.
class MySuperGridMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSocketInit());
        // The two records share address, port and serial number and differ in name and MAC. The
        // index test relies on this to see which of two equal matches is found.
        std::vector<FixtureRecord> records = {TestRecorderRecord(1, 0, "Cam", 0x01, kLoopback, "SN0001"),
                                              TestRecorderRecord(2, 0, "Dial", 0x02, kLoopback, "SN0001")};
        const std::vector<uint8_t> file = SiteFileBytes(kVersion, records);
        ASSERT_TRUE(bench.Create(true, 2, &file));
        ASSERT_TRUE(responder.Start());
        ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
        socket.Init(&bench.host);
        socket.SetDiscoveryPort(responder.Port());
        bench.host.socket = &socket;
        cam = bench.Node("Cam");
        dial = bench.Node("Dial");
        ASSERT_NE(cam, nullptr);
        ASSERT_NE(dial, nullptr);
        // Changed in the loaded node only; at this point the file still holds the record as it was
        // built.
        dial->data->dialOut = 1;
        SetField(dial->data->address, sizeof dial->data->address, "dial.example");
    }
    void TearDown() override
    {
        // The host lets go of the socket before it is closed, as the bench and its host outlive
        // this function.
        bench.host.socket = nullptr;
        socket.Close();
        responder.Stop();
    }
    // One probe pass, answered by the responder's script.
    void ProbeRound(const std::vector<std::vector<uint8_t>>& answers)
    {
        // The script is in place before the first request goes out, because the responder may hear
        // it at once.
        responder.Script(REQ_DISCOVERY, answers);
        // Reset before the probes, never after them, or an answer just taken could be lost from
        // the round.
        grid.ResetCamOfRoots();
        grid.SendIpMsgOfMyIvrel();
        // Only Cam is waited for, so the answers must include one whose MAC ends in 0x01. If the
        // wait fails, the assertion leaves only this function and the calling test goes on.
        ASSERT_TRUE(bench.Pump([&] { return cam->data->answered != 0; }));
        bench.PumpFor(50);  // the answers to the other probes
    }
    // Reads the file anew on each call, so it shows what was written and not what the node holds.
    // The offsets 1004, 1008 and 1012 belong to port1, port2 and port3.
    uint32_t FilePort(size_t offset)
    {
        const std::vector<uint8_t> file = bench.FileBytes();
        return LE32(file, kHeader + offset);  // the first record
    }

    CSiteTreeBench bench;
    // Refers into bench, which therefore has to be declared before it.
    CTreeTestGrid& grid = bench.grid;
    CDiscoveryResponder responder;
    CMsgSocket socket;
    CTreeItem* cam = nullptr;
    CTreeItem* dial = nullptr;
};

TEST_F(MySuperGridMerge, AnAnswerWithoutAPortLeavesTheOperatorsPorts)
{
    ProbeRound({AnswerBytes(0x01, 0x1101)});
    // Needed as proof that the answer arrived; without it, unchanged ports would also fit an
    // answer that was never merged.
    EXPECT_STREQ(cam->data->hwVersion, "HW 1.0") << "the answer was merged";
    EXPECT_EQ(cam->data->port1, 8001u);
    EXPECT_EQ(cam->data->port2, 8002u);
    EXPECT_EQ(cam->data->port3, 8000u);
    EXPECT_EQ(FilePort(1004), 8001u);
    EXPECT_EQ(FilePort(1008), 8002u);
    EXPECT_EQ(FilePort(1012), 8000u) << "nothing written for the ports";
}

TEST_F(MySuperGridMerge, AnAnswerWithAPortGivesItToAllThreeAndPatchesTheRecord)
{
    ProbeRound({AnswerBytes(0x01, 0x1111, 9000)});
    EXPECT_EQ(cam->data->port1, 9000u);
    EXPECT_EQ(cam->data->port2, 9000u);
    EXPECT_EQ(cam->data->port3, 9000u);
    EXPECT_EQ(FilePort(1004), 9000u);
    EXPECT_EQ(FilePort(1012), 9000u);
    EXPECT_EQ(LE32(bench.FileBytes(), 120), 2u) << "the file keeps both records";

    // The same answer again, and one without a port: nothing differs,
    // nothing is written.
    const int writes = bench.storage.Writes();
    // Each round ends only after Cam has answered, so the unchanged write count below covers two
    // merges that really took place.
    ProbeRound({AnswerBytes(0x01, 0x1111, 9000)});
    ProbeRound({AnswerBytes(0x01, 0x1101)});
    EXPECT_EQ(cam->data->port3, 9000u);
    EXPECT_EQ(bench.storage.Writes(), writes);
}

TEST_F(MySuperGridMerge, ADialOutRecorderIsLeftAsItIs)
{
    ProbeRound({AnswerBytes(0x01, 0x1111, 9000), AnswerBytes(0x02, 0x1111, 9100)});
    EXPECT_FALSE(dial->data->answered);
    EXPECT_STREQ(dial->data->address, "dial.example");
    EXPECT_EQ(dial->data->port3, 8000u);
    EXPECT_STREQ(dial->data->hwVersion, "");
}

TEST_F(MySuperGridMerge, TheProbePassSkipsChannelsAndRecordersWithoutAnAddress)
{
    grid.InsertChNodeOfListCtrl(cam, cam->data, 1, "");
    grid.InsertChNodeOfListCtrl(cam, cam->data, 2, "");
    // Address 0 stands for a recorder known by name only, which gives the probe pass nothing to
    // send to.
    CTreeItem* named = bench.AddRecorder(grid.userRoot, "ByName", 0, 0x05);
    ASSERT_NE(named, nullptr);
    grid.SendIpMsgOfMyIvrel();
    // The two equal entries are Cam and Dial; a dial-out recorder is probed as well, even though
    // its answer is not merged.
    EXPECT_EQ(bench.host.probed, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}))
        << "one probe for each recorder with an address, none to 0.0.0.0";
    ASSERT_TRUE(responder.WaitForRequests(2));
}

TEST_F(MySuperGridMerge, UnknownRecordersShowUnderTheLocalAreaRootUntilARoundWithoutAnswer)
{
    // No record has a MAC ending in 0x09, so the second answer belongs to an unknown recorder,
    // shown by its address as it has no name.
    ProbeRound({AnswerBytes(0x01, 0x1101), AnswerBytes(0x09, 0x1111, 9000)});
    ASSERT_EQ(grid.lanRoot->children.size(), 1u);
    CTreeItem* found = grid.lanRoot->children[0];
    EXPECT_STREQ(found->data->itemText, "127.0.0.1");
    EXPECT_EQ(found->data->image, CSuperGridCtrl::kImageOutsideList);
    EXPECT_EQ(found->data->port3, 9000u);
    EXPECT_EQ(found->data->fromFile, 0);

    // A round in which it answers keeps it; one without an answer ends it.
    grid.ConfirmCamOfRoots();
    EXPECT_EQ(grid.lanRoot->children.size(), 1u);
    // The new round resets the unknown recorder, and only Cam answers. ConfirmCamOfRoots then
    // removes the one that stayed silent.
    ProbeRound({AnswerBytes(0x01, 0x1101)});
    grid.ConfirmCamOfRoots();
    EXPECT_TRUE(grid.lanRoot->children.empty());
}

TEST_F(MySuperGridMerge, ATreeWithoutTheLocalAreaRootDropsUnknownAnswers)
{
    CSiteTreeBench other;
    // False creates a tree without the local area root, so lanRoot is null while the answer is
    // handled.
    ASSERT_TRUE(other.Create(false));
    RES_DISCOVER_IVREL answer = MakeAnswer(kLoopback, 0x09, 9000);
    other.grid.ResDiscoverProc(&answer);
    EXPECT_EQ(other.grid.lanRoot, nullptr);
    EXPECT_TRUE(other.grid.userRoot->children.empty());
}

TEST_F(MySuperGridMerge, AnAddedRecorderWithoutANameTakesTheFirstFreeNumberedAddress)
{
    bench.AddRecorder(grid.userRoot, "10.0.0.5", 0x0A000005, 0x31);
    bench.AddRecorder(grid.userRoot, "10.0.0.5(2)", 0x0A000006, 0x32);
    bench.ShowAll();
    grid.SelectRow(0);
    RES_DISCOVER_IVREL answer = MakeAnswer(0x0A000005, 0x33, 0, "SN33");
    CItemInfo entered;
    // Counts replacements of the whole file, since a new recorder has no record yet that could be
    // patched in place.
    const int writes = bench.storage.replaces;
    CItemInfo* added = grid.InsertDVR(&answer, &entered);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->itemText, "10.0.0.5(3)");
    EXPECT_EQ(added->port3, 80u) << "a new recorder takes 80 from an answer without a port";
    EXPECT_EQ(added->fromFile, 1);
    EXPECT_EQ(grid.GetTreeItemOfRow(grid.GetSelectedRow())->data, added);
    EXPECT_GT(bench.storage.replaces, writes);
}

TEST_F(MySuperGridMerge, AddingAKnownRecorderUpdatesItAndWarns)
{
    RES_DISCOVER_IVREL answer = MakeAnswer(kLoopback, 0x01, 9000, "SN0001");
    // The null result means that nothing was added: the MAC ending in 0x01 is Cam's, so the
    // entered name "Again" is dropped.
    CItemInfo entered;
    entered.SetItemText("Again");
    EXPECT_EQ(grid.InsertDVR(&answer, &entered), nullptr);
    EXPECT_EQ(grid.BoxesWith(kRecorderExists), 1);
    EXPECT_EQ(cam->data->port3, 9000u) << "the found recorder takes the answer";
    EXPECT_EQ(bench.Node("Again"), nullptr);
}

TEST_F(MySuperGridMerge, AChannelWithoutANameIsNamedByItsNumber)
{
    CTreeItem* third = grid.InsertChNodeOfListCtrl(cam, cam->data, 3, "");
    CTreeItem* named = grid.InsertChNodeOfListCtrl(cam, cam->data, 4, "Door");
    ASSERT_NE(third, nullptr);
    ASSERT_NE(named, nullptr);
    // The number is padded to two digits, so 3 gives "CH03".
    EXPECT_STREQ(third->data->itemText, "CH03");
    EXPECT_STREQ(named->data->itemText, "Door");
    EXPECT_EQ(third->data->image, CSuperGridCtrl::kImageChannelOff);
    EXPECT_EQ(third->data->channelNo, 3u);
    EXPECT_TRUE(grid.CheckOnChannel(cam) == false);
}

TEST_F(MySuperGridMerge, ServerResultsAreNamedByTheirMacAndUpdatedByItInCapitals)
{
    CTreeItem* server = grid.HowToInsertDoxFolder(bench.Row(grid.regServerRoot), "10.9.9.9");
    ASSERT_NE(server, nullptr);
    CTreeItem* group = grid.HowToInsertDoxIdFolder(bench.Row(server), "10.9.9.9", "G1");
    ASSERT_NE(group, nullptr);
    grid.findPending = 0;
    // The third argument, the name, is empty, so the node is labeled with the MAC. The server's
    // address goes to phone, and the recorder's own address is the one probed.
    NLX_NODE first = MakeServerResult("10.9.9.9", "G1", "", "00:1a:2b:ac:bd:55", "10.1.1.55");
    grid.RetDoxMsg(&first);
    ASSERT_EQ(group->children.size(), 1u);
    CTreeItem* node = group->children[0];
    EXPECT_STREQ(node->data->itemText, "00:1a:2b:ac:bd:55");
    EXPECT_TRUE(node->data->dialOut);
    EXPECT_STREQ(node->data->phone, "10.9.9.9");
    EXPECT_EQ(node->data->mac[5], 0x55);
    EXPECT_EQ(bench.host.awaited, (std::vector<std::string>{"10.1.1.55"}));
    ASSERT_FALSE(bench.host.probed.empty());
    EXPECT_EQ(bench.host.probed.back(), "10.1.1.55");

    // Spells the same MAC with capital letters and brings a new address and serial. A plain text
    // comparison would add a second child to the group.
    NLX_NODE again = MakeServerResult("10.9.9.9", "G1", "", "00:1A:2B:AC:BD:55", "10.1.1.56");
    SetField(again.serial, sizeof again.serial, "NX0002");
    grid.RetDoxMsg(&again);
    ASSERT_EQ(group->children.size(), 1u) << "the same recorder, in capitals";
    EXPECT_STREQ(node->data->serial, "NX0002");
    EXPECT_STREQ(node->data->address, "10.1.1.56");

    // A result for a group the tree does not have is dropped unasked.
    const size_t probes = bench.host.probed.size();
    NLX_NODE stray = MakeServerResult("10.9.9.9", "G2", "", "00:1a:2b:ac:bd:56", "10.1.1.57");
    grid.RetDoxMsg(&stray);
    EXPECT_EQ(bench.host.probed.size(), probes);
}

TEST_F(MySuperGridMerge, AServerResultOfAKnownRecorderUpdatesItsAddressAndRecord)
{
    CTreeItem* server = grid.HowToInsertDoxFolder(bench.Row(grid.regServerRoot), "10.9.9.9");
    CTreeItem* group = grid.HowToInsertDoxIdFolder(bench.Row(server), "10.9.9.9", "G1");
    ASSERT_NE(group, nullptr);
    NLX_NODE result = MakeServerResult("10.9.9.9", "G1", "Far", "00:1a:2b:ac:bd:01", "10.1.1.1");
    grid.RetDoxMsg(&result);
    EXPECT_TRUE(cam->data->dialOut) << "the user list's recorder with that MAC becomes a server's";
    EXPECT_EQ(cam->data->ip, 0x0A010101u);
    EXPECT_STREQ(cam->data->phone, "10.9.9.9");
    EXPECT_EQ(cam->data->port3, 8000u) << "its ports stay";
    const std::vector<uint8_t> file = bench.FileBytes();
    // Cam's is the first record, so its fields lie directly behind the header: this flag at byte
    // 191 and the address at byte 312.
    EXPECT_EQ(file[kHeader + 59], 1) << "its record says dial-out";
    EXPECT_EQ(LE32(file, kHeader + 180), 0x0A010101u);
}

TEST_F(MySuperGridMerge, TheIndexFindsRecordersByMacAddressAndSerial)
{
    uint8_t mac[6];
    TestMac(0x01, mac);
    EXPECT_EQ(grid.SearchItemOfMac(mac), cam->data);
    // The rest of the array is filled with zeros, so the lookup gets a full field of 24 bytes.
    unsigned char serial[24] = "SN0001";
    EXPECT_EQ(grid.SearchItemOfSerialNum(serial), cam->data) << "the first of the two in the tree's order";
    EXPECT_EQ(grid.SearchItemOfIp(int(kLoopback), 8000), cam->data);
    // A change made outside the tree is taken when the tree is told.
    cam->data->port3 = 8600;
    // Writing the field does not touch the index; this call files Cam under port 8600. Port 8000
    // at the same address then leads to Dial, which was hidden behind Cam before.
    grid.RecorderChanged(cam->data);
    EXPECT_EQ(grid.SearchItemOfIp(int(kLoopback), 8600), cam->data);
    EXPECT_EQ(grid.SearchItemOfIp(int(kLoopback), 8000), dial->data);
    grid.DeleteNode(cam, bench.Row(cam), false);
    // Looked up with the test's own copy of the MAC, so nothing is read from the deleted node.
    EXPECT_EQ(grid.SearchItemOfMac(mac), nullptr) << "a removed node leaves the index";
}

}  // namespace
