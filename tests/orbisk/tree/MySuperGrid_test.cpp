/*
 * The tests run a real site tree window on a site file they build as bytes, then check the tree's
 * nodes, the messages its owner received and the bytes it wrote back. MySuperGridFile leaves
 * bench.Create to the test, because the file must exist before the tree reads it. MySuperGridMenu
 * starts from a tree with its roots, one folder and one recorder, selects a row and sends the
 * command a menu entry would send. Questions the tree asks are answered from fields set on the
 * grid or its host before the command runs.
 */
#include "framework/Framework.h"

#include "orbisk/ExploreMessages.h"
#include "resources/orbisk/OrbiskRes.h"
#include "support/Gtest.h"
#include "tests/orbisk/tree/SiteTreeBench.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kVersion = 0x1000003;
// Node records start right behind the header. The tests read the number of node records at byte
// 120 and the number of server records at byte 128.
constexpr size_t kHeader = 132;
// Within a node record the node number is at 0, the parent's number at 4 and the name at 8, in 50
// bytes.
constexpr size_t kNode = 1064;
constexpr size_t kDox = 164;

// Fills logins, address and the saved flag too, so that a rewrite which lost one of them would
// fail a byte comparison. The serial is "SN" plus the name, which the last recorder test relies on
// with "SNLast".
FixtureRecord Recorder(uint32_t no, uint32_t parent, const char* name, uint8_t macLast, uint32_t ip = 0x0A000001)
{
    FixtureRecord r = TestRecorderRecord(no, parent, name, macLast, ip, (std::string("SN") + name).c_str());
    r.login0 = {"admin", "secret"};
    r.logins1 = {{"viewer", "0123456789abcdef"}};
    r.address = "gate.example";
    r.saved[0] = 1;
    return r;
}

// The records of a file: (node number, parent number, name) in order.
struct tagRecordHead {
    uint32_t no;
    uint32_t parent;
    std::string name;
    // EXPECT_EQ on two vectors of heads needs this comparison.
    bool operator==(const tagRecordHead& o) const { return no == o.no && parent == o.parent && name == o.name; }
};

// Reads as many records as the header counts, but stops at the first one that does not fit whole,
// so a short file gives a short list instead of a read past its end.
std::vector<tagRecordHead> Records(const std::vector<uint8_t>& file)
{
    std::vector<tagRecordHead> heads;
    if (file.size() < kHeader)
        return heads;
    const uint32_t count = LE32(file, 120);
    // The end of record i must lie within the file: the first one needs 132 + 1064 = 1196 bytes.
    for (uint32_t i = 0; i < count && kHeader + (i + 1) * kNode <= file.size(); ++i) {
        const size_t at = kHeader + i * kNode;
        heads.push_back({LE32(file, at), LE32(file, at + 4), TextAt(file, at + 8, 50)});
    }
    return heads;
}

// Where the record of the named node starts, or 0.
size_t RecordAt(const std::vector<uint8_t>& file, const std::string& name)
{
    const uint32_t count = LE32(file, 120);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kHeader + i * kNode;
        if (TextAt(file, at + 8, 50) == name)
            return at;
    }
    // The first record lies at 132, so 0 cannot be a real position and is free to mean "not
    // found".
    return 0;
}

class MySuperGridFile : public ::testing::Test {
protected:
    CSiteTreeBench bench;
    // Bound to a member of bench, so bench has to be declared first.
    CTreeTestGrid& grid = bench.grid;
};

TEST_F(MySuperGridFile, OrphansAndServerRecordsSurviveARewriteOfATreeWithoutServers)
{
    // Recorder 3 names parent 99, a number no record has.
    std::vector<FixtureRecord> records = {FixtureRecord(1, 0, "F", true), Recorder(2, 1, "A", 1),
                                          Recorder(3, 99, "Orphan", 3)};
    std::vector<FixtureDox> doxes = {FixtureDox(1, 0, "server.example", true, false, "10.9.9.9", ""),
                                     FixtureDox(2, 1, "G1", false, true, "10.9.9.9", "G1")};
    const std::vector<uint8_t> file = SiteFileBytes(kVersion, records, doxes);
    // Without the other roots the tree has no node for the two server records, yet a rewrite must
    // still carry them.
    ASSERT_TRUE(bench.Create(false, 2, &file));
    CTreeItem* orphan = bench.Node("Orphan");
    ASSERT_NE(orphan, nullptr) << "a record whose parent is missing is placed";
    EXPECT_EQ(orphan->parent, grid.userRoot);
    EXPECT_EQ(grid.regServerRoot, nullptr);

    // Asks for a write although nothing was edited, so a difference in the file comes from the
    // rewrite alone.
    grid.SendMessage(WM_UPDATE_TREE_FILE);
    const std::vector<uint8_t> after = bench.FileBytes();
    ASSERT_EQ(LE32(after, 120), 3u) << "every record is written again";
    ASSERT_EQ(LE32(after, 128), 2u);
    // The server records come back byte for byte.
    ASSERT_GE(after.size(), 2 * kDox);
    // Server records are the last thing in the file, so the final 2 * 164 = 328 bytes are
    // compared.
    EXPECT_TRUE(std::equal(after.end() - 2 * kDox, after.end(), file.end() - 2 * kDox));
    // The orphan's record is its own apart from its numbers.
    const size_t was = RecordAt(file, "Orphan");
    const size_t now = RecordAt(after, "Orphan");
    ASSERT_NE(now, 0u);
    // The first 8 bytes, number and parent, are left out because the rewrite numbers nodes afresh.
    // The other 1056 bytes must match.
    EXPECT_TRUE(std::equal(after.begin() + now + 8, after.begin() + now + kNode, file.begin() + was + 8));
    EXPECT_EQ(LE32(after, now + 4), 0u) << "it now lies under the root";
}

TEST_F(MySuperGridFile, NodesAreNumberedInPreOrderChannelsIncludedButNotWritten)
{
    ASSERT_TRUE(bench.Create(false));
    CTreeItem* f = bench.AddFolder(grid.userRoot, "F");
    CTreeItem* a = bench.AddRecorder(f, "A", 0x0A000001, 1);
    // The two channels take numbers 3 and 4 although no record is written for them.
    grid.InsertChNodeOfListCtrl(a, a->data, 1, "");
    grid.InsertChNodeOfListCtrl(a, a->data, 2, "");
    bench.AddRecorder(grid.userRoot, "B", 0x0A000002, 2);
    ASSERT_TRUE(grid.ConsistLlistAndUpdateFile());
    // B gets 5, not 3: F is 1, A is 2 and A's channels use up 3 and 4. A reader of the file must
    // therefore expect gaps in the numbers.
    const std::vector<tagRecordHead> expected = {{1, 0, "F"}, {2, 1, "A"}, {5, 0, "B"}};
    EXPECT_EQ(Records(bench.FileBytes()), expected);
}

TEST_F(MySuperGridFile, TheLastRecorderIsOpenedThroughTwoNestedFolders)
{
    std::vector<FixtureRecord> records = {FixtureRecord(1, 0, "Outer", true), FixtureRecord(2, 1, "Inner", true),
                                          Recorder(3, 2, "Last", 7), Recorder(4, 0, "Other", 8)};
    std::vector<uint8_t> file = SiteFileBytes(kVersion, records);
    // Header slot 2: the last recorder of the live monitoring program.
    PutLE32At(file, 80, 3);
    std::memcpy(file.data() + 84, "SNLast", 6);
    TestMac(7, file.data() + 80 + 28);
    ASSERT_TRUE(bench.Create(false, 2, &file));
    CTreeItem* last = bench.Node("Last");
    ASSERT_NE(last, nullptr);
    // Both folders have to be open, or the recorder would have no row to select.
    EXPECT_FALSE(bench.Node("Outer")->collapsed);
    EXPECT_FALSE(bench.Node("Inner")->collapsed);
    EXPECT_EQ(grid.GetTreeItemOfRow(grid.GetSelectedRow()), last);
    EXPECT_EQ(grid.currentNode, last);
    // lastCamItem is the node's data, while currentNode is the node itself.
    EXPECT_EQ(grid.lastCamItem, last->data);
    EXPECT_STREQ(grid.lastCamMac, "00:1a:2b:ac:bd:07");
}

TEST_F(MySuperGridFile, AnUnknownLastRecorderLeavesTheUserRootClosed)
{
    std::vector<FixtureRecord> records = {FixtureRecord(1, 0, "Outer", true), Recorder(2, 1, "Cam", 7)};
    std::vector<uint8_t> file = SiteFileBytes(kVersion, records);
    // Neither number 9 nor a MAC ending in 66 belongs to a record of this file.
    PutLE32At(file, 80, 9);
    TestMac(0x66, file.data() + 80 + 28);
    ASSERT_TRUE(bench.Create(false, 2, &file));
    EXPECT_EQ(grid.lastCamItem, nullptr);
    EXPECT_EQ(grid.GetSelectedRow(), 0);
    EXPECT_EQ(grid.GetItemCount(), 1) << "only the user root shows";
}

TEST_F(MySuperGridFile, RecordsWithTheSameNameAreAllPlaced)
{
    // Another program may have written names this tree would refuse.
    std::vector<FixtureRecord> records = {Recorder(1, 0, "Hall", 1), Recorder(2, 0, "Hall", 2)};
    const std::vector<uint8_t> file = SiteFileBytes(kVersion, records);
    ASSERT_TRUE(bench.Create(false, 2, &file));
    EXPECT_EQ(grid.userRoot->children.size(), 2u);
    // The clash of names is accepted without a message to the operator.
    EXPECT_TRUE(grid.boxes.empty());
}

// ---- Context menu and commands ----

class MySuperGridMenu : public ::testing::Test {
protected:
    // The menu tests need the server and local-area roots, hence Create(true). ShowAll then gives
    // the folder and the recorder rows, since commands act on the selected row.
    void SetUp() override
    {
        ASSERT_TRUE(bench.Create(true));
        folder = bench.AddFolder(grid.userRoot, "Site");
        recorder = bench.AddRecorder(folder, "Gate", 0x0A000001, 1, "SN1");
        bench.ShowAll();
    }
    // GetMenuState also returns 0xFFFFFFFF for a command the menu does not hold, so Grayed is true
    // for a missing menu or entry as well. A check that expects false therefore also proves that
    // the entry exists.
    UINT State(CTreeItem* node, UINT id)
    {
        HMENU loaded = nullptr;
        HMENU menu = grid.MakeContextMenu(node, &loaded);
        UINT state = menu ? ::GetMenuState(menu, id, MF_BYCOMMAND) : 0xFFFFFFFF;
        // Only the loaded menu is destroyed, and only after the state was read, because destroying
        // a menu destroys its submenus with it.
        if (loaded)
            ::DestroyMenu(loaded);
        return state;
    }
    bool Grayed(CTreeItem* node, UINT id) { return (State(node, id) & MF_GRAYED) != 0; }
    // SendMessage returns when the command is finished, so a test can check the outcome on its
    // next line.
    void Command(UINT id) { grid.SendMessage(WM_COMMAND, id, 0); }

    CSiteTreeBench bench;
    CTreeTestGrid& grid = bench.grid;
    CTreeItem* folder = nullptr;
    CTreeItem* recorder = nullptr;
};

TEST_F(MySuperGridMenu, ARecordersMenuOffersItsOwnCommands)
{
    EXPECT_TRUE(Grayed(recorder, ID_POPUP_INSERT));
    EXPECT_TRUE(Grayed(recorder, ID_POPUP_DELETE));
    EXPECT_TRUE(Grayed(recorder, ID_POPUP_INSERT_IVREL));
    EXPECT_FALSE(Grayed(recorder, ID_POPUP_DELETE_IVREL));
    EXPECT_FALSE(Grayed(recorder, ID_POPUP_LOGIN));
    EXPECT_TRUE(Grayed(recorder, ID_POPUP_DIALUP)) << "dial-out only for a dial-out recorder";
    // The same entry turns from grayed to enabled by this field alone.
    recorder->data->dialOut = 1;
    EXPECT_FALSE(Grayed(recorder, ID_POPUP_DIALUP));
    // A channel on show keeps the login away.
    grid.InsertChNodeOfListCtrl(recorder, recorder->data, 1, "");
    // The image is what marks the channel as on show; the channel's mere presence is not what the
    // check is about.
    recorder->children[0]->data->image = CSuperGridCtrl::kImageChannelOn;
    EXPECT_TRUE(Grayed(recorder, ID_POPUP_LOGIN));
    grid.editAllowed = 0;
    EXPECT_TRUE(Grayed(recorder, ID_POPUP_DELETE_IVREL));
    EXPECT_TRUE(Grayed(recorder, ID_POPUP_RENAME_IVREL));
    // Its edit item reads as the library's string.
    HMENU loaded = nullptr;
    HMENU menu = grid.MakeContextMenu(recorder, &loaded);
    ASSERT_NE(menu, nullptr);
    char text[64] = {};
    ::GetMenuStringA(menu, ID_POPUP_RENAME_IVREL, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Edit DVR");
    ::DestroyMenu(loaded);
}

TEST_F(MySuperGridMenu, TheRootAndFoldersAndServerNodesGrayWhatTheyCannotDo)
{
    EXPECT_TRUE(Grayed(grid.userRoot, ID_POPUP_DELETE));
    EXPECT_TRUE(Grayed(grid.userRoot, ID_POPUP_DELETE_IVREL));
    EXPECT_TRUE(Grayed(grid.userRoot, ID_POPUP_LOGIN));
    EXPECT_FALSE(Grayed(grid.userRoot, ID_POPUP_INSERT));
    EXPECT_FALSE(Grayed(folder, ID_POPUP_DELETE));
    EXPECT_TRUE(Grayed(folder, ID_POPUP_DELETE_IVREL));
    grid.editAllowed = 0;
    EXPECT_TRUE(Grayed(grid.userRoot, ID_POPUP_INSERT));
    EXPECT_TRUE(Grayed(folder, ID_POPUP_DELETE));
    // Editing is allowed again, so that what the server root grays below is its own rule and not
    // the lock's.
    grid.editAllowed = 1;
    EXPECT_FALSE(Grayed(grid.regServerRoot, ID_POPUP_INSERT_DOX));
    EXPECT_TRUE(Grayed(grid.regServerRoot, ID_POPUP_DELETE_DOX));
    HMENU loaded = nullptr;
    EXPECT_EQ(grid.MakeContextMenu(grid.lanRoot, &loaded), nullptr) << "the local-area root has no menu";
    // With no menu made, nothing is left for the caller to destroy.
    EXPECT_EQ(loaded, nullptr);
}

TEST_F(MySuperGridMenu, NewFolderAsksForANameAndWritesTheFile)
{
    grid.SelectRow(bench.Row(folder));
    // The host answers the name prompt with this text; an empty text counts as a cancelled prompt.
    bench.host.folderName = "Annex";
    Command(ID_POPUP_INSERT);
    EXPECT_EQ(bench.host.lastCaption, "New Folder");
    ASSERT_NE(bench.Node("Annex"), nullptr);
    EXPECT_EQ(bench.Node("Annex")->parent, folder);
    EXPECT_TRUE(folder->data->expanded);
    // Create sets the counter to 0 when it is done and the fixture's nodes go straight into the
    // tree, so this one write is the command's.
    EXPECT_EQ(bench.storage.replaces, 1);
    // Cancelled: nothing.
    bench.host.folderName.clear();
    Command(ID_POPUP_INSERT);
    EXPECT_EQ(bench.storage.replaces, 1);
}

TEST_F(MySuperGridMenu, DeletingARecorderAsksTellsTheOwnerAndWrites)
{
    grid.SelectRow(bench.Row(recorder));
    // The first run answers No to show that the question alone changes nothing; the second repeats
    // the command with Yes.
    grid.yesNoAnswer = IDNO;
    Command(ID_POPUP_DELETE_IVREL);
    EXPECT_EQ(grid.BoxesWith(IDS_ASK_DELETE_RECORDER), 1);
    EXPECT_NE(bench.Node("Gate"), nullptr) << "No keeps it";
    grid.yesNoAnswer = IDYES;
    Command(ID_POPUP_DELETE_IVREL);
    // Looked up by name, because the recorder pointer must not be used once its node is deleted.
    EXPECT_EQ(bench.Node("Gate"), nullptr);
    ASSERT_EQ(bench.host.Count(WM_DELETE_ITEM), 1);
    // The host copied the serial when the message arrived, so it can be read although the item is
    // gone.
    EXPECT_EQ(bench.host.Last(WM_DELETE_ITEM)->serial, "SN1");
    EXPECT_EQ(grid.notifyDelete, 0) << "the notices run only around the command";
    EXPECT_EQ(folder->data->image, CSuperGridCtrl::kImageFolderClosed) << "its only child went";
    EXPECT_EQ(bench.storage.replaces, 1);
}

TEST_F(MySuperGridMenu, OutsideTheLiveFormTheRecordersDeleteQuestionIsAnEmptyYesNoBox)
{
    // The text of the question depends on the kind of form the tree sits in.
    grid.treeKind = 1;
    grid.SelectRow(bench.Row(recorder));
    Command(ID_POPUP_DELETE_IVREL);
    ASSERT_EQ(grid.boxes.size(), 1u);
    EXPECT_EQ(grid.boxes[0].id, 0u);
    EXPECT_EQ(grid.boxes[0].text, "");
    // The low four bits hold the button set; icon and default button flags lie above them and are
    // masked off.
    EXPECT_EQ(grid.boxes[0].type & 0xFu, UINT(MB_YESNO));
    EXPECT_EQ(bench.Node("Gate"), nullptr) << "Yes deletes it";
}

TEST_F(MySuperGridMenu, DeletingWithAChannelSelectedDeletesItsRecorder)
{
    grid.InsertChNodeOfListCtrl(recorder, recorder->data, 1, "");
    grid.InsertChNodeOfListCtrl(recorder, recorder->data, 2, "");
    // Opens the recorder, as a channel needs a row before it can be selected.
    bench.ShowAll();
    grid.SelectRow(bench.Row(recorder->children[1]));
    Command(ID_POPUP_DELETE_IVREL);
    EXPECT_EQ(bench.Node("Gate"), nullptr);
    // The channels go with their recorder, including the one that was selected.
    EXPECT_EQ(bench.Node("CH02"), nullptr);
}

TEST_F(MySuperGridMenu, ARootCannotBeDeleted)
{
    grid.SelectRow(0);
    Command(ID_POPUP_DELETE);
    // The command is refused with a message, not silently.
    EXPECT_EQ(grid.BoxesWith(IDS_DELETE_FOLDER_OR_RECORDER_ONLY), 1);
    EXPECT_NE(grid.userRoot, nullptr);
}

TEST_F(MySuperGridMenu, EditHandsTheOwnerACopyItDeletes)
{
    grid.SelectRow(bench.Row(recorder));
    Command(ID_POPUP_RENAME_IVREL);
    // The host deletes the item it gets with this message, so the tree must send a copy. Were it
    // the node's own item, the two commands below would work on freed data.
    ASSERT_EQ(bench.host.Count(WM_EDIT_ITEM), 1);
    EXPECT_EQ(bench.host.Last(WM_EDIT_ITEM)->itemText, "Gate");
    Command(ID_POPUP_LOGIN);
    Command(ID_POPUP_INSERT_IVREL);
    EXPECT_EQ(bench.host.Count(WM_ITEM_LOGIN), 1);
    EXPECT_EQ(bench.host.Count(WM_INSERT_DVR), 1);
}

TEST_F(MySuperGridMenu, AGroupIdIsAddedUnderItsServerAndAskedFor)
{
    grid.SelectRow(bench.Row(grid.regServerRoot));
    bench.host.serverName = "10.9.9.9";
    Command(ID_POPUP_INSERT_DOX);
    CTreeItem* server = bench.Node("10.9.9.9");
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->data->regServer);
    // A server node keeps its address in the phone field.
    EXPECT_STREQ(server->data->phone, "10.9.9.9");
    grid.SelectRow(bench.Row(server));
    bench.host.groupId = "G7";
    Command(ID_POPUP_INSERT_DOX_GROUP);
    CTreeItem* group = bench.Node("G7");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->data->regGroup);
    EXPECT_EQ(grid.newGroupNode, group);
    EXPECT_EQ(grid.serverResultsQuiet, 0);
    // Adding the group must send exactly one list request, carrying the parent server's address
    // together with the new group ID.
    ASSERT_EQ(bench.host.listRequests.size(), 1u);
    EXPECT_EQ(bench.host.listRequests[0], std::make_pair(std::string("10.9.9.9"), std::string("G7")));
    // Both written: the server list is part of the site file.
    const std::vector<uint8_t> file = bench.FileBytes();
    // One record for the server and one for its group.
    EXPECT_EQ(LE32(file, 128), 2u);
}

}  // namespace
